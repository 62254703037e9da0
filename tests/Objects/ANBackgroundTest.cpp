// The stage background: its dictionary with both version rules and with a
// missing media file, the parameter ids, the fill-mode sizes, the tile
// layout for both gap settings, the texture matrix, movie maps, the
// options window's side, and the pixels it draws (checkerboard, colour,
// gradient rows, an upright picture) under Xvfb. Damaged dictionaries
// draw nothing wrong.
#include "tests/TestSupport.h"
#include "tests/Objects/BackgroundTestSupport.h"

#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ExportGlobals.h"

#include <cmath>
#include <optional>

using namespace bgtest;

namespace {

using Background = BackgroundFixture;

Dict mapDict(const QString& path)
{
    return Dict{{"mColorFillMode", Value(1)},
                {"mColorUnique", Value("{{0.25, 0.5}, {0.75, 1}}")},
                {"mColorGradientA", Value("{{1, 0}, {0, 1}}")},
                {"mColorGradientB", Value("{{0, 0}, {1, 0.5}}")},
                {"mColorAngle", Value(30)},
                {"mapFillMode", Value(5)},
                {"mapRect", Value("{{0.25, 0.5}, {0.5, 0.25}}")},
                {"mapTileRepeat", Value("{3, 4}")},
                {"mapAngle", Value(12.5)},
                {"mapScale", Value("{1.5, 0.5}")},
                {"mapTileGap", Value(0.125)},
                {"mapTileGapExternal", Value(false)},
                {"movieStartAt", Value(2.5)},
                {"movieDuration", Value(7.0)},
                {"movieVolume", Value(128.0)},
                {"movieLoop", Value(false)},
                {"movieRestart", Value(false)},
                {"movieLinkDuration", Value(false)},
                {"movieHRPath", Value("big.mov")},
                {"mapPath", Value(path)}};
}

Dict mapPart(Dict d)
{
    for (const char* key : {"className", "mColorFillMode", "mColorUnique", "mColorGradientA", "mColorGradientB",
                            "mColorAngle"})
        d.erase(QString::fromLatin1(key));
    return d;
}

} // namespace

// ---------------------------------------------------------------------------
// Dictionary

TEST_F(Background, DefaultsWriteOnlyTheColourKeys)
{
    mBackground->SetBackgroundWithDict(nullptr, mDoc.get());
    EXPECT_TRUE(mBackground->mCanDraw());
    const Dict d = mBackground->GetCastDict();
    EXPECT_EQ(d, (Dict{{"className", Value("ANBackground")},
                       {"mColorFillMode", Value(0)},
                       {"mColorUnique", Value("{{0, 0}, {0, 1}}")},
                       {"mColorGradientA", Value("{{0, 0}, {0, 1}}")},
                       {"mColorGradientB", Value(AnimoraAdditions::StringFromFloat4(
                                            std::array<float, 4>{70 / 255.0f, 70 / 255.0f, 88 / 255.0f, 1}.data()))},
                       {"mColorAngle", Value(0)}}));
    const ANBackground::MapRecord* r = mBackground->mTexture();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fillMode, 2);
    EXPECT_EQ(r->tileRepeat, (std::array<float, 2>{2, 2}));
    EXPECT_TRUE(r->tileGapExternal);
    EXPECT_TRUE(r->loop);
    EXPECT_TRUE(r->restart);
    EXPECT_EQ(r->movieVolume, 255.0f);
    EXPECT_TRUE(mBackground->mRepetitionsLock());
    EXPECT_TRUE(mBackground->mScaleLock());
    EXPECT_EQ(mBackground->mOldViewPortWidth(), -1.0f);
}

TEST_F(Background, AMappedBackgroundWritesBackWhatItRead)
{
    const QString movie = mediaFile("clip.mov");
    for (const QString& path : {movie, mediaFile("pic.png")}) {
        SCOPED_TRACE(path.toStdString());
        const Dict in = mapDict(path);
        mBackground->SetBackgroundWithDict(in, mDoc.get());
        ASSERT_TRUE(mBackground->IsTexture());
        Dict out = mBackground->GetCastDict();
        EXPECT_EQ(platform::dictGet(out, QStringLiteral("className")).toString(), QStringLiteral("ANBackground"));
        Dict expected = in;
        expected[QStringLiteral("className")] = Value("ANBackground");
        EXPECT_EQ(dictDifference(out, expected), "");
    }
    // The colour angle is written in whole degrees.
    Dict turned = mapDict(movie);
    turned[QStringLiteral("mColorAngle")] = Value(37.9);
    mBackground->SetBackgroundWithDict(turned, mDoc.get());
    EXPECT_EQ(platform::dictGet(mBackground->GetCastDict(), QStringLiteral("mColorAngle")), Value(37));
}

TEST_F(Background, OldDocumentsStoreTheMovieStartInHundredths)
{
    const QString movie = mediaFile("clip.mov");
    const struct {
        int version;
        float start;
    } cases[] = {{152000, 2.5f}, {153000, 250.0f}, {190000, 250.0f}, {120000, 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        gCurrentObjectVersion = c.version;
        Dict d = mapDict(movie);
        d[QStringLiteral("movieStartAt")] = Value(250);
        mBackground->SetBackgroundWithDict(d, mDoc.get());
        EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2010), c.start);
        EXPECT_FLOAT_EQ(movies["clip.mov"]->startAt, c.start);
        gCurrentObjectVersion = GVGLManager::kFileVersion;
        EXPECT_FLOAT_EQ(platform::dictGet(mBackground->GetCastDict(), QStringLiteral("movieStartAt")).floatValue(),
                        c.start);
    }
}

