// User folders, resource lookup and the player flag.
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(Paths, UserFoldersLieInTheTestHome)
{
    const QString home = QDir::homePath();
    for (const QString& p : {platform::paths::workFolder(), platform::paths::preferencesFile(),
                             platform::paths::applicationSupportFolder()}) {
        // The slash keeps a sibling from passing: with the home /home/ab, the path /home/abc/x
        // starts with the home's name but does not lie in it.
        EXPECT_TRUE(p.startsWith(home + QLatin1Char('/'))) << p.toStdString();
    }
    EXPECT_TRUE(platform::paths::workFolder().endsWith(QStringLiteral("/Animora/AnimoraTempWorks")));
    EXPECT_TRUE(platform::paths::preferencesFile().endsWith(QStringLiteral("/Animora/Animora.plist")));
    EXPECT_TRUE(QFileInfo(platform::paths::temporaryFolder()).isDir());
}

// A home without a desktop folder gives the home itself (a panel opened
// there would otherwise show the folder the program started in).
TEST(Paths, TheDesktopIsTheHomeWhenThereIsNoDesktopFolder)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The test removes and creates this folder, so it stops here if the folder is not below the
    // home.
    ASSERT_TRUE(desktop.startsWith(QDir::homePath() + QLatin1Char('/'))) << desktop.toStdString();
    const bool existed = QFileInfo(desktop).isDir();
    if (existed) {
        // rmdir removes only an empty folder, so files on the desktop end the test instead of
        // being lost.
        ASSERT_TRUE(QDir(desktop).rmdir(desktop)) << "the test home's desktop folder is not empty";
    }
    EXPECT_EQ(platform::paths::desktopFolder(), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(desktop));
    EXPECT_EQ(platform::paths::desktopFolder(), desktop);
    // The folder is left as it was found: made again above if it existed, removed if it did not.
    if (!existed)
        QDir(desktop).rmdir(desktop);
}

TEST(Resources, LookupRespectsTheOverrideAndMissingFiles)
{
    testsupport::ScratchDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("List.txt")), "a"));
    const QString previous = platform::resourcesPath();
    // From here up to the reset there are only EXPECT checks, which do not leave the test on
    // failure, so the earlier path is put back even then.
    platform::setResourcesPathOverride(dir.path());
    EXPECT_EQ(platform::pathForResource(QStringLiteral("List"), QStringLiteral("txt")),
              dir.file(QStringLiteral("List.txt")));
    EXPECT_TRUE(platform::pathForResource(QStringLiteral("Missing"), QStringLiteral("txt")).isEmpty());
    EXPECT_TRUE(platform::pathForResource(QString()).isEmpty());
    platform::setResourcesPathOverride(previous);
    // A test executable does not lie inside an application folder.
    EXPECT_TRUE(platform::applicationFolderPath().isEmpty());
}

TEST(PlayerFlavour, FlagIsProcessWideAndTheGuardPutsItBack)
{
    // Relies on earlier tests in this process having left the flag off.
    EXPECT_FALSE(platform::isPlayer());
    platform::setPlayer(true);
    EXPECT_TRUE(platform::isPlayer());
    platform::setPlayer(false);
    {
        const platform::ScopedPlayerFlavour player(true);
        EXPECT_TRUE(platform::isPlayer());
        {
            // The inner guard has to put back true, the value it found, and not simply the default
            // false.
            const platform::ScopedPlayerFlavour editor(false);
            EXPECT_FALSE(platform::isPlayer());
        }
        EXPECT_TRUE(platform::isPlayer());
    }
    EXPECT_FALSE(platform::isPlayer());
}

