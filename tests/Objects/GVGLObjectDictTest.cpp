// The cast dictionary: new and old forms, the version rules, undo
// dictionaries, missing media through a save, and damaged dictionaries.
#include "Classes/Objects/GVCastClasses.h"
#include "tests/Objects/GVGLObjectTestSupport.h"

#include "Platform/PropertyList.h"

#include <cmath>

using namespace objectrecordtest;

namespace {

// Builds casts from dictionaries and checks what reaches the face and slot records, the texture
// objects and the dictionary written back. Tests go round the same path: make a cast, change or
// read it, take its dictionary, then give that to a second cast or back to the first. The version
// and texture-unit limit are globals that affect how a cast is built or read, so they are set
// before the cast is made. Media files live in the fixture's mDir, and imageUses counts how many
// slots hold a given picture, which shows whether textures are shared and given back.
class GVGLObjectDictTest : public ObjectRecordFixture {
protected:
    // A cast with every kind of base value changed from its default.
    std::unique_ptr<Three> editedCast()
    {
        // In the texture calls the numbers are the face and then the texture unit; surface calls
        // take only a face. Changes are spread over faces 0, 1 and 2, so a reader that mixes up
        // faces or units cannot pass the round trip.
        auto cast = make<Three>(kThree);
        cast->SetWireFrame(true);
        cast->SetSlices(12);
        cast->SetRadius(0.5f);
        cast->SetShowInternalFaces(true);
        cast->SetColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.0f), 0);
        cast->SetSurfaceParameter(kSurfaceEmission, 0, 0.5f);
        cast->SetSurfaceParameter(kSurfaceShininess, 1, 40.0f);
        cast->SetSurfaceParameter(kSurfaceSpecular, 2, 0.3f);
        cast->SetSurfaceOn(false, 2);
        cast->SetTexPath(mediaFile(QStringLiteral("Photo.png")), 0, 0);
        cast->SetTexRect(QRectF(0.25, 0.125, 0.5, 0.75), 0, 0);
        cast->SetTextureParameter(kTextureAngle, 0, 0, 30.0f);
        cast->SetTextureParameter(kTextureFillMode, 0, 0, 2.0f);
        cast->SetTextureParameter(kTextureOpacity, 1, 2, 0.6f);
        cast->SetTexPath(mediaFile(QStringLiteral("clip.mov")), 1, 1);
        cast->SetTextureParameter(kTextureMovieStart, 1, 1, 2.5f);
        cast->SetTextureParameter(kTextureLoop, 1, 1, 0.0f);
        cast->SetTextureParameter(kTextureRestart, 1, 1, 1.0f);
        // No file is made at this path. The round trip needs only the string, which must survive
        // although nothing can be opened there.
        cast->SetHRMoviePathName(QStringLiteral("/elsewhere/clip-hd.mov"), 1, 1);
        return cast;
    }
};

