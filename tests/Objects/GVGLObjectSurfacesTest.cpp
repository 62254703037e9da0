// Faces removed, media mapped on slots, and the surface and texture
// parameters by their codes.
#include "tests/Objects/GVGLObjectTestSupport.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"

#include <cmath>
#include <limits>

using namespace objectrecordtest;

namespace {

// Edits faces and texture slots through the object's public calls, then checks the records, the
// parameter getters and the image use counts against each other. Like its sibling suite, it takes
// its whole set-up from ObjectRecordFixture.
class GVGLObjectSurfacesTest : public ObjectRecordFixture {};

TEST_F(GVGLObjectSurfacesTest, RemovingFacesDropsInvalidAndRepeatedIndexes)
{
    const QString image = mediaFile(QStringLiteral("r.png"));
    struct Case {
        std::vector<int> indexes;
        std::vector<int> kept; // original face numbers, in order
    };
    // Valid indexes run from 0 to 4. Order and repeats must not matter: {3, 1, 1, 3} removes the
    // same two faces as {1, 3}. In {-1, 7, 5, 2} just the 2 is in range, so one face goes.
    const Case cases[] = {{{1, 3}, {0, 2, 4}},
                          {{3, 1, 1, 3}, {0, 2, 4}},
                          {{-1, 7, 5, 2}, {0, 1, 3, 4}},
                          {{}, {0, 1, 2, 3, 4}},
                          {{0, 1, 2, 3, 4}, {}}};
    for (const Case& c : cases) {
        auto cast = make<Five>(kFive);
        for (int f = 0; f < 5; ++f)
            cast->SetTexPath(image, f, 0);
        // The last face is selected because its index shifts whenever an earlier face is removed.
        cast->setSelectedFace(4, 0);
        // One use per face. The count is exact in every round because the cast of the round before
        // was destroyed at the end of the loop body and gave its uses back.
        ASSERT_EQ(imageUses(image), 5);
        const std::vector<int> indexes = c.indexes;
        cast->RemoveSurfaceAtIndexes(indexes);
        EXPECT_EQ(indexes, c.indexes) << "the caller's list is left alone";
        // The sizes must agree before the loop below asks for names by index, hence an ASSERT
        // here.
        ASSERT_EQ(cast->mTotSurfaces(), static_cast<int>(c.kept.size()));
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(cast->GetSurfaceName(static_cast<int>(i)), QStringLiteral("Face %1").arg(c.kept[i]));
        EXPECT_EQ(imageUses(image), static_cast<int>(c.kept.size())) << "removed faces give their textures back";
        // The selected face follows its face, or goes with it.
        const auto at = std::find(c.kept.begin(), c.kept.end(), 4);
        // Removing 1 and 3 leaves {0, 2, 4}, so the selection moves from 4 to 2. Removing 2 alone
        // moves it to 3, and removing all five gives -1.
        EXPECT_EQ(cast->FaceSelected(), at == c.kept.end() ? -1 : static_cast<int>(at - c.kept.begin()));
        EXPECT_EQ(cast->GetCastDict().count(QStringLiteral("mSurfacesArray")), c.kept.empty() ? 0u : 1u);
    }
}

TEST_F(GVGLObjectSurfacesTest, SurfaceParametersByCode)
{
    auto cast = make<Three>(kThree);
    // Three different colour components let the emission check further down show that each one is
    // scaled separately.
    cast->SetColor(QColor::fromRgbF(0.5f, 1.0f, 0.25f, 0.5f), 1);
    // Read after SetColor, so that the later comparison covers nothing but the seven parameter
    // changes. Of these, the projection alone may rebuild the geometry.
    const int lists = cast->createLists;
    struct Case {
        int id;
        float value;
    };
    const Case cases[] = {{kSurfaceReflection, 0.4f}, {kSurfaceSpecular, 0.3f}, {kSurfaceShininess, 64.0f},
                          {kSurfaceAmbient, 0.2f},    {kSurfaceDiffuse, 0.5f},  {kSurfaceEmission, 0.8f},
                          {kSurfaceProjection, 2.7f}};
    for (const Case& c : cases) {
        cast->SetSurfaceParameter(c.id, 1, c.value);
        // The projection is a whole number, and its fraction is cut off, not rounded: 2.7 reads
        // back as 2.
        EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(c.id, 1), c.id == kSurfaceProjection ? 2.0f : c.value) << c.id;
    }
    const GVFaceRecord* face = cast->Face(1);
    // One level is written to red, green and blue alike, and the fourth component keeps its
    // default of 1.
    EXPECT_EQ(face->diffuse, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f})) << "alpha kept";
    EXPECT_EQ(face->specular, (std::array<float, 4>{0.3f, 0.3f, 0.3f, 1.0f}));
    // The reflection level is not a material value. It is stored as the blend opacity of slot 2,
    // the slot with the reflection map.
    EXPECT_FLOAT_EQ(cast->Slot(1, 2)->blendOpacity, 0.4f);
    // With emission 0.8 the colour (0.5, 1, 0.25) gives (0.4, 0.8, 0.2). The last entry stays 1
    // although the colour was set with alpha 0.5.
    const float effective[4] = {0.4f, 0.8f, 0.2f, 1.0f}; // colour x level (colours are 16-bit)
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(face->effectiveEmission[static_cast<size_t>(i)], effective[i], 1e-4) << i;
    EXPECT_EQ(cast->createLists, lists + 1) << "a new projection rebuilds the geometry";
    // Other faces are untouched; bad numbers and ids answer 0.
    EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(kSurfaceDiffuse, 0), 1.0f);
    // The object has three faces, so 3 is the first number past the end.
    EXPECT_EQ(cast->GetSurfaceParameter(kSurfaceDiffuse, 3), 0.0f);
    EXPECT_EQ(cast->GetSurfaceParameter(kSurfaceDiffuse, -1), 0.0f);
    EXPECT_EQ(cast->GetSurfaceParameter(1299, 1), 0.0f);
    // NaN is refused, and the 0.5 written by the loop above stays in place.
    cast->SetSurfaceParameter(kSurfaceDiffuse, 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(kSurfaceDiffuse, 1), 0.5f);
    EXPECT_FALSE(cast->GetSurfaceOnFromFace(-1));
    EXPECT_FALSE(cast->GetSurfaceOnFromFace(3));
}

