// Placing and drawing casts: recorded geometry through the sink, the model
// transform, fades through folders, textured faces and the texture-unit
// cache, wire frame, show-selected-only, media control and the export's
// volume pass. GL cases render offscreen and read the pixels back.
#include "tests/Objects/CastTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "tests/TestSupport.h"

#include <QImageWriter>

#include <cmath>
#include <optional>

using namespace casttest;

namespace {

// A time-based texture that counts what the cast asks of it.
class DrawingFakeMovie : public GVGLTexture {
public:
    DrawingFakeMovie() { m_texKind = kKindTimeBased; }
    void StartMedia(const ExportMode* exporting) override
    {
        ++starts;
        toldExport = exporting;
    }
    void StopMedia() override { ++stops; }
    void SetMediaTime(float seconds, const ExportMode* exporting) override
    {
        times.push_back(seconds);
        toldExport = exporting;
    }
    void SetMediaVolume(int volume) override { lastVolume = volume; }
    void SetStartAt(float seconds) override { startAt = seconds; }
    float startAt = -1.0f;
    int starts = 0;
    int stops = 0;
    int lastVolume = -1;
    std::vector<float> times;
    // The export the last start or time came with.
    const ExportMode* toldExport = nullptr;
};

// A cast whose media registry is the test's: ".mov" files are movies.
class SubstituteCast : public TestQuadCast {
public:
    std::map<QString, DrawingFakeMovie*> movies;
    std::vector<GVGLTexture*> released;

protected:
    GVGLTexture* AcquireTexture(int fileKind, const QString& path) override
    {
        auto it = movies.find(path);
        return fileKind == ANUtilities::kKindMovie && it != movies.end() ? it->second : nullptr;
    }
    void ReleaseTexture(GVGLTexture* texture) override { released.push_back(texture); }
    int MediaFileKind(const QString& path) const override
    {
        return path.endsWith(QLatin1String(".mov")) ? ANUtilities::kKindMovie : ANUtilities::kKindImage;
    }
};

int red(const QImage& image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

} // namespace

// ---------------------------------------------------------------------------
// Recorded geometry, no GL

TEST(GeometrySinkRecording, KeepsPrimitivesNormalsAndPerUnitCoordinates)
{
    RecordingGeometrySink sink;
    sink.frontFace(GL_CW);
    sink.begin(GL_TRIANGLES);
    sink.normal(0, 1, 0);
    sink.texCoord(0, 0.25f, 0.5f);
    sink.vertex(1, 2, 3);
    sink.texCoord(3, 1.0f, 0.0f);
    sink.vertex(4, 5, 6);
    sink.end();
    sink.vertex(0, 0, 0); // outside a primitive
    sink.end();           // end without begin

    ASSERT_EQ(sink.primitives().size(), 1u);
    const auto& p = sink.primitives()[0];
    EXPECT_EQ(p.mode, unsigned(GL_TRIANGLES));
    EXPECT_EQ(p.winding, unsigned(GL_CW));
    ASSERT_EQ(p.vertices.size(), 2u);
    EXPECT_EQ(p.vertices[0].position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(p.vertices[0].normal, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(p.vertices[0].texCoords.size(), 1u);
    // Coordinates carry over to the next vertex, as in GL.
    EXPECT_EQ(p.vertices[1].texCoords.at(0), (std::array<float, 2>{0.25f, 0.5f}));
    EXPECT_EQ(p.vertices[1].texCoords.at(3), (std::array<float, 2>{1.0f, 0.0f}));
    EXPECT_EQ(sink.misuseCount(), 2);
}

TEST(GeometrySinkRecording, FacesGiveCoordinatesOnlyOnMappedSlotsThatAreOnAndHoldATexture)
{
    GVGLTexture texture;
    GVFaceRecord face;
    face.texSlots.resize(8);
    face.texSlots[0].texture = &texture;
    face.texSlots[2].texture = &texture;
    face.texSlots[2].on = 0;       // switched off
    face.texSlots[5].texture = nullptr;
    face.mappedSlots = {0, 2, 5, 9}; // 9 is no slot at all

    RecordingGeometrySink sink;
    TestQuadCast::EmitQuad(sink, face);
    const auto vertices = sink.allVertices();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(sink.primitives()[0].mode, unsigned(GL_QUADS));
    EXPECT_EQ(sink.primitives()[0].winding, unsigned(GL_CCW));
    const std::array<float, 2> expected[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(vertices[i].texCoords.size(), 1u) << i;
        EXPECT_EQ(vertices[i].texCoords.at(0), expected[i]) << i;
        EXPECT_EQ(vertices[i].normal, (std::array<float, 3>{0, 0, 1}));
    }

    face.mappedSlots.clear();
    sink.clear();
    TestQuadCast::EmitQuad(sink, face);
    for (const auto& v : sink.allVertices())
        EXPECT_TRUE(v.texCoords.empty());
}

// ---------------------------------------------------------------------------
// With GL

using CastDrawing = CastFixture;

TEST_F(CastDrawing, ModelTransformAppliesPositionRotationAboutTheCentreAnchorAndSize)
{
    CASTTEST_REQUIRE_GL();
    struct Case {
        const char* name;
        std::map<int, double> params;
        double tx, ty, sx;
    };
    const Case cases[] = {
        {"anchor 0 moves the position to the low edge", {{6, 200.0}, {7, 100.0}, {8, 100.0}, {12, 0.0}}, 100.0, 0.0,
         100.0},
        {"anchor 100 to the high edge", {{6, 200.0}, {12, 100.0}}, -100.0, 0.0, 100.0},
        {"anchor 50 keeps it centred", {{0, 7.0}, {1, -3.0}}, 7.0, -3.0, 1.0},
        // Turning 90 degrees about z around the centre (1, 0, 0) moves the
        // origin to (1, -1).
        {"rotation about the centre", {{5, 90.0}, {9, 1.0}}, 1.0, -1.0, 0.0},
    };
    Array items;
    for (const Case& c : cases)
        items.push_back(quad(0, 100, baseParams(c.params)));
    buildTree(items);
    play(0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TestQuadCast* q = cast({static_cast<int>(i)});
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->drawFacesCalls, 1);
        EXPECT_NEAR(q->lastModelView[12], cases[i].tx, 1e-4);
        EXPECT_NEAR(q->lastModelView[13], cases[i].ty, 1e-4);
        EXPECT_NEAR(q->lastModelView[0], cases[i].sx, 1e-4);
    }
}

TEST_F(CastDrawing, FoldersMultiplyTheirFadeIntoTheirMembersOnly)
{
    CASTTEST_REQUIRE_GL();
    struct Case {
        double folderFade, memberFade;
        int expectedRed;
    };
    const Case cases[] = {{50, 100, 128}, {50, 50, 64}, {100, 100, 255}, {0, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "folder " << c.folderFade << " member " << c.memberFade);
        startFrame();
        // The folder's member covers the left half; a sibling after the
        // folder covers the right half.
        const Array members{quad(0, 100, baseParams({{0, -0.5}, {6, 1.0}, {7, 2.0}, {15, c.memberFade}}))};
        buildTree({folder(0, 100, folderParams({{15, c.folderFade}}), members),
                   quad(0, 100, baseParams({{0, 0.5}, {6, 1.0}, {7, 2.0}}))});
        play(10);
        const QImage frame = readFrame();
        EXPECT_NEAR(red(frame, kSize / 4, kSize / 2), c.expectedRed, 2);
        EXPECT_NEAR(red(frame, 3 * kSize / 4, kSize / 2), 255, 1);
        EXPECT_EQ(gGlobalFade, 1.0f);
    }
}

TEST_F(CastDrawing, TheSpriteTreeCarriesAFoldersFadeToItsMember)
{
    CASTTEST_REQUIRE_GL();
    const Array members{quad(0, 100, baseParams())};
    GVTreeNode* root = buildTree({folder(0, 100, folderParams({{15, 50.0}}), members)});
    ASSERT_NE(root, nullptr);
    glPushMatrix();
    root->Play(5, mPass);
    glPopMatrix();
    EXPECT_NEAR(red(readFrame(), kSize / 2, kSize / 2), 128, 2);
    EXPECT_EQ(gGlobalFade, 1.0f);
}

TEST_F(CastDrawing, FadeZeroPlacesTheObjectButDrawsNoFaces)
{
    CASTTEST_REQUIRE_GL();
    buildTree({quad(0, 100, baseParams({{15, 0.0}}))});
    play(20);
    TestQuadCast* q = cast({0});
    EXPECT_EQ(q->mSpriteTime(), 20);
    EXPECT_EQ(q->drawFacesCalls, 0);
    EXPECT_EQ(red(readFrame(), kSize / 2, kSize / 2), 0);
}

TEST_F(CastDrawing, TexturedFaceShowsItsImage)
{
    CASTTEST_REQUIRE_GL();
    testsupport::ScratchDir dir;
    QImage picture(64, 64, QImage::Format_RGBA8888);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, colours[(y < 32 ? 0 : 2) + (x < 32 ? 0 : 1)]);
    const QString path = dir.file(QStringLiteral("quadrants.png"));
    ASSERT_TRUE(QImageWriter(path).write(picture));
    auto texture = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    ASSERT_NE(texture, nullptr);

    buildTree({quad(0, 100, baseParams())});
    TestQuadCast* q = cast({0});
    q->face(1).on = false;
    q->putTexture(0, 0, texture.get(), GVTextureSlot::kBlendReplace);
    play(0);
    const QImage frame = readFrame();
    const int a = kSize / 4, b = 3 * kSize / 4;
    EXPECT_EQ(frame.pixel(a, a) & 0xFFFFFF, colours[0] & 0xFFFFFF);
    EXPECT_EQ(frame.pixel(b, a) & 0xFFFFFF, colours[1] & 0xFFFFFF);
    EXPECT_EQ(frame.pixel(a, b) & 0xFFFFFF, colours[2] & 0xFFFFFF);
    EXPECT_EQ(frame.pixel(b, b) & 0xFFFFFF, colours[3] & 0xFFFFFF);
    // Units are given back after the object.
    for (int u = 0; u < mUnits->unitCount(); ++u)
        EXPECT_EQ(mUnits->record(u).target, GVTextureUnitRecord::kNoTarget) << u;
    q->forgetTextures();
}

TEST_F(CastDrawing, TwoFacesSharingATextureMatrixLoadItOnce)
{
    CASTTEST_REQUIRE_GL();
    testsupport::ScratchDir dir;
    QImage picture(16, 16, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    const QString path = dir.file(QStringLiteral("white.png"));
    ASSERT_TRUE(QImageWriter(path).write(picture));
    auto texture = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    ASSERT_NE(texture, nullptr);

    // Both faces are drawn (internal faces shown).
    buildTree({quad(0, 100, baseParams(), Dict{{QStringLiteral("mShowInternalFaces"), true}})});
    TestQuadCast* q = cast({0});
    q->putTexture(0, 0, texture.get(), GVTextureSlot::kBlendModulate);
    q->putTexture(1, 0, texture.get(), GVTextureSlot::kBlendModulate);
    mUnits->resetCounts();
    play(0);
    EXPECT_EQ(q->drawFacesCalls, 1);
    EXPECT_EQ(mUnits->counts().matrix, 1);
    EXPECT_EQ(mUnits->counts().envMode, 1);
    EXPECT_EQ(mUnits->counts().enable, 1);

    // The cache outlives the frame: the next frame loads nothing new ...
    mUnits->resetCounts();
    play(1);
    EXPECT_EQ(mUnits->counts().matrix, 0);
    // ... until the texture scrolls (parameter 73).
    q->mTimeParameters()[73] = 10.0f;
    mUnits->resetCounts();
    play(2);
    EXPECT_EQ(mUnits->counts().matrix, 1);
    EXPECT_FLOAT_EQ(mUnits->record(0).translationS, q->face(0).texSlots[0].translationS - 0.1f);
    q->forgetTextures();
}

namespace {
std::vector<unsigned> gSwitchedModes;
void recordPolygonMode(unsigned mode)
{
    gSwitchedModes.push_back(mode);
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}
} // namespace

TEST_F(CastDrawing, WireFrameObjectSwitchesTheStageToLinesAndBack)
{
    CASTTEST_REQUIRE_GL();
    gSwitchedModes.clear();
    mPass.enableTexturesWithPolygonMode = recordPolygonMode;
    buildTree({quad(0, 100, baseParams(), Dict{{QStringLiteral("mWireFrame"), true}}), quad(0, 100, baseParams())});
    play(0);
    EXPECT_EQ(gSwitchedModes, (std::vector<unsigned>{GL_LINE, GL_FILL}));
    EXPECT_EQ(mPass.polygonMode, unsigned(GL_FILL));
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
}

TEST_F(CastDrawing, ExportVolumePassDrawsNothingAndLeavesThePolygonMode)
{
    CASTTEST_REQUIRE_GL();
    mPass.volumeRecording = true;
    buildTree({quad(0, 100, baseParams(), Dict{{QStringLiteral("mWireFrame"), true}})});
    {
        const ScopedExportRunning exporting;
        mPass.exportMode = &exporting.mode();
        play(0);
        mPass.exportMode = nullptr;
    }
    EXPECT_EQ(cast({0})->drawFacesCalls, 0);
    EXPECT_EQ(mPass.polygonMode, unsigned(GL_FILL));
    EXPECT_EQ(red(readFrame(), kSize / 2, kSize / 2), 0);
}

TEST_F(CastDrawing, ShowSelectedOnlyDrawsSelectedMembersOfAnUndrawnFolder)
{
    CASTTEST_REQUIRE_GL();
    mPass.showSelectedSpriteOnly = true;
    const Array members{quad(0, 100, baseParams()), quad(0, 100, baseParams())};
    buildTree({folder(0, 100, folderParams(), members), quad(0, 100, baseParams())});
    cast({0, 0})->SetSelected(true);
    play(0);
    EXPECT_EQ(cast({0, 0})->drawFacesCalls, 1);
    EXPECT_EQ(cast({0, 1})->drawFacesCalls, 0);
    EXPECT_EQ(cast({1})->drawFacesCalls, 0);

    // A selected folder draws all its members.
    cast({0, 0})->SetSelected(false);
    sprite({0})->mCastOfSprite()->SetSelected(true);
    for (GVSprite* s : sprites())
        s->ResetSpriteTime();
    play(1);
    EXPECT_EQ(cast({0, 1})->drawFacesCalls, 1);
    EXPECT_EQ(cast({1})->drawFacesCalls, 0);
}

TEST_F(CastDrawing, MediaFollowThePlayHeadWhileStoppedAndStartOnceWithTheClock)
{
    CASTTEST_REQUIRE_GL();
    DrawingFakeMovie movie;
    buildTree({quad(100, 100, baseParams())});
    TestQuadCast* q = cast({0});
    q->setTexturesOn({&movie});

    play(110);
    play(110);
    EXPECT_EQ(movie.starts, 0);
    EXPECT_EQ(movie.times, (std::vector<float>{10.0f / 60.0f}));
    play(130);
    EXPECT_EQ(movie.times.back(), 30.0f / 60.0f);

    ANAnimation clock(nullptr, ANAnimation::Links{});
    clock.setMAnimationOn(true);
    sprite({0})->setMAnimationObj(&clock);
    play(131);
    play(132);
    EXPECT_EQ(movie.starts, 1);
    EXPECT_TRUE(q->castMediaIsAnimating());

    clock.setMAnimationOn(false);
    play(140);
    EXPECT_EQ(movie.stops, 1);
    EXPECT_FALSE(q->castMediaIsAnimating());
    EXPECT_EQ(movie.times.back(), 40.0f / 60.0f);
    sprite({0})->setMAnimationObj(nullptr);
    q->setTexturesOn({});
}

TEST_F(CastDrawing, MediaFollowTheExportTheirPassIsDrawnForNotTheOneRunningInTheProcess)
{
    CASTTEST_REQUIRE_GL();
    // The clock runs; the sprite starts at 100; the export writes frame 150.
    struct Case {
        const char* what;
        bool passExports, processExports;
        int starts;    // movies started to play in real time
        float seconds; // the time the movie was last put at
        bool toldExport;
    };
    const Case cases[] = {
        {"frame drawn for an export, none running", true, false, 0, 50.0f / 60.0f, true},
        {"frame seen while an export runs", false, true, 1, 31.0f / 60.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingFakeMovie movie;
        buildTree({quad(100, 100, baseParams())});
        TestQuadCast* q = cast({0});
        q->setTexturesOn({&movie});
        ANAnimation clock(nullptr, ANAnimation::Links{});
        clock.setMAnimationOn(true);
        sprite({0})->setMAnimationObj(&clock);
        ExportMode passExport;
        passExport.setFrameCounter(150);
        mPass.exportMode = c.passExports ? &passExport : nullptr;
        {
            std::optional<ScopedExportRunning> running;
            if (c.processExports) {
                running.emplace();
                running->mode().setFrameCounter(150);
            }
            play(131);
        }
        mPass.exportMode = nullptr;
        EXPECT_EQ(movie.starts, c.starts);
        ASSERT_FALSE(movie.times.empty());
        EXPECT_EQ(movie.times.back(), c.seconds);
        EXPECT_EQ(movie.toldExport, c.toldExport ? &passExport : nullptr);
        sprite({0})->setMAnimationObj(nullptr);
        q->setTexturesOn({});
    }
}

TEST_F(CastDrawing, ExportShowsHighResolutionMoviesAndPutsTheMapPathBack)
{
    CASTTEST_REQUIRE_GL();
    const QString name = QStringLiteral("CastTestSubstitute");
    GVCastRegistry::registerCastClass<SubstituteCast>(name);
    buildTree({item(name, 2, 0, 100, timeDict(baseParams()))});
    auto* c = dynamic_cast<SubstituteCast*>(sprite({0})->mCastOfSprite());
    ASSERT_NE(c, nullptr);
    DrawingFakeMovie low, high, other;
    c->movies = {{QStringLiteral("clip.mov"), &low}, {QStringLiteral("clip-HR.mov"), &high},
                 {QStringLiteral("b.mov"), &other}};
    struct SlotSetUp {
        int face, slot;
        DrawingFakeMovie* movie;
        const char* mapPath;
        const char* hrPath;
    };
    // Face 0 slot 1 has a substitute; face 1 slot 1 names the same file in
    // another case, face 1 slot 0 a substitute that is not a movie.
    for (const SlotSetUp& s : {SlotSetUp{0, 1, &low, "clip.mov", "clip-HR.mov"},
                               SlotSetUp{1, 1, &other, "b.mov", "B.MOV"},
                               SlotSetUp{1, 0, &other, "b.mov", "b-HR.png"}}) {
        GVTextureSlot& slot = c->face(s.face).texSlots[static_cast<size_t>(s.slot)];
        slot.texture = s.movie;
        slot.mapPath = QString::fromLatin1(s.mapPath);
        slot.hrMoviePath = QString::fromLatin1(s.hrPath);
        slot.movieStart = 2.5f;
        c->MakeTexUnitMappedIndexesOfFace(s.face);
    }
    c->SelectTexture(1, 0);

    c->ChangeLRMoviesToHRMovies();
    EXPECT_EQ(c->face(0).texSlots[1].texture, &high);
    EXPECT_EQ(c->face(0).texSlots[1].mapPath, QStringLiteral("clip.mov"));
    EXPECT_EQ(high.startAt, 2.5f);
    EXPECT_EQ(c->face(1).texSlots[1].texture, &other);
    EXPECT_EQ(c->face(1).texSlots[0].texture, &other);
    EXPECT_EQ(c->released, (std::vector<GVGLTexture*>{&low}));
    EXPECT_EQ(c->mTexturesOn(), (std::vector<GVGLTexture*>{&high, &other}));
    EXPECT_EQ(c->FaceSelected(), 0);

    c->ChangeHRMoviesToLRMovies();
    EXPECT_EQ(c->face(0).texSlots[1].texture, &low);
    // The slot whose substitute is no movie is mapped again on its own
    // file (one use given back, one taken).
    EXPECT_EQ(c->released, (std::vector<GVGLTexture*>{&low, &high, &other}));
    EXPECT_EQ(c->face(1).texSlots[0].texture, &other);
    EXPECT_EQ(c->FaceSelected(), -1);
    c->forgetTextures();
    GVCastRegistry::unregisterCastClass(name);
}

TEST_F(CastDrawing, SelectedObjectIsOutlinedWithItsBoxAndAnchorMarker)
{
    CASTTEST_REQUIRE_GL();
    mPass.showAnchorPoint = true;
    // A quad of half size 0.5 with its anchor a quarter of its width from
    // the low x edge: the object moves right by 0.25.
    buildTree({quad(0, 100, baseParams({{6, 1.0}, {7, 1.0}, {8, 1.0}, {12, 25.0}, {15, 0.0}}))});
    cast({0})->SetSelected(true);
    play(0);
    const QImage frame = readFrame();
    auto isSelectionColour = [](QRgb p) {
        return qRed(p) > 200 && qGreen(p) > 100 && qGreen(p) < 160 && qBlue(p) < 40;
    };
    auto isAnchorColour = [](QRgb p) { return qRed(p) < 40 && qGreen(p) > 130 && qBlue(p) > 200; };
    // Nothing drawn inside (fade 0), the box's right edge at x = 0.75
    // (column 56), the marker at the centre.
    EXPECT_EQ(frame.pixel(kSize * 5 / 8, kSize * 3 / 8) & 0xFFFFFF, 0u);
    int outline = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 55; x <= 57; ++x)
            outline += isSelectionColour(frame.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GE(outline, kSize / 4);
    EXPECT_TRUE(isAnchorColour(frame.pixel(kSize / 2, kSize / 2))
                || isAnchorColour(frame.pixel(kSize / 2 - 1, kSize / 2)));
}