// Compares at three stages: the dictionary against its XML copy, the second cast's dictionary
// against the first, and then the records themselves. The stage that fails tells whether the file
// format, the dictionary code or the step from dictionary to record lost a value.
TEST_F(GVGLObjectDictTest, NewFormRoundTripsThroughXmlFile)
{
    auto cast = editedCast();
    Dict written = cast->GetCastDict();
    // This cast follows nothing, so the index is put in by hand. It must come back unchanged in
    // the second cast's dictionary, as no tree exists here to resolve it.
    written[QStringLiteral("linkedPosSpriteHierarchicalIndex")] = Array{0, 2};
    ASSERT_EQ(written.at(QStringLiteral("className")), Value(kThree));
    ASSERT_EQ(written.at(QStringLiteral("mSurfacesArray")).count(), 3u);
    ASSERT_EQ(written.at(QStringLiteral("mSurfacesArray")).at(0)[QStringLiteral("gFaceTexturesArray")].count(), 8u);

    const QString file = mDir.file(QStringLiteral("cast.plist"));
    ASSERT_TRUE(platform::plist::writeFile(file, Value(written)));
    const std::optional<Value> read = platform::plist::readFile(file);
    ASSERT_TRUE(read && read->isDict());
    // Compared before any cast reads it, so a number or boolean that changes type in the XML is
    // caught here and not blamed on the cast.
    EXPECT_EQ(*read, Value(written));

    auto again = make<Three>(kThree, read->toDict());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetCastDict(), written);
    // The values reached the records, not only the dictionary.
    EXPECT_TRUE(again->mWireFrameOn());
    EXPECT_EQ(again->GetSlices(), 12);
    EXPECT_FLOAT_EQ(again->GetSurfaceParameter(kSurfaceEmission, 0), 0.5f);
    // The effective emission is the face colour scaled by the emission parameter: blue 0.75 x 0.5
    // = 0.375.
    EXPECT_NEAR(again->Face(0)->effectiveEmission[2], 0.375f, 1e-4);
    EXPECT_FALSE(again->GetSurfaceOnFromFace(2));
    EXPECT_EQ(again->GetMapRectOfFace(0, 0), QRectF(0.25, 0.125, 0.5, 0.75));
    // Fill mode 2, set on this slot by editedCast, is what selects the repeating wrap.
    EXPECT_EQ(again->Slot(0, 0)->wrap, GVGLEnum::kRepeat);
    auto* movie = dynamic_cast<FakeMovie*>(again->GetMovieObj(1));
    ASSERT_TRUE(movie);
    EXPECT_FLOAT_EQ(movie->startAt, 2.5f);
    // The slot's loop value 0 turns autoRepeat off. The restart value is inverted on its way to
    // the movie: restart 1 gives dontRestart false on the next line.
    EXPECT_FALSE(movie->autoRepeat);
    EXPECT_FALSE(movie->dontRestart);
    // Slot 2 has an opacity but no path and is still listed beside the movie's slot 1. The list of
    // textures that are on holds the movie alone, without the picture on face 0.
    EXPECT_EQ(again->Face(1)->mappedSlots, (std::vector<int>{1, 2}));
    EXPECT_EQ(again->mTexturesOn(), (std::vector<GVGLTexture*>{movie}));
    // Both casts share the registry's textures.
    EXPECT_EQ(imageUses(mDir.file(QStringLiteral("Photo.png"))), 2);
}