TEST_F(Background, AMissingMediaFileKeepsItsPathAndSettings)
{
    mDoc->AddHRMoviePath(QStringLiteral("unrelated.mov"));
    for (const char* name : {"gone.mov", "gone.png"}) {
        SCOPED_TRACE(name);
        const Dict in = mapDict(mDir.file(QString::fromLatin1(name)));
        mBackground->SetBackgroundWithDict(in, mDoc.get());
        EXPECT_FALSE(mBackground->IsTexture());
        EXPECT_EQ(dictDifference(mapPart(mBackground->GetCastDict()), mapPart(in)), "");
        // It draws nothing of the map and crashes on nothing.
        mBackground->SetTextureParameter(2020, 3.0f);
        mBackground->ChangeLRMoviesToHRMovies();
        mBackground->SetFillMode(1);
        EXPECT_EQ(mBackground->GetTextureParameter(2003), 1.0f);
    }
    // A file of another kind is not mapped, and the previous map is gone.
    mBackground->SetBackgroundWithDict(mapDict(mediaFile("pic.png")), mDoc.get());
    ASSERT_TRUE(mBackground->IsTexture());
    mBackground->SetBackgroundTexToPath(mediaFile("notes.txt"));
    EXPECT_FALSE(mBackground->IsTexture());
    EXPECT_FALSE(mBackground->GetCastDict().count(QStringLiteral("mapPath")));
    EXPECT_FALSE(registered(mediaFile("pic.png")));
    // Removing the map with an empty path.
    mBackground->SetBackgroundTexToPath(mediaFile("pic.png"));
    EXPECT_TRUE(mBackground->IsTexture());
    EXPECT_TRUE(registered(mediaFile("pic.png")));
    mBackground->SetBackgroundTexToPath(QString());
    EXPECT_FALSE(mBackground->IsTexture());
    EXPECT_FALSE(registered(mediaFile("pic.png")));
}

TEST_F(Background, EmptyingForgetsTheMapAndItsRegistrations)
{
    const QString movie = mediaFile("clip.mov");
    mBackground->SetBackgroundWithDict(mapDict(movie), mDoc.get());
    EXPECT_EQ(mDoc->mAllMoviesArray().size(), 1u);
    EXPECT_TRUE(mDoc->mAllHRMoviesArray().isEmpty() || mDoc->mAllHRMoviesArray().contains("big.mov"));
    mBackground->EmptyBackground();
    EXPECT_FALSE(mBackground->mCanDraw());
    EXPECT_EQ(mBackground->mTexture(), nullptr);
    EXPECT_TRUE(mDoc->mAllMoviesArray().empty());
    EXPECT_FALSE(mDoc->mAllHRMoviesArray().contains("big.mov"));
    // Without a map record every query is empty and every change ignored.
    mBackground->SetTextureParameter(2003, 4);
    mBackground->SetBackgroundTexToPath(movie);
    EXPECT_EQ(mBackground->GetTextureParameter(2003), 0.0f);
    EXPECT_FALSE(mBackground->IsTexture());
    EXPECT_EQ(mBackground->MovieObj(), nullptr);
    EXPECT_TRUE(mBackground->GetTextureThumbnail().isNull());
    EXPECT_FALSE(mBackground->GetCastDict().count(QStringLiteral("mapPath")));
}

// ---------------------------------------------------------------------------
// Parameters

TEST_F(Background, ParameterIdsReadAndWriteTheirValues)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("pic.png"))}, {"mapFillMode", Value(3)}},
                                       mDoc.get());
    ASSERT_TRUE(mBackground->IsTexture());
    struct Case {
        int id;
        float value, readBack;
    };
    const Case cases[] = {
        {2004, 0.25f, 0.25f}, {2005, -0.5f, -0.5f}, {2006, 0.5f, 0.5f},  {2007, 2.0f, 2.0f},
        {2015, 45.0f, 45.0f}, {2018, 0.05f, 0.05f}, {2019, 0.7f, 0.0f}, {2019, 1.9f, 1.0f},
        {2020, 1.5f, 1.5f},   {2021, -2.0f, -2.0f},
        // Ids without a value of the background.
        {2008, 5.0f, 0.0f},   {2009, 5.0f, 0.0f},  {2013, 5.0f, 0.0f},  {2014, 5.0f, 0.0f}, {999, 5.0f, 0.0f},
        // Movie values on a picture are ignored.
        {2010, 3.0f, 0.0f},   {2011, 0.0f, 1.0f},  {2012, 0.0f, 1.0f},  {2022, 9.0f, 255.0f},
    };
    for (const Case& c : cases) {
        mBackground->SetTextureParameter(c.id, c.value);
        EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(c.id), c.readBack) << c.id;
    }
    // 2006 and 2007 are the map size in modes 0-4 and the tile repeats in
    // modes 5 and 6.
    mBackground->SetTextureParameter(2003, 5.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 2.0f);
    mBackground->SetTextureParameter(2006, 3.0f);
    EXPECT_EQ(mBackground->mTexture()->tileRepeat[0], 3.0f);
    EXPECT_EQ(mBackground->mTexture()->mapRect[2], 0.5f);
    // The fill mode sets the wrap: repeat for 4 and 5, clamp otherwise.
    const struct {
        int mode, wrap;
    } wraps[] = {{4, GVGLEnum::kRepeat}, {5, GVGLEnum::kRepeat}, {6, GVGLEnum::kClampToEdge}, {0, GVGLEnum::kClampToEdge}};
    mBackground->SetTextureParameter(2004, 0.0f);
    mBackground->SetTextureParameter(2005, 0.0f);
    for (const auto& w : wraps) {
        mBackground->SetTextureParameter(2003, static_cast<float>(w.mode) + 0.9f);
        EXPECT_EQ(mBackground->GetTextureParameter(2003), static_cast<float>(w.mode));
        EXPECT_EQ(mBackground->mTexture()->wrap, w.wrap) << w.mode;
    }
    // Locks read 0 whatever their state; writing them stores it.
    mBackground->SetTextureParameter(110, 0.0f);
    mBackground->SetTextureParameter(111, 0.0f);
    EXPECT_FALSE(mBackground->mRepetitionsLock());
    EXPECT_FALSE(mBackground->mScaleLock());
    EXPECT_EQ(mBackground->GetTextureParameter(110), 0.0f);
}

