// Accessors and the smaller operations of the scene-object base that the
// inspector, the stage view and the mesh kinds call: wire-frame and link
// accessors, the rotation followers turn with, captured GL matrices and
// point projection, mouse-drag state, vertex-buffer release, and loading
// the pictures of a rectangle texture again.
#include "Platform/GLContext.h"
#include "tests/Objects/GVGLObjectTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Objects/GVGLGroup.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "tests/Objects/SharedGLContext.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QOpenGLFunctions>

#include <GL/gl.h>

using namespace objectrecordtest;

namespace {

// A mesh-like kind that fills vertex-buffer records as mesh kinds do.
class MeshCast : public FaceCast<2, 24> {
public:
    void addRecord(unsigned vertexBuffer, unsigned indexBuffer)
    {
        GVVBORecord r;
        r.vertexCount = 3;
        r.indexCount = 3;
        r.vertexBuffer = vertexBuffer;
        r.indexBuffer = indexBuffer;
        r.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        r.indexes = {0, 1, 2};
        m_mVBOs.push_back(std::move(r));
        m_mVBOReady = true;
    }
};

const QString kMesh = QStringLiteral("ObjAccessTestMesh");

class GVGLObjectAccessTest : public ObjectRecordFixture {
protected:
    void SetUp() override
    {
        ObjectRecordFixture::SetUp();
        reg<MeshCast>(kMesh);
    }
    // A context of the stage views' share group, current for the test;
    // False when this display has none.
    bool makeContextCurrent() { return mGL.makeCurrent(true); }
    void TearDown() override
    {
        mGL.release();
        ObjectRecordFixture::TearDown();
    }

    texturetest::SharedGLContext mGL;
};

TEST_F(GVGLObjectAccessTest, WireFrameRotationAndLinkAccessors)
{
    auto cast = make<Three>(kThree);
    ASSERT_TRUE(cast);
    EXPECT_FALSE(cast->mWireFrame());
    cast->SetWireFrame(true);
    EXPECT_TRUE(cast->mWireFrame());
    EXPECT_EQ(cast->WireFrameMode(), GVGLEnum::kLine);
    cast->SetWireFrame(false);
    EXPECT_FALSE(cast->mWireFrame());

    // The base turns followers with its world matrix itself.
    EXPECT_EQ(cast->mRotationMatrix(), cast->GetObjectMatrix().data());

    // Not following: no index. A stored index is kept as read until the
    // tree exists to resolve it.
    EXPECT_TRUE(cast->mLinkedPosSpriteHierarchicalIndex().isNull());
    const Array index{Value(0), Value(2)};
    auto linked = make<Three>(kThree, Dict{{QStringLiteral("linkedPosSpriteHierarchicalIndex"), index}});
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->mLinkedPosSpriteHierarchicalIndex(), Value(index));
}

TEST_F(GVGLObjectAccessTest, UndoDictionaryAnswersEveryBaseKeyAskedFor)
{
    auto cast = make<Three>(kThree);
    ASSERT_TRUE(cast);
    // "newObject" is a base key like the others: written false.
    const Dict d = cast->GetUndoCastDictWithKeys(
        {QStringLiteral("newObject"), QStringLiteral("mDepth"), QStringLiteral("mLookAhead")});
    EXPECT_EQ(d, (Dict{{QStringLiteral("newObject"), false},
                       {QStringLiteral("mDepth"), true},
                       {QStringLiteral("mLookAhead"), -1}}));
    // Applying it back changes nothing.
    cast->SetUndoCastDictWithDict(d);
    EXPECT_TRUE(cast->GetDepth());
    EXPECT_EQ(cast->mLookAhead(), -1);
}

TEST_F(GVGLObjectAccessTest, TexturesPointAtTheDocumentClockOfTheirController)
{
    FakeImage texture(QStringLiteral("x.png"));
    EXPECT_EQ(texture.mPlayBackTimePtr(), nullptr);
    EXPECT_EQ(texture.mAnimationOnPtr(), nullptr);
    texture.SetMainObj(mMain.get());
    ANAnimation* clock = mDoc->mAnimationObj(); // made with the document
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(texture.mPlayBackTimePtr(), clock->mPlayBackTimePtr());
    EXPECT_EQ(texture.mAnimationOnPtr(), clock->mAnimationOnPtr());
    clock->setMPlayBackTime(42);
    EXPECT_EQ(texture.PlayBackTime(), 42);
    // Pointers set by an owner win; forgetting the controller clears all.
    int frame = 3;
    bool on = true;
    texture.SetClockPointers(&frame, &on, &on);
    EXPECT_EQ(texture.mPlayBackTimePtr(), &frame);
    texture.SetMainObj(nullptr);
    EXPECT_EQ(texture.mPlayBackTimePtr(), nullptr);
    EXPECT_EQ(texture.mAnimationOnPtr(), nullptr);
}

