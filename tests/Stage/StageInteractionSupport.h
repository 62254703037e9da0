// Shared set-up of the stage interaction tests: the stage fixture with an
// undo registrar, a double-click clock the test moves, folders, a cast
// with two faces, real mouse events, and an inspector whose keyframe
// indicators a test lights.
#pragma once

#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVSprite.h"
#include "Platform/UndoManager.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace stagetest {

// Two faces side by side: face 0 from x -1 to 0, face 1 from 0 to 1, in
// the plane z = 0, the second one nearer (z = 0.5) where they overlap
// around x = 0 (from -0.2 to 0).
class TwoFaceCast : public QuadCast {
public:
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        castDict[QStringLiteral("mTotSurfaces")] = 2;
        castDict[QStringLiteral("faceNames")] = Array{Value("Left"), Value("Right")};
        return QuadCast::initWithSprite(sprite, castDict);
    }
    void DrawFaces() override
    {
        MakeTextureForFace(0);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0);
        glVertex3f(0, -1, 0);
        glVertex3f(0, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
        MakeTextureForFace(1);
        glBegin(GL_QUADS);
        glVertex3f(-0.2f, -1, 0.5f);
        glVertex3f(1, -1, 0.5f);
        glVertex3f(1, 1, 0.5f);
        glVertex3f(-0.2f, 1, 0.5f);
        glEnd();
    }
};
inline const QString kTwoFaceClass = QStringLiteral("StageTwoFaceCast");

// A cube from -1 to +1: seen from every preset view.
class BoxCast : public QuadCast {
public:
    void DrawFaces() override
    {
        glColor4f(mColor[0], mColor[1], mColor[2], 1.0f);
        static const float v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        static const int f[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {0, 4, 7, 3}, {5, 1, 2, 6}, {7, 6, 2, 3}, {0, 1, 5, 4}};
        glBegin(GL_QUADS);
        for (const auto& face : f)
            for (int i : face)
                glVertex3fv(v[i]);
        glEnd();
    }
};
inline const QString kBoxClass = QStringLiteral("StageBoxCast");

inline Dict withZ(Dict item, float z)
{
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
    time[QStringLiteral("kTimeGenPosZ")] = double(z);
    sprite[QStringLiteral("gTimeDict")] = time;
    item[QStringLiteral("spriteDict")] = sprite;
    return item;
}

inline Dict withClass(Dict item, const QString& className)
{
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict cast = sprite[QStringLiteral("castDict")].toDict();
    cast[QStringLiteral("className")] = className;
    sprite[QStringLiteral("castDict")] = cast;
    item[QStringLiteral("spriteDict")] = sprite;
    return item;
}

// A folder at the origin (size 100: its children keep their sizes).
inline Dict folderItem(const QString& name, const Array& children)
{
    Dict item = withClass(quadItem(name, 0, 0, 100, QColor(0, 0, 0)), QStringLiteral("GVGLGroup"));
    item[QStringLiteral("kind")] = 0;
    item[QStringLiteral("subItems")] = children;
    return item;
}