TEST_F(Background, MovieValuesGoToTheMovieWithTheirBounds)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("clip.mov"))}}, mDoc.get());
    BackgroundFakeMovie* movie = movies["clip.mov"];
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(mBackground->MovieObj(), movie);
    EXPECT_TRUE(mBackground->IsTextureMovie());
    // A loaded document keeps its stored duration.
    EXPECT_EQ(mBackground->mTexture()->movieDuration, 0.0f);
    mBackground->SetTextureParameter(2010, -4.0f);
    EXPECT_EQ(movie->startAt, 0.0f);
    EXPECT_EQ(mBackground->GetTextureParameter(2010), 0.0f);
    mBackground->SetTextureParameter(2011, 0.0f);
    EXPECT_FALSE(movie->autoRepeat);
    mBackground->SetTextureParameter(2012, 0.0f);
    EXPECT_TRUE(movie->dontRestart);
    mBackground->SetTextureParameter(2022, 300.0f);
    EXPECT_EQ(movie->volume, 255);
    mBackground->SetTextureParameter(2022, 99.9f);
    EXPECT_EQ(movie->volume, 99);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2022), 99.9f);
    mBackground->SetTextureParameter(2022, -3.0f);
    EXPECT_EQ(movie->volume, 0);

    // Linking the end time to the movie: seconds times 60, through the
    // timeline's undoable change.
    mBackground->SetTextureParameter(2016, 10.51f);
    EXPECT_TRUE(endTimes.empty());
    mBackground->SetTextureParameter(2017, 1.0f);
    EXPECT_EQ(endTimes, (std::vector<int>{630}));
    mBackground->SetTextureParameter(2016, 2.0f);
    EXPECT_EQ(endTimes, (std::vector<int>{630, 120}));
    mBackground->LinkMovieDurationWithAnimationDuration(NAN);
    mBackground->LinkMovieDurationWithAnimationDuration(1e30f);
    EXPECT_EQ(endTimes.size(), 2u);

    // A movie chosen later takes the movie's own duration.
    mBackground->SetBackgroundTexToPath(mediaFile("other.mov"));
    EXPECT_FLOAT_EQ(mBackground->mTexture()->movieDuration, 12.5f);
    EXPECT_EQ(endTimes.back(), 750);
    EXPECT_EQ(movies["other.mov"]->volume, 255);
}

TEST_F(Background, HighResolutionMoviesReplaceTheMapForAnExportAndBack)
{
    const QString low = mediaFile("low.mov");
    const QString high = mediaFile("high.mov");
    Dict d{{"mapPath", Value(low)}, {"movieStartAt", Value(1.5)}, {"movieVolume", Value(200.0)}};
    mBackground->SetBackgroundWithDict(d, mDoc.get());
    mBackground->SetMoviePathHR(high);
    EXPECT_EQ(mBackground->mTexture()->hrMoviePath, high);
    mBackground->ChangeLRMoviesToHRMovies();
    ASSERT_NE(movies["high.mov"], nullptr);
    EXPECT_EQ(mBackground->MovieObj(), movies["high.mov"]);
    EXPECT_FLOAT_EQ(movies["high.mov"]->startAt, 1.5f);
    EXPECT_EQ(movies["high.mov"]->volume, 200);
    // The stored path stays the normal one.
    EXPECT_EQ(platform::dictGet(mBackground->GetCastDict(), QStringLiteral("mapPath")).toString(), low);
    mBackground->ChangeHRMoviesToLRMovies();
    EXPECT_EQ(mBackground->MovieObj(), movies["low.mov"]);

    // The same path in another case is no substitute.
    mBackground->SetMoviePathHR(low.toUpper());
    mBackground->ChangeLRMoviesToHRMovies();
    EXPECT_EQ(mBackground->MovieObj(), movies["low.mov"]);
    // A picture map has no high-resolution path.
    mBackground->SetBackgroundTexToPath(mediaFile("pic.png"));
    mBackground->SetMoviePathHR(high);
    EXPECT_TRUE(mBackground->mTexture()->hrMoviePath.isEmpty());
}

