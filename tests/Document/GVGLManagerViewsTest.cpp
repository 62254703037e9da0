// The document controller's view list and shared GL resources.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVTextureUnitState.h"

#include <QOffscreenSurface>
#include <QSurfaceFormat>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <functional>
#include <vector>

using namespace doctest;

namespace {
// Gives distinct non-null addresses for distinct positive numbers: 1 becomes 0x1000 and 99 becomes
// 0x63000. No view lies there, so such a pointer must not reach code that uses it.
ANStageView* fakeView(int n)
{
    // Views are only compared, never dereferenced, by the list.
    return reinterpret_cast<ANStageView*>(static_cast<uintptr_t>(0x1000 * n));
}
} // namespace

TEST(GVGLManagerExtensions, WholeWordsOnly)
{
    // The cases cover what a plain substring search gets wrong: a name that is the start or the
    // end of a longer word, an empty name, and a name containing a space. In the second case the
    // first hit is part of a longer word, so the search has to go on to the last word.
    const struct {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {"GL_EXT_texture_rectangle GL_ARB_x", "GL_EXT_texture", false},
        {"GL_EXT_texture_rectangle GL_EXT_texture", "GL_EXT_texture", true},
        {"GL_EXT_texture GL_ARB_x", "GL_EXT_texture", true},
        {"GL_ARB_x GL_EXT_texture", "GL_EXT_texture", true},
        {"GL_EXT_texture", "GL_EXT_texture", true},
        {"XGL_EXT_texture", "GL_EXT_texture", false},
        {"GL_EXT_texture_rectangle", "", false},
        {"GL_A GL_B", "GL_A GL_B", false},
        {"", "GL_A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVGLManager::ExtensionIsInList(c.list, c.name), c.found) << c.list << " / " << c.name;
}

// Uses the base set-up as it is, so no document is open in these tests.
class GVGLManagerViewsTest : public DocFixture {};

TEST_F(GVGLManagerViewsTest, AddingViewsKeepsTheListOrder)
{
    ANStageView* a = fakeView(1);
    ANStageView* b = fakeView(2);
    ANStageView* c = fakeView(3);
    ANStageView* d = fakeView(4);
    // A null view is not added. From here the list grows as a; a, b; unchanged; a, c, b; and
    // finally d, a, c, b.
    mDoc->AddGLViewToListIfNotPresent(nullptr, nullptr);
    mDoc->AddGLViewToListIfNotPresent(a, nullptr);
    mDoc->AddGLViewToListIfNotPresent(b, fakeView(99)); // other not listed: appended
    mDoc->AddGLViewToListIfNotPresent(a, b);            // already listed: nothing
    mDoc->AddGLViewToListIfNotPresent(c, b);            // ahead of b
    mDoc->AddGLViewToListIfNotPresent(d, d);            // first
    EXPECT_EQ(mDoc->mGLViewsArray(), (std::vector<ANStageView*>{d, a, c, b}));
    mDoc->RemoveGLViewFromList(c);
    EXPECT_EQ(mDoc->mGLViewsArray(), (std::vector<ANStageView*>{d, a, b}));
}

TEST_F(GVGLManagerViewsTest, DrawingWalksASnapshotAndSkipsViewsClosedMeanwhile)
{
    ANStageView* a = fakeView(1);
    ANStageView* b = fakeView(2);
    ANStageView* c = fakeView(3);
    for (ANStageView* v : {a, b, c})
        mDoc->AddGLViewToListIfNotPresent(v, nullptr);
    std::vector<ANStageView*> drawn;
    // Stands in for the real drawing, so the fake addresses are merely noted and compared.
    mDoc->setViewDrawer([&](ANStageView* v) {
        drawn.push_back(v);
        if (v == a) {
            // Changes the list while it is being walked. A walk over the live list could lose its
            // place here or go on to the view added below.
            mDoc->RemoveGLViewFromList(b); // closed by the first draw
            mDoc->AddGLViewToListIfNotPresent(fakeView(4), nullptr);
        }
    });
    mDoc->DrawAllGLViews();
    // The snapshot held a, b and c. The second was no longer listed when its turn came, and the
    // fourth view joined too late to be in the snapshot.
    EXPECT_EQ(drawn, (std::vector<ANStageView*>{a, c}));
    mDoc->setViewDrawer(nullptr);
    mDoc->DrawAllGLViews(); // no stage view: nothing drawn, nothing crashes
}

TEST_F(GVGLManagerViewsTest, SharedResourcesAreMadeOnceInTheSharedContext)
{
    if (!mDoc->glResourcesReady())
        ANIMORA_NO_GL("no GL context");
    EXPECT_GT(gMaxTextureUnits, 0);
    EXPECT_NE(gBoundingBoxList, 0u);
    EXPECT_NE(gBoundingBoxList2D, 0u);
    // The reflection map is only named: its texture waits for its first use.
    EXPECT_TRUE(mDoc->mReflectionTexturePath().endsWith("reflection_map_default.jpg"));
    EXPECT_EQ(mDoc->mReflectionMapObj(), nullptr);
    EXPECT_EQ(mDoc->mReflectionMapBind(), 0u);
    // The map does not count as a registered image until it is asked for, so a fresh document has
    // an empty registry.
    EXPECT_TRUE(mDoc->mAllImagesArray().empty());
    // Extensions of another platform are absent here; asking is no error.
    EXPECT_FALSE(gHasClientStorage);
    GVTextureUnitState* units = mDoc->InitTexturesUnits();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->unitCount(), gMaxTextureUnits);
    // A second call returns the same object and does not make new state.
    EXPECT_EQ(mDoc->InitTexturesUnits(), units);
    // Without a current context the extension test answers false.
    if (!QOpenGLContext::currentContext()) {
        EXPECT_FALSE(GVGLManager::OpenGLExtensionIsSupported("GL_ARB_multitexture"));
    }
    EXPECT_FLOAT_EQ(gMultiSelectionColor[1], 1.0f);
    EXPECT_FLOAT_EQ(gFolderSelectionColor[2], 1.0f);
}

// The first picture asked for by the map's name (stored documents name it
// by its last component) makes the map, with its filters, in whatever
// context is current and without moving the unit or the binding the
// drawing code believes in; later requests share it.
TEST_F(GVGLManagerViewsTest, TheReflectionMapIsMadeByItsFirstRequest)
{
    if (!mDoc->glResourcesReady())
        ANIMORA_NO_GL("no GL context");
    // The GL calls below need a current context; the scope provides the shared one until the test
    // ends.
    GVGLTexture::SharedContextScope scope;
    ASSERT_TRUE(scope.isValid());
    GLuint drawn = 0;
    glGenTextures(1, &drawn);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, drawn);
    // Unit 0 has a texture bound while unit 1 is active. Making the map has to bind it somewhere,
    // so a changed active unit or a lost binding would show in the checks that follow.
    glActiveTexture(GL_TEXTURE1);

    GVGLTexImage* map =
        mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "/elsewhere/reflection_map_default.jpg");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map, mDoc->mReflectionMapObj());
    EXPECT_NE(mDoc->mReflectionMapBind(), 0u);
    EXPECT_EQ(mDoc->mReflectionMapBind(), map->mTexBind());
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    // The binding query answers for the active unit, so unit 0 must be selected before its binding
    // can be read.
    glActiveTexture(GL_TEXTURE0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(drawn));

    // Texture parameters are read from whatever is bound, so the map takes the place of the test's
    // texture for these queries.
    glBindTexture(GL_TEXTURE_2D, map->mTexBind());
    const struct {
        GLenum name;
        GLint value;
    } parameters[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                      {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
                      {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                      {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    for (const auto& p : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.value) << std::hex << p.name;
    }
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 256);
    // Takes the map off unit 0 again. Deleting a bound texture then sets the binding to 0, so the
    // test leaves neither texture bound.
    glBindTexture(GL_TEXTURE_2D, drawn);
    glDeleteTextures(1, &drawn);

    // The earlier request named a different folder and this one gives the full path, yet both lead
    // to the one entry.
    EXPECT_EQ(mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, mDoc->mReflectionTexturePath()), map);
    ASSERT_EQ(mDoc->mAllImagesArray().size(), 1u);
    // Two requests and the registry's own use, which keeps the map when
    // every object has given it back.
    EXPECT_EQ(mDoc->mAllImagesArray().front().retainCount, 3);
    mDoc->AllImagesArrayDeleteImage(map);
    mDoc->AllImagesArrayDeleteImage(map);
    // Two releases bring the count from 3 to 1, so the entry stays and later requests can still
    // share the map.
    ASSERT_EQ(mDoc->mAllImagesArray().size(), 1u);
    EXPECT_EQ(mDoc->mAllImagesArray().front().imageObj.get(), mDoc->mReflectionMapObj());
}

