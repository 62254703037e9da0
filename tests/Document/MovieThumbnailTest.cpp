// Movie thumbnails of the utilities: the poster frame of generated movies.
#include "Classes/Document/ANUtilities.h"

#include "tests/Platform/Media/MediaFixtures.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(MovieThumbnail, PosterOfAMovieFitsTheSize)
{
    ANUtilities util;
    // A 64 x 48 movie in 32 x 32: 32 x 24 centred, the first frame's colour.
    const QImage thumb = util.GetThumbnailFromFile(mediatest::colourMovie(), QSizeF(32, 32));
    ASSERT_EQ(thumb.size(), QSize(32, 32));
    EXPECT_EQ(mediatest::frameForColour(thumb.pixelColor(16, 16)), 0);
    EXPECT_EQ(thumb.pixelColor(16, 1).alpha(), 0);
    EXPECT_EQ(thumb.pixelColor(16, 30).alpha(), 0);
    EXPECT_EQ(thumb.pixelColor(16, 6).alpha(), 255);
    EXPECT_EQ(util.GetThumbnailFromMovieFile(mediatest::reorderedMovie(), QSizeF(8, 6)).size(), QSize(8, 6));
}

TEST(MovieThumbnail, NoPosterWithoutAPicture)
{
    ANUtilities util;
    testsupport::ScratchDir dir;
    // Sound only, damaged, missing: no thumbnail and no alert.
    const QString soundOnly = dir.file(QStringLiteral("tone.mov"));
    ASSERT_TRUE(QFile::copy(mediatest::shortWav(), soundOnly));
    const QString broken = dir.file(QStringLiteral("broken.mov"));
    ASSERT_TRUE(testsupport::writeFile(broken, testsupport::readFile(mediatest::colourMovie()).left(300)));
    for (const QString& path : {soundOnly, broken, dir.file(QStringLiteral("none.mov"))})
        EXPECT_TRUE(util.GetThumbnailFromMovieFile(path, QSizeF(32, 32)).isNull()) << path.toStdString();
}

// A file whose only picture is an attached cover has the cover as poster;
// a movie turned by its display matrix has an upright poster.
TEST(MovieThumbnail, CoverAndTurnedPosters)
{
    ANUtilities util;
    for (const char* suffix : {"m4a", "mp3"}) {
        const QString path = mediatest::soundWithCover(QString::fromLatin1(suffix));
        // MP3 needs an encoder that not every build has; M4A is always there.
        if (path.isEmpty() && QLatin1String(suffix) == QLatin1String("mp3"))
            continue;
        ASSERT_FALSE(path.isEmpty());
        // 40 x 30 in 32 x 32: 32 x 24 centred.
        const QImage thumb = util.GetThumbnailFromMovieFile(path, QSizeF(32, 32));
        ASSERT_EQ(thumb.size(), QSize(32, 32)) << suffix;
        EXPECT_EQ(thumb.pixelColor(16, 16), mediatest::coverColour()) << suffix;
        EXPECT_EQ(thumb.pixelColor(16, 1).alpha(), 0) << suffix;
    }
    // 64 x 48 shown a quarter turn round: 24 x 32 in 32 x 32, bars left and
    // right, the white quarter at the top right.
    const QImage turned = util.GetThumbnailFromMovieFile(mediatest::rotatedMovie(90), QSizeF(32, 32));
    ASSERT_EQ(turned.size(), QSize(32, 32));
    EXPECT_EQ(turned.pixelColor(1, 16).alpha(), 0);
    EXPECT_EQ(turned.pixelColor(30, 16).alpha(), 0);
    EXPECT_GT(turned.pixelColor(22, 8).red(), 230);
    EXPECT_EQ(mediatest::frameForColour(turned.pixelColor(10, 24)), 0);
}