TEST_F(Background, ColourModesSetTheStagesClearColour)
{
    mBackground->SetBackgroundWithDict(nullptr, mDoc.get());
    clearColours.clear();
    mBackground->SetColor(QColor::fromRgbF(0.2f, 0.6f, 1.0f, 0.4f), 0);
    ASSERT_EQ(clearColours.size(), 1u);
    EXPECT_EQ(clearColours.back(), (std::array<float, 4>{0.2f, 0.6f, 1.0f, 0.4f}));
    mBackground->SetColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f), 2);
    EXPECT_EQ(clearColours.size(), 1u);
    EXPECT_EQ(mBackground->mColor(2), (std::array<float, 4>{1, 0, 0, 1}));
    mBackground->SetColorFillMode(1);
    EXPECT_EQ(clearColours.back(), (std::array<float, 4>{0, 0, 0, 0}));
    mBackground->SetColorFillMode(2);
    EXPECT_EQ(clearColours.back(), (std::array<float, 4>{0, 0, 0, 0}));
    mBackground->SetColorFillMode(0);
    EXPECT_EQ(clearColours.back(), (std::array<float, 4>{0.2f, 0.6f, 1.0f, 0.4f}));
    const size_t before = clearColours.size();
    mBackground->SetColorFillMode(7);
    EXPECT_EQ(clearColours.size(), before);

    // The checkerboard shows where the background is transparent, never
    // while exporting.
    const struct {
        int mode;
        float alpha0, alphaA, alphaB;
        bool exporting, shown;
    } cases[] = {{0, 1, 0.5f, 0.5f, false, false}, {0, 0.5f, 1, 1, false, true}, {0, 0.5f, 1, 1, true, false},
                 {1, 0.5f, 1, 1, false, false},    {1, 1, 1, 0.99f, false, true}, {2, 1, 1, 1, false, true},
                 {2, 1, 1, 1, true, false}};
    for (const auto& c : cases) {
        mBackground->SetColor(QColor::fromRgbF(0, 0, 0, c.alpha0), 0);
        mBackground->SetColor(QColor::fromRgbF(0, 0, 0, c.alphaA), 1);
        mBackground->SetColor(QColor::fromRgbF(0, 0, 0, c.alphaB), 2);
        mBackground->SetColorFillMode(c.mode);
        EXPECT_EQ(mBackground->CheckerboardShown(c.exporting), c.shown)
            << c.mode << " " << c.alpha0 << c.alphaA << c.alphaB;
    }
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(Background, FillModesPlaceThePictureOnTheStage)
{
    struct Case {
        int mode;
        int width, height;
        QRectF quad;
        float fx, fy;
    };
    const Case cases[] = {
        {1, 400, 200, QRectF(0, 100, 800, 400), 2, 3},
        {2, 400, 200, QRectF(-200, 0, 1200, 600), 2, 3},
        {0, 400, 200, QRectF(200, 200, 400, 200), 0, 0},
        {0, 1000, 800, QRectF(-100, -100, 1000, 800), 0, 0},
        {1, 100, 300, QRectF(300, 0, 200, 600), 8, 2},
        {3, 400, 200, QRectF(0, 0, 800, 600), 0, 0},
        {4, 400, 200, QRectF(0, 0, 800, 600), 0, 0},
    };
    ANBackground::Viewport vp;
    vp.width = 800;
    vp.height = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height);
        pictureWidth = c.width;
        pictureHeight = c.height;
        mBackground->SetBackgroundWithDict(
            Dict{{"mapPath", Value(mediaFile(QStringLiteral("p%1.png").arg(c.width)))}, {"mapFillMode", Value(c.mode)}},
            mDoc.get());
        mBackground->ComputeMapQuad(vp);
        EXPECT_EQ(mBackground->MapQuad(), c.quad);
        if (c.fx != 0) {
            EXPECT_FLOAT_EQ(mBackground->FactorX(), c.fx);
            EXPECT_FLOAT_EQ(mBackground->FactorY(), c.fy);
        }
    }
}

TEST_F(Background, TilesLeaveGapsInsideAndAlongTheBorderOrOnlyInside)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("pic.png"))},
                                            {"mapFillMode", Value(5)},
                                            {"mapTileRepeat", Value("{2, 2}")},
                                            {"mapTileGap", Value(0.1)}},
                                       mDoc.get());
    struct Case {
        bool external;
        float w, h;
        float xs[2], ys[2];
    };
    const Case cases[] = {{true, 350, 175, {100, 550}, {50, 275}}, {false, 450, 225, {0, 550}, {0, 275}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.external);
        mBackground->SetTextureParameter(2019, c.external ? 1.0f : 0.0f);
        RecordingGeometrySink sink;
        mBackground->BuildTiles(sink, 1000, 500);
        const auto v = sink.allVertices();
        ASSERT_EQ(v.size(), 16u);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const auto& q = v[size_t(4 * (2 * i + j))];   // top-left corner
                const auto& bl = v[size_t(4 * (2 * i + j) + 1)];
                const auto& br = v[size_t(4 * (2 * i + j) + 2)];
                EXPECT_NEAR(bl.position[0], c.xs[i], 1e-3f);
                EXPECT_NEAR(bl.position[1], c.ys[j], 1e-3f);
                EXPECT_NEAR(br.position[0] - bl.position[0], c.w, 1e-3f);
                EXPECT_NEAR(q.position[1] - bl.position[1], c.h, 1e-3f);
                // Every tile shows the whole picture upright.
                EXPECT_EQ(q.texCoords.at(0), (std::array<float, 2>{0, 0}));
                EXPECT_EQ(br.texCoords.at(0), (std::array<float, 2>{1, 1}));
            }
    }
    // A fractional count adds a column partly outside; the origin moves
    // the grid; huge counts are capped.
    mBackground->SetTextureParameter(2006, 2.5f);
    mBackground->SetTextureParameter(2004, 0.1f);
    RecordingGeometrySink more;
    mBackground->BuildTiles(more, 1000, 500);
    ASSERT_EQ(more.vertexCount(), 3 * 2 * 4);
    EXPECT_NEAR(more.allVertices()[1].position[0], 100.0f, 1e-3f);
    mBackground->SetTextureParameter(2007, 1.0f);
    mBackground->SetTextureParameter(2006, 1e9f);
    RecordingGeometrySink capped;
    mBackground->BuildTiles(capped, 1000, 500);
    EXPECT_EQ(capped.vertexCount(), 4 * ANBackground::kMaxTilesPerAxis);
    for (float n : {0.0f, -3.0f, NAN}) {
        mBackground->SetTextureParameter(2006, n);
        RecordingGeometrySink none;
        mBackground->BuildTiles(none, 1000, 500);
        EXPECT_EQ(none.vertexCount(), 0);
    }
}

