// Frames of a real stage view (GVGLView over a GVGLManager document):
//
// - 1,000 textured cubes drawn through the whole view pass (the view's
//   target, camera, background, lights, sprite tree, each cube's placement,
//   materials, texture units and display lists, then the resolve) next to
//   the floor of the same pixels: the same target size and samples, the
//   same clear, camera, state and texture, and the cubes' triangles drawn
//   from one prepared world-space array. The pixels of both are compared,
//   and with the view's frame of the cubes each drawn by itself. The two
//   are also drawn in turn, frame by frame, and the medians of each kind
//   of frame compared: a ratio the load's drift between two runs does not
//   move.
// - A view of 1920x1080 with 4x multisampling on a stage of 100 textured
//   primitives of the ten kinds, against the 60 frames a second budget,
//   next to the renderer's fill limit at that target: one clear, one
//   textured quad over every pixel and the resolve.
// - A show of 200 sprites of real kinds (BenchShowDocument.h: pictures,
//   every primitive kind, 2D and 3D texts, a counter, a camera, a light
//   and a path) playing at 1280x720 with the editor's antialiasing (2
//   samples): the play head advances every frame, so every sprite's
//   curves are evaluated and every sprite is drawn; beside it every fifth
//   of those frames' GL commands recorded into display lists, and the
//   view's frame and the replay of its list (the GL's own work for those
//   pixels, none of the program's; primitives, samples and pixels are
//   compared) drawn in turn, frame by frame, whose medians head the
//   figures; and the renderer's fill limit at that target.
//
// Frame times vary between processes (allocator state, page faults inside
// the GL, the load of a shared machine), so by default the program runs
// itself in several processes and reports each one, the median and the
// worst (ratios are taken within each process); --processes=1 runs in this
// process only.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GVGLCube.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchGLStage.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchShowDocument.h"
#include "bench/BenchStageDocument.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

constexpr int kWarmUpFrames = 3;
const char* const kChildVariable = "ANIMORA_BENCH_STAGE_VIEW_CHILD";

struct Kind {
    const char* className;
    int kind;
    std::vector<std::pair<const char*, double>> channels;
};

const Kind kCube{"GVGLCube", 4, {}};
const Kind kTenKinds[] = {
    {"GVGLSphere", 2, {{"kTimeParSphereHAngle", 360}, {"kTimeParSphereVAngle", 180}}},
    {"GVGLImage", 3, {}},
    {"GVGLCube", 4, {}},
    {"GVGLCylinder", 5, {}},
    {"GVGLTube", 6, {{"kTimeParTubeInternalRadius", 0.3}}},
    {"GVGLCake", 8, {{"kTimeParPieAngle", 270}, {"kTimeParPieInternalRadius", 0.2}}},
    {"GVGLCone", 9, {{"kTimeParConeAngle", 360}, {"kTimeParConeSmallRadius", 30}}},
    {"GVGLTorus", 13, {{"kTimeParTorusAngle", 360}, {"kTimeParTorusInternalRadius", 30}}},
    {"GVGLDisk", 14, {}},
    {"GVGLStar", 20, {{"kTimeParStarInternalRadius", 50}, {"kTimeParStarEmboss", 100}, {"kTimeParStarExtrusion", 20}}},
};

enum class Objects { Cubes, TenKinds, Show };

struct StageLayout {
    int objects = 0;
    Objects kinds = Objects::Cubes;
    int width = 0;
    int height = 0;
    bool antialias = false;
    int samples = 4;
    bool operator==(const StageLayout&) const = default;
};

const StageLayout kThousandCubes{1000, Objects::Cubes, 640, 480, false};
const StageLayout kHundredPrimitivesFullHD{100, Objects::TenKinds, 1920, 1080, true};
// The editor's default antialiasing: on, 2 samples.
const StageLayout kShow{200, Objects::Show, 1280, 720, true, 2};

// Sprites of the show start at frames 0 to 49 and last 300 frames: from
// frame 50 to 299 every one of them is on. Their curves keep them all
// outside the camera's view until about frame 150 and take them out again
// by 290: the play head runs over the frames that show them.
constexpr int kShowFirstFrame = 150;
constexpr int kShowLastFrame = 279;
// The frame whose lit pixels are counted (how much of the frame the show
// covers varies from frame to frame) and whose replay is compared.
constexpr int kShowCountedFrame = 175;
// The floor replays every fifth frame of the play head's run.
constexpr int kShowReplayStride = 5;

