// Face and texture-slot records of the scene-object base: defaults of a
// new face, clamps of the render switches, windings and the selection.
#include "tests/Objects/GVGLObjectTestSupport.h"

#include <cmath>
#include <limits>

using namespace objectrecordtest;

namespace {

// Builds scene objects through the inherited make helpers, then reads their face and slot records,
// GL state answers and selection back. The class adds nothing to ObjectRecordFixture; it gives
// these tests a suite name of their own.
class GVGLObjectRecordsTest : public ObjectRecordFixture {};

TEST_F(GVGLObjectRecordsTest, NewFaceHasReflectionSlotOnlyAndDefaultMaterial)
{
    ASSERT_FALSE(mDoc->mReflectionTexturePath().isEmpty());
    // The reflection image may already be in use before the cast exists, so the checks below
    // compare with this starting count and not with zero.
    const int uses = imageUses(mDoc->mReflectionTexturePath());
    auto cast = make<Three>(kThree);
    ASSERT_TRUE(cast);
    ASSERT_EQ(cast->mTotSurfaces(), 3);
    EXPECT_EQ(imageUses(mDoc->mReflectionTexturePath()), uses + 3) << "one use per face";
    ASSERT_EQ(cast->mMaxTextureUnits(), 8);
    EXPECT_TRUE(cast->CanSmoothSurface());
    for (int f = 0; f < 3; ++f) {
        const GVFaceRecord* face = cast->Face(f);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->name, QStringLiteral("Face %1").arg(f));
        EXPECT_TRUE(face->on);
        EXPECT_EQ(face->color, (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(face->ambient, (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(face->diffuse, (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(face->specular, (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(face->emission, (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(face->effectiveEmission, (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(face->shininess, 0.0f);
        EXPECT_EQ(face->primitive, 4u);
        EXPECT_EQ(face->texSlots.size(), 8u);
        // Slots 0 to 2 are switched on, yet 2 is the one listed: a slot needs a texture as well as
        // its switch to count as mapped, and slots 0 and 1 start without one.
        EXPECT_EQ(face->mappedSlots, (std::vector<int>{2}));
        for (int u = 0; u < 8; ++u) {
            SCOPED_TRACE(u);
            const GVTextureSlot& s = face->texSlots[static_cast<size_t>(u)];
            EXPECT_EQ(s.on, u < 3 ? 1 : 0);
            // Slot 2 shows the document's reflection map.
            EXPECT_EQ(s.texture != nullptr, u == 2);
            EXPECT_EQ(s.mapPath, u == 2 ? mDoc->mReflectionTexturePath() : QString());
            EXPECT_EQ(s.mapRect, (std::array<float, 4>{0, 0, 1, 1}));
            EXPECT_EQ(s.fillMode, u == 1 ? 1 : 0);
            EXPECT_EQ(s.wrap, u == 1 ? GVGLEnum::kClampToBorder : GVGLEnum::kClampToEdge);
            EXPECT_EQ(s.projection, u == 2 ? 1u : 0u);
            EXPECT_FLOAT_EQ(s.blendOpacity, u == 2 ? 0.25f : 1.0f);
            EXPECT_EQ(s.blendMode, u == 0 ? 1u : u == 2 ? 2u : 0u);
            // Environment mode and blend mode go in pairs: slot 0 has blend mode 1 with modulate,
            // slot 2 has 2 with combine, and the others have 0 with decal. A change to one default
            // needs the matching change to the other.
            EXPECT_EQ(s.envMode, u == 0 ? GVGLEnum::kModulate : u == 2 ? GVGLEnum::kCombine : GVGLEnum::kDecal);
            EXPECT_TRUE(s.loop);
            EXPECT_FALSE(s.restart);
            EXPECT_EQ(s.movieStart, 0.0f);
            EXPECT_EQ(s.hrMoviePath, QString());
        }
    }
    // Destroying the cast while the document lives on must bring the count from uses + 3 back to
    // uses.
    cast.reset();
    EXPECT_EQ(imageUses(mDoc->mReflectionTexturePath()), uses) << "a cast gives its textures back";
}

TEST_F(GVGLObjectRecordsTest, KindWithoutFaceNamesHasNoFacesAndAnswersEmptyValues)
{
    // Four faces are requested, but the number of faces comes from the kind's face names, so the
    // request is dropped and the total stays 0.
    auto cast = make(kNoFace, {{QStringLiteral("mTotSurfaces"), 4}});
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->mTotSurfaces(), 0);
    EXPECT_FALSE(cast->CanSmoothSurface());
    EXPECT_EQ(cast->GetSurfaceName(0), QString());
    EXPECT_FALSE(cast->GetSurfaceOnFromFace(0));
    // With no face 0 to look at, the getters still have to answer. The map rectangle falls back to
    // the whole unit square, while the others answer null, zero, false or an invalid colour.
    EXPECT_EQ(cast->GetMapRectOfFace(0, 0), QRectF(0, 0, 1, 1));
    EXPECT_FALSE(cast->GetTexFromFace(0, 0).has_value());
    EXPECT_FALSE(cast->SetTexDict({}, 0, 0));
    EXPECT_EQ(cast->GetSurfaceParameter(kSurfaceDiffuse, 0), 0.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureOpacity, 0, 0), 0.0f);
    EXPECT_EQ(cast->GetTexObjOfFace(0, 0), nullptr);
    EXPECT_FALSE(cast->GetColorFromFace(0).isValid());
    const Dict d = cast->GetCastDict();
    // Without faces the dictionary leaves these keys out altogether; it does not write an empty
    // array or a zero.
    EXPECT_FALSE(d.count(QStringLiteral("mSurfacesArray")));
    EXPECT_FALSE(d.count(QStringLiteral("mSlices")));
}

TEST_F(GVGLObjectRecordsTest, SlicesAndRadiusAreClamped)
{
    auto cast = make<Three>(kThree);
    // Pairs of input and expected result. Zero and negative counts go to 64, not to the nearest
    // legal value 1, while anything above 128 is held at 128.
    const std::pair<int, int> slices[] = {{0, 64}, {129, 128}, {-5, 64}, {1, 1}, {128, 128}, {12, 12}};
    for (auto [in, out] : slices) {
        cast->SetSlices(in);
        EXPECT_EQ(cast->GetSlices(), out) << in;
    }
    // NaN has to be caught apart from the negative case, because it compares false with everything
    // and would slip through a plain "less than zero" test. Both end up as 0.
    const std::pair<float, float> radii[] = {
        {-1.0f, 0.0f}, {2.5f, 2.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (auto [in, out] : radii) {
        cast->SetRadius(in);
        EXPECT_EQ(cast->GetRadius(), out) << in;
    }
}

TEST_F(GVGLObjectRecordsTest, FrontFaceFollowsWindingAndInvertedNormals)
{
    struct Case {
        bool ccw, invert;
        unsigned front;
        float frontSign;
    };
    // The front is counter-clockwise exactly when the two flags differ: winding true with invert
    // false, or the reverse. Two equal flags give clockwise and a sign of -1.
    const Case cases[] = {{true, false, GVGLEnum::kCCW, 1.0f},
                          {true, true, GVGLEnum::kCW, -1.0f},
                          {false, false, GVGLEnum::kCW, -1.0f},
                          {false, true, GVGLEnum::kCCW, 1.0f}};
    auto cast = make<Three>(kThree);
    for (const Case& c : cases) {
        cast->setWinding(c.ccw);
        // The cast is reused by the four cases, so the counter is read afresh, and after
        // setWinding, to measure SetInvertNormals alone.
        const int lists = cast->createLists;
        cast->SetInvertNormals(c.invert);
        EXPECT_EQ(cast->mFrontFace(), c.front);
        EXPECT_EQ(cast->mBackFace(), c.front == GVGLEnum::kCCW ? GVGLEnum::kCW : GVGLEnum::kCCW);
        EXPECT_EQ(cast->mFrontNormalFace(), c.frontSign);
        EXPECT_EQ(cast->mBackNormalFace(), -c.frontSign);
        EXPECT_EQ(cast->createLists, lists + 1) << "inverting normals rebuilds the geometry";
    }
    cast->SetSmoothSurface(false);
    EXPECT_EQ(cast->mShadeModel(), GVGLEnum::kFlat);
    cast->SetWireFrame(true);
    EXPECT_EQ(cast->WireFrameMode(), GVGLEnum::kLine);
}

TEST_F(GVGLObjectRecordsTest, SelectionOfFacesAndSlots)
{
    const QString image = mediaFile(QStringLiteral("pic.png"));
    auto cast = make<Three>(kThree);
    cast->SetCanDraw(true);
    cast->SetTexPath(image, 1, 0);
    ASSERT_TRUE(cast->GetImageObj(1));

    // Picking the image face also moves the general face selection, and the deselection below has
    // to clear both.
    cast->SelectImageFace(1);
    EXPECT_EQ(cast->ImageFaceSelected(), 1);
    EXPECT_EQ(cast->FaceSelected(), 1);
    cast->SetSelected(true);
    cast->SetSelected(false);
    EXPECT_EQ(cast->FaceSelected(), -1);
    EXPECT_EQ(cast->ImageFaceSelected(), -1);

    // Slot 1 of face 1 is empty: nothing is selected.
    cast->SelectMovieFace(1);
    EXPECT_EQ(cast->MovieFaceSelected(), -1);
    EXPECT_EQ(cast->FaceSelected(), -1);

    // The slot comes first here and the face second, the reverse of SetTexPath. Slot 9 is beyond
    // the eight slots, so face 2 is selected without a slot; face 7 does not exist, so that call
    // clears face and slot together.
    cast->SelectTexture(9, 2);
    EXPECT_EQ(cast->FaceSelected(), 2);
    EXPECT_EQ(cast->TextureSelected(), -1);
    cast->SelectTexture(3, 2);
    EXPECT_EQ(cast->TextureSelected(), 3);
    cast->SelectTexture(0, 7);
    EXPECT_EQ(cast->FaceSelected(), -1);
    EXPECT_EQ(cast->TextureSelected(), -1);
}

TEST_F(GVGLObjectRecordsTest, OutlineColourFollowsKindAndMultipleSelection)
{
    auto cube = make<Cube>(kCube);
    auto folder = make(kNoFace); // kind 18 here: the ordinary colour
    cube->SetSelectedMulti(true);
    EXPECT_EQ(cube->mStrokeColor(), gMultiSelectionColor);
    // A single selection ends the multiple one, which is why the stroke colour changes from the
    // multi-selection colour to the ordinary one.
    cube->SetSelected(true);
    EXPECT_FALSE(cube->mSelectedMulti());
    EXPECT_EQ(cube->mStrokeColor(), gSelectionColor);

    // The class must be registered under this name before make can build it by that name.
    reg<FaceCast<1, 22>>(QStringLiteral("ObjRecTestChart"));
    auto chart = make(QStringLiteral("ObjRecTestChart"));
    chart->SetSelectedMulti(false);
    EXPECT_EQ(chart->mStrokeColor(), gFolderSelectionColor);
}

TEST_F(GVGLObjectRecordsTest, TextureUnitCountStaysWithinWhatFacesNeed)
{
    // Pairs of reported and used units. The count is kept between 3 and 32, and 0 counts as 8.
    // Fewer than 3 would leave no room for slot 2, which holds the reflection map.
    const std::pair<int, int> cases[] = {{0, 8}, {2, 3}, {4, 4}, {8, 8}, {64, 32}};
    for (auto [reported, used] : cases) {
        gMaxTextureUnits = reported;
        EXPECT_EQ(GVGLObject::TextureUnitCount(), used) << reported;
    }
    // The loop left the global at 64. It has to be set before the cast is built, because a face
    // gets its slots when it is made.
    gMaxTextureUnits = 4;
    auto cast = make<Three>(kThree);
    EXPECT_EQ(cast->Face(0)->texSlots.size(), 4u);
}

} // namespace