TEST_F(Background, MirroredTilesFlipEveryOtherColumnAndRow)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("pic.png"))},
                                            {"mapFillMode", Value(6)},
                                            {"mapTileRepeat", Value("{3, 2}")}},
                                       mDoc.get());
    RecordingGeometrySink sink;
    mBackground->BuildTiles(sink, 300, 200);
    const auto v = sink.allVertices();
    ASSERT_EQ(v.size(), 24u);
    // Tile (i, j) starts at 4 (2 i + j); its top-left corner has (sL, tT).
    const struct {
        int i, j;
        float sL, tT;
    } corners[] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0}, {2, 0, 0, 1}, {2, 1, 0, 0}};
    for (const auto& c : corners)
        EXPECT_EQ(v[size_t(4 * (2 * c.i + c.j))].texCoords.at(0), (std::array<float, 2>{c.sL, c.tT}))
            << c.i << "," << c.j;
    // One row is never flipped.
    mBackground->SetTextureParameter(2007, 1.0f);
    RecordingGeometrySink row;
    mBackground->BuildTiles(row, 300, 200);
    EXPECT_EQ(row.allVertices()[0].texCoords.at(0), (std::array<float, 2>{0, 0}));
}

TEST_F(Background, TurnedAndScaledTilesTurnAboutTheStageCentre)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("pic.png"))},
                                            {"mapFillMode", Value(5)},
                                            {"mapTileRepeat", Value("{1, 1}")},
                                            {"mapTileGapExternal", Value(false)},
                                            {"mapAngle", Value(90.0)},
                                            {"mapScale", Value("{0.5, 0.5}")}},
                                       mDoc.get());
    RecordingGeometrySink sink;
    mBackground->BuildTiles(sink, 400, 200);
    const auto v = sink.allVertices();
    ASSERT_EQ(v.size(), 4u);
    // The whole-stage tile, halved and turned a quarter about (200, 100):
    // its bottom-left corner (0, 0) lands at (250, 0).
    EXPECT_NEAR(v[1].position[0], 250.0f, 1e-3f);
    EXPECT_NEAR(v[1].position[1], 0.0f, 1e-3f);
    EXPECT_NEAR(v[3].position[0], 150.0f, 1e-3f);
    EXPECT_NEAR(v[3].position[1], 200.0f, 1e-3f);
}

TEST_F(Background, TheTextureMatrixPlacesTheMapRectangle)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("clip.mov"))}, {"mapFillMode", Value(3)}},
                                       mDoc.get());
    const ANBackground::MapRecord& r = *mBackground->mTexture();
    // The whole stage: the movie's extent, upside down, no border wrap.
    EXPECT_FLOAT_EQ(r.scaleS, 0.625f);
    EXPECT_FLOAT_EQ(r.scaleT, -0.9375f);
    EXPECT_FLOAT_EQ(r.translationS, 0.0f);
    EXPECT_FLOAT_EQ(r.translationT, -1.0f);
    EXPECT_EQ(r.wrap, GVGLEnum::kClampToEdge);
    mBackground->SetTextureParameter(2004, 0.25f);
    mBackground->SetTextureParameter(2006, 0.5f);
    EXPECT_FLOAT_EQ(r.scaleS, 1.25f);
    EXPECT_FLOAT_EQ(r.translationS, -0.25f);
    EXPECT_EQ(r.wrap, GVGLEnum::kClampToBorder);
    // A composition is upright already.
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("comp.qtz"))}, {"mapRect", Value("{{0, 0.5}, {1, 0.5}}")}},
                                       mDoc.get());
    EXPECT_TRUE(mBackground->mIsQuartzComposition());
    EXPECT_FLOAT_EQ(mBackground->mTexture()->scaleT, 0.9375f * 2);
    EXPECT_FLOAT_EQ(mBackground->mTexture()->translationT, -0.5f);
}

// ---------------------------------------------------------------------------
// The options window's side

TEST_F(Background, OpeningTheWindowFillsItsControls)
{
    mBackground->OpenOptionWindow();
    EXPECT_EQ(mView, nullptr) << "no map record, no window";
    mBackground->SetBackgroundWithDict(mapDict(mediaFile("clip.mov")), mDoc.get());
    mBackground->OpenOptionWindow();
    ASSERT_NE(mView, nullptr);
    EXPECT_TRUE(mView->visible);
    EXPECT_EQ(mView->selectedMode, 5);
    EXPECT_EQ(mView->sourceKind, QStringLiteral("Movie"));
    EXPECT_EQ(mView->sourceFile, QStringLiteral("clip.mov"));
    EXPECT_TRUE(mView->areaEnabled);
    EXPECT_FLOAT_EQ(mView->area.originX, 25.0f);
    EXPECT_FLOAT_EQ(mView->area.originY, 50.0f);
    EXPECT_FLOAT_EQ(mView->area.repeatX, 3.0f);
    EXPECT_FLOAT_EQ(mView->area.scaleY, 0.5f);
    EXPECT_FALSE(mView->area.gapExternal);
    EXPECT_TRUE(mView->movieEnabled);
    EXPECT_FLOAT_EQ(mView->movie.volume, 128.0f);
    EXPECT_EQ(mView->movie.hrPath, QStringLiteral("big.mov"));
    EXPECT_TRUE(mView->locks.at(110));
    EXPECT_TRUE(mView->locks.at(111));

    // Fill mode 3 disables the area controls; a picture disables the movie
    // controls and shows "Image".
    mBackground->ChooseFillPopUp(3);
    EXPECT_FALSE(mView->areaEnabled);
    mBackground->SetBackgroundTexToPath(mediaFile("pic.png"));
    EXPECT_FALSE(mView->movieEnabled);
    mBackground->SetSourceKindField();
    EXPECT_EQ(mView->sourceKind, QStringLiteral("Image"));
    mBackground->SetBackgroundTexToPath(QString());
    mBackground->SetSourceKindField();
    EXPECT_EQ(mView->sourceKind, QStringLiteral("None"));
    EXPECT_TRUE(mView->sourceFile.isEmpty());
}