TEST_F(GVGLManagerViewsTest, TheClockIsMadeWithTheDocumentFields)
{
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    // Stops the test here if the link is missing, as the pointer is read below.
    ASSERT_NE(clock->links().mEndTimePtr, nullptr);
    mDoc->setMEndTime(42);
    // The clock sees the new value without being told, because its link points at the document's
    // own field and is not a copy.
    EXPECT_EQ(*clock->links().mEndTimePtr, 42);
    mDoc->setMPlayInLoop(false);
    EXPECT_FALSE(*clock->links().mPlayInLoopPtr);
    mDoc->setMAllowInteractivity(true);
    EXPECT_TRUE(clock->links().allowInteractivity());
    mDoc->setMCharForScript('x');
    mDoc->setMUserPressedMouse(true);
    // The link works the other way as well: a call made through the clock clears the typed
    // character and the mouse flag in the document.
    clock->links().clearInteractionState();
    EXPECT_EQ(mDoc->mCharForScript(), 0);
    EXPECT_FALSE(mDoc->mUserPressedMouse());
}

TEST_F(GVGLManagerViewsTest, PlainAccessorsAndEmptyMethods)
{
    // The object version is the process-wide value.
    const int saved = gCurrentObjectVersion;
    gCurrentObjectVersion = 901;
    EXPECT_EQ(mDoc->gCurrentObjectVersion(), 901);
    // Put back by hand because the value is process-wide. The check above is an EXPECT, so this
    // line is reached even when it fails.
    gCurrentObjectVersion = saved;

    EXPECT_EQ(mDoc->mPluginMediaDict(), nullptr);
    const platform::Dict media{{QStringLiteral("a.qtz"), platform::Value(QByteArray("x"))}};
    // Null means that no dictionary is set, both at the start and after null is passed in below.
    // The comparison between the two is by content.
    mDoc->setMPluginMediaDict(&media);
    ASSERT_NE(mDoc->mPluginMediaDict(), nullptr);
    EXPECT_EQ(*mDoc->mPluginMediaDict(), media);
    mDoc->setMPluginMediaDict(nullptr);
    EXPECT_EQ(mDoc->mPluginMediaDict(), nullptr);

    mDoc->setMAllMediaFilesImportedByAnimora({QStringLiteral("a.png")});
    mDoc->setMAllMediaFilesImportedManuallyByAnimora({QStringLiteral("b.png")});
    EXPECT_EQ(mDoc->mAllMediaFilesImportedByAnimora(), QStringList{QStringLiteral("a.png")});
    EXPECT_EQ(mDoc->mAllMediaFilesImportedManuallyByAnimora(), QStringList{QStringLiteral("b.png")});

    mDoc->LoadLesFlareIcons();
    EXPECT_EQ(mDoc->NewFilter(), nullptr);
    EXPECT_EQ(mDoc->CreateNew2DTextLetteringWithData(QByteArray("t"), QRectF(0, 0, 10, 10)), nullptr);
}