TEST_F(GVGLObjectAccessTest, PointsProjectWithTheCapturedMatrices)
{
    auto cast = make<Three>(kThree);
    ASSERT_TRUE(cast);
    // Nothing captured yet: a zero viewport and matrices cannot project.
    const float point[3] = {0.5f, -0.5f, 0.0f};
    double out[3] = {-7, -7, -7};
    EXPECT_FALSE(cast->Point3D(point, out));
    EXPECT_EQ(out[0], -7);

    if (!makeContextCurrent())
        ANIMORA_NO_GL("no OpenGL context on this display");
    glViewport(10, 20, 200, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0.25, 0.0, 0.0);
    cast->CheckMouseDown();
    EXPECT_EQ(cast->mViewport(), (std::array<int, 4>{10, 20, 200, 100}));
    EXPECT_DOUBLE_EQ(cast->mModelMatrix()[12], 0.25);
    EXPECT_DOUBLE_EQ(cast->mProjMatrix()[0], 1.0);
    EXPECT_FALSE(cast->mDetectClickOnPoint());

    // Changing GL afterwards does not change what was captured.
    glLoadIdentity();
    ASSERT_TRUE(cast->Point3D(point, out));
    // x: (0.75 + 1) / 2 x 200 + 10; y: (-0.5 + 1) / 2 x 100 + 20; the
    // window depth itself, not negated.
    EXPECT_NEAR(out[0], 185.0, 1e-9);
    EXPECT_NEAR(out[1], 45.0, 1e-9);
    EXPECT_NEAR(out[2], 0.5, 1e-9);
}

