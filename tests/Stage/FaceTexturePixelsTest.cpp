// The face texture command seen on the stage: a picture put on the front
// face of a cube, on its own or with Shift on every face, shows in the
// pixels of the front view, and clearing it gives the bare face back.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Platform/UI/InputMapping.h"
#include "tests/TestSupport.h"

using namespace stagetest;

namespace {

class FaceTexturePixelsTest : public StageFixture {
protected:
    void SetUp() override
    {
        RegisterObjectCastClasses();
        StageFixture::SetUp();
    }

    // A cube of side 100 at the origin, unlit so that its faces show
    // their pictures' exact colours; its sprite is the current one.
    GVGLObject* openCube()
    {
        GVObjectFactory factory;
        Dict item = factory.MakeKindDict(4003);
        Dict sprite = platform::dictGet(item, QStringLiteral("spriteDict")).toDict();
        Dict cast = platform::dictGet(sprite, QStringLiteral("castDict")).toDict();
        cast[QStringLiteral("mReceiveLights")] = false;
        sprite[QStringLiteral("castDict")] = cast;
        sprite[QStringLiteral("start")] = 0.0;
        item[QStringLiteral("spriteDict")] = sprite;
        if (!open({Value(item)}))
            return nullptr;
        GVTreeNode* node = mSprites->mRootNode()->childAtIndex(0);
        GVSprite* s = node ? node->mSpriteOfItem() : nullptr;
        if (!s)
            return nullptr;
        mSprites->SelectSprite(s, false);
        return s->mCastOfSprite();
    }
    QString picture(const QString& name, QColor colour)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = mDir.file(name);
        return image.save(path) ? path : QString();
    }
    QRgb centre()
    {
        view->CameraSetView(0);
        return rgbAt(frame(), kWidth / 2, kHeight / 2);
    }

    // The filters and wraps of a texture, as the renderer holds them.
    static std::array<GLint, 4> parametersOf(const GVGLTexture* texture)
    {
        std::array<GLint, 4> values{};
        GVGLTexture::SharedContextScope scope;
        if (!texture || !scope.isValid())
            return values;
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture->mTexBind());
        const GLenum names[] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
        for (size_t i = 0; i < values.size(); ++i)
            glGetTexParameteriv(GL_TEXTURE_2D, names[i], &values[i]);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return values;
    }

    // The face's colour mixes into the picture's a little: the picture's
    // channel leads by far.
    static bool shows(QRgb pixel, QRgb pure)
    {
        const int c[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
        const int p[3] = {qRed(pure), qGreen(pure), qBlue(pure)};
        for (int i = 0; i < 3; ++i)
            if ((p[i] == 255 && c[i] < 200) || (p[i] == 0 && c[i] > 100))
                return false;
        return true;
    }

    testsupport::ScratchDir mDir;
};

} // namespace

TEST_F(FaceTexturePixelsTest, APictureOnTheFrontFaceShowsOnTheStage)
{
    STAGE_REQUIRE_GL(view);
    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(gSpritesSelectedSprite, mSprites->mRootNode()->childAtIndex(0)->mSpriteOfItem());
    const QRgb bare = centre();
    ASSERT_NE(bare, 0u) << "the cube is not in view";
    ASSERT_FALSE(shows(bare, qRgb(255, 0, 0)));
    ASSERT_FALSE(shows(bare, qRgb(0, 255, 0)));

    const QString red = picture(QStringLiteral("red.png"), QColor(255, 0, 0));
    mDoc->SetTexPath(red, 0, 0);
    EXPECT_EQ(cube->GetPathNameOfFace(0, 0), red);
    EXPECT_EQ(cube->GetPathNameOfFace(1, 0), QString());
    EXPECT_TRUE(shows(centre(), qRgb(255, 0, 0))) << std::hex << centre();

    // A picture on the back face leaves the front as it is.
    const QString green = picture(QStringLiteral("green.png"), QColor(0, 255, 0));
    mDoc->SetTexPath(green, 1, 0);
    EXPECT_TRUE(shows(centre(), qRgb(255, 0, 0))) << std::hex << centre();

    // With Shift the picture goes on every face, the front included.
    mMain->modifierFlags = platform::input::ShiftKeyMask;
    mDoc->SetTexPath(green, 1, 0);
    mMain->modifierFlags = 0;
    EXPECT_EQ(cube->GetPathNameOfFace(0, 0), green);
    EXPECT_TRUE(shows(centre(), qRgb(0, 255, 0))) << std::hex << centre();

    // An empty path clears the face: the bare face shows again.
    mDoc->SetTexPath(QString(), 0, 0);
    EXPECT_EQ(cube->GetPathNameOfFace(0, 0), QString());
    EXPECT_EQ(centre(), bare);
}