TEST_F(GVGLObjectSurfacesTest, SurfaceChangesOnALockedSpriteAreIgnored)
{
    // The lock belongs to the tree item and its sprite, not to the cast, so the cast is built here
    // as part of a tree and not through make.
    const Dict node{{QStringLiteral("kind"), 3},
                    {QStringLiteral("locked"), true},
                    {QStringLiteral("spriteDict"),
                     Dict{{QStringLiteral("start"), 0},
                          {QStringLiteral("duration"), 100},
                          {QStringLiteral("castDict"), Dict{{QStringLiteral("className"), kThree}}}}}};
    std::unique_ptr<GVTreeNode> tree = GVTreeNode::TreeFromDictionary(node, mMain.get());
    ASSERT_TRUE(tree && tree->mSpriteOfItem());
    // A plain pointer reached through the tree, so tree has to stay alive until the last check.
    GVGLObject* cast = tree->mSpriteOfItem()->mCastOfSprite();
    ASSERT_TRUE(cast);
    ASSERT_TRUE(tree->mSpriteOfItem()->GetLocked());
    cast->SetSurfaceParameter(kSurfaceDiffuse, 0, 0.25f);
    // The setter reports nothing when it refuses; the default of 1 still being there is the sign
    // that 0.25 was dropped.
    EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(kSurfaceDiffuse, 0), 1.0f);
}