// A stage view that notes the formats it makes and takes.
class FormatView : public modeltest::TestStageView {
public:
    QSurfaceFormat CreatePixelFormat() override
    {
        ++made;
        QSurfaceFormat f;
        // The sample count serves as a mark: it tells the test which view made a format that
        // another view took.
        f.setSamples(madeSamples);
        return f;
    }
    void SetPixelFormat(const QSurfaceFormat& format) override
    {
        // Noted before the hook runs, so the format counts as taken even if the hook changes the
        // view list.
        taken.push_back(format.samples());
        if (onTake)
            onTake();
    }
    int made = 0;
    int madeSamples = 4;
    std::vector<int> taken;
    std::function<void()> onTake;
};

TEST_F(GVGLManagerViewsTest, AnAntialiasChangeGivesEveryViewTheMainViewsFormat)
{
    mDoc->SetAntialiasToViews(); // no main view: nothing to ask
    FormatView main, b, c;
    // Differs from the default of 4 that the other views would make, so a 6 found in b can have
    // come from the main view alone.
    main.madeSamples = 6;
    mDoc->setMView(&main);
    mDoc->AddGLViewToListIfNotPresent(&b, nullptr);
    mDoc->AddGLViewToListIfNotPresent(&c, nullptr);
    // A view closed while another takes its format is left alone.
    main.onTake = [&] { mDoc->RemoveGLViewFromList(&c); };
    mDoc->SetAntialiasToViews();
    EXPECT_EQ(main.made, 1);
    EXPECT_EQ(b.made, 0);
    EXPECT_EQ(main.taken, std::vector<int>{6});
    EXPECT_EQ(b.taken, std::vector<int>{6});
    EXPECT_TRUE(c.taken.empty());
    // The views are locals of this test and die before TearDown destroys the manager, so the list
    // and the main view must not keep their addresses.
    mDoc->RemoveGLViewFromList(&b);
    mDoc->setMView(nullptr);
}

