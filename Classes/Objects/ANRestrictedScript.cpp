#include "Classes/Objects/ANRestrictedScript.h"

#include "Classes/Objects/ANScriptHost.h"

#include <QRegularExpression>
#include <QStringList>

bool ANRestrictedScript::Compile(QString* error)
{
    mCompiled = false;
    mBeeps = 0;
    QStringList lines;
    for (const QString& raw : mSource.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        const QString line = raw.simplified();
        if (!line.isEmpty())
            lines.push_back(line);
    }
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    static const QRegularExpression tell(QStringLiteral("^tell application \"[^\"]+\"$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression beep(QStringLiteral("^beep(?: ([0-9]{1,2}))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!lines.isEmpty() && tell.match(lines.front()).hasMatch()) {
        if (lines.size() < 2 || lines.back().compare(QLatin1String("end tell"), Qt::CaseInsensitive) != 0)
            return fail(QStringLiteral("Expected \"end tell\" at the end of the script."));
        lines.removeFirst();
        lines.removeLast();
    }
    int beeps = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = beep.match(line);
        if (!m.hasMatch())
            return fail(QStringLiteral("Only \"beep\" and \"beep N\" are understood, not \"%1\".").arg(line));
        const int n = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        if (n < 1 || n > kMaxBeeps)
            return fail(QStringLiteral("A beep count must be from 1 to %1, not %2.").arg(kMaxBeeps).arg(n));
        beeps += n;
        if (beeps > kMaxBeeps)
            return fail(QStringLiteral("A script beeps at most %1 times.").arg(kMaxBeeps));
    }
    mBeeps = beeps;
    mCompiled = true;
    return true;
}

void ANRestrictedScript::Execute() const
{
    if (!mCompiled)
        return;
    ANScriptHost* host = ANScriptHost::shared();
    for (int i = 0; i < mBeeps; ++i)
        host->Beep();
}