TEST_F(GVGLObjectSurfacesTest, TextureParametersByCode)
{
    auto cast = make<Three>(kThree);
    cast->SetTexPath(mediaFile(QStringLiteral("t.png")), 0, 0);
    struct Case {
        int id;
        float value;
        float answer;
    };
    // Each case holds the code, the value written and the value read back. Whole-number settings
    // lose their fraction: 1.9 becomes 1 and 3.2 becomes 3. The order matters, because kTextureOn
    // comes last and leaves the slot switched off for the check after the loop.
    const Case cases[] = {{kTextureProjection, 1.9f, 1.0f}, {kTextureBlendMode, 3.2f, 3.0f},
                          {kTextureOpacity, 0.3f, 0.3f},    {kTextureFillMode, 2.0f, 2.0f},
                          {kTextureRectX, 0.1f, 0.1f},      {kTextureRectY, 0.2f, 0.2f},
                          {kTextureRectWidth, 0.5f, 0.5f},  {kTextureRectHeight, 0.25f, 0.25f},
                          {kTextureAngle, 45.0f, 45.0f},    {kTextureOn, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        cast->SetTextureParameter(c.id, 0, 0, c.value);
        EXPECT_FLOAT_EQ(cast->GetTextureParameter(c.id, 0, 0), c.answer) << c.id;
    }
    const GVTextureSlot* slot = cast->Slot(0, 0);
    // These GL values follow from the codes in the table: blend mode 3 selects kBlend and fill
    // mode 2 selects kRepeat, even though the rectangle now covers part of the face.
    EXPECT_EQ(slot->envMode, GVGLEnum::kBlend);
    EXPECT_EQ(slot->wrap, GVGLEnum::kRepeat);
    EXPECT_EQ(cast->Face(0)->mappedSlots, (std::vector<int>{2})) << "a slot switched off is not mapped";
    cast->SetTextureParameter(kTextureOn, 0, 0, 1.0f);
    // Switching the slot on again is enough, since its texture was kept while it was off. The list
    // is in slot order, so 0 comes before 2 and is not appended.
    EXPECT_EQ(cast->Face(0)->mappedSlots, (std::vector<int>{0, 2}));

    // Read-only values come from the texture.
    EXPECT_EQ(cast->GetTextureParameter(kTextureMediaWidth, 0, 0), 320.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureMediaHeight, 0, 0), 200.0f);
    // The kind reads 1 for a picture, 2 for the movie mapped further down and 0 for a slot without
    // a texture.
    EXPECT_EQ(cast->GetTextureParameter(kTextureKind, 0, 0), 1.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureSourceChannels, 0, 0), 0.0f);
    // Writing to a read-only code is silently ignored, so the two reads that follow give the same
    // answers as before.
    cast->SetTextureParameter(kTextureSourceChannels, 0, 0, 5.0f);
    cast->SetTextureParameter(kTextureMediaWidth, 0, 0, 5.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureSourceChannels, 0, 0), 0.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureMediaWidth, 0, 0), 320.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureKind, 0, 1), 0.0f) << "empty slot";

    // Movie settings reach only movies.
    cast->SetTextureParameter(kTextureMovieStart, 0, 0, 7.0f);
    cast->SetTextureParameter(kTextureLoop, 0, 0, 0.0f);
    // Slot 0 holds a picture, so start and loop keep their defaults of 0 and 1 and the values just
    // written are lost.
    EXPECT_EQ(cast->GetTextureParameter(kTextureMovieStart, 0, 0), 0.0f);
    EXPECT_EQ(cast->GetTextureParameter(kTextureLoop, 0, 0), 1.0f);
    cast->SetTexPath(mediaFile(QStringLiteral("t.mov")), 0, 1);
    // The argument is a face number: the movie is found in slot 1 of face 0, although slot 0 holds
    // a picture. The cast to the fake type gives access to what the object passed on to its movie.
    auto* movie = dynamic_cast<FakeMovie*>(cast->GetMovieObj(0));
    ASSERT_TRUE(movie);
    cast->SetTextureParameter(kTextureMovieStart, 0, 1, 7.0f);
    cast->SetTextureParameter(kTextureLoop, 0, 1, 0.0f);
    cast->SetTextureParameter(kTextureRestart, 0, 1, 1.0f);
    EXPECT_FLOAT_EQ(movie->startAt, 7.0f);
    EXPECT_FALSE(movie->autoRepeat);
    // The sense is reversed on the way: restart 1 reaches the movie as dontRestart false.
    EXPECT_FALSE(movie->dontRestart);
    EXPECT_EQ(cast->GetTextureParameter(kTextureKind, 0, 1), 2.0f);
    EXPECT_EQ(cast->mSpriteTime(), -1);

    // Invalid numbers and huge values.
    EXPECT_EQ(cast->GetTextureParameter(kTextureOpacity, 0, 8), 0.0f);
    // Face 3 and, in the check before it, slot 8 are the first numbers past the end; both answer
    // 0.
    EXPECT_EQ(cast->GetTextureParameter(kTextureOpacity, 3, 0), 0.0f);
    // 1e30 does not fit in an int, and converting such a float directly is undefined in C++, so
    // the value has to be limited first. The GL mode stays at kBlend, as set by blend mode 3 in
    // the table.
    cast->SetTextureParameter(kTextureBlendMode, 0, 0, 1e30f);
    EXPECT_EQ(cast->Slot(0, 0)->envMode, GVGLEnum::kBlend) << "an unknown mode leaves the GL mode";
}

