// The editor and the player start without the media libraries (libav,
// the layered-picture decoder, the sound device's library): a document
// without movies, layered pictures or sound never loads them. They open
// them at first use, from the modules beside them.
#include "Platform/Media/Modules/AudioOutputModule.h"
#include "Platform/Media/Modules/LayeredImagesModule.h"
#include "tests/BuildPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace platform;

TEST(StartLibraries, TheProgramsDoNotNeedTheMediaLibrariesToStart)
{
    for (const char* key : {"editor", "player"}) {
        const QString program = buildpaths::value(key);
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), program});
        ASSERT_TRUE(readelf.waitForFinished(60000)) << key;
        ASSERT_EQ(readelf.exitCode(), 0) << key;
        const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
        ASSERT_TRUE(dynamic.contains(QStringLiteral("(NEEDED)"))) << key;
        EXPECT_TRUE(dynamic.contains(QStringLiteral("libQt6Core.so"))) << key;
        for (const char* lib :
             {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample", "Magick", "Multimedia"})
            EXPECT_FALSE(dynamic.contains(QLatin1String(lib))) << key << " needs " << lib;
        // What they load instead lies beside them (and so goes with the
        // player's folder when Make Player copies it).
        for (const char* module : {kLayeredImagesModule, kAudioOutputModule})
            EXPECT_TRUE(QFileInfo(QFileInfo(program).dir(), QString::fromLatin1(module)).isFile()) << key << module;
    }
}
