#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace platform::paths {

namespace {
// Fixed folder names, so the editor, the player and the tests agree
// whatever application name Qt was given.
const QString kAppFolder = QStringLiteral("Animora");

QString firstLocation(QStandardPaths::StandardLocation location)
{
    const QString p = QStandardPaths::writableLocation(location);
    return p.isEmpty() ? QDir::homePath() : p;
}
} // namespace

QString homeFolder()
{
    return QDir::homePath();
}

QString workFolder()
{
    return firstLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') + kAppFolder
        + QStringLiteral("/AnimoraTempWorks");
}

QString moviesFolder()
{
    return firstLocation(QStandardPaths::MoviesLocation);
}

QString applicationSupportFolder()
{
    return firstLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + kAppFolder;
}

QString desktopFolder()
{
    // Many Linux homes have no desktop folder: a panel opened on one that
    // is missing would show whatever folder the program started in.
    const QString desktop = firstLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : homeFolder();
}

QString temporaryFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/animora-XXXXXX"));
    return dir.path();
}

QString preferencesFile()
{
    return firstLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + kAppFolder
        + QStringLiteral("/Animora.plist");
}

} // namespace platform::paths