// The old form has one array per property, indexed by face, where the new form has one dictionary
// per face. The arrays here are shorter than the three faces on purpose, so each property also
// shows what a face past its array gets. Pictures go to unit 0 and movies to unit 1 of the same
// face.
TEST_F(GVGLObjectDictTest, OldFormFixtureGivesDocumentedValues)
{
    const QString image = mediaFile(QStringLiteral("old.jpg"));
    const QString movie = mediaFile(QStringLiteral("old.mov"));
    // Two flags for three faces: reading has to pad the list. It is kept in its own constant so
    // that the last check can prove the padding was not done in the caller's dictionary.
    const Array plasticFlags{true, false};
    const Dict old{
        {QStringLiteral("gMapOnArray"), Array{true, false}},
        {QStringLiteral("gColorFaceArray"), Array{QStringLiteral("{{0.5, 0.25}, {1, 1}}")}},
        {QStringLiteral("gPlasticValuesArray"), Array{0.75}},
        {QStringLiteral("gPlasticFlagsArray"), plasticFlags},
        {QStringLiteral("gMatSpecular"), Array{QStringLiteral("{{0.5, 0.5}, {0.5, 1}}")}},
        {QStringLiteral("gMatShininess"), Array{5.0}},
        {QStringLiteral("gMatAmbient"), QStringLiteral("{{0.2, 0.2}, {0.2, 1}}")},
        {QStringLiteral("gMatDiffuse"), QStringLiteral("{{0.9, 0.8}, {0.7, 1}}")},
        {QStringLiteral("mReceiveLights"), false},
        {QStringLiteral("gImagePaths"), Array{image, QString()}},
        {QStringLiteral("gImageFrames"), Array{QStringLiteral("{{0.1, 0.2}, {0.3, 0.4}}")}},
        {QStringLiteral("gMoviePaths"), Array{QString(), movie}},
        {QStringLiteral("gMovieFrames"), Array{QStringLiteral("{{0.25, 0}, {0, 2}}"), QStringLiteral("{{0.25, 0}, {0, 2}}")}},
        {QStringLiteral("gMoviePathsHR"), Array{QString(), QStringLiteral("/hd/old.mov")}},
        {QStringLiteral("gMovieStartArray"), Array{0, 4.0}},
        {QStringLiteral("gMovieAutorepeatArray"), Array{true, false}},
        {QStringLiteral("gMovieDontRestartWhenLoopArray"), Array{true, false}},
    };
    auto cast = make<Three>(kThree, old);
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->defaultFillModes, 1);
    EXPECT_TRUE(cast->GetSurfaceOnFromFace(0));
    EXPECT_FALSE(cast->GetSurfaceOnFromFace(1));
    EXPECT_TRUE(cast->GetSurfaceOnFromFace(2)) << "faces past the array keep their default";
    // Old colours are stored as rectangle strings whose four numbers are red, green, blue and
    // alpha in that order, so {{0.5, 0.25}, {1, 1}} reads as 0.5, 0.25, 1, 1.
    EXPECT_EQ(cast->Face(0)->color, (std::array<float, 4>{0.5f, 0.25f, 1, 1}));
    EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(kSurfaceReflection, 0), 0.75f);
    EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(kSurfaceReflection, 1), 0.0f) << "plastic flag NO";
    EXPECT_FLOAT_EQ(cast->GetSurfaceParameter(kSurfaceReflection, 2), 0.25f) << "padded flag YES";
    EXPECT_EQ(cast->Face(0)->specular, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(cast->Face(2)->specular, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(cast->Face(0)->shininess, 5.0f);
    // A face past a short shininess array gets 1, not the 0 a face has when the array is
    // unreadable, as the damaged-dictionary test shows.
    EXPECT_FLOAT_EQ(cast->Face(2)->shininess, 1.0f);
    // Ambient and diffuse were given as one string each, not as arrays, so the same colour has to
    // reach all three faces.
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(cast->Face(f)->ambient, (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1})) << f;
        EXPECT_EQ(cast->Face(f)->diffuse, (std::array<float, 4>{0.9f, 0.8f, 0.7f, 1})) << f;
    }
    EXPECT_FALSE(cast->GetReceiveLights());
    EXPECT_EQ(cast->GetImageObj(0)->mMediaPath(), image);
    // The expected numbers are float literals because the slot stores floats. 0.1f widened to
    // double differs from 0.1 by about 1.5e-9, more than QRectF's comparison allows.
    EXPECT_EQ(cast->GetMapRectOfFace(0, 0), QRectF(0.1f, 0.2f, 0.3f, 0.4f));
    // Version 190000: the old movie frames give the whole face.
    EXPECT_EQ(cast->GetMapRectOfFace(0, 1), QRectF(0, 0, 1, 1));
    auto* fake = dynamic_cast<FakeMovie*>(cast->GetMovieObj(1));
    ASSERT_TRUE(fake);
    EXPECT_EQ(cast->GetMoviePathHR(1), QStringLiteral("/hd/old.mov"));
    EXPECT_FLOAT_EQ(fake->startAt, 4.0f);
    EXPECT_FALSE(fake->autoRepeat);
    // Index 1 of the don't-restart array is false, which the slot stores the other way round as
    // restart true, while the movie object keeps the original sense.
    EXPECT_TRUE(cast->Slot(1, 1)->restart);
    EXPECT_FALSE(fake->dontRestart);
    // The caller's arrays are left as they were.
    EXPECT_EQ(old.at(QStringLiteral("gPlasticFlagsArray")), Value(plasticFlags));
}