TEST_F(GVGLObjectSurfacesTest, MappingFilesOnSlots)
{
    const QString image = mediaFile(QStringLiteral("m.png"));
    const QString sound = mediaFile(QStringLiteral("m.wav"));
    auto cast = make<Three>(kThree);
    cast->SetTexPath(image, 0, 0);
    ASSERT_TRUE(cast->GetImageObj(0));
    EXPECT_EQ(cast->GetPathNameOfFace(0, 0), image);
    EXPECT_EQ(cast->GetOriginalTexSizeOfFace(0, 0), QSizeF(320, 200));
    EXPECT_EQ(imagesMade, 1);

    // A sound leaves the slot as it was.
    cast->SetTexPath(sound, 0, 0);
    // The path is unchanged, so the refusal happens before the old texture is given up.
    EXPECT_EQ(cast->GetPathNameOfFace(0, 0), image);

    // The same file again is not loaded again.
    cast->SetTexPath(image.toUpper().replace(mDir.path().toUpper(), mDir.path()), 0, 0);
    EXPECT_EQ(imagesMade, 1);
    EXPECT_EQ(imageUses(image), 1);

    // The texture matrix of part of the face: clamped to the border unless
    // the fill mode repeats.
    cast->SetTexRect(QRectF(0.25, 0.25, 0.5, 0.5), 0, 0);
    // The pointer is kept across the next calls, which relies on slots being changed in place and
    // not replaced.
    const GVTextureSlot* slot = cast->Slot(0, 0);
    EXPECT_EQ(slot->wrap, GVGLEnum::kClampToBorder);
    // The scale is divided by the size of the rectangle: at half the width, 0.625 / 0.5 = 1.25.
    // The T scale is negative, so that direction runs the other way.
    EXPECT_FLOAT_EQ(slot->scaleS, 0.625f / 0.5f);
    EXPECT_FLOAT_EQ(slot->scaleT, -0.78125f / 0.5f);
    EXPECT_FLOAT_EQ(slot->translationS, -0.25f);
    EXPECT_FLOAT_EQ(slot->translationT, -0.75f);
    // The rectangle still covers part of the face, so the switch from border clamping to repeating
    // comes from the fill mode alone.
    cast->SetTexFillMode(2, 0, 0);
    EXPECT_EQ(slot->wrap, GVGLEnum::kRepeat);
    // An empty rectangle would mean dividing by zero in the scale above. The result must remain
    // finite or the texture matrix could not be used.
    cast->SetTexRect(QRectF(0, 0, 0, 0), 0, 0);
    EXPECT_TRUE(std::isfinite(slot->scaleS) && std::isfinite(slot->scaleT));

    // High-resolution substitutes go back with the slot.
    cast->SetHRMoviePathName(QStringLiteral("/hd/a.mov"), 0, 0);
    EXPECT_EQ(cast->GetHRMoviePathNameOfFace(0, 0), QStringLiteral("/hd/a.mov"));

    // An empty path empties the slot and gives the texture back.
    cast->SetTexPath(QString(), 0, 0);
    EXPECT_EQ(cast->GetImageObj(0), nullptr);
    EXPECT_EQ(cast->Slot(0, 0)->mapPath, QString());
    EXPECT_EQ(cast->GetHRMoviePathNameOfFace(0, 0), QString());
    // Zero also shows that the repeated SetTexPath and the refused sound took no further use of
    // the image.
    EXPECT_EQ(imageUses(image), 0);
}