// Every face of the object textured with the picture on slot 0, unlit.
Dict objectItem(int i, const Kind& kind, const QString& picture, int faces, double spacing)
{
    const double x = (i % 10) * spacing - 4.5 * spacing, y = ((i / 10) % 10) * spacing - 4.5 * spacing;
    const double z = -(i / 100) * spacing;
    Dict time{{QStringLiteral("kTimeGenPosX"), Value(x)},   {QStringLiteral("kTimeGenPosY"), Value(y)},
              {QStringLiteral("kTimeGenPosZ"), Value(z)},   {QStringLiteral("kTimeGenRotX"), Value((i * 7) % 360)},
              {QStringLiteral("kTimeGenRotY"), Value((i * 13) % 360)},
              {QStringLiteral("kTimeGenSizX"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenSizY"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenSizZ"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenAncX"), Value(50.0)}, {QStringLiteral("kTimeGenAncY"), Value(50.0)},
              {QStringLiteral("kTimeGenAncZ"), Value(50.0)}, {QStringLiteral("kTimeGenFade"), Value(100.0)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    for (const auto& [name, value] : kind.channels)
        time[QString::fromLatin1(name)] = Value(value);
    Array surfaces;
    for (int f = 0; f < faces; ++f) {
        Array textures{Value(Dict{{QStringLiteral("mapPath"), Value(picture)}, {QStringLiteral("mapOn"), Value(true)}})};
        surfaces.emplace_back(Dict{{QStringLiteral("gFaceOn"), Value(true)},
                                   {QStringLiteral("gFaceTexturesArray"), Value(std::move(textures))}});
    }
    Dict cast{{QStringLiteral("className"), Value(QString::fromLatin1(kind.className))},
              {QStringLiteral("mReceiveLights"), Value(false)},
              {QStringLiteral("mSurfacesArray"), Value(std::move(surfaces))}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(100000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(kind.kind)},
                {QStringLiteral("name"), Value(QStringLiteral("Object %1").arg(i))},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// The layout's document, shown in one stage view.
struct StageDocument : benchstage::StageDocument {
    StageLayout layout;
    QTemporaryDir dir;
    bool ready = false;
    // The view's frame that the floors of this layout compare their pixels
    // with; null until the view's figure has run.
    QImage comparedFrame;

    explicit StageDocument(const StageLayout& s)
        : layout(s)
    {
    }

    bool open()
    {
        if (!show(layout.width, layout.height, layout.antialias, layout.samples))
            return false;
        if (layout.kinds == Objects::Show) {
            RegisterPathCastClasses();
            const QString picture = benchshow::writePicture(dir.path());
            if (picture.isEmpty())
                return false;
            const GVObjectFactory factory;
            Dict tree = benchshow::showTree(factory, utilities, layout.objects, picture);
            ready = load(tree[QStringLiteral("subItems")].toArray());
            return ready;
        }
        const QString picture = dir.filePath(QStringLiteral("checker.png"));
        if (!benchstage::saveCheckerPicture(picture, QImage::Format_RGB32))
            return false;
        Array items;
        for (int i = 0; i < layout.objects; ++i) {
            const bool tenKinds = layout.kinds == Objects::TenKinds;
            const Kind& kind = tenKinds ? kTenKinds[i % 10] : kCube;
            items.push_back(objectItem(i, kind, picture, 7, tenKinds ? 60.0 : 40.0));
        }
        ready = load(items);
        return ready;
    }
    std::vector<GVGLObject*> casts() const
    {
        std::vector<GVGLObject*> out;
        GVTreeNode* root = view ? view->mRootNode() : nullptr;
        for (int i = 0; root && i < root->numberOfChildren(); ++i) {
            GVSprite* s = root->childAtIndex(i)->mSpriteOfItem();
            if (GVGLObject* c = s ? s->mCastOfSprite() : nullptr)
                out.push_back(c);
        }
        return out;
    }
};

// One stage at a time: a benchmark of another stage closes the last one.
std::unique_ptr<StageDocument> gStage;

StageDocument* stageFor(const StageLayout& wanted)
{
    if (gStage && gStage->layout == wanted)
        return gStage->ready ? gStage.get() : nullptr;
    if (gStage)
        gStage->close();
    gStage = std::make_unique<StageDocument>(wanted);
    if (!gStage->open())
        std::fprintf(stderr, "bench_stage_view: no OpenGL stage view (is there an X display?)\n");
    return gStage->ready ? gStage.get() : nullptr;
}

// Pixels whose channels differ by more than `tolerance`.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

// The one frame loop of every figure here: the warm-up frames, then the
// timed ones. Each frame must be finished (glFinish) by `frame` itself.
// Sets the "frames/s" counter from the real time: the renderer's threads
// do much of the work, not this one's CPU time.
template <class Frame>
void timeFrames(benchmark::State& state, Frame&& frame)
{
    for (int w = 0; w < kWarmUpFrames; ++w)
        frame();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        frame();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    if (seconds > 0)
        state.counters["frames/s"] = static_cast<double>(state.iterations()) / seconds;
}

// Frames of the layout's view, after the warm-up; the last frame, or a
// null image when there is no stage.
QImage timeViewFrames(benchmark::State& state, const StageLayout& layout, bool castsTogether = true)
{
    StageDocument* stage = stageFor(layout);
    if (!stage) {
        state.SkipWithError("no OpenGL stage");
        return QImage();
    }
    stage->view->SetCastBatching(castsTogether);
    timeFrames(state, [stage] { stage->frame(); });
    const QImage image = stage->view->resolvedFrame();
    stage->view->SetCastBatching(true);
    return image;
}

void BM_ViewFrameOf1000TexturedCubes(benchmark::State& state)
{
    const QImage image = timeViewFrames(state, kThousandCubes);
    if (image.isNull())
        return;
    stageFor(kThousandCubes)->comparedFrame = image;
    state.counters["lit pixels"] = benchstage::litPixels(image);
}
BENCHMARK(BM_ViewFrameOf1000TexturedCubes)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The cubes' triangles in world space with their slot-0 coordinates.
struct PreparedCubes {
    std::vector<float> vertices, coords;
    bool build(const std::vector<GVGLObject*>& casts)
    {
        for (GVGLObject* cast : casts) {
            auto* cube = dynamic_cast<GVGLCube*>(cast);
            if (!cube)
                return false;
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            cube->ApplyTransformation();
            double m[16];
            glGetDoublev(GL_MODELVIEW_MATRIX, m);
            glPopMatrix();
            for (int f = 0; f < cube->mTotSurfaces(); ++f) {
                RecordingGeometrySink sink;
                cube->BuildFace(f, sink);
                for (const auto& prim : sink.primitives()) {
                    if (prim.mode != GL_QUADS)
                        return false;
                    for (size_t q = 0; q + 3 < prim.vertices.size(); q += 4) {
                        for (size_t k : {0, 1, 2, 0, 2, 3}) {
                            const auto& v = prim.vertices[q + k];
                            float p[3];
                            TransformPointByMatrix(m, v.position.data(), p);
                            vertices.insert(vertices.end(), p, p + 3);
                            const auto st = v.texCoords.find(0);
                            coords.push_back(st == v.texCoords.end() ? 0.0f : st->second[0]);
                            coords.push_back(st == v.texCoords.end() ? 0.0f : st->second[1]);
                        }
                    }
                }
            }
        }
        return true;
    }
};

// The floor of the 1,000 cubes' frame: the view's target size, clear,
// camera, state and texture, and the cubes' triangles drawn from one
// prepared world-space array.
class CubesFloor {
public:
    // Prepares the floor from a real frame of the stage; an error, or
    // null.
    const char* prepare(StageDocument& stage)
    {
        GVGLView* view = stage.view;
        mView = view;
        // A real frame leaves the camera's matrices and every cube placed.
        stage.frame();
        const platform::gl::ScopedContext self = view->SetSelfContext();
        if (!self.isValid())
            return "no view context";
        glGetDoublev(GL_PROJECTION_MATRIX, mProjection);
        glGetDoublev(GL_MODELVIEW_MATRIX, mCamera);
        const std::vector<GVGLObject*> casts = stage.casts();
        if (!mCubes.build(casts) || casts.empty())
            return "the cubes could not be prepared";
        GVGLObject* first = casts.front();
        mSlot = first->Slot(0, 0);
        mTexture = first->GetTexObjOfFace(0, 0);
        if (!mSlot || !mTexture)
            return "the cubes have no texture";
        mColor = first->mFaces()[0].color;
        view->GetBackColor(mBack);
        // The view's target: its size and samples, resolved like the view's.
        mSize = QSize(view->width() * view->devicePixelRatio(), view->height() * view->devicePixelRatio());
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        format.setSamples(0);
        mTarget = std::make_unique<QOpenGLFramebufferObject>(mSize, format);
        mGl = QOpenGLContext::currentContext()->extraFunctions();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &mPrevious);
        return nullptr;
    }
    GLsizei vertexCount() const { return static_cast<GLsizei>(mCubes.vertices.size() / 3); }

    // One frame, finished.
    void frame()
    {
        // In the view's context, switched to as the view's own frame is.
        const platform::gl::ScopedContext self = mView->SetSelfContext();
        mTarget->bind();
        glViewport(0, 0, mSize.width(), mSize.height());
        glClearColor(mBack[0], mBack[1], mBack[2], mBack[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(mProjection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(mCamera);
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glShadeModel(GL_SMOOTH);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glFrontFace(GL_CCW);
        glColor4f(mColor[0], mColor[1], mColor[2], mColor[3]);
        glActiveTexture(GL_TEXTURE0);
        glEnable(mTexture->mTexTarget());
        glBindTexture(mTexture->mTexTarget(), mTexture->mTexBind());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(mSlot->scaleS, mSlot->scaleT, 1.0f);
        glTranslatef(mSlot->translationS, mSlot->translationT, 0.0f);
        glMatrixMode(GL_MODELVIEW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, mCubes.vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, mCubes.coords.data());
        glDrawArrays(GL_TRIANGLES, 0, vertexCount());
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(mTexture->mTexTarget(), 0);
        glDisable(mTexture->mTexTarget());
        mGl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(mPrevious));
        glFinish();
    }
    // The last frame's pixels.
    QImage image()
    {
        const platform::gl::ScopedContext self = mView->SetSelfContext();
        const QImage out = mTarget->toImage().convertToFormat(QImage::Format_RGBA8888);
        mGl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(mPrevious));
        return out;
    }

private:
    double mProjection[16] = {};
    double mCamera[16] = {};
    PreparedCubes mCubes;
    const GVTextureSlot* mSlot = nullptr;
    GVGLTexture* mTexture = nullptr;
    std::array<float, 4> mColor{};
    float mBack[4] = {};
    QSize mSize;
    std::unique_ptr<QOpenGLFramebufferObject> mTarget;
    QOpenGLExtraFunctions* mGl = nullptr;
    GLint mPrevious = 0;
    GVGLView* mView = nullptr;
};

// The 1,000 cubes' stage with `floor` prepared from it; null, with the
// benchmark skipped, when either cannot be had.
StageDocument* thousandCubesWithFloor(benchmark::State& state, CubesFloor& floor)
{
    StageDocument* stage = stageFor(kThousandCubes);
    if (!stage) {
        state.SkipWithError("no OpenGL stage");
        return nullptr;
    }
    if (const char* error = floor.prepare(*stage)) {
        state.SkipWithError(error);
        return nullptr;
    }
    return stage;
}

void BM_PreparedArrayFloorOfTheSamePixels(benchmark::State& state)
{
    CubesFloor floor;
    StageDocument* stage = thousandCubesWithFloor(state, floor);
    if (!stage)
        return;
    timeFrames(state, [&floor] { floor.frame(); });
    const QImage floorImage = floor.image();
    state.counters["lit pixels"] = benchstage::litPixels(floorImage);
    if (!stage->comparedFrame.isNull()) {
        state.counters["pixels differing"] = differingPixels(stage->comparedFrame, floorImage, 0);
        state.counters["pixels off by >8"] = differingPixels(stage->comparedFrame, floorImage, 8);
    }
    state.counters["triangles"] = static_cast<double>(floor.vertexCount() / 3);
}
BENCHMARK(BM_PreparedArrayFloorOfTheSamePixels)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// The view's frame of the cubes and the floor's, one after the other (in
// turn first), each timed by itself: both meet the same moment's load, so
// the ratio of their medians leaves out the drift of a shared machine's
// load between two separate runs, which moves the ratio of the separate
// figures above by a quarter either way. Its time is that of a pair.
void BM_ViewAndFloorOf1000CubesInterleaved(benchmark::State& state)
{
    CubesFloor floor;
    StageDocument* stage = thousandCubesWithFloor(state, floor);
    if (!stage)
        return;
    std::vector<double> viewTimes, floorTimes;
    bool viewFirst = true;
    bool timing = false;
    QElapsedTimer clock;
    const auto timed = [&clock](auto&& frame) {
        clock.start();
        frame();
        return static_cast<double>(clock.nsecsElapsed()) * 1e-6;
    };
    timeFrames(state, [&] {
        const auto viewFrame = [stage] { stage->frame(); };
        const auto floorFrame = [&floor] { floor.frame(); };
        double v = 0, f = 0;
        if (viewFirst) {
            v = timed(viewFrame);
            f = timed(floorFrame);
        } else {
            f = timed(floorFrame);
            v = timed(viewFrame);
        }
        viewFirst = !viewFirst;
        if (timing) {
            viewTimes.push_back(v);
            floorTimes.push_back(f);
        }
        timing = true;
    });
    const double viewMedian = medianOf(viewTimes), floorMedian = medianOf(floorTimes);
    state.counters["view ms"] = viewMedian;
    state.counters["floor ms"] = floorMedian;
    if (floorMedian > 0)
        state.counters["view/floor"] = viewMedian / floorMedian;
    // The view's frame drawn between the floor's is still its own.
    const QImage image = stage->view->resolvedFrame();
    if (!stage->comparedFrame.isNull() && !image.isNull())
        state.counters["pixels differing"] = differingPixels(stage->comparedFrame, image, 0);
}
BENCHMARK(BM_ViewAndFloorOf1000CubesInterleaved)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The largest channel difference between two frames of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y) {
        for (int x = 0; x < a.width() && x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// The same view with every cube drawn by itself (no cubes drawn together),
// and how its pixels differ from the frame of the cubes drawn together.
// After the floor, so that the floor follows the view as it always did.
void BM_ViewFrameOf1000TexturedCubesOneByOne(benchmark::State& state)
{
    const QImage image = timeViewFrames(state, kThousandCubes, false);
    if (image.isNull())
        return;
    state.counters["lit pixels"] = benchstage::litPixels(image);
    const QImage& together = stageFor(kThousandCubes)->comparedFrame;
    if (!together.isNull()) {
        state.counters["pixels differing"] = differingPixels(together, image, 0);
        state.counters["largest difference"] = largestDifference(together, image);
    }
}
BENCHMARK(BM_ViewFrameOf1000TexturedCubesOneByOne)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_FullHD4xMultisampledViewOf100TexturedPrimitives(benchmark::State& state)
{
    const QImage image = timeViewFrames(state, kHundredPrimitivesFullHD);
    if (image.isNull())
        return;
    state.counters["width"] = image.width();
    state.counters["height"] = image.height();
    state.counters["lit pixels"] = benchstage::litPixels(image);
    state.counters["60Hz budget ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_FullHD4xMultisampledViewOf100TexturedPrimitives)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The limit under a stage's figure: the same target (size, samples,
// depth) with nothing but one clear, one textured quad over every pixel
// and the resolve, each frame finished. With Mesa's software renderer
// this is its fill rate; no drawing of a stage at this size can be
// faster.
void timeFillFloor(benchmark::State& state, const StageLayout& layout)
{
    StageDocument* stage = stageFor(layout);
    if (!stage) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    GVGLView* view = stage->view;
    stage->frame();
    const platform::gl::ScopedContext self = view->SetSelfContext();
    if (!self.isValid()) {
        state.SkipWithError("no view context");
        return;
    }
    GVGLTexture* texture = nullptr;
    for (GVGLObject* cast : stage->casts()) {
        if ((texture = cast->GetTexObjOfFace(0, 0)))
            break;
    }
    const QSize size = view->resolvedFrame().size();
    if (!texture || size.isEmpty()) {
        state.SkipWithError("the stage has no textured face or frame");
        return;
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(layout.antialias ? layout.samples : 0);
    QOpenGLFramebufferObject samples(size, format);
    QOpenGLFramebufferObjectFormat plain;
    QOpenGLFramebufferObject resolved(size, plain);
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    auto frame = [&] {
        samples.bind();
        glViewport(0, 0, size.width(), size.height());
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnable(texture->mTexTarget());
        glBindTexture(texture->mTexTarget(), texture->mTexBind());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glBindTexture(texture->mTexTarget(), 0);
        glDisable(texture->mTexTarget());
        QOpenGLFramebufferObject::blitFramebuffer(&resolved, &samples);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glFinish();
    };
    timeFrames(state, frame);
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["samples"] = format.samples();
}

void BM_FullHD4xMultisampledFillFloor(benchmark::State& state)
{
    timeFillFloor(state, kHundredPrimitivesFullHD);
}
BENCHMARK(BM_FullHD4xMultisampledFillFloor)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// ---- the show

// Sprites of the root that are on at the frame.
int spritesOn(StageDocument& stage, int frame)
{
    int on = 0;
    GVTreeNode* root = stage.view->mRootNode();
    for (int i = 0; root && i < root->numberOfChildren(); ++i) {
        const GVSprite* s = root->childAtIndex(i)->mSpriteOfItem();
        on += s && s->ShouldPlayFrame(frame);
    }
    return on;
}

// The show playing: every frame the play head moves on by one, from
// frame 150 to 279 and round again, and the view draws the frame.
void BM_ShowOf200SpritesPlaying1280x720(benchmark::State& state)
{
    StageDocument* stage = stageFor(kShow);
    if (!stage) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    int fewestOn = INT_MAX;
    for (int t = kShowFirstFrame; t <= kShowLastFrame; ++t)
        fewestOn = std::min(fewestOn, spritesOn(*stage, t));
    ANAnimation* clock = stage->doc->mAnimationObj();
    clock->setMAnimationOn(true);
    int next = kShowFirstFrame;
    timeFrames(state, [&] {
        clock->setMPlayBackTime(next);
        next = next == kShowLastFrame ? kShowFirstFrame : next + 1;
        stage->frame();
    });
    clock->setMPlayBackTime(kShowCountedFrame);
    stage->frame();
    clock->setMAnimationOn(false);
    const QImage image = stage->view->resolvedFrame();
    stage->comparedFrame = image;
    state.counters["sprites"] = stage->view->mRootNode()->numberOfChildren();
    state.counters["sprites on (fewest)"] = fewestOn;
    state.counters["lit pixels"] = benchstage::litPixels(image);
}
BENCHMARK(BM_ShowOf200SpritesPlaying1280x720)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The CPU time of the calling thread, in milliseconds: the program's own
// work on a frame (curves, the tree walk, the casts' steps) runs on it,
// beside the GL's vertex work; the rasterizer works on threads of its own.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The GL's own work for the show's frames: the view's frame at every
// fifth frame of the play head's run (projection, camera, lights,
// background, every sprite) recorded into a display list while it draws,
// then replayed into a target of the view's size and samples: clear, the
// list, the resolve, each frame finished. The same triangles, textures and
// state as the view's, none of the program's work (curves, the tree walk,
// the casts' own steps). The view's frame and the replay of the same
// frame are drawn in turn (in turn first), each timed by itself: nearly
// all of a frame's time is the renderer's threads', which the machine's
// load moves by half from one run to the next, and both meet the same
// moment's load. Its time is that of a pair. The counted frame's
// primitives, samples and pixels are compared between the two.
void BM_ShowViewAndReplayInterleaved(benchmark::State& state)
{
    StageDocument* stage = stageFor(kShow);
    if (!stage) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    GVGLView* view = stage->view;
    ANAnimation* clock = stage->doc->mAnimationObj();
    const QSize size = view->resolvedFrame().size();
    const platform::gl::ScopedContext self = view->SetSelfContext();
    if (size.isEmpty() || !self.isValid()) {
        state.SkipWithError("no view frame or context");
        return;
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(kShow.samples);
    QOpenGLFramebufferObject samples(size, format);
    QOpenGLFramebufferObject resolved(size, QOpenGLFramebufferObjectFormat());
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    float back[4];
    view->GetBackColor(back);
    auto begin = [&] {
        samples.bind();
        glViewport(0, 0, size.width(), size.height());
        glClearColor(back[0], back[1], back[2], back[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    auto end = [&] {
        QOpenGLFramebufferObject::blitFramebuffer(&resolved, &samples);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glFinish();
    };
    struct Recorded {
        int frame;
        GLuint list;
    };
    std::vector<Recorded> lists;
    int errors = 0;
    clock->setMAnimationOn(true);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int t = kShowFirstFrame; t <= kShowLastFrame; t += kShowReplayStride) {
        clock->setMPlayBackTime(t);
        // Whatever a cast makes when it first draws a frame (lists,
        // textures) exists before the recording.
        stage->frame();
        const platform::gl::ScopedContext inView = view->SetSelfContext();
        if (!inView.isValid())
            break;
        const GLuint list = glGenLists(1);
        begin();
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        view->DrawFrame();
        glEndList();
        end();
        while (glGetError() != GL_NO_ERROR)
            ++errors;
        lists.push_back(Recorded{t, list});
    }
    if (lists.empty()) {
        clock->setMAnimationOn(false);
        state.SkipWithError("no frame could be recorded");
        return;
    }
    const auto viewFrame = [&](int t) {
        clock->setMPlayBackTime(t);
        stage->frame();
    };
    const auto replayFrame = [&](GLuint list) {
        const platform::gl::ScopedContext inView = view->SetSelfContext();
        begin();
        glCallList(list);
        end();
    };
    struct Times {
        std::vector<double> wall, cpu;
    } viewTimes, replayTimes;
    QElapsedTimer timer;
    const auto timed = [&](Times& times, bool keep, auto&& frame) {
        const double cpu = threadCpuMs();
        timer.start();
        frame();
        if (keep) {
            times.wall.push_back(static_cast<double>(timer.nsecsElapsed()) * 1e-6);
            times.cpu.push_back(threadCpuMs() - cpu);
        }
    };
    size_t next = 0;
    bool viewFirst = true;
    bool timing = false;
    timeFrames(state, [&] {
        const Recorded& r = lists[next];
        next = (next + 1) % lists.size();
        if (viewFirst) {
            timed(viewTimes, timing, [&] { viewFrame(r.frame); });
            timed(replayTimes, timing, [&] { replayFrame(r.list); });
        } else {
            timed(replayTimes, timing, [&] { replayFrame(r.list); });
            timed(viewTimes, timing, [&] { viewFrame(r.frame); });
        }
        viewFirst = !viewFirst;
        timing = true;
    });
    // What the GL does for the counted frame in each: the primitives it
    // assembles and the samples that pass the depth test (layers of the
    // frame drawn over each other).
    QImage counted;
    GLuint queries[2] = {0, 0};
    GLuint replaySamples = 0, replayPrimitives = 0, viewSamples = 0, viewPrimitives = 0;
    const auto count = [&](auto&& frame, GLuint& samplesPassed, GLuint& primitives) {
        const platform::gl::ScopedContext inView = view->SetSelfContext();
        gl->glBeginQuery(GL_SAMPLES_PASSED, queries[0]);
        gl->glBeginQuery(GL_PRIMITIVES_GENERATED, queries[1]);
        frame();
        gl->glEndQuery(GL_PRIMITIVES_GENERATED);
        gl->glEndQuery(GL_SAMPLES_PASSED);
        gl->glGetQueryObjectuiv(queries[0], GL_QUERY_RESULT, &samplesPassed);
        gl->glGetQueryObjectuiv(queries[1], GL_QUERY_RESULT, &primitives);
    };
    for (const Recorded& r : lists) {
        if (r.frame != kShowCountedFrame)
            continue;
        gl->glGenQueries(2, queries);
        count([&] { viewFrame(r.frame); }, viewSamples, viewPrimitives);
        count([&] { replayFrame(r.list); }, replaySamples, replayPrimitives);
        gl->glDeleteQueries(2, queries);
        const platform::gl::ScopedContext inView = view->SetSelfContext();
        counted = resolved.toImage().convertToFormat(QImage::Format_RGBA8888);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    clock->setMAnimationOn(false);
    for (const Recorded& r : lists)
        glDeleteLists(r.list, 1);
    const double viewMs = medianOf(viewTimes.wall), replayMs = medianOf(replayTimes.wall);
    state.counters["view ms"] = viewMs;
    state.counters["replay ms"] = replayMs;
    if (replayMs > 0)
        state.counters["view/replay"] = viewMs / replayMs;
    state.counters["view thread CPU ms"] = medianOf(viewTimes.cpu);
    state.counters["replay thread CPU ms"] = medianOf(replayTimes.cpu);
    state.counters["frames replayed"] = static_cast<double>(lists.size());
    state.counters["GL errors recording"] = errors;
    state.counters["primitives"] = replayPrimitives;
    state.counters["primitives differing"] = std::abs(static_cast<double>(viewPrimitives) - replayPrimitives);
    state.counters["layers"] =
        replaySamples / (static_cast<double>(std::max(1, format.samples())) * size.width() * size.height());
    state.counters["samples differing"] = std::abs(static_cast<double>(viewSamples) - replaySamples);
    if (!counted.isNull() && !stage->comparedFrame.isNull()) {
        state.counters["pixels differing"] = differingPixels(stage->comparedFrame, counted, 0);
        state.counters["pixels off by >8"] = differingPixels(stage->comparedFrame, counted, 8);
    }
}
BENCHMARK(BM_ShowViewAndReplayInterleaved)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_Show1280x720FillFloor(benchmark::State& state)
{
    timeFillFloor(state, kShow);
}
BENCHMARK(BM_Show1280x720FillFloor)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);


const std::string kRealName = "BM_ViewFrameOf1000TexturedCubes";
const std::string kFloorName = "BM_PreparedArrayFloorOfTheSamePixels";
const std::string kFullHDName = "BM_FullHD4xMultisampledViewOf100TexturedPrimitives";
const std::string kFillName = "BM_FullHD4xMultisampledFillFloor";
const std::string kShowName = "BM_ShowOf200SpritesPlaying1280x720";
const std::string kShowFillName = "BM_Show1280x720FillFloor";
const std::string kInterleavedName = "BM_ViewAndFloorOf1000CubesInterleaved";
const std::string kShowInterleavedName = "BM_ShowViewAndReplayInterleaved";
// The medians of the view's and the floor's frames timed in turn.
const std::string kInterleavedViewName = "BM_ViewAndFloorOf1000CubesInterleaved:view";
const std::string kInterleavedFloorName = "BM_ViewAndFloorOf1000CubesInterleaved:floor";
const std::string kShowInterleavedViewName = "BM_ShowViewAndReplayInterleaved:view";
const std::string kReplayName = "BM_ShowViewAndReplayInterleaved:replay";
const std::string kShowViewCpuName = "BM_ShowViewAndReplayInterleaved:view thread CPU";
const std::string kReplayCpuName = "BM_ShowViewAndReplayInterleaved:replay thread CPU";

using Figures = std::map<std::string, double>;

struct Ratio {
    const char* what;
    const std::string& over;
    const std::string& under;
    const char* goal;
};
const Ratio kRatios[] = {
    {"1,000 cubes, view / prepared-array floor", kRealName, kFloorName, " (goal 1.5x)"},
    {"1,000 cubes, view / floor frame by frame in turn (medians)", kInterleavedViewName, kInterleavedFloorName,
     " (goal 1.5x)"},
    {"show of 200 sprites, view / its frames replayed from lists, frame by frame in turn (medians)",
     kShowInterleavedViewName, kReplayName, " (goal 1.5x)"},
    {"show of 200 sprites, view / fill limit", kShowName, kShowFillName, ""},
};

// The ratio of one process's figures; 0 when either is missing.
double ratioOf(const Figures& f, const Ratio& r)
{
    const auto over = f.find(r.over), under = f.find(r.under);
    return over != f.end() && under != f.end() && under->second > 0 ? over->second / under->second : 0.0;
}

double figure(const Figures& f, const std::string& name)
{
    const auto it = f.find(name);
    return it == f.end() ? 0.0 : it->second;
}

// The summary lines of a set of figures: one process's, with its ratios,
// or the medians of several (whose ratios are taken per process).
void printSummary(const Figures& f, bool ratios)
{
    const double real = figure(f, kRealName), floor = figure(f, kFloorName);
    if (real > 0 && floor > 0)
        std::printf("1,000 cubes: view %.2f ms, prepared-array floor %.2f ms\n", real, floor);
    if (const double hd = figure(f, kFullHDName); hd > 0)
        std::printf("1920x1080 4x MSAA, 100 primitives: %.2f ms, %.1f frames/s (goal 60)\n", hd, 1000.0 / hd);
    if (const double fill = figure(f, kFillName); fill > 0)
        std::printf("1920x1080 4x MSAA, one quad over every pixel and the resolve (the renderer's fill limit): "
                    "%.2f ms, %.1f frames/s at most\n",
                    fill, 1000.0 / fill);
    if (const double show = figure(f, kShowName); show > 0)
        std::printf("1280x720 2x MSAA, show of 200 sprites playing: %.2f ms, %.1f frames/s\n", show, 1000.0 / show);
    if (const double replay = figure(f, kReplayName); replay > 0)
        std::printf("1280x720 2x MSAA, every fifth frame of the show in turn: view %.2f ms (%.2f ms CPU on its "
                    "thread), the same frame replayed from a list (the GL's own work) %.2f ms (%.2f ms CPU)\n",
                    figure(f, kShowInterleavedViewName), figure(f, kShowViewCpuName), replay,
                    figure(f, kReplayCpuName));
    if (const double fill = figure(f, kShowFillName); fill > 0)
        std::printf("1280x720 2x MSAA, the renderer's fill limit: %.2f ms, %.1f frames/s at most\n", fill,
                    1000.0 / fill);
    for (const Ratio& r : kRatios) {
        if (const double ratio = ratios ? ratioOf(f, r) : 0.0; ratio > 0)
            std::printf("%s: %.2fx%s\n", r.what, ratio, r.goal);
    }
    std::printf("(%s)\n", benchfigures::machineLoadText().c_str());
}

// Keeps each benchmark's time and, of the frames drawn in turn, the
// medians of each kind of frame as figures of their own.
class StageViewReporter : public benchfigures::CollectingReporter {
public:
    StageViewReporter()
        : CollectingReporter(Clock::Real)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (run.error_occurred)
                continue;
            const std::string base = name.substr(0, name.find('/'));
            if (base == kInterleavedName) {
                keep(run, "view ms", kInterleavedViewName);
                keep(run, "floor ms", kInterleavedFloorName);
            } else if (base == kShowInterleavedName) {
                keep(run, "view ms", kShowInterleavedViewName);
                keep(run, "replay ms", kReplayName);
                keep(run, "view thread CPU ms", kShowViewCpuName);
                keep(run, "replay thread CPU ms", kReplayCpuName);
            }
        }
        CollectingReporter::ReportRuns(runs);
    }

private:
    void keep(const Run& run, const char* counter, const std::string& figure)
    {
        if (const auto it = run.counters.find(counter); it != run.counters.end())
            times[figure] = it->second.value;
    }
};

// Runs the benchmarks here; prints the figure lines the parent reads.
int runHere(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    StageViewReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (gStage)
        gStage->close();
    gStage.reset();
    for (const auto& [name, ms] : reporter.times)
        std::printf("@figure %s %.4f\n", name.c_str(), ms);
    printSummary(reporter.times, true);
    std::fflush(stdout);
    return 0;
}


// Runs `processes` copies of this program and reports the median and the
// worst of each figure and of each ratio.
int runInProcesses(int processes, int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        if (!QString::fromLocal8Bit(argv[i]).startsWith(QStringLiteral("--processes=")))
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    std::vector<Figures> runs;
    for (int p = 0; p < processes; ++p) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_stage_view: process %d failed\n", p + 1);
            return 1;
        }
        Figures times;
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        std::printf("---- process %d\n", p + 1);
        for (const QByteArray& whole : lines) {
            // The console reporter may end its last line without a newline.
            const qsizetype at = whole.indexOf("@figure ");
            const QByteArray line = at > 0 ? whole.left(at) : whole;
            if (at >= 0) {
                if (at > 0)
                    std::printf("%s\n", line.constData());
                const QList<QByteArray> parts = whole.mid(at).trimmed().split(' ');
                if (parts.size() == 3)
                    times[parts[1].toStdString()] = parts[2].toDouble();
                continue;
            }
            if (!line.isEmpty())
                std::printf("%s\n", line.constData());
        }
        std::fflush(stdout);
        runs.push_back(std::move(times));
    }
    std::map<std::string, std::vector<double>> each;
    for (const Figures& run : runs)
        for (const auto& [name, ms] : run)
            each[name].push_back(ms);
    Figures medians, worst;
    for (const auto& [name, values] : each) {
        medians[name] = medianOf(values);
        worst[name] = *std::max_element(values.begin(), values.end());
    }
    std::printf("---- median and worst of %d processes\n", processes);
    for (const auto& [name, ms] : medians)
        std::printf("%-56s %9.2f ms median %9.2f ms worst\n", name.c_str(), ms, worst[name]);
    std::printf("-- medians\n");
    printSummary(medians, false);
    // Each ratio is taken within a process, then the median and the worst
    // of those.
    for (const Ratio& r : kRatios) {
        std::vector<double> ratios;
        for (const Figures& run : runs) {
            if (const double ratio = ratioOf(run, r); ratio > 0)
                ratios.push_back(ratio);
        }
        if (!ratios.empty())
            std::printf("%s, per process: median %.2fx, worst %.2fx%s\n", r.what, medianOf(ratios),
                        *std::max_element(ratios.begin(), ratios.end()), r.goal);
    }
    if (worst.count(kFullHDName) && worst[kFullHDName] > 0)
        std::printf("1920x1080 4x MSAA, worst: %.1f frames/s (goal 60)\n", 1000.0 / worst[kFullHDName]);
    if (worst.count(kFillName) && worst[kFillName] > 0)
        std::printf("1920x1080 4x MSAA fill limit, worst: %.1f frames/s at most\n", 1000.0 / worst[kFillName]);
    if (worst.count(kShowName) && worst[kShowName] > 0)
        std::printf("1280x720 show of 200 sprites, worst: %.1f frames/s\n", 1000.0 / worst[kShowName]);
    std::printf("(%s)\n", benchfigures::machineLoadText().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int processes = 3;
    benchoptions::Options options("bench_stage_view",
                                  "Frames of a real stage view (1,000 textured cubes, a 1920x1080 4x multisampled view,\n"
                                  "the show of 200 sprites) each against its floor, in several processes; the medians\n"
                                  "and the worst of each figure. Needs an X display.");
    options.number("processes", "processes that run the benchmarks, side by side (default 3)", &processes);
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    // Every figure is of a stage view: without GL, Qt crashes in it.
    if (!benchfigures::requireStageGL("bench_stage_view"))
        return 2;
    if (processes > 1 && qEnvironmentVariableIsEmpty(kChildVariable))
        return runInProcesses(processes, argc, argv);

    platform::finishApplicationSetup();
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    return runHere(argc, argv);
}