// Below version 124000, kThree and kCube keep an adjusted old movie frame: {{0.25, 0}, {0, 2}}
// becomes x 0.75 and width 1, with y 0 and height 2 unchanged. From 124000 on the stored frame is
// dropped for the whole face, and kSphere gets the whole face even at 100000.
TEST_F(GVGLObjectDictTest, OldMovieFramesAreAdjustedOnlyForOldImagesAndCubes)
{
    const Dict old{{QStringLiteral("gMovieFrames"), Array{QStringLiteral("{{0.25, 0}, {0, 2}}")}}};
    struct Case {
        QString cls;
        int version;
        QRectF rect;
    };
    const Case cases[] = {{kThree, 120000, QRectF(0.75, 0, 1, 2)},
                          {kCube, 123999, QRectF(0.75, 0, 1, 2)},
                          {kThree, 124000, QRectF(0, 0, 1, 1)},
                          {kSphere, 100000, QRectF(0, 0, 1, 1)}};
    for (const Case& c : cases) {
        // The version is read while the cast is being built, so it has to be set before make.
        gCurrentObjectVersion = c.version;
        auto cast = make(c.cls, old);
        EXPECT_EQ(cast->GetMapRectOfFace(0, 1), c.rect) << c.cls.toStdString() << " " << c.version;
    }
}