TEST_F(Background, LockedPairsKeepTheirRatioAndAStartOfZeroLeavesThePartner)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("pic.png"))},
                                            {"mapFillMode", Value(5)},
                                            {"mapScale", Value("{1, 0.5}")},
                                            {"mapTileRepeat", Value("{4, 2}")}},
                                       mDoc.get());
    mBackground->OpenOptionWindow();
    ASSERT_NE(mView, nullptr);
    // Scale lock on: x from 1 to 2 takes y from 0.5 to 1.
    mBackground->TakePairRatio(2020, 1.0f);
    mBackground->SetValueToSprite(2020, 2.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2021), 1.0f);
    EXPECT_FLOAT_EQ(mView->sliders.at(2021), 1.0f);
    // Lock off: y stays.
    mBackground->ChooseCheckBox(111, 0);
    EXPECT_FALSE(mBackground->mScaleLock());
    EXPECT_FALSE(mView->locks.at(111));
    mBackground->TakePairRatio(2020, 2.0f);
    mBackground->SetValueToSprite(2020, 3.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2021), 1.0f);
    // Repetitions: y / x = 0.5.
    mBackground->TakePairRatio(2007, 2.0f);
    mBackground->SetValueToSprite(2007, 4.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 8.0f);
    // A start value of 0 has no ratio: the partner keeps its value.
    mBackground->SetTextureParameter(2006, 0.0f);
    mBackground->TakePairRatio(2006, 0.0f);
    EXPECT_FALSE(mBackground->PairRatio().has_value());
    mBackground->SetValueToSprite(2006, 5.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 5.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2007), 4.0f);
    // Origins are shown in percent.
    mBackground->SetValueToSprite(2004, 50.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2004), 0.5f);
}

TEST_F(Background, ZeroingTheAreaSlidersAppliesThemInOrder)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("pic.png"))},
                                            {"mapFillMode", Value(5)},
                                            {"mapRect", Value("{{0.3, 0.4}, {1, 1}}")},
                                            {"mapTileRepeat", Value("{4, 2}")}},
                                       mDoc.get());
    mBackground->OpenOptionWindow();
    ASSERT_NE(mView, nullptr);
    mBackground->ChooseCheckBox(110, 0); // repetitions unlocked
    mBackground->SetZeroValueToAllAreaSliders();
    EXPECT_EQ(mBackground->GetTextureParameter(2004), 0.0f);
    EXPECT_EQ(mBackground->GetTextureParameter(2005), 0.0f);
    EXPECT_EQ(mBackground->GetTextureParameter(2006), 1.0f);
    EXPECT_EQ(mBackground->GetTextureParameter(2007), 1.0f);
}

TEST_F(Background, TheTypedHighResolutionPathTakesEffectWhenTheWindowCloses)
{
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("clip.mov"))}}, mDoc.get());
    mBackground->OpenOptionWindow();
    ASSERT_NE(mView, nullptr);
    mView->typedHRPath = QStringLiteral("typed.mov");
    EXPECT_TRUE(mBackground->mTexture()->hrMoviePath.isEmpty());
    mBackground->CloseOptionWindow();
    EXPECT_EQ(mBackground->mTexture()->hrMoviePath, QStringLiteral("typed.mov"));
    EXPECT_FALSE(mView->visible);
    // Check boxes write their state as the value of their id.
    mBackground->ChooseCheckBox(2011, 0);
    EXPECT_EQ(mBackground->GetTextureParameter(2011), 0.0f);
    mBackground->ChooseCheckBox(2019, 0);
    EXPECT_EQ(mBackground->GetTextureParameter(2019), 0.0f);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(Background, AnOpaqueSingleColourLeavesTheClearColourAndATranslucentOneShowsTheCheckerboard)
{
    if (!startGL(64, 64))
        ANIMORA_NO_GL("no OpenGL context on this display");
    mBackground->SetBackgroundWithDict(nullptr, mDoc.get());
    clearFrame(0, 0, 1);
    mBackground->PlaceObjectAtTime(0, viewport());
    EXPECT_EQ(readFrame().pixel(5, 5), qRgba(0, 0, 255, 255));
    EXPECT_EQ(mBackground->mStageAlphaBackObj(), nullptr) << "made the first time it shows, not by a load";

    mBackground->SetColor(QColor::fromRgbF(1, 0, 0, 0.5), 0);
    clearFrame(0, 0, 1);
    mBackground->PlaceObjectAtTime(0, viewport());
    ASSERT_NE(mBackground->mStageAlphaBackObj(), nullptr) << "the checkerboard picture is a resource";
    const QImage frame = readFrame();
    // Half red over the white (255) and grey (204) squares of 16 pixels.
    const int a = qGreen(frame.pixel(2, 2)), b = qGreen(frame.pixel(2, 18));
    EXPECT_NEAR(std::max(a, b), 128, 4);
    EXPECT_NEAR(std::min(a, b), 102, 4);
    EXPECT_EQ(qBlue(frame.pixel(2, 2)), qGreen(frame.pixel(2, 2)));
    EXPECT_NEAR(qGreen(frame.pixel(18, 18)), a, 1) << "squares alternate";
    // Drawn for an export: no checkerboard, the translucent colour alone.
    const ExportMode exporting;
    ANBackground::Viewport exported = viewport();
    exported.exportMode = &exporting;
    clearFrame(0, 0, 1);
    mBackground->PlaceObjectAtTime(0, exported);
    EXPECT_EQ(readFrame().pixel(5, 5), qRgba(0, 0, 255, 255));
}

