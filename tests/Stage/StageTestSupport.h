// Shared set-up of the stage tests: the document fixture with a real main
// stage view (shown under the virtual display), a cast that draws a flat
// coloured unit square, and pixel helpers.
#pragma once

#include "Classes/Objects/DrawPass.h"
#include "Classes/Stage/ANIconOnStage.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVStaticLights.h"
#include "tests/Document/GVGLManagerTestSupport.h"

#include <QOpenGLContext>
#include <QTest>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace stagetest {

using platform::Array;
using platform::Dict;
using platform::Value;

// Fails instead of skipping when the run requires GL.
#define STAGE_REQUIRE_GL(view)                                                                                   \
    do {                                                                                                         \
        if (!(view) || !(view)->isValid()) {                                                                     \
            if (std::getenv("ANIMORA_REQUIRE_GL"))                                                               \
                FAIL() << "no OpenGL context";                                                                   \
            GTEST_SKIP() << "no OpenGL context on this display";                                                 \
        }                                                                                                        \
    } while (0)

// A square from -1 to +1 in the plane z = 0, facing +z, in the colour
// named by "testColor" (r, g, b as 0-255 integers in an array). It notes
// the export frame and resample factor of the pass it last drew in.
class QuadCast : public GVGLObject {
public:
    static int GetCastKind() { return 4; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        const Value& c = platform::dictGet(castDict, QStringLiteral("testColor"));
        if (c.isArray() && c.toArray().size() == 3) {
            for (int i = 0; i < 3; ++i)
                mColor[i] = c.toArray()[static_cast<size_t>(i)].floatValue() / 255.0f;
        }
        castDict[QStringLiteral("mReceiveLights")] = false;
        return GVGLObject::initWithSprite(sprite, castDict);
    }
    Dict GetCastDict() const override
    {
        Dict d = GVGLObject::GetCastDict();
        d[QStringLiteral("testColor")] = Array{Value(int(mColor[0] * 255 + 0.5f)), Value(int(mColor[1] * 255 + 0.5f)),
                                               Value(int(mColor[2] * 255 + 0.5f))};
        return d;
    }
    void DrawFaces() override
    {
        drawnExportFrame = drawPass().exportFrame();
        drawnResampleFactor = drawPass().resampleFactor();
        glColor4f(mColor[0], mColor[1], mColor[2], 1.0f);
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(1, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
    }
    float mColor[3] = {1, 1, 1};
    int drawnExportFrame = -1;
    double drawnResampleFactor = -1.0;
};

inline const QString kQuadClass = QStringLiteral("StageQuadCast");

// A sprite item of a quad: position (x, y), side (size x and y), colour,
// playing from start for duration frames.
inline Dict quadItem(const QString& name, float x, float y, float side, QColor color, double start = 0,
                     double duration = 1000)
{
    Dict time{{QStringLiteral("kTimeGenPosX"), Value(double(x))},
              {QStringLiteral("kTimeGenPosY"), Value(double(y))},
              {QStringLiteral("kTimeGenSizX"), Value(double(side))},
              {QStringLiteral("kTimeGenSizY"), Value(double(side))},
              {QStringLiteral("kTimeGenSizZ"), Value(double(side))},
              {QStringLiteral("kTimeGenAncX"), Value(50.0)},
              {QStringLiteral("kTimeGenAncY"), Value(50.0)},
              {QStringLiteral("kTimeGenAncZ"), Value(50.0)},
              {QStringLiteral("kTimeGenFade"), Value(100.0)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    Dict cast{{QStringLiteral("className"), Value(kQuadClass)},
              {QStringLiteral("testColor"), Array{Value(color.red()), Value(color.green()), Value(color.blue())}}};
    Dict sprite{{QStringLiteral("start"), Value(start)},
                {QStringLiteral("duration"), Value(duration)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(4)},
                {QStringLiteral("name"), Value(name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// Points of linked ends: a sum, and a comparison within a thousandth.
using Point3 = std::array<float, 3>;
inline Point3 plus(Point3 a, const Point3& b)
{
    for (size_t i = 0; i < 3; ++i)
        a[i] += b[i];
    return a;
}
inline void expectNearPoint(const Point3& got, const Point3& want, const char* what)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f * (1.0f + std::abs(want[i]))) << what << " [" << i << "]";
}

inline Dict documentOf(const Array& items)
{
    Dict root{{QStringLiteral("onOff"), Value(true)},
              {QStringLiteral("checkBoxEnabled"), Value(true)},
              {QStringLiteral("subItems"), items}};
    Dict doc;
    doc[QStringLiteral("fileVersion")] = GVGLManager::kFileVersion;
    doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(root);
    return doc;
}

// The document fixture with a shown main view of a fixed size, antialias
// off (exact pixels) unless a test turns it on, black clear colour.
class StageFixture : public doctest::DocFixture {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override
    {
        gAntialiasOn = false;
        gAntialiasSamples = 2;
        GVCastRegistry::registerCastClass<QuadCast>(kQuadClass);
        GVGLManager::setStageViewFactory([](GVGLManager* doc, bool extra, QWidget* parent) -> GVGLView* {
            if (extra)
                return GVGLView::initMultipleWithFrame(QRect(), parent, doc);
            return new GVGLView(doc->mMainObj(), doc, parent);
        });
        DocFixture::SetUp();
        GVGLManager::setStageViewFactory(nullptr);
        view = GVGLView::from(mDoc->mView());
        ASSERT_NE(view, nullptr);
        // The real fixed lights, in place of the model tests' stand-in.
        lights = std::make_unique<GVStaticLights>(mMain.get());
        lights->SetDrawingGLViewPtr(mDoc.get());
        mMain->setMStaticLightsObj(lights.get());
        view->setMStaticLightsObj(lights.get());
        view->resize(kWidth, kHeight);
        view->show();
        (void)QTest::qWaitForWindowExposed(view);
        view->SetBackColor(0, 0, 0, 1);
    }
    void TearDown() override
    {
        delete view;
        view = nullptr;
        mMain->setMStaticLightsObj(mLights.get());
        lights.reset();
        DocFixture::TearDown();
        GVCastRegistry::unregisterCastClass(kQuadClass);
        gAntialiasOn = true;
    }

    bool open(const Array& items)
    {
        Dict doc = documentOf(items);
        return mDoc->OpenFile(QString(), &doc);
    }
    // The view's current frame, top row first.
    QImage frame() { return view->GetCurrentImageFrame(); }
    static QRgb rgbAt(const QImage& image, int x, int yFromBottom)
    {
        return image.pixel(x, image.height() - 1 - yFromBottom) & 0xFFFFFF;
    }
    // The smallest rectangle (x, y from the bottom, w, h) of pixels that
    // are not black.
    static QRect litBox(const QImage& image)
    {
        int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0)
            return QRect();
        return QRect(x0, image.height() - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
    }

    GVGLView* view = nullptr;
    std::unique_ptr<GVStaticLights> lights;
};

} // namespace stagetest
