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