// A stage view that renders exports in tiles and counts the tiles applied.
class TilingStageView : public modeltest::TestStageView {
public:
    explicit TilingStageView(QRect viewport) : mViewport(viewport) {}
    QRect ViewportRect() const override { return mViewport; }
    bool mTileForExport() const override { return true; }
    void ApplyTileViewport() override { ++tilesApplied; }
    int tilesApplied = 0;

private:
    QRect mViewport;
};

TEST_F(Background, TheFramesPassNotTheProcessSaysWhetherItIsDrawnForAnExport)
{
    if (!startGL(64, 64))
        ANIMORA_NO_GL("no OpenGL context on this display");
    // Drawn in the document's drawing view, inside that view's frame.
    TilingStageView view(QRect(0, 0, 64, 64));
    mDoc->setMDrawingGLView(&view);
    const QString clip = mediaFile("clip.mov");
    struct Case {
        const char* what;
        bool passExports, processExports;
        bool checkerboard, tiled;
    };
    const Case cases[] = {
        {"frame drawn for an export, none running", true, false, false, true},
        {"frame seen while an export runs", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportMode passExport;
        DrawPass pass;
        pass.exportMode = c.passExports ? &passExport : nullptr;
        mDoc->setMDrawingPass(&pass);
        std::optional<ScopedExportRunning> running;
        if (c.processExports)
            running.emplace();

        // A translucent gradient: the checkerboard shows through only in
        // a frame that is seen; only an exported frame is cut to its tile.
        mBackground->SetBackgroundWithDict(nullptr, mDoc.get());
        mBackground->SetColorFillMode(1);
        mBackground->SetColor(QColor::fromRgbF(1, 0, 0, 0.5), 1);
        mBackground->SetColor(QColor::fromRgbF(1, 0, 0, 0.5), 2);
        view.tilesApplied = 0;
        clearFrame(0, 0, 1);
        mBackground->PlaceObjectAtTime(0);
        const QRgb drawn = readFrame().pixel(2, 2);
        EXPECT_GT(qRed(drawn), 120) << "the gradient is drawn";
        EXPECT_EQ(qGreen(drawn) > 64, c.checkerboard) << qGreen(drawn);
        EXPECT_EQ(view.tilesApplied > 0, c.tiled);

        // A movie map is told the frame's export.
        mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(clip)}}, mDoc.get());
        BackgroundFakeMovie* movie = movies["clip.mov"];
        ASSERT_NE(movie, nullptr);
        mBackground->PlaceObjectAtTime(120);
        EXPECT_EQ(movie->toldExport, c.passExports ? &passExport : nullptr);
        mDoc->setMDrawingPass(nullptr);
    }
    mDoc->setMDrawingGLView(nullptr);
}

