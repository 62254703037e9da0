// What the user is told when a document does not open, or opens without
// some of its media.
#include "Classes/Shell/OpenAlerts.h"

#include "Platform/Localization.h"
#include "Platform/UI/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace openalerts {

using platform::localized;

QString DisplayName(const QString& path)
{
    // The root has no last component: it is named by its path.
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

std::optional<std::pair<QString, QString>> OpenFailureAlert(const ANOpenResult& result, const QString& path)
{
    const QString name = DisplayName(path);
    switch (result.kind) {
    case ANOpenResult::NotADocument:
        return std::make_pair(localized("File corrupted:"),
                              localized("Cannot open \"%1\" because it doesn't contain an Animora object.").arg(name));
    case ANOpenResult::NoPermission:
        return std::make_pair(localized("Cannot open the file:"),
                              localized("You don't have permission to open \"%1\".").arg(name));
    case ANOpenResult::NoVersion:
        return std::make_pair(localized("Bad version file:"),
                              localized("Cannot open \"%1\" because it doesn't contain some basic object.").arg(name));
    case ANOpenResult::NewerVersion:
        return std::make_pair(localized("Higher version file:"),
                              localized("Cannot open \"%1\" because it has been created by a higher version (%2).")
                                  .arg(name, QString::number(result.version)));
    case ANOpenResult::TooLarge:
        return std::make_pair(localized("File too large:"),
                              localized("Cannot open \"%1\" because its animations would need more memory or time "
                                        "than a document may use.")
                                  .arg(name));
    case ANOpenResult::Opened:
    case ANOpenResult::NoTree:
    case ANOpenResult::Aborted:
    case ANOpenResult::Busy:
        break;
    }
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> MediaLeftOutAlert(const std::vector<ANMediaLeftOut>& leftOut)
{
    if (leftOut.empty())
        return std::nullopt;
    // A few names of each kind; a long list only says how many more.
    constexpr int kNamesShown = 8;
    const auto names = [&leftOut](ANMediaLeftOut::Reason reason) {
        QStringList shown;
        int more = 0;
        for (const ANMediaLeftOut& item : leftOut) {
            if (item.reason != reason)
                continue;
            if (shown.size() < kNamesShown)
                shown << QStringLiteral("\"%1\"").arg(QFileInfo(item.path).fileName());
            else
                ++more;
        }
        QString text = shown.join(QStringLiteral(", "));
        if (more > 0)
            text += localized(" and %1 more").arg(more);
        return text;
    };
    QStringList parts;
    if (const QString pictures = names(ANMediaLeftOut::OverBudget); !pictures.isEmpty())
        parts << localized("These pictures would need more memory than the pictures of a document may use: %1.")
                     .arg(pictures);
    if (const QString others = names(ANMediaLeftOut::NotAFile); !others.isEmpty())
        parts << localized("These are no files that can be read (a pipe, a device or a folder): %1.").arg(others);
    parts << localized("They stay in the document and are saved with it.");
    return std::make_pair(localized("Some media files are not shown:"), parts.join(QLatin1Char(' ')));
}

void AlertOpenFailure(const ANOpenResult& result, const QString& path)
{
    // The reader's reason, when it has one, follows the message.
    if (const auto texts = OpenFailureAlert(result, path))
        platform::runAlert(texts->first, texts->second, {localized("OK")}, platform::AlertRequest::Warning,
                           result.reason);
}

} // namespace openalerts
