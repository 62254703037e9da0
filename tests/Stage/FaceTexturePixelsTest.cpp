// The face texture command seen on the stage: a picture put on the front
// face of a cube, on its own or with Shift on every face, shows in the
// pixels of the front view, and clearing it gives the bare face back.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Platform/UI/InputMapping.h"
#include "tests/TestSupport.h"

using namespace stagetest;

namespace {

class FaceTexturePixelsTest : public StageFixture {
protected:
    void SetUp() override
    {
        RegisterBuiltInCastClasses();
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