TEST_F(Background, GradientRunsFromTheFirstColourAtTheTopToTheSecondAtTheBottom)
{
    if (!startGL(80, 40))
        ANIMORA_NO_GL("no OpenGL context on this display");
    Dict d{{"mColorFillMode", Value(1)},
           {"mColorGradientA", Value("{{1, 0}, {0, 1}}")},
           {"mColorGradientB", Value("{{0, 0}, {1, 1}}")}};
    const struct {
        int angle;
        QRgb top, bottom, left, right;
    } cases[] = {{0, qRgb(255, 0, 0), qRgb(0, 0, 255), 0, 0},
                 {180, qRgb(0, 0, 255), qRgb(255, 0, 0), 0, 0},
                 {90, 0, 0, qRgb(0, 0, 255), qRgb(255, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        d[QStringLiteral("mColorAngle")] = Value(c.angle);
        mBackground->SetBackgroundWithDict(d, mDoc.get());
        clearFrame();
        mBackground->PlaceObjectAtTime(0, viewport());
        const QImage frame = readFrame();
        if (c.top) {
            for (int x = 0; x < mW; x += 7) {
                EXPECT_LE(std::abs(qRed(frame.pixel(x, 0)) - qRed(c.top)), 8) << x;
                EXPECT_LE(std::abs(qBlue(frame.pixel(x, 0)) - qBlue(c.top)), 8) << x;
                EXPECT_LE(std::abs(qRed(frame.pixel(x, mH - 1)) - qRed(c.bottom)), 8) << x;
                EXPECT_LE(std::abs(qBlue(frame.pixel(x, mH - 1)) - qBlue(c.bottom)), 8) << x;
            }
            // Half way down, half of each.
            EXPECT_NEAR(qRed(frame.pixel(mW / 2, mH / 2)), 128, 8);
        } else {
            // Turned a quarter, the quad still covers the stage.
            EXPECT_GT(qRed(frame.pixel(0, mH / 2)) + qBlue(frame.pixel(0, mH / 2)), 200);
            EXPECT_GT(qRed(frame.pixel(mW - 1, mH / 2)) + qBlue(frame.pixel(mW - 1, mH / 2)), 200);
            EXPECT_GT(qRed(frame.pixel(0, 0)) + qBlue(frame.pixel(0, 0)), 200);
            EXPECT_GT(qRed(frame.pixel(mW - 1, mH - 1)) + qBlue(frame.pixel(mW - 1, mH - 1)), 200);
        }
    }
}

TEST_F(Background, APictureIsDrawnUprightAndTheMatricesAndTextureStateAreLeftAsFound)
{
    if (!startGL(64, 64))
        ANIMORA_NO_GL("no OpenGL context on this display");
    realImages = true;
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    GVTextureUnitState units(4);
    mPass.texOld = &units;
    units.InitTexturesUnits();
    units.LoadTextureMatrix(0, 2, 2, 0, 0, 0);
    mBackground->SetBackgroundWithDict(
        Dict{{"mapPath", Value(mediaFile("updown.png", picture))}, {"mapFillMode", Value(3)}}, mDoc.get());
    ASSERT_TRUE(mBackground->IsTexture());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    mBackground->PlaceObjectAtTime(0, viewport());
    const QImage frame = readFrame();
    EXPECT_EQ(frame.pixel(32, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(frame.pixel(32, 60), qRgba(0, 0, 255, 255));
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 1.0);
    EXPECT_EQ(m[14], 3.0);
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[0], 1.0);
    // The cache forgets unit 0's matrix, which the background changed.
    EXPECT_TRUE(units.LoadTextureMatrix(0, 2, 2, 0, 0, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Mode 5 with 2 x 2 tiles shows the picture four times.
    mBackground->SetTextureParameter(2003, 5);
    mBackground->SetTextureParameter(2019, 0);
    clearFrame();
    mBackground->PlaceObjectAtTime(0, viewport());
    const QImage tiles = readFrame();
    EXPECT_EQ(tiles.pixel(16, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(tiles.pixel(16, 28), qRgba(0, 0, 255, 255));
    EXPECT_EQ(tiles.pixel(48, 36), qRgba(255, 0, 0, 255));
    EXPECT_EQ(tiles.pixel(48, 60), qRgba(0, 0, 255, 255));
    EXPECT_EQ(mBackground->mOldViewPortWidth(), 64.0f);
    const int builds = mBackground->tileListBuilds();
    mBackground->PlaceObjectAtTime(0, viewport());
    EXPECT_EQ(mBackground->tileListBuilds(), builds) << "the list is rebuilt only for another viewport";
    // Wire frame draws no map.
    mPass.polygonMode = GL_LINE;
    clearFrame();
    mBackground->PlaceObjectAtTime(0, viewport());
    EXPECT_EQ(readFrame().pixel(16, 4), qRgba(0, 0, 0, 255));
    mPass.polygonMode = GL_FILL;
    mPass.texOld = nullptr;
}

TEST_F(Background, MoviesFollowThePlayHeadWhileStoppedAndStartOnceWithTheClock)
{
    if (!startGL(16, 16))
        ANIMORA_NO_GL("no OpenGL context on this display");
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mediaFile("clip.mov"))}, {"movieVolume", Value(102.0)}},
                                       mDoc.get());
    BackgroundFakeMovie* movie = movies["clip.mov"];
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(mDoc->mAnimationObj(), nullptr);
    masterVolume = 128.0f;
    mBackground->PlaceObjectAtTime(120, viewport());
    EXPECT_EQ(movie->times, (std::vector<float>{2.0f}));
    EXPECT_EQ(movie->starts, 0);
    EXPECT_EQ(movie->volume, 51);
    EXPECT_EQ(movie->updates, 1);
    mDoc->mAnimationObj()->setMAnimationOn(true);
    mBackground->PlaceObjectAtTime(150, viewport());
    mBackground->PlaceObjectAtTime(151, viewport());
    EXPECT_EQ(movie->starts, 1);
    EXPECT_EQ(movie->times.back(), 2.5f);
    mDoc->mAnimationObj()->setMAnimationOn(false);
    mBackground->PlaceObjectAtTime(30, viewport());
    EXPECT_EQ(movie->stops, 1);
    EXPECT_EQ(movie->times.back(), 0.5f);
}

TEST_F(Background, DamagedDictionariesDrawNothingWrongAndCrashNothing)
{
    if (!startGL(32, 32))
        ANIMORA_NO_GL("no OpenGL context on this display");
    const QString picture = mediaFile("pic.png");
    const Dict hostile[] = {
        Dict{{"mColorFillMode", Value(99)}, {"mapFillMode", Value(1e300)}, {"mapPath", Value(picture)}},
        Dict{{"mColorAngle", Value(NAN)}, {"mColorUnique", Value(7)}, {"mapRect", Value("{{nan, inf}, {0, -0}}")},
             {"mapPath", Value(picture)}, {"mapFillMode", Value(5)}, {"mapTileRepeat", Value("{1e30, nan}")}},
        Dict{{"mapScale", Value("{inf, -inf}")}, {"mapAngle", Value(1e38)}, {"mapTileGap", Value(-5.0)},
             {"movieStartAt", Value("soon")}, {"mapPath", Value(Array{})}, {"mapFillMode", Value(-7)}},
        Dict{{"mColorFillMode", Value(1)}, {"mColorAngle", Value(2147483647.0)}, {"mapPath", Value(picture)},
             {"mapFillMode", Value(6)}, {"mapTileRepeat", Value("{-4, 300}")}, {"mapTileGap", Value(0.9)}},
        Dict{{"mapPath", Value(QString(5000, QChar('a')) + ".mov")}, {"movieHRPath", Value(5)}},
        Dict{{"mapPath", Value("/")}, {"movieLoop", Value("yes")}},
    };
    for (size_t i = 0; i < std::size(hostile); ++i) {
        SCOPED_TRACE(i);
        mBackground->SetBackgroundWithDict(hostile[i], mDoc.get());
        clearFrame();
        glLoadIdentity();
        mBackground->PlaceObjectAtTime(0, viewport());
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        EXPECT_EQ(m[0], 1.0);
        EXPECT_EQ(m[12], 0.0);
        RecordingGeometrySink tiles;
        mBackground->BuildTiles(tiles, 32, 32);
        EXPECT_LE(tiles.vertexCount(), 4 * ANBackground::kMaxTilesPerAxis * ANBackground::kMaxTilesPerAxis);
        const Dict out = mBackground->GetCastDict();
        EXPECT_TRUE(platform::dictGet(out, QStringLiteral("mColorAngle")).isNumber());
        // What is written reads back the same.
        mBackground->SetBackgroundWithDict(out, mDoc.get());
        EXPECT_EQ(dictDifference(mBackground->GetCastDict(), out), "");
    }
}