// Below version 153000 a stored start is in hundredths of a second, so 250 means 2.5 s; from
// 153000 on the number is already seconds. The cases sit on both sides of that limit, at 152999
// and 153000, and each is run through the new and the old form.
TEST_F(GVGLObjectDictTest, MovieStartAtUnderBothVersionRules)
{
    const QString movie = mediaFile(QStringLiteral("start.mov"));
    struct Case {
        int version;
        float seconds;
    };
    const Case cases[] = {{150000, 2.5f}, {152999, 2.5f}, {153000, 250.0f}, {190000, 250.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        gCurrentObjectVersion = c.version;
        // New form: one texture dictionary.
        Array textures{Dict{}, Dict{{QStringLiteral("mapPath"), movie}, {QStringLiteral("movieStartAt"), 250}}};
        // The empty dictionary ahead of the movie's fills unit 0, which puts the movie in unit 1,
        // the unit that the old form uses for movies.
        Dict face{{QStringLiteral("gFaceOn"), 1}, {QStringLiteral("gFaceTexturesArray"), textures}};
        auto cast = make<Sphere>(kSphere, {{QStringLiteral("mSurfacesArray"), Array{face}}});
        auto* fake = dynamic_cast<FakeMovie*>(cast->GetMovieObj(0));
        ASSERT_TRUE(fake);
        EXPECT_FLOAT_EQ(fake->startAt, c.seconds);
        EXPECT_FLOAT_EQ(cast->GetTextureParameter(kTextureMovieStart, 0, 1), c.seconds);
        // The dictionary written back holds converted seconds, not the 250 that was read. Writing
        // the raw number would give a different start time when read again under the newer rule.
        EXPECT_FLOAT_EQ(texDict(*cast, 0, 1).at(QStringLiteral("movieStartAt")).floatValue(), c.seconds);

        // Old form: the start array.
        auto oldCast = make<Sphere>(kSphere, {{QStringLiteral("gMoviePaths"), Array{movie}},
                                              {QStringLiteral("gMovieStartArray"), Array{250}}});
        auto* oldFake = dynamic_cast<FakeMovie*>(oldCast->GetMovieObj(0));
        ASSERT_TRUE(oldFake);
        EXPECT_FLOAT_EQ(oldFake->startAt, c.seconds);
    }
    // A reader may set the version of one object.
    gCurrentObjectVersion = 190000;
    auto cast = make<Sphere>(kSphere);
    // The object's own version wins over the global 190000, under which 250 would stay 250. It has
    // to be set before SetTexDict, where the start time is converted.
    cast->SetReadingObjectVersion(140000);
    ASSERT_TRUE(cast->SetTexDict({{QStringLiteral("mapPath"), movie}, {QStringLiteral("movieStartAt"), 250}}, 0, 1));
    EXPECT_FLOAT_EQ(cast->GetTextureParameter(kTextureMovieStart, 0, 1), 2.5f);
}

TEST_F(GVGLObjectDictTest, FewerUnitsOrFacesLeaveTheRestEmptyOrOff)
{
    const QString image = mediaFile(QStringLiteral("u.png"));
    // Changed before each cast is made: the first writes four slots per face, the second has
    // eight. Unit 3, used below, is the last one both casts have.
    gMaxTextureUnits = 4;
    auto small = make<Three>(kThree);
    for (int f = 0; f < 3; ++f)
        small->SetTexPath(image, f, 3);
    const Dict written = small->GetCastDict();
    // Gives back the first cast's three uses of the picture, so that the count at the end covers
    // only the two later casts.
    small.reset();

    gMaxTextureUnits = 8;
    auto big = make<Five>(kFive, written);
    for (int f = 0; f < 3; ++f) {
        EXPECT_TRUE(big->GetSurfaceOnFromFace(f));
        EXPECT_TRUE(big->GetTexObjOfFace(f, 3));
        for (int u = 4; u < 8; ++u) {
            EXPECT_EQ(big->GetTexObjOfFace(f, u), nullptr);
            EXPECT_EQ(big->Slot(f, u)->mapPath, QString());
        }
    }
    // Faces past the written ones are switched off.
    EXPECT_FALSE(big->GetSurfaceOnFromFace(3));
    EXPECT_FALSE(big->GetSurfaceOnFromFace(4));

    // More faces than the kind has: the extra ones are ignored.
    auto sphere = make<Sphere>(kSphere, written);
    EXPECT_EQ(sphere->mTotSurfaces(), 1);
    // Three uses from the faces of the five-face cast and one from the sphere's only face. A
    // texture loaded for an ignored face and not given back would make this higher.
    EXPECT_EQ(imageUses(image), 4);
}

TEST_F(GVGLObjectDictTest, UndoDictionariesByKeys)
{
    auto noFaces = make(kNoFace);
    // A key that this kind has no value for is left out of the result, so a request can come back
    // empty.
    EXPECT_TRUE(noFaces->GetUndoCastDictWithKeys({QStringLiteral("mSlices")}).empty());
    EXPECT_TRUE(noFaces->GetUndoCastDictWithKeys({}).empty());
    const Dict none = noFaces->GetUndoCastDictWithKeys(
        {QStringLiteral("linkedPosSpriteHierarchicalIndex"), QStringLiteral("scriptCastDict")});
    // A link or action that does not exist is written as null and not left out. Applying such a
    // dictionary later can then remove one that was added in between.
    EXPECT_EQ(none, (Dict{{QStringLiteral("linkedPosSpriteHierarchicalIndex"), Value()},
                          {QStringLiteral("scriptCastDict"), Value()}}));

    auto cast = make<Three>(kThree);
    const QStringList keys{QStringLiteral("mSurfacesArray"), QStringLiteral("mSlices"), QStringLiteral("mWireFrame")};
    // Must be taken before the edits below. The full dictionary taken next is the reference that
    // shows undo changed nothing outside these three keys.
    const Dict before = cast->GetUndoCastDictWithKeys(keys);
    EXPECT_EQ(before.size(), 3u);
    const Dict whole = cast->GetCastDict();
    cast->SetColor(Qt::red, 1);
    cast->SetSlices(7);
    cast->SetTexPath(mediaFile(QStringLiteral("undo.png")), 0, 0);
    const Dict after = cast->GetUndoCastDictWithKeys(keys);
    const Dict wholeAfter = cast->GetCastDict();
    // Putting mSurfacesArray back restores colours and textures together, so the slot that gained
    // undo.png must also let go of its use of it. Redo takes the use again, and the second undo
    // shows that neither dictionary was altered by being applied.
    cast->SetUndoCastDictWithDict(before);
    EXPECT_EQ(cast->GetCastDict(), whole);
    EXPECT_EQ(imageUses(mDir.file(QStringLiteral("undo.png"))), 0) << "undo gave the texture back";
    cast->SetUndoCastDictWithDict(after);
    EXPECT_EQ(cast->GetCastDict(), wholeAfter) << "redo";
    EXPECT_EQ(imageUses(mDir.file(QStringLiteral("undo.png"))), 1);
    cast->SetUndoCastDictWithDict(before);
    EXPECT_EQ(cast->GetCastDict(), whole) << "undo again";

    // A dictionary with a single key is valid too; only the keys it holds are applied.
    cast->SetUndoCastDictWithDict({{QStringLiteral("mWireFrame"), true}});
    EXPECT_EQ(cast->GetCastDict().at(QStringLiteral("mWireFrame")), Value(true));
}

TEST_F(GVGLObjectDictTest, ActionObjectDictionaryIsKeptAndRemovedByNull)
{
    // A build without the action kind keeps the dictionary as it was read.
    GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLScript"));
    const Dict script{{QStringLiteral("className"), QStringLiteral("GVGLScript")}, {QStringLiteral("event"), 3}};
    auto cast = make<Three>(kThree, {{QStringLiteral("scriptCastDict"), script}});
    EXPECT_EQ(cast->GetCastDict().at(QStringLiteral("scriptCastDict")), Value(script));
    EXPECT_EQ(cast->GetUndoCastDictWithKeys({QStringLiteral("scriptCastDict")}).at(QStringLiteral("scriptCastDict")),
              Value(script));
    cast->SetUndoCastDictWithDict({{QStringLiteral("scriptCastDict"), Value()}});
    // In the full dictionary the key is gone altogether, while the by-keys form would give it as
    // null.
    EXPECT_FALSE(cast->GetCastDict().count(QStringLiteral("scriptCastDict")));

    // A negative event detaches it too.
    cast->SetUndoCastDictWithDict({{QStringLiteral("scriptCastDict"), script}});
    // An event of zero or more leaves the kept dictionary attached even though no action object
    // exists; the negative one below removes it.
    cast->SetEvent(2);
    EXPECT_TRUE(cast->GetCastDict().count(QStringLiteral("scriptCastDict")));
    cast->SetEvent(-1);
    EXPECT_FALSE(cast->GetCastDict().count(QStringLiteral("scriptCastDict")));

    // With the action kind, the dictionary becomes an action object that
    // writes its own dictionary back.
    RegisterObjectCastClasses();
    auto attached = make<Three>(kThree, {{QStringLiteral("scriptCastDict"), script}});
    ASSERT_NE(attached->GetCastScript(), nullptr);
    const Dict written = attached->GetCastDict().at(QStringLiteral("scriptCastDict")).toDict();
    EXPECT_EQ(written.at(QStringLiteral("className")), Value(QStringLiteral("GVGLScript")));
    // The action object writes its event under gEvent, while the dictionary read in used event.
    // The result therefore cannot be compared with the input as a whole, as it was when the
    // dictionary was only kept.
    EXPECT_TRUE(written.count(QStringLiteral("gEvent")));
}

// A slot whose file cannot be found must have no texture and draw nothing, yet keep its path and
// settings. Otherwise opening and saving a document while a disk is absent would lose them for
// good.
TEST_F(GVGLObjectDictTest, MissingMediaKeepsSlotSettingsThroughSave)
{
    const QString movie = QStringLiteral("/nonexistent/folder/clip.mov");
    // Inside the test folder but not created yet, so the same path can start to exist at the end
    // of the test. The movie's folder never does.
    const QString image = mDir.file(QStringLiteral("gone.png"));
    const Dict movieSlot{{QStringLiteral("mapPath"), movie},
                         {QStringLiteral("mapOn"), true},
                         {QStringLiteral("mapFillMode"), 3},
                         {QStringLiteral("mapRect"), QStringLiteral("{{0.25, 0.5}, {0.5, 0.25}}")},
                         {QStringLiteral("mapAngle"), 15.0},
                         {QStringLiteral("mapBlendMode"), 3},
                         {QStringLiteral("mapBlendOpacity"), 0.5},
                         {QStringLiteral("movieStartAt"), 3.0},
                         {QStringLiteral("movieLoop"), false},
                         {QStringLiteral("movieRestart"), true},
                         {QStringLiteral("movieHRPath"), QStringLiteral("/nonexistent/folder/clip-hd.mov")}};
    const Dict imageSlot{{QStringLiteral("mapPath"), image}, {QStringLiteral("mapBlendOpacity"), 0.75}};
    Dict face{{QStringLiteral("gFaceOn"), 1},
              {QStringLiteral("gFaceTexturesArray"), Array{imageSlot, movieSlot}}};
    auto cast = make<Sphere>(kSphere, {{QStringLiteral("mSurfacesArray"), Array{face}}});
    EXPECT_EQ(cast->GetTexObjOfFace(0, 0), nullptr);
    EXPECT_EQ(cast->GetTexObjOfFace(0, 1), nullptr);
    EXPECT_TRUE(cast->Face(0)->mappedSlots.empty()) << "nothing is drawn (slots past the array are empty)";
    EXPECT_TRUE(cast->mTexturesOn().empty());

    // Saved and read again: the slot's path and settings come back.
    const QString file = mDir.file(QStringLiteral("missing.plist"));
    ASSERT_TRUE(platform::plist::writeFile(file, Value(cast->GetCastDict())));
    auto again = make<Sphere>(kSphere, platform::plist::readFile(file)->toDict());
    // Checks both casts: the first shows that reading kept the settings, the second that writing
    // to the file and reading again did too.
    for (const GVGLObject* c : {static_cast<const GVGLObject*>(cast.get()), static_cast<const GVGLObject*>(again.get())}) {
        const Dict out = texDict(*c, 0, 1);
        for (const auto& [key, value] : movieSlot)
            EXPECT_EQ(out.at(key), value) << key.toStdString();
        EXPECT_EQ(texDict(*c, 0, 0).at(QStringLiteral("mapPath")), Value(image));
        EXPECT_FLOAT_EQ(texDict(*c, 0, 0).at(QStringLiteral("mapBlendOpacity")).floatValue(), 0.75f);
    }

    // When the file comes back, the same dictionary maps it.
    testsupport::writeFile(image, "x");
    // Built from the dictionary that has already been through a save without the file. Only slot 0
    // becomes mapped, as the movie in slot 1 is still missing.
    auto restored = make<Sphere>(kSphere, again->GetCastDict());
    EXPECT_TRUE(restored->GetTexObjOfFace(0, 0));
    EXPECT_EQ(restored->Face(0)->mappedSlots, (std::vector<int>{0}));
}

// Three kinds of damage are tried: wrong types, numbers outside the target type's range, and
// containers of the wrong shape. A bad value is dropped in favour of the default, not clamped or
// converted, so every case can share one set of expected values.
TEST_F(GVGLObjectDictTest, DamagedDictionariesAreIgnoredWithoutCrash)
{
    const Dict badTexture{{QStringLiteral("mapPath"), 12},
                          {QStringLiteral("mapOn"), QStringLiteral("yes")},
                          {QStringLiteral("mapFillMode"), 1e30},
                          {QStringLiteral("mapRect"), 5},
                          {QStringLiteral("mapAngle"), QStringLiteral("ninety")},
                          {QStringLiteral("mapBlendMode"), -4},
                          {QStringLiteral("mapBlendOpacity"), 1e300},
                          {QStringLiteral("movieStartAt"), Array{1}},
                          {QStringLiteral("movieHRPath"), Dict{}}};
    // 1e400 is too large even for a double, and nan is no usable colour part; the whole colour
    // falls back to white. The texture list also mixes a bad dictionary with entries that are not
    // dictionaries.
    const Dict badFace{{QStringLiteral("gFaceOn"), QStringLiteral("no")},
                       {QStringLiteral("gFaceColor"), QStringLiteral("{{1e400, nan}, {1, 1}}")},
                       {QStringLiteral("gFaceMatShininess"), QStringLiteral("shiny")},
                       {QStringLiteral("gFaceMatAmbient"), Array{1, 2}},
                       {QStringLiteral("mDrawPrimitive"), 1e20},
                       {QStringLiteral("mFaceProjection"), -3},
                       {QStringLiteral("gFaceTexturesArray"), Array{badTexture, QStringLiteral("slot"), 7}}};
    const Dict cases[] = {
        {{QStringLiteral("mSlices"), QStringLiteral("abc")},
         {QStringLiteral("mRadius"), 1e300},
         {QStringLiteral("mLookAhead"), 99},
         {QStringLiteral("mLinkedSpriteLoopMode"), -7},
         {QStringLiteral("mDepth"), QStringLiteral("NO")},
         {QStringLiteral("mSurfacesArray"), Array{badFace, 42, Array{}}}},
        {{QStringLiteral("mSurfacesArray"), QStringLiteral("not an array")},
         {QStringLiteral("gMapOnArray"), QStringLiteral("x")},
         {QStringLiteral("gColorFaceArray"), Array{1, Dict{}}},
         {QStringLiteral("gPlasticFlagsArray"), Array{}},
         {QStringLiteral("gMatSpecular"), 3},
         {QStringLiteral("gMatShininess"), QStringLiteral("x")},
         {QStringLiteral("gImagePaths"), Array{Array{}, 5}},
         {QStringLiteral("gImageFrames"), Array{QStringLiteral("{{1e39, 0}, {1, 1}}")}},
         {QStringLiteral("gMovieStartArray"), Array{QStringLiteral("x")}},
         {QStringLiteral("linkedPosSpriteHierarchicalIndex"), Array{QStringLiteral("a")}},
         {QStringLiteral("scriptCastDict"), QStringLiteral("not a dict")}},
        {{QStringLiteral("mSlices"), 1e20}, {QStringLiteral("mSurfacesArray"), Array{}}},
    };
    for (const Dict& d : cases) {
        auto cast = make<Three>(kThree, d);
        ASSERT_TRUE(cast);
        // 1e20 does not fit an int and "abc" is no number; both leave the default 64. Likewise a
        // radius of 1e300, beyond the float limit of about 3.4e38, leaves 0.
        EXPECT_EQ(cast->GetSlices(), 64);
        EXPECT_EQ(cast->GetRadius(), 0.0f);
        EXPECT_EQ(cast->mLookAhead(), -1);
        EXPECT_EQ(cast->mLinkedSpriteLoopMode(), 0);
        // The text "NO" is not taken as a boolean, so depth keeps its default of true.
        EXPECT_TRUE(cast->GetDepth());
        // An index holding text is refused as a whole, whereas one made of numbers is kept as
        // read.
        EXPECT_TRUE(cast->linkedPosSpriteHierarchicalIndex().isNull());
        const GVFaceRecord* face = cast->Face(0);
        EXPECT_EQ(face->color, (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(face->ambient, (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(face->shininess, 0.0f);
        EXPECT_EQ(face->primitive, 4u);
        EXPECT_EQ(face->projection, 0u);
        const GVTextureSlot* slot = cast->Slot(0, 0);
        // The number 12 given as a path is not turned into the text "12"; the slot stays empty.
        EXPECT_EQ(slot->mapPath, QString());
        EXPECT_EQ(slot->fillMode, 0);
        EXPECT_EQ(slot->blendMode, 1u);
        EXPECT_EQ(slot->mapRect, (std::array<float, 4>{0, 0, 1, 1}));
        // Only a dictionary is kept as an unread action. A string under the same key is dropped,
        // so it cannot find its way into the next save.
        EXPECT_FALSE(cast->GetCastDict().count(QStringLiteral("scriptCastDict")));
    }
    // A face count from a damaged dictionary of a kind that takes it.
    auto huge = make(kNoFace, {{QStringLiteral("mTotSurfaces"), 1e12},
                               {QStringLiteral("faceNames"), Array{QStringLiteral("a")}}});
    // This kind takes its face count from the dictionary, so 1e12, far above the int limit of
    // about 2.1e9, must be refused before any face records are made for it.
    EXPECT_EQ(huge->mTotSurfaces(), 0);
}

} // namespace