// A camera sprite item with its eye and target, lens 45 and fade 100,
// playing from frame 0 for 1000 frames, with the cast keys given.
inline Dict cameraItemAt(const QString& name, std::array<float, 3> eye, std::array<float, 3> target, Dict cast = {})
{
    Dict time{{QStringLiteral("kTimeCamLens"), Value(45.0)}, {QStringLiteral("kTimeCamFade"), Value(100.0)},
              {QStringLiteral("kTimeGenFade"), Value(100.0)}, {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    const char* axes[] = {"X", "Y", "Z"};
    for (size_t i = 0; i < 3; ++i) {
        time[QStringLiteral("kTimeCamEye") + QLatin1String(axes[i])] = Value(double(eye[i]));
        time[QStringLiteral("kTimeCamTar") + QLatin1String(axes[i])] = Value(double(target[i]));
    }
    cast[QStringLiteral("className")] = QStringLiteral("GVGLCamera");
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(1000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(18)},
                {QStringLiteral("name"), Value(name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// The inspector with the keyframe indicators of some channels lit.
class KeyedInspector : public modeltest::TestInspector {
public:
    bool IsKeyFrameOnNow(int channel) const override
    {
        return std::find(keyed.begin(), keyed.end(), channel) != keyed.end();
    }
    std::vector<int> keyed;
};

// The inspector noting what the stage and its objects show in it.
class RecordingInspector : public KeyedInspector {
public:
    struct Link {
        GVSprite* sprite;
        int field;
        bool operator==(const Link&) const = default;
    };
    void SetCameraSpriteLinkOutlets(GVSprite* sprite, int field) override { links.push_back({sprite, field}); }
    void SetLightSpriteLinkOutlets(GVSprite* sprite, int field) override { links.push_back({sprite, field}); }
    void SetCameraViewport(const QRectF& viewport) override { viewports.push_back(viewport); }
    void ActiveParameterOutlets_UpdateValues() override { ++valueReloads; }
    void SetAntialiasCheck(bool on) override { antialias.push_back(on ? "check on" : "check off"); }
    void EnableAntialiasCheckAndPopUp(bool enabled) override
    {
        antialias.push_back(enabled ? "enabled" : "disabled");
    }
    std::vector<Link> links;
    std::vector<QRectF> viewports;
    int valueReloads = 0;
    std::vector<std::string> antialias;
};

// Puts another inspector in for one test.
struct InspectorSwap {
    InspectorSwap(modeltest::TestDocumentHost& host, ANInspectorSink* use, ANInspectorSink* old)
        : host(host), old(old)
    {
        host.setMInspectorObj(use);
    }
    ~InspectorSwap() { host.setMInspectorObj(old); }
    modeltest::TestDocumentHost& host;
    ANInspectorSink* old;
};

// Whether the keyframe marker (an amber diamond in a 16 x 16 picture,
// centred 8.5 pixels right of and 7.5 above the picture's lower left
// corner) is drawn centred on a GL window point: the amber pixels within
// 10 pixels of it are many and centred on it.
inline bool markerAt(const QImage& image, QPointF p)
{
    int n = 0;
    double sx = 0, sy = 0;
    for (int dx = -10; dx <= 10; ++dx)
        for (int dy = -10; dy <= 10; ++dy) {
            const int x = int(p.x()) + dx, y = int(p.y()) + dy;
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                continue;
            const QRgb c = image.pixel(x, image.height() - 1 - y);
            if (qRed(c) > 200 && qGreen(c) > 170 && qGreen(c) < 230 && qBlue(c) < 60) {
                ++n;
                sx += x;
                sy += y;
            }
        }
    return n >= 20 && std::abs(sx / n + 0.5 - p.x()) <= 1.25 && std::abs(sy / n + 0.5 - p.y()) <= 1.25;
}

class InteractionFixture : public StageFixture {
protected:
    void SetUp() override
    {
        GVCastRegistry::registerCastClass<TwoFaceCast>(kTwoFaceClass);
        GVCastRegistry::registerCastClass<BoxCast>(kBoxClass);
        StageFixture::SetUp();
        if (HasFatalFailure())
            return;
        mUtil = std::make_unique<ANUtilities>([this] { return mClickClock; });
        mMain->setMANUtilObj(mUtil.get());
        mUndo = std::make_unique<ANUndo>(mMain.get());
        mMain->setMANUndoObj(mUndo.get());
        mDoc->setMCharCurrentlyPressed(-1);
        mMain->selector = 0;
        gSpritesSelectedSprite = nullptr;
    }
    void TearDown() override
    {
        mDoc->setMCharCurrentlyPressed(-1);
        mMain->setMANUndoObj(nullptr);
        mUndo.reset();
        StageFixture::TearDown();
        GVCastRegistry::unregisterCastClass(kTwoFaceClass);
        GVCastRegistry::unregisterCastClass(kBoxClass);
        gSpritesSelectedSprite = nullptr;
    }

    platform::UndoManager* undo() const { return ANUndo::sharedUndoManager(); }
    // Closes the undo group of the event-loop pass.
    static void settle() { QCoreApplication::processEvents(); }

    GVSprite* spriteNamed(const QString& name) const
    {
        std::vector<GVTreeNode*> nodes;
        mSprites->mRootNode()->childrenAndGrandchildren(nodes);
        for (GVTreeNode* n : nodes)
            if (n->name() == name)
                return n->mSpriteOfItem();
        return nullptr;
    }
    std::vector<GVSprite*> selection() const { return mSprites->AllSelectedSpritesSortedBySelection(); }

    // A widget point at stage coordinates (x, y) of the front view (one
    // unit per pixel, origin in the middle).
    static QPoint at(double x, double y) { return QPoint(int(kWidth / 2 + x), int(kHeight / 2 - y)); }

    // A press (two clicks in a row make a double click: the clock stays),
    // then the release.
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, bool quick = false)
    {
        if (!quick)
            mClickClock += 1.0;
        QTest::mousePress(view, Qt::LeftButton, mods, p);
        QTest::mouseRelease(view, Qt::LeftButton, mods, p);
        settle();
    }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mClickClock += 1.0;
        QTest::mousePress(view, button, mods, p);
    }
    // A drag event: Qt's own move with the buttons held.
    void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(view, &move);
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(view, button, mods, p);
        settle();
    }

    double mClickClock = 100.0;
    std::unique_ptr<ANUndo> mUndo;
};

} // namespace stagetest
