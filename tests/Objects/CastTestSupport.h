// Shared set-up of the cast drawing, link and folder tests: an offscreen
// GL context drawing into a framebuffer object, a quad-shaped test kind,
// sprite trees built from their dictionary form, and a play of the tree
// that pushes and pops the matrices around each node as the stage does.
#pragma once

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLGroup.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <map>
#include <memory>
#include <vector>

namespace casttest {

using platform::Array;
using platform::Dict;
using platform::Value;

// A kind of two square faces spanning -1..+1 in x and y at z = 0, the
// front facing +z and the back facing -z (culled unless internal faces
// are shown), compiled into one display list per face through the
// geometry sink.
class TestQuadCast : public GVGLObject {
public:
    static int GetCastKind() { return kCastKindSphere; }

    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        if (!castDict.count(QStringLiteral("mTotSurfaces")))
            castDict[QStringLiteral("mTotSurfaces")] = 2;
        castDict[QStringLiteral("faceNames")] = Array{Value(QStringLiteral("Front")), Value(QStringLiteral("Back"))};
        if (!GVGLObject::initWithSprite(sprite, castDict))
            return false;
        mEndMakeObject = true;
        CreateLists();
        return true;
    }
    ~TestQuadCast() override
    {
        if (mSurfacesList && QOpenGLContext::currentContext()) {
            glDeleteLists(mSurfacesList, m_mTotSurfaces);
            mSurfacesList = 0;
        }
    }

