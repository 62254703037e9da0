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

QString& playedFolder()
{
    static QString p;
    return p;
}

const QString kPlayerSettingsFile = QStringLiteral("PlayerDict.plist");
} // namespace

QString applicationFolderPath()
{
    // <app>/Contents/Linux/<exe>
    const QString exe = executableDir();
    QDir dir(exe);
    if (dir.dirName() == QLatin1String("Linux") && dir.cdUp() && dir.dirName() == QLatin1String("Contents") && dir.cdUp())
        return dir.absolutePath();
    // <app>/AppRun, a copy of the program where the link to it was: a copy
    // that followed links (an archive, "cp -L") still finds its folder.
    if (!exe.isEmpty() && QFileInfo(exe + QStringLiteral("/Contents/Linux")).isDir()
        && QFileInfo(exe + QStringLiteral("/Contents/Resources")).isDir())
        return QDir(exe).absolutePath();
    return QString();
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

bool isMadePlayerFolder(const QString& folder)
{
    // A regular file, links followed: never a pipe or a device.
    return !folder.isEmpty() && QFileInfo(folder).isDir()
        && QFileInfo(folder + QStringLiteral("/Contents/Resources/") + kPlayerSettingsFile).isFile();
}

void setPlayedApplicationFolder(const QString& folder)
{
    playedFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString playedApplicationFolder()
{
    return playedFolder().isEmpty() ? applicationFolderPath() : playedFolder();
}

QString playedResourcesPath()
{
    return playedFolder().isEmpty() ? resourcesPath() : playedFolder() + QStringLiteral("/Contents/Resources");
}

QString playerSettingsPath()
{
    const QString resources = playedResourcesPath();
    if (resources.isEmpty())
        return QString();
    const QString path = resources + QLatin1Char('/') + kPlayerSettingsFile;
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace platform