// A stage with nothing on it never makes the reflection map; the first
// object makes it, every face's reflection slot shows it, and the stage
// looks exactly as with the map made beforehand, filters included.
TEST_F(FaceTexturePixelsTest, TheReflectionMapIsMadeForTheFirstObject)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({}));
    ASSERT_FALSE(frame().isNull());
    EXPECT_EQ(mDoc->mReflectionMapObj(), nullptr);
    for (const auto& entry : mDoc->mAllImagesArray())
        EXPECT_FALSE(entry.imagePath.endsWith(QStringLiteral("reflection_map_default.jpg")));

    GVGLObject* cube = openCube();
    ASSERT_NE(cube, nullptr);
    GVGLTexImage* map = mDoc->mReflectionMapObj();
    ASSERT_NE(map, nullptr);
    view->CameraSetView(0);
    const QImage firstUse = frame();
    const std::array<GLint, 4> firstUseParameters = parametersOf(map);
    ASSERT_GT(cube->mTotSurfaces(), 0);
    for (int f = 0; f < cube->mTotSurfaces(); ++f)
        EXPECT_EQ(cube->Slot(f, 2)->texture, map) << f;
    // The map shows: without it the faces look otherwise.
    for (int f = 0; f < cube->mTotSurfaces(); ++f)
        cube->SetTextureParameter(kTextureOn, f, 2, 0);
    EXPECT_NE(frame(), firstUse);

    // The same cube on a stage whose map was made before anything else.
    TearDown();
    SetUp();
    ASSERT_TRUE(mDoc->BuildReflectionMap());
    ASSERT_NE(openCube(), nullptr);
    view->CameraSetView(0);
    EXPECT_EQ(frame(), firstUse);
    EXPECT_EQ(parametersOf(mDoc->mReflectionMapObj()), firstUseParameters);
}

// Cubes drawn one after another hand their texture units on while the
// tree plays: each looks exactly as it does drawn alone, its own picture
// or none, frame after frame, and the frame ends with texturing off on
// every unit.
TEST_F(FaceTexturePixelsTest, ConsecutiveCubesLookAsTheyDoAlone)
{
    STAGE_REQUIRE_GL(view);
    const QString red = picture(QStringLiteral("red.png"), QColor(255, 0, 0));
    const QString blue = picture(QStringLiteral("blue.png"), QColor(0, 0, 255));
    const struct {
        QString path;
        const char* colour;
        double x;
    } cubes[] = {
        {red, "1 1 1 1", -120},
        {QString(), "0 1 0 1", -40},
        {blue, "1 1 1 1", 40},
        {blue, "0.5 0.5 0.5 1", 120}, // the same picture under another face colour
    };
    GVObjectFactory factory;
    const auto cubeItem = [&factory](const QString& path, const char* colour, double x) {
        Dict item = factory.MakeKindDict(4003);
        Dict sprite = platform::dictGet(item, QStringLiteral("spriteDict")).toDict();
        Dict cast = platform::dictGet(sprite, QStringLiteral("castDict")).toDict();
        Dict time = platform::dictGet(sprite, QStringLiteral("gTimeDict")).toDict();
        cast[QStringLiteral("mReceiveLights")] = false;
        Array faces;
        for (int f = 0; f < 7; ++f) {
            Dict face{{QStringLiteral("gFaceOn"), true}, {QStringLiteral("gFaceColor"), QString::fromLatin1(colour)}};
            if (!path.isEmpty())
                face[QStringLiteral("gFaceTexturesArray")] =
                    Array{Value(Dict{{QStringLiteral("mapPath"), Value(path)}, {QStringLiteral("mapOn"), Value(true)}})};
            faces.emplace_back(face);
        }
        cast[QStringLiteral("mSurfacesArray")] = faces;
        time[QStringLiteral("kTimeGenPosX")] = x;
        for (const char* key : {"kTimeGenSizX", "kTimeGenSizY", "kTimeGenSizZ"})
            time[QString::fromLatin1(key)] = 40.0;
        sprite[QStringLiteral("castDict")] = cast;
        sprite[QStringLiteral("gTimeDict")] = time;
        sprite[QStringLiteral("start")] = 0.0;
        item[QStringLiteral("spriteDict")] = sprite;
        return Value(item);
    };
    const auto centreOf = [this](const QImage& image, double x) {
        return rgbAt(image, kWidth / 2 + static_cast<int>(x), kHeight / 2);
    };
    std::vector<QRgb> alone;
    Array items;
    for (const auto& c : cubes) {
        ASSERT_TRUE(open({cubeItem(c.path, c.colour, c.x)}));
        view->CameraSetView(0);
        alone.push_back(centreOf(frame(), c.x));
        items.push_back(cubeItem(c.path, c.colour, c.x));
    }
    EXPECT_TRUE(shows(alone[0], qRgb(255, 0, 0))) << std::hex << alone[0];
    EXPECT_TRUE(shows(alone[1], qRgb(0, 255, 0))) << std::hex << alone[1];
    EXPECT_TRUE(shows(alone[2], qRgb(0, 0, 255))) << std::hex << alone[2];
    EXPECT_NE(alone[3], alone[2]);

    ASSERT_TRUE(open(items));
    view->CameraSetView(0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QImage image = frame();
        for (size_t i = 0; i < std::size(cubes); ++i)
            EXPECT_EQ(centreOf(image, cubes[i].x), alone[i]) << i << ": " << std::hex << centreOf(image, cubes[i].x);
        const platform::gl::ScopedContext self = view->SetSelfContext();
        ASSERT_TRUE(self.isValid());
        for (int u = 0; u < 8; ++u) {
            glActiveTexture(GL_TEXTURE0 + u);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << u;
            EXPECT_FALSE(glIsEnabled(GVGLTexture::kTextureRectangle)) << u;
        }
        glActiveTexture(GL_TEXTURE0);
    }
}