    static void EmitQuad(GeometrySink& sink, const GVFaceRecord& face, bool back = false)
    {
        static const float front[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        static const float behind[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        sink.frontFace(GL_CCW);
        sink.begin(GL_QUADS);
        sink.normal(0.0f, 0.0f, back ? -1.0f : 1.0f);
        for (const auto& c : back ? behind : front) {
            EmitFaceTexCoords(sink, face, (c[0] + 1.0f) * 0.5f, (c[1] + 1.0f) * 0.5f);
            sink.vertex(c[0], c[1], 0.0f);
        }
        sink.end();
    }

    void CreateLists() override
    {
        if (!mEndMakeObject || !QOpenGLContext::currentContext() || m_mTotSurfaces <= 0)
            return;
        if (!mSurfacesList)
            mSurfacesList = glGenLists(m_mTotSurfaces);
        for (int f = 0; f < m_mTotSurfaces; ++f) {
            const GVFaceRecord& face = m_mFaces[static_cast<size_t>(f)];
            CompileDisplayList(mSurfacesList + static_cast<unsigned>(f),
                               [&face, f](GeometrySink& sink) { EmitQuad(sink, face, f == 1); });
        }
    }

    void DrawFaces() override
    {
        ++drawFacesCalls;
        glGetDoublev(GL_MODELVIEW_MATRIX, lastModelView);
        for (int f = 0; f < m_mTotSurfaces; ++f) {
            if (!m_mFaces[static_cast<size_t>(f)].on)
                continue;
            MakeTextureForFace(f);
            glCallList(mSurfacesList + static_cast<unsigned>(f));
        }
    }

    // Test access to the records.
    GVFaceRecord& face(int f) { return m_mFaces[static_cast<size_t>(f)]; }
    void putTexture(int f, int slot, GVGLTexture* texture, int blendMode)
    {
        GVTextureSlot& s = face(f).texSlots[static_cast<size_t>(slot)];
        s.texture = texture;
        s.on = 1;
        SetTextureBlendMode(slot, f, blendMode);
        MakeTexUnitMappedIndexesOfFace(f);
        SetTexUV(slot, f);
        CreateLists();
    }
    // Textures put by the test are the test's: the records forget them
    // before the base would give them back to a registry.
    void forgetTextures()
    {
        for (GVFaceRecord& f : m_mFaces) {
            for (GVTextureSlot& s : f.texSlots)
                s.texture = nullptr;
            f.mappedSlots.clear();
        }
        m_mTexturesOn.clear();
    }
    void setTexturesOn(std::vector<GVGLTexture*> textures) { m_mTexturesOn = std::move(textures); }
    const std::array<float, 3>& absoluteLinkedPoint() const { return mAbsoluteLinkedPoint; }
    bool castMediaIsAnimating() const { return mCastMediaIsAnimating; }

    int drawFacesCalls = 0;
    double lastModelView[16] = {};
};

inline const QString kQuad = QStringLiteral("CastTestQuad");

class CastFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mMain->setMANUtilObj(mUtil.get());
        mTimeline = std::make_unique<modeltest::TestTimeline>(mMain.get());
        mMain->setOSpritesObj(mTimeline.get());
        GVCastRegistry::registerCastClass<TestQuadCast>(kQuad);
        GVGLGroup::RegisterCastClass();
        gGlobalFade = 1.0f;
        gGlobalVolume = 255.0f;
        mPass.viewMatrix.StoreFrom(kIdentity);

        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        if (!mContext.create() || !mContext.makeCurrent(&mSurface)) {
            mHasGL = false;
            return;
        }
        mHasGL = true;
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        mPreviousFramebuffer = static_cast<GLuint>(previous);
        mFbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize,
                                                          QOpenGLFramebufferObject::CombinedDepthStencil);
        mFbo->bind();
        mUnits = std::make_unique<GVTextureUnitState>(8);
        mUnits->InitTexturesUnits();
        mPass.texOld = mUnits.get();
        startFrame();
    }

    void TearDown() override
    {
        // The tree goes while the context is current (display lists).
        mTimeline->setMRootNode(nullptr);
        mRoot.reset();
        mPass.texOld = nullptr;
        if (mHasGL) {
            mContext.functions()->glBindFramebuffer(GL_FRAMEBUFFER, mPreviousFramebuffer);
            mFbo.reset();
            GLint after = -1;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
            EXPECT_EQ(static_cast<GLuint>(after), mPreviousFramebuffer);
            mContext.doneCurrent();
        }
        GVCastRegistry::unregisterCastClass(kQuad);
        GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLGroup"));
        mMain->setOSpritesObj(nullptr);
        mTimeline.reset();
        mMain->setMANUtilObj(nullptr);
        mUtil.reset();
        mMain.reset();
    }

    bool requireGL()
    {
        return mHasGL;
    }

    // A black, cleared frame with identity matrices and blending on.
    void startFrame()
    {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_LIGHTING);
        glDepthFunc(GL_LEQUAL);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gGlobalFade = 1.0f;
        gGlobalVolume = 255.0f;
    }

    // What was drawn, top row first.
    QImage readFrame()
    {
        QImage out(kSize, kSize, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        return out.mirrored();
    }

    // Parameter values of a plain object: size 2 (half size 1), anchors
    // centred, full fade and volume.
    static std::map<int, double> baseParams(std::map<int, double> extra = {})
    {
        std::map<int, double> p{{6, 2.0}, {7, 2.0}, {8, 2.0}, {12, 50.0}, {13, 50.0}, {14, 50.0},
                                {15, 100.0}, {16, 255.0}};
        for (const auto& [k, v] : extra)
            p[k] = v;
        return p;
    }
    // Folder parameters: sizes in percent.
    static std::map<int, double> folderParams(std::map<int, double> extra = {})
    {
        std::map<int, double> p = baseParams();
        p[6] = p[7] = p[8] = 100.0;
        for (const auto& [k, v] : extra)
            p[k] = v;
        return p;
    }

    Dict timeDict(const std::map<int, double>& params, const std::map<int, Value>& curves = {}) const
    {
        Dict d;
        for (const auto& [channel, value] : params)
            d[mUtil->TimeKeyFromIndex(channel)] = value;
        for (const auto& [channel, curve] : curves)
            d[mUtil->TimeKeyFromIndex(channel)] = curve;
        return d;
    }

    // A tree item dictionary of one sprite (a folder when subItems is set).
    Dict item(const QString& className, int kind, double start, double duration, const Dict& time,
              const Array* subItems = nullptr, Dict castExtra = {}) const
    {
        castExtra[QStringLiteral("className")] = className;
        if (!castExtra.count(QStringLiteral("mReceiveLights")))
            castExtra[QStringLiteral("mReceiveLights")] = false;
        Dict sprite;
        sprite[QStringLiteral("start")] = start;
        sprite[QStringLiteral("duration")] = duration;
        sprite[QStringLiteral("gTimeDict")] = time;
        sprite[QStringLiteral("castDict")] = castExtra;
        Dict node;
        node[QStringLiteral("kind")] = kind;
        node[QStringLiteral("spriteDict")] = sprite;
        if (subItems)
            node[QStringLiteral("subItems")] = *subItems;
        return node;
    }
    Dict quad(double start, double duration, const std::map<int, double>& params, Dict castExtra = {},
              const std::map<int, Value>& curves = {}) const
    {
        return item(kQuad, TestQuadCast::GetCastKind(), start, duration, timeDict(params, curves), nullptr,
                    std::move(castExtra));
    }
    Dict folder(double start, double duration, const std::map<int, double>& params, const Array& members) const
    {
        return item(QStringLiteral("GVGLGroup"), 0, start, duration, timeDict(params), &members);
    }

    // Builds the tree, hands it to the timeline, points every sprite at
    // the test's play head, and resolves the links.
    GVTreeNode* buildTree(const Array& items)
    {
        Dict root;
        root[QStringLiteral("subItems")] = items;
        std::unique_ptr<GVTreeNode> tree = GVTreeNode::TreeFromDictionary(root, mMain.get());
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        GVTreeNode* r = tree.get();
        mTimeline->setMRootNode(std::move(tree));
        for (GVSprite* s : sprites())
            s->setMPlayBackTimePtr(&mPlayHead);
        for (GVSprite* s : sprites()) {
            if (GVGLObject* cast = s->mCastOfSprite())
                cast->LinkMeToSprites();
        }
        return r;
    }
    std::vector<GVSprite*> sprites() const
    {
        return mTimeline->mRootNode() ? mTimeline->SpritesDescendentOfItem(mTimeline->mRootNode())
                                      : std::vector<GVSprite*>();
    }
    // The sprite at a hierarchical index.
    GVSprite* sprite(std::initializer_list<int> path) const
    {
        Array a;
        for (int i : path)
            a.push_back(Value(i));
        return mTimeline->SpriteOfHierarchicalIndex(a);
    }
    template <class T = TestQuadCast>
    T* cast(std::initializer_list<int> path) const
    {
        GVSprite* s = sprite(path);
        return s ? dynamic_cast<T*>(s->mCastOfSprite()) : nullptr;
    }

    void play(int frame)
    {
        mPlayHead = frame;
        if (GVTreeNode* root = mTimeline->mRootNode())
            root->Play(frame, mPass);
    }

    static constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // The drawing pass the tests draw in (a stage view's frame makes one).
    DrawPass mPass;
    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<modeltest::TestTimeline> mTimeline;
    std::unique_ptr<GVTreeNode> mRoot;
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
    std::unique_ptr<QOpenGLFramebufferObject> mFbo;
    GLuint mPreviousFramebuffer = 0;
    std::unique_ptr<GVTextureUnitState> mUnits;
    bool mHasGL = false;
    int mPlayHead = 0;
};

#define CASTTEST_REQUIRE_GL()                                                                                      \
    do {                                                                                                           \
        if (!requireGL())                                                                                          \
            ANIMORA_NO_GL("no OpenGL context on this display");                                                    \
    } while (0)

} // namespace casttest
