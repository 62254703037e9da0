// The fixed lights: dictionaries, migration, defaults and what reaches GL.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/AnimoraAdditions.h"

using namespace stagetest;

namespace {

// Reads light state back from the OpenGL context, so the tests can check what was really sent as
// well as the stored list and records.
class GVStaticLightsTest : public StageFixture {
protected:
    // Packs four numbers into the rectangle string that positions and targets are stored as: x, y,
    // width and height carry the four components in order. four(0, 0, 10, 1) is the point (0, 0,
    // 10) with 1 as its fourth component.
    static QString four(double a, double b, double c, double d)
    {
        return AnimoraAdditions::StringFromRect(QRectF(a, b, c, d));
    }
    // GL_LIGHT0 + row of the view's context.
    std::array<float, 4> light(int row, GLenum what)
    {
        // glGet calls answer for whichever context is current, so the view's own has to be made
        // current first.
        view->makeCurrent();
        // Zero-filled because some parameters write fewer than four floats: GL_SPOT_CUTOFF fills
        // only the first, and its callers read just [0].
        std::array<float, 4> v{};
        glGetLightfv(GL_LIGHT0 + row, what, v.data());
        return v;
    }
    bool enabled(int row)
    {
        view->makeCurrent();
        return glIsEnabled(GL_LIGHT0 + row);
    }
};

TEST_F(GVStaticLightsTest, NewDocumentHasTheTwoBuiltInBulbsInGL)
{
    mDoc->NewFile();
    EXPECT_EQ(lights->GetStaticLights(),
              (Array{GVStaticLights::DefaultStaticLight1(), GVStaticLights::DefaultStaticLight2()}));
    EXPECT_EQ(mDoc->mTotUsedLights(), 2);
    STAGE_REQUIRE_GL(view);
    EXPECT_TRUE(enabled(0));
    EXPECT_TRUE(enabled(1));
    // The row after the last light of the list has to be off, or a light from an earlier state
    // would go on shining.
    EXPECT_FALSE(enabled(2));
    // Positions go through the identity model-view: as stored, w = 1.
    EXPECT_EQ(light(0, GL_POSITION), (std::array<float, 4>{-1000, 1000, 1000, 1}));
    EXPECT_EQ(light(0, GL_DIFFUSE), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(light(1, GL_AMBIENT), (std::array<float, 4>{0.1f, 0.1f, 0.1f, 1}));
    // 180 is OpenGL's special cutoff for a light without a cone, which shines in all directions.
    EXPECT_EQ(light(1, GL_SPOT_CUTOFF)[0], 180.0f);
    view->makeCurrent();
    float ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
}

TEST_F(GVStaticLightsTest, TheUsedLightCountIsTheListLengthWhateverCameBefore)
{
    // A document with three fixed lights; each step starts from what the
    // step before it left.
    Dict third = GVStaticLights::DefaultStaticLight1();
    // Only the position differs from the first default light.
    third["position"] = four(0, 900, 0, 1);
    Dict three = documentWith({});
    three["gStaticLights"] =
        Array{GVStaticLights::DefaultStaticLight1(), GVStaticLights::DefaultStaticLight2(), third};
    // The order of the steps matters, because every transition is checked from the state the
    // previous one left. A counter that added up instead of being set would already read 4 at the
    // second step.
    const struct {
        const char* step;
        bool open;
        int count;
    } steps[] = {
        {"new, first", false, 2},
        {"new after a list existed", false, 2},
        {"open three lights", true, 3},
        {"open three lights again", true, 3},
        {"new after three", false, 2},
        {"open after new", true, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.open) {
            openDocumentState();
            // OpenDocument takes a pointer to a mutable dictionary, so each opening gets its own
            // copy and the original stays intact for later steps.
            Dict copy = three;
            ASSERT_TRUE(mDoc->OpenDocument(QString(), &copy).ok());
        } else {
            mDoc->NewFile();
        }
        EXPECT_EQ(static_cast<int>(lights->GetStaticLights().size()), s.count);
        EXPECT_EQ(mDoc->mTotUsedLights(), s.count);
    }
}

TEST_F(GVStaticLightsTest, KindsReachGLAsSpecified)
{
    Dict sun = GVStaticLights::DefaultStaticLight1();
    // Kind 0 is the directional light: its place matters only as a direction relative to the
    // target.
    sun["kind"] = 0;
    sun["position"] = four(0, 0, 10, 1);
    sun["target"] = four(0, 0, 0, 0);
    Dict spot = GVStaticLights::DefaultStaticLight1();
    // Kind 2 is the spot light, the one here that gets a cone from its angle.
    spot["kind"] = 2;
    spot["spotAngle"] = 60.0;
    spot["decayLinear"] = 100.0;
    spot["decayQuadratic"] = 100.0;
    spot["position"] = four(5, 5, 5, 1);
    spot["target"] = four(5, 5, 5, 0); // coinciding: a zero direction
    Dict off = GVStaticLights::DefaultStaticLight2();
    off["on"] = false;
    EXPECT_TRUE(lights->SetStaticLightsFromDocumentFile({sun, spot, off}));
    // A light that is switched off still counts and keeps its row; it is merely left disabled in
    // GL.
    EXPECT_EQ(mDoc->mTotUsedLights(), 3);
    const LightRecord& s = lights->mGVLights()[1];
    // Scaling a zero-length vector to length 1 would divide by zero. The resulting NaN is unequal
    // to everything, so these comparisons would catch it.
    EXPECT_EQ(s.direction[0], 0.0f);
    EXPECT_EQ(s.direction[1], 0.0f);
    EXPECT_EQ(s.direction[2], 0.0f);
    STAGE_REQUIRE_GL(view);
    // Position minus target is (0, 0, 10), which becomes (0, 0, 1) at unit length. The fourth
    // component 0 tells OpenGL that this is a direction and not a place.
    EXPECT_EQ(light(0, GL_POSITION), (std::array<float, 4>{0, 0, 1, 0})); // directional
    EXPECT_EQ(light(0, GL_SPOT_CUTOFF)[0], 180.0f);
    EXPECT_EQ(light(1, GL_SPOT_CUTOFF)[0], 15.0f); // a quarter of the angle
    // Stored decay is scaled down before it reaches GL: linear 100 is divided by 100,000 to give
    // 0.001, and quadratic 100 by 10,000,000 to give 0.00001.
    EXPECT_FLOAT_EQ(light(1, GL_LINEAR_ATTENUATION)[0], 0.001f);
    EXPECT_FLOAT_EQ(light(1, GL_QUADRATIC_ATTENUATION)[0], 0.00001f);
    EXPECT_TRUE(enabled(1));
    EXPECT_FALSE(enabled(2));
}

TEST_F(GVStaticLightsTest, OlderListsAreUpgradedAndIncompleteOnesGiveTheDefaults)
{
    // Version 152000: only "decay", 0 becomes 1; linear and quadratic 0.
    gCurrentObjectVersion = 152000;
    Dict old = GVStaticLights::DefaultStaticLight1();
    old.erase("decayConstant");
    old.erase("decayLinear");
    old.erase("decayQuadratic");
    old["decay"] = 0.0;
    // The same old light twice, so the loop below shows that the upgrade reaches entries after the
    // first.
    const Array given{old, old};
    EXPECT_TRUE(lights->SetStaticLightsFromDocumentFile(given));
    for (const Value& v : lights->GetStaticLights()) {
        EXPECT_EQ(platform::dictGet(v.toDict(), "decayConstant").doubleValue(), 1.0);
        EXPECT_EQ(platform::dictGet(v.toDict(), "decayLinear").doubleValue(), 0.0);
    }
    EXPECT_FALSE(given[0].toDict().count("decayConstant")); // the input is not changed
    // An aimed-by-angles light gets a target at the origin.
    Dict rotated = GVStaticLights::DefaultStaticLight1();
    rotated.erase("target");
    rotated["rotation"] = four(1, 2, 3, 0);
    // The loader has no version argument; the version is set through this global, so it must be
    // assigned before the call.
    gCurrentObjectVersion = 190000;
    EXPECT_TRUE(lights->SetStaticLightsFromDocumentFile({rotated}));
    const Dict& upgraded = lights->GetStaticLights()[0].toDict();
    // The old key has to be removed once the target replaces it, so that the light is not
    // described in two ways.
    EXPECT_FALSE(upgraded.count("rotation"));
    EXPECT_EQ(platform::dictGet(upgraded, "target").toString(), four(0, 0, 0, 0));
    // The tested light lacks "focus": the defaults, and false.
    Dict incomplete = GVStaticLights::DefaultStaticLight2();
    incomplete.erase("focus");
    // False does not mean that nothing was loaded: one light went in, and the two built-in ones
    // are in place afterwards.
    EXPECT_FALSE(lights->SetStaticLightsFromDocumentFile({incomplete}));
    EXPECT_EQ(lights->GetStaticLights().size(), 2u);
    EXPECT_EQ(mDoc->mTotUsedLights(), 2);
    // An empty list leaves no fixed light.
    EXPECT_TRUE(lights->SetStaticLightsFromDocumentFile({}));
    EXPECT_TRUE(lights->GetStaticLights().empty());
    EXPECT_EQ(mDoc->mTotUsedLights(), 0);
}

TEST_F(GVStaticLightsTest, MoreLightsThanGLOffersAreKeptButNotApplied)
{
    Array many;
    // Eleven is more than the eight lights every OpenGL context must offer. Distinct names make a
    // lost or reordered entry show in the comparison of the lists.
    for (int i = 0; i < 11; ++i) {
        Dict l = GVStaticLights::DefaultStaticLight2();
        l["name"] = QStringLiteral("L%1").arg(i);
        many.push_back(l);
    }
    EXPECT_TRUE(lights->SetStaticLightsFromDocumentFile(many));
    EXPECT_EQ(lights->GetStaticLights(), many); // saved back unchanged
    // Only the GL records are cut to the limit. The list can be longer, so its length must not be
    // used to index the records.
    EXPECT_LE(static_cast<int>(lights->mGVLights().size()), lights->mMaxOpenGLLights());
    lights->DisplayLights(); // never reads past the records
    // Adding a ninth light to a full list beeps and adds nothing.
    lights->SetStaticLightsFromDocumentFile(Array(many.begin(), many.begin() + 8));
    // Taken with the list at eight lights, so the refused addition can be shown to leave the
    // counter alone too.
    const int before = mDoc->mTotUsedLights();
    lights->AddDefaultStaticLight1();
    EXPECT_EQ(lights->GetStaticLights().size(), 8u);
    EXPECT_EQ(mDoc->mTotUsedLights(), before);
    // Releasing has to clear the list and the counter together, since the count is expected to
    // equal the list's length.
    lights->ReleaseAllStaticLights();
    EXPECT_EQ(mDoc->mTotUsedLights(), 0);
    EXPECT_TRUE(lights->GetStaticLights().empty());
}

TEST_F(GVStaticLightsTest, PositionsFollowTheCameraEachFrame)
{
    STAGE_REQUIRE_GL(view);
    mDoc->NewFile();
    ASSERT_TRUE(open({}));
    view->CameraSetView(0);
    // OpenGL transforms a light's position by the model-view matrix at the moment it is set and
    // keeps the result. Drawing therefore has to send the positions again once the camera is in
    // place; otherwise z would still read 1000, as it does under the identity matrix.
    view->drawRect();
    // In the front view's eye space the bulb at (-1000, 1000, 1000) lies at
    // (-1000, 1000, 1000 - 928).
    const auto p = light(0, GL_POSITION);
    EXPECT_NEAR(p[0], -1000.0f, 0.1f);
    EXPECT_NEAR(p[1], 1000.0f, 0.1f);
    EXPECT_NEAR(p[2], 72.0f, 0.1f);
}

} // namespace
