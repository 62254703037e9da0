#include "Platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString& overridePath()
{
    static QString p;
    return p;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}
} // namespace

QString applicationFolderPath()
{
    // <app>/Contents/Linux/<exe>
    QDir dir(executableDir());
    if (dir.dirName() != QLatin1String("Linux") || !dir.cdUp() || dir.dirName() != QLatin1String("Contents")
        || !dir.cdUp())
        return QString();
    return dir.absolutePath();
}

QString resourcesPath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QString app = applicationFolderPath();
    if (app.isEmpty())
        return QString();
    return app + QStringLiteral("/Contents/Resources");
}

QString pathForResource(const QString& name, const QString& type)
{
    const QString dir = resourcesPath();
    if (dir.isEmpty() || name.isEmpty())
        return QString();
    QString path = dir + QLatin1Char('/') + name;
    if (!type.isEmpty())
        path += QLatin1Char('.') + type;
    return QFileInfo::exists(path) ? path : QString();
}

void setResourcesPathOverride(const QString& path)
{
    overridePath() = path;
}

} // namespace platform