TEST_F(GVGLObjectAccessTest, MouseDownKeepsThePressInTheViewsCoordinates)
{
    auto cast = make<Three>(kThree);
    ASSERT_TRUE(cast);
    // A view at (40, 30) in its window.
    modeltest::TestStageView view;
    view.origin = QPointF(40, 30);

    // Delivered to the window at (55, 47): the view's (15, 17).
    const QPointF inWindow(55, 47);
    QMouseEvent press(QEvent::MouseButtonPress, inWindow, inWindow, inWindow, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    cast->mouseDown(&press, &view);
    EXPECT_TRUE(cast->mDetectClickOnPoint());
    EXPECT_EQ(cast->mMouseDownPoint(), QPointF(15, 17));

    cast->mouseUp(&press);
    EXPECT_FALSE(cast->mDetectClickOnPoint());
    EXPECT_EQ(cast->mMouseDownPoint(), QPointF(15, 17));

    // Without a view the event's own position is kept; CheckMouseDown
    // ends a drag that was started.
    QMouseEvent local(QEvent::MouseButtonPress, QPointF(3, 4), inWindow, inWindow, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    cast->mouseDown(&local, nullptr);
    EXPECT_EQ(cast->mMouseDownPoint(), QPointF(3, 4));
    EXPECT_TRUE(cast->mDetectClickOnPoint());
    cast->CheckMouseDown();
    EXPECT_FALSE(cast->mDetectClickOnPoint());
}

TEST_F(GVGLObjectAccessTest, ReleasingVertexBuffersDeletesThemAndLetsTheObjectDraw)
{
    auto cast = make<MeshCast>(kMesh);
    ASSERT_TRUE(cast);
    // No records: nothing happens, not even the draw flag.
    cast->SetCanDraw(false);
    cast->ReleaseVBOs();
    EXPECT_FALSE(cast->canDraw());

    if (!makeContextCurrent())
        ANIMORA_NO_GL("no OpenGL context on this display");
    QOpenGLFunctions* gl = mGL.functions();
    GLuint buffers[2] = {0, 0};
    gl->glGenBuffers(2, buffers);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl->glBufferData(GL_ARRAY_BUFFER, 36, nullptr, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12, nullptr, GL_STATIC_DRAW);
    ASSERT_TRUE(gl->glIsBuffer(buffers[0]));
    cast->addRecord(buffers[0], buffers[1]);
    cast->addRecord(0, 0); // a face whose buffers were never made
    glEnableClientState(GL_VERTEX_ARRAY);
    ASSERT_TRUE(cast->mVBOReady());

    cast->ReleaseVBOs();
    EXPECT_TRUE(cast->mVBOs().empty());
    EXPECT_FALSE(cast->mVBOReady());
    EXPECT_TRUE(cast->canDraw());
    EXPECT_FALSE(gl->glIsBuffer(buffers[0]));
    EXPECT_FALSE(gl->glIsBuffer(buffers[1]));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GVGLObjectClassAnswers, ParameterFlagsFillAPlainArrayAsTheyFillTheRecord)
{
    uint8_t base[kGVParameterCount + 1];
    std::fill(std::begin(base), std::end(base), uint8_t(7));
    GVGLObject::GetCastParameterFlags(base);
    for (int n = 0; n < kGVParameterCount; ++n)
        EXPECT_EQ(base[n], 1) << n;
    EXPECT_EQ(base[kGVParameterCount], 7); // nothing written past the 76

    uint8_t folder[kGVParameterCount];
    std::fill(std::begin(folder), std::end(folder), uint8_t(7));
    GVGLGroup::GetCastParameterFlags(folder);
    for (int n = 0; n < kGVParameterCount; ++n)
        EXPECT_EQ(folder[n], (n <= 16 || n == 75) ? 1 : 0) << n;
    GVGLGroup::GetCastParameterFlags(static_cast<uint8_t*>(nullptr)); // no crash

    // The registry still asks each class through the record form.
    const GVCastRegistry::CastClass* group = GVCastRegistry::castClass(QStringLiteral("GVGLGroup"));
    if (!group) {
        GVGLGroup::RegisterCastClass();
        group = GVCastRegistry::castClass(QStringLiteral("GVGLGroup"));
    }
    ASSERT_NE(group, nullptr);
    GVParameterFlags viaRegistry;
    viaRegistry.fill(9);
    group->parameterFlags(viaRegistry);
    EXPECT_EQ(viaRegistry[16], 1);
    EXPECT_EQ(viaRegistry[17], 0);
    EXPECT_EQ(viaRegistry[75], 1);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

TEST_F(GVGLObjectAccessTest, LoadingPicturesAgainReplacesTheBlockAndKeepsTheTextureCount)
{
    if (!makeContextCurrent())
        ANIMORA_NO_GL("no OpenGL context on this display");
    if (GVGLTexture::MaxRectangleTextureSize() <= 0)
        ANIMORA_NO_GL("no rectangle textures");
    QList<QByteArray> pages;
    for (int i = 0; i < 4; ++i) {
        QImage page(5, 3, QImage::Format_RGB32);
        page.fill(qRgb(60 * i, 10, 200 - 40 * i));
        pages.append(png(page));
    }
    auto t = GVGLTexImage::CreateTextureRectWithImages(pages.mid(0, 3), nullptr, 2);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mTotTextures(), 3);

    ASSERT_TRUE(t->LoadAllPictures(pages));
    EXPECT_EQ(t->mTotTextures(), 4);
    EXPECT_EQ(t->mTotTexturesLoaded(), 2);
    EXPECT_EQ(t->blockBytes(), size_t(4 * 5 * 3 * 4));
    ASSERT_NE(t->getTexture(), nullptr);
    // Picture 3 is in the block at its place.
    const std::vector<uint8_t> expected =
        GVGLTexImage::ToTightRGBA(GVGLTexImage::ReadImageData(pages[3]), 5, 3);
    ASSERT_NE(t->mTexturesPtr(3), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(t->mTexturesPtr(3), t->mTexturesPtr(3) + expected.size()), expected);

    // Nothing to load, or a damaged picture: refused.
    EXPECT_FALSE(t->LoadAllPictures({}));
    QList<QByteArray> damaged = pages;
    damaged[1] = QByteArray("not a picture");
    EXPECT_FALSE(t->LoadAllPictures(damaged));
    // A texture with no size yet cannot hold pictures.
    GVGLTexImage empty;
    EXPECT_FALSE(empty.LoadAllPictures(pages));
}

} // namespace
