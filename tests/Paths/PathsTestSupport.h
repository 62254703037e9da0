// Helpers of the path, solid and SVG tests: outlines built and read back
// in their dictionary form, and SVG text wrapped in a document.
#pragma once

#include "Platform/Archive.h"
#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pathstest {

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

// An absent or undecodable path is reported by EXPECT, which lets the test go on, so the function
// hands back an empty path instead of dereferencing the empty optional.
inline BezierPath pathOf(const Value& outline)
{
    std::optional<BezierPath> p = platform::archive::decodeBezierPath(outline[QStringLiteral("path")]);
    EXPECT_TRUE(p.has_value());
    return p ? *p : BezierPath();
}

// Gives nullopt both for a null entry, caught before decoding, and for an entry decodeColor
// refuses. A test that must tell the two apart has to look at the dictionary itself.
inline std::optional<QColor> colorOf(const Value& outline, const char* key)
{
    const Value& v = outline[QString::fromLatin1(key)];
    if (v.isNull())
        return std::nullopt;
    return platform::archive::decodeColor(v);
}

// The element kinds and end points of a path, as text ("M 0 0, L 10 0, Z").
inline QString describe(const BezierPath& path)
{
    // Numbers are printed by QString::arg with its default of six significant digits: 10.0 reads
    // "10" and 1/3 reads "0.333333". Paths that differ only beyond the sixth digit therefore give
    // the same text.
    QStringList parts;
    for (const BezierPath::Element& e : path.elements()) {
        switch (e.type) {
        case BezierPath::MoveTo:
            parts << QStringLiteral("M %1 %2").arg(e.points[0].x()).arg(e.points[0].y());
            break;
        case BezierPath::LineTo:
            parts << QStringLiteral("L %1 %2").arg(e.points[0].x()).arg(e.points[0].y());
            break;
        case BezierPath::CurveTo:
            parts << QStringLiteral("C %1 %2 %3 %4 %5 %6")
                         .arg(e.points[0].x())
                         .arg(e.points[0].y())
                         .arg(e.points[1].x())
                         .arg(e.points[1].y())
                         .arg(e.points[2].x())
                         .arg(e.points[2].y());
            break;
        case BezierPath::ClosePath:
            parts << QStringLiteral("Z");
            break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

// Both arguments go in as they are, without escaping. Passing rootAttributes replaces the default
// width and height together, and must not repeat xmlns, since XML forbids the same attribute twice
// on an element.
inline QByteArray svgDocument(const QByteArray& body, const QByteArray& rootAttributes = "width=\"200\" height=\"100\"")
{
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">\n" + body
           + "\n</svg>\n";
}

// An outline dictionary of a path with the given colours (none when
// invalid).
inline Dict outline(const BezierPath& path, const QColor& fill = QColor(), const QColor& stroke = QColor())
{
    Dict d;
    d[QStringLiteral("path")] = platform::archive::encodeBezierPath(path);
    // An invalid colour leaves its key out altogether. A valid but fully transparent colour is
    // still written, so "no fill" and "transparent fill" stay different.
    if (fill.isValid())
        d[QStringLiteral("fillColor")] = platform::archive::encodeColor(fill);
    if (stroke.isValid())
        d[QStringLiteral("strokeColor")] = platform::archive::encodeColor(stroke);
    return d;
}

// For positive w and h the corners run counter-clockwise with y pointing up; making one of them
// negative turns the direction round. rectPath(0, 0, 10, 5) is described as "M 0 0, L 10 0, L 10
// 5, L 0 5, Z".
inline BezierPath rectPath(double x, double y, double w, double h)
{
    BezierPath p;
    p.moveToPoint(QPointF(x, y));
    p.lineToPoint(QPointF(x + w, y));
    p.lineToPoint(QPointF(x + w, y + h));
    p.lineToPoint(QPointF(x, y + h));
    p.closePath();
    return p;
}

} // namespace pathstest

// ---- sprites of the path kinds, and an offscreen GL frame

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <map>
#include <memory>

namespace pathstest {

// A tree of sprites built from item dictionaries through the timeline, as
// a document builds it.
class SpriteTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host comes first because the timeline is built on it. The host receives plain
        // pointers to the utilities and the timeline, while the fixture keeps ownership of both.
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mMain->setMANUtilObj(mUtil.get());
        mTimeline = std::make_unique<modeltest::TestTimeline>(mMain.get());
        mMain->setOSpritesObj(mTimeline.get());
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
    }
    void TearDown() override
    {
        // The tree goes first, while the host, utilities and timeline it was built with still
        // exist. After that each pointer held by the host is cleared before its object is
        // destroyed, and the host goes last.
        mTimeline->setMRootNode(nullptr);
        mMain->setOSpritesObj(nullptr);
        mTimeline.reset();
        mMain->setMANUtilObj(nullptr);
        mUtil.reset();
        mMain.reset();
    }

    // Turns channel numbers into the string keys of a time dictionary. It needs mUtil, so it can
    // be called only between SetUp and TearDown.
    Dict timeDict(const std::map<int, double>& params) const
    {
        Dict d;
        for (const auto& [channel, value] : params)
            d[mUtil->TimeKeyFromIndex(channel)] = value;
        return d;
    }

    // A tree item of one sprite with the usual size 100, anchors 50, full
    // fade and volume, and the given channels on top.
    Dict item(const QString& className, int kind, double start, double duration, std::map<int, double> params,
              Dict castDict) const
    {
        std::map<int, double> p{{6, 100.0}, {7, 100.0}, {8, 100.0}, {12, 50.0}, {13, 50.0}, {14, 50.0},
                                {15, 100.0}, {16, 255.0}};
        // Assigned after the defaults so that the caller's values win: {{6, 40.0}} sets channel 6
        // to 40 and leaves 7 at 100. A channel without a default is simply added.
        for (const auto& [k, v] : params)
            p[k] = v;
        // castDict was passed by value, so this changes only the local copy. A className the
        // caller had put there is overwritten.
        castDict[QStringLiteral("className")] = className;
        Dict sprite;
        sprite[QStringLiteral("start")] = start;
        sprite[QStringLiteral("duration")] = duration;
        sprite[QStringLiteral("gTimeDict")] = timeDict(p);
        sprite[QStringLiteral("castDict")] = castDict;
        Dict node;
        node[QStringLiteral("kind")] = kind;
        node[QStringLiteral("name")] = QStringLiteral("item");
        node[QStringLiteral("spriteDict")] = sprite;
        return node;
    }

    // Returns a borrowed pointer, or null when the dictionary gives no tree. The tree itself moves
    // into mTimeline and lasts no longer than the reset of the root node in TearDown.
    GVTreeNode* buildTree(const Array& items)
    {
        Dict root;
        root[QStringLiteral("subItems")] = items;
        std::unique_ptr<GVTreeNode> tree = GVTreeNode::TreeFromDictionary(root, mMain.get());
        if (!tree)
            return nullptr;
        GVTreeNode* r = tree.get();
        mTimeline->setMRootNode(std::move(tree));
        // Every sprite is given the address of the same integer, so a test sets the time for the
        // whole tree by assigning mPlayHead.
        for (GVSprite* s : mTimeline->SpritesDescendentOfItem(r))
            s->setMPlayBackTimePtr(&mPlayHead);
        // Linking is a second pass so that each cast is linked only when the tree is in the
        // timeline and all sprites have their play head. Sprites without a cast are skipped.
        for (GVSprite* s : mTimeline->SpritesDescendentOfItem(r)) {
            if (GVGLObject* cast = s->mCastOfSprite())
                cast->LinkMeToSprites();
        }
        return r;
    }

    GVSprite* sprite(std::initializer_list<int> path) const
    {
        Array a;
        for (int i : path)
            a.push_back(Value(i));
        return mTimeline->SpriteOfHierarchicalIndex(a);
    }
    // Null means either that no sprite is at that place or that its cast is not a T; check the
    // result before using it.
    template <class T>
    T* cast(std::initializer_list<int> path) const
    {
        GVSprite* s = sprite(path);
        return s ? dynamic_cast<T*>(s->mCastOfSprite()) : nullptr;
    }

    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<modeltest::TestTimeline> mTimeline;
    int mPlayHead = 0;
};

// An offscreen compatibility context drawing into a framebuffer object of
// size x size pixels, made current for the life of the object.
class OffscreenFrame {
public:
    explicit OffscreenFrame(int size)
        : mSize(size)
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        // start() uses fixed-function calls such as glMatrixMode and glOrtho, so the default
        // format set by the test program has to ask for a context that still offers them.
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        // On failure the framebuffer and texture units stay null and valid() stays false. Callers
        // must check valid() before start() or read(), which issue GL calls at once.
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            return;
        // Made only now because a framebuffer object needs a current context. The depth attachment
        // serves the depth test that start() turns on.
        mFbo = std::make_unique<QOpenGLFramebufferObject>(size, size, QOpenGLFramebufferObject::CombinedDepthStencil);
        mFbo->bind();
        mUnits = std::make_unique<GVTextureUnitState>(8);
        mUnits->InitTexturesUnits();
        mPass.texOld = mUnits.get();
        mValid = true;
    }
    ~OffscreenFrame()
    {
        // Members would be destroyed only after this body, when doneCurrent has already run, so
        // the framebuffer and units are reset here while the context is current. The pass drops
        // its borrowed pointer before the units go.
        if (mValid) {
            mPass.texOld = nullptr;
            mFbo->release();
            mFbo.reset();
            mUnits.reset();
            mContext.doneCurrent();
        }
    }
    bool valid() const { return mValid; }

    // A cleared frame, an orthographic projection of -extent..extent in x
    // and y (depth -extent..extent), identity model view, lighting off.
    void start(double extent, QColor background = Qt::black)
    {
        glViewport(0, 0, mSize, mSize);
        glClearColor(background.redF(), background.greenF(), background.blueF(), 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The scale is size / (2 * extent) pixels per unit: 200 pixels with extent 100 gives one
        // pixel per unit, with the origin in the middle. With the identity model view a larger z
        // is nearer to the viewer.
        glOrtho(-extent, extent, -extent, extent, -extent, extent);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        // At equal depth the later drawing wins, so coplanar shapes cover each other in drawing
        // order.
        glDepthFunc(GL_LEQUAL);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // These are globals, so they are set for each frame to keep a value left by an earlier
        // drawing out of this one.
        gGlobalFade = 1.0f;
        gGlobalVolume = 255.0f;
        static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        mPass.viewMatrix.StoreFrom(identity);
    }
    // The drawing pass the frame's sprites are drawn in.
    DrawPass& pass() { return mPass; }

    // What was drawn, top row first.
    QImage read() const
    {
        QImage out(mSize, mSize, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // GL delivers the bottom row first, and the vertical flip below puts y = +extent in row 0.
        // The pixels come from the framebuffer bound in the constructor, which must still be
        // bound.
        glReadPixels(0, 0, mSize, mSize, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        return out.mirrored();
    }

private:
    int mSize = 0;
    bool mValid = false;
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
    std::unique_ptr<QOpenGLFramebufferObject> mFbo;
    std::unique_ptr<GVTextureUnitState> mUnits;
    DrawPass mPass;
};

} // namespace pathstest