TEST_F(GVGLManagerViewsTest, TheFourPanesStartFromTheMainViewWithTheirOwnCameras)
{
    modeltest::TestStageView main;
    const platform::Array cameras{platform::Dict{{QStringLiteral("ex"), 5.0}}};
    // The main view starts with the grid off and camera 6, a number that is none of the four
    // expected below, so a value merely copied over would be noticed.
    main.cameras = {{QStringLiteral("mGridOn"), 0},
                    {QStringLiteral("mPolygonMode"), 0},
                    {QStringLiteral("mCurrentCamera"), 6},
                    {QStringLiteral("cameras"), cameras}};
    mDoc->setMView(&main);
    const platform::Array dicts = mDoc->Get4CamerasDictDefault();
    // Checked with ASSERT because the loop below indexes four entries.
    ASSERT_EQ(dicts.size(), 4u);
    const int expected[] = {8, 4, 2, 0};
    for (size_t i = 0; i < 4; ++i) {
        const platform::Dict& d = dicts[i].toDict();
        // Of the main view's state, the current camera is replaced per pane and the grid is
        // switched on; the polygon mode and the camera list come through unchanged.
        EXPECT_EQ(platform::dictGet(d, QStringLiteral("mCurrentCamera")).intValue(), expected[i]) << i;
        EXPECT_EQ(platform::dictGet(d, QStringLiteral("mGridOn")).intValue(), 1) << i;
        EXPECT_EQ(platform::dictGet(d, QStringLiteral("mPolygonMode")).intValue(), 0) << i;
        EXPECT_EQ(platform::dictGet(d, QStringLiteral("cameras")), platform::Value(cameras)) << i;
    }
    // The main view's own state is untouched.
    EXPECT_EQ(platform::dictGet(main.cameras, QStringLiteral("mCurrentCamera")).intValue(), 6);
    mDoc->setMView(nullptr);
}

TEST(GVGLManagerCreation, SelectionColourIsOrangeWithoutPreferences)
{
    // None of the expected components is 0.25, so the check below fails unless the constructor
    // writes all four.
    gSelectionColor[0] = gSelectionColor[1] = gSelectionColor[2] = gSelectionColor[3] = 0.25f;
    // Without a host there are no preferences to ask, so the constructor has to cope with null and
    // fall back to its own colour.
    GVGLManager doc(nullptr);
    EXPECT_EQ(std::vector<float>(gSelectionColor, gSelectionColor + 4), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
}