TEST_F(GVGLObjectSurfacesTest, NudgesMoveTheObjectOrTheSelectedImage)
{
    auto cast = make<Three>(kThree);
    // The call returns the new value, not the step: this parameter goes from 4 to 5, the next one
    // from 101 to 102, and parameter 0 from 0 to -3.
    EXPECT_FLOAT_EQ(cast->IncrementParameter(2, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ(cast->IncrementParameter(6, 1.0f), 102.0f);
    EXPECT_FLOAT_EQ(cast->IncrementParameter(0, -3.0f), -3.0f);
    // A code the object does not know answers 0.
    EXPECT_EQ(cast->IncrementParameter(200, 1.0f), 0.0f);
    EXPECT_EQ(cast->mSpriteTime(), -1);

    cast->SetTexPath(mediaFile(QStringLiteral("n.png")), 1, 0);
    // From here on the same codes act on the image in slot 0 of face 1 and no longer on the
    // object.
    cast->setSelectedFace(1, 0);
    EXPECT_EQ(cast->IncrementParameter(2, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(cast->values[2], 5.0f) << "with an image selected, z does not move";
    // Code 0 now shifts the map rectangle and code 5 turns the image. Code 2 has no counterpart on
    // an image, which is why it answered 0 above.
    cast->IncrementParameter(0, 0.25f);
    cast->IncrementParameter(5, 10.0f);
    EXPECT_FLOAT_EQ(cast->GetTextureParameter(kTextureRectX, 1, 0), 0.25f);
    EXPECT_FLOAT_EQ(cast->GetTextureParameter(kTextureAngle, 1, 0), 10.0f);
}

TEST_F(GVGLObjectSurfacesTest, LimitsForTheInspector)
{
    auto cast = make<Three>(kThree);
    struct Case {
        int code;
        float min, max;
    };
    // Each case holds the code, then the minimum and maximum. 1e9 in either direction stands for
    // no real limit: code 24 is bounded above alone, 1101 below alone, and code 0 on neither side.
    const Case cases[] = {{12, 0, 100}, {15, 0, 100}, {16, 0, 255},    {24, -1e9f, 100}, {1101, 0, 1e9f},
                          {1102, 4, 1e9f}, {1103, 4, 1e9f}, {1211, 0, 1}, {1212, 0, 1},    {1213, 0, 128},
                          {1301, 3, 128}, {1302, 0, 1e9f}, {0, -1e9f, 1e9f}};
    for (const Case& c : cases) {
        EXPECT_EQ(cast->GetMin(c.code), c.min) << c.code;
        EXPECT_EQ(cast->GetMax(c.code), c.max) << c.code;
    }
}

} // namespace

namespace {

// An equal dictionary that shares nothing with the original.
Value unshared(const Value& v)
{
    // Dictionaries and arrays are rebuilt entry by entry, with every nested value passing through
    // this function again, so that no level still points into the original.
    if (v.isDict()) {
        Dict d;
        for (const auto& [key, value] : v.toDict())
            d[QString(key.data(), key.size())] = unshared(value);
        return Value(std::move(d));
    }
    if (v.isArray()) {
        Array a;
        for (const Value& e : v.toArray())
            a.push_back(unshared(e));
        return Value(std::move(a));
    }
    // Copying a QString normally shares its buffer. Building one from pointer and length copies
    // the characters, and the same is done for the keys above. Values of other types are returned
    // as they are.
    return v.isString() ? Value(QString(v.toString().data(), v.toString().size())) : v;
}

} // namespace

// Faces and slots that share one dictionary (as the reader shares equal
// ones) read as when each holds its own: every face and slot of a cube
// reads the same whether its dictionaries are shared, copied apart, or
// applied slot by slot, and different dictionaries are never confused.
TEST_F(GVGLObjectSurfacesTest, SharedFaceAndSlotDictionariesReadAsTheirOwn)
{
    const QString image = mediaFile(QStringLiteral("shared.png"));
    const Value plain(Dict{{QStringLiteral("mapOn"), false}, {QStringLiteral("mapPath"), QString()}});
    // The values are chosen to stand out, so that a slot which wrongly received another slot's
    // dictionary would read differently.
    const Value mapped(Dict{{QStringLiteral("mapOn"), true},
                            {QStringLiteral("mapPath"), image},
                            {QStringLiteral("mapFillMode"), 2},
                            {QStringLiteral("mapRect"), QStringLiteral("{{0.25, 0.5}, {0.5, 0.25}}")},
                            {QStringLiteral("mapAngle"), 30.0},
                            {QStringLiteral("mapBlendMode"), 3},
                            {QStringLiteral("mapBlendOpacity"), 0.5},
                            {QStringLiteral("movieStartAt"), 2.5},
                            {QStringLiteral("movieLoop"), true}});
    // Three kinds of damage: a word in place of a flag, a fill mode of 9, and a rectangle with a
    // number missing.
    const Value damaged(Dict{{QStringLiteral("mapOn"), QStringLiteral("yes")},
                             {QStringLiteral("mapFillMode"), 9},
                             {QStringLiteral("mapRect"), QStringLiteral("{{1, 2}, {3}}")}});
    const auto face = [](const QString& colour, bool on, Array textures) {
        return Value(Dict{{QStringLiteral("gFaceOn"), on},
                          {QStringLiteral("gFaceColor"), colour},
                          {QStringLiteral("gFaceMatShininess"), 0.25},
                          {QStringLiteral("mDrawPrimitive"), 4},
                          {QStringLiteral("gFaceTexturesArray"), std::move(textures)}});
    };
    // Red maps the picture in slot 0, blue in slots 1 and 3. Blue also has a bare number where the
    // dictionary of slot 2 belongs.
    const Value red = face(QStringLiteral("{{1, 0}, {0, 1}}"), true, Array{mapped, plain, plain, damaged});
    const Value blue = face(QStringLiteral("{{0, 0}, {1, 1}}"), false, Array{plain, mapped, Value(7), mapped});
    // One entry for each of the six cube faces. Faces 0 and 2 share one dictionary, face 3 has
    // equal content in separate storage, and faces 1 and 4 share blue. Face 5 gets a string, which
    // is no face dictionary at all.
    const Array shared{red, blue, red, unshared(red), blue, Value(QStringLiteral("no face"))};
    Array apart;
    for (const Value& f : shared)
        apart.push_back(unshared(f));

    auto sharing = make<Cube>(kCube);
    auto separate = make<Cube>(kCube);
    auto bySlot = make<Cube>(kCube);
    ASSERT_TRUE(sharing && separate && bySlot);
    sharing->SetSurfacesArray(shared);
    separate->SetSurfacesArray(apart);
    // Slot by slot through the public call, over faces read without slots.
    Array facesOnly;
    for (const Value& f : apart) {
        // The slots are erased from a copy, because the loop further down still reads them from
        // apart.
        Dict d = f.toDict();
        d.erase(QStringLiteral("gFaceTexturesArray"));
        facesOnly.push_back(f.isDict() ? Value(d) : f);
    }
    // The faces are read first and the slots are then applied on top, so that SetTexDict works on
    // faces that already have their colour and switch.
    bySlot->SetSurfacesArray(facesOnly);
    for (int f = 0; f < 6; ++f) {
        const Array textures = apart[static_cast<size_t>(f)]["gFaceTexturesArray"].toArray();
        for (int u = 0; u < static_cast<int>(textures.size()); ++u)
            bySlot->SetTexDict(textures[static_cast<size_t>(u)].toDict(), f, u);
    }
    // The cube without shared dictionaries serves as the reference, since no shortcut for repeated
    // dictionaries by identity can affect it.
    const Array expected = separate->GetSurfacesArray();
    EXPECT_EQ(sharing->GetSurfacesArray(), expected);
    EXPECT_EQ(bySlot->GetSurfacesArray(), expected);
    // The values themselves, so that a wrong reading on all three shows.
    EXPECT_TRUE(expected[0]["gFaceOn"].boolValue());
    EXPECT_FALSE(expected[1]["gFaceOn"].boolValue());
    EXPECT_EQ(sharing->GetPathNameOfFace(0, 0), image);
    EXPECT_EQ(sharing->GetPathNameOfFace(1, 1), image);
    EXPECT_EQ(sharing->GetPathNameOfFace(1, 0), QString());
    // 0.5 and 30 are exact as floats, so plain equality is enough here.
    EXPECT_EQ(sharing->Slot(0, 0)->blendOpacity, 0.5f);
    EXPECT_EQ(sharing->Slot(0, 0)->angle, 30.0f);
    // Face 3 came from the separate copy of red and must read like face 0.
    EXPECT_EQ(sharing->Slot(3, 0)->angle, 30.0f);
    EXPECT_EQ(sharing->Slot(0, 3)->angle, sharing->Slot(0, 1)->angle) << "a damaged slot keeps what it had";
    // Each cube maps the picture once on each red face and twice on each
    // blue one.
    EXPECT_EQ(imageUses(image), 3 * (3 * 1 + 2 * 2));
}
