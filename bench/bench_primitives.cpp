// 1,000 primitives, a hundred of each of the ten kinds at 64 slices.
//
// Geometry: every face of every primitive built through the geometry sink
// into vertex arrays, next to the floor of writing the same vertices
// (positions, normals, texture coordinates) into one prepared array.
//
// Frame: the primitives drawn offscreen through the whole cast path (the
// sprite tree, placement, materials, one display list per face, the
// sphere's and cylinder's buffers), next to the floor of the same
// triangles drawn from one prepared vertex array in world space.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLCylinder.h"
#include "Classes/Objects/GVGLPrimitive.h"
#include "Classes/Objects/GVGLSphere.h"
#include "Classes/Objects/GVGLStar.h"
#include "Classes/Objects/GVGLTube.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchGLStage.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <vector>

using platform::Array;
using platform::Dict;

namespace {

constexpr int kPerKind = 100;
constexpr int kFrameSize = 512;
constexpr int kWarmUp = 3;

struct Kind {
    const char* className;
    int kind;
    std::vector<std::pair<int, float>> channels;
};

const Kind kKinds[] = {
    {"GVGLSphere", 2, {{46, 90}, {47, 360}, {48, 0}, {49, 180}, {50, 30}}},
    {"GVGLImage", 3, {}},
    {"GVGLCube", 4, {}},
    {"GVGLCylinder", 5, {}},
    {"GVGLTube", 6, {{57, 0.3f}}},
    {"GVGLCake", 8, {{51, 0}, {52, 270}, {53, 0.2f}}},
    {"GVGLCone", 9, {{54, 90}, {55, 360}, {56, 30}}},
    {"GVGLTorus", 13, {{61, 0}, {62, 360}, {63, 30}}},
    {"GVGLDisk", 14, {}},
    {"GVGLStar", 20, {{58, 50}, {59, 100}, {60, 20}}},
};

// The geometry of one primitive as its builders compute it: the sphere's
// surface and the cylinder's side are built, not replayed.
void buildPrimitive(GVGLPrimitive* p, GeometrySink& sink)
{
    if (auto* sphere = dynamic_cast<GVGLSphere*>(p)) {
        sphere->BuildSurface(sink);
        for (int f = GVGLSphere::kLeft; f <= GVGLSphere::kBottom; ++f)
            sphere->BuildFace(f, sink);
        return;
    }
    if (auto* cylinder = dynamic_cast<GVGLCylinder*>(p)) {
        cylinder->BuildFace(GVGLCylinder::kFront, sink);
        cylinder->BuildFace(GVGLCylinder::kBack, sink);
        cylinder->BuildExternalSide(sink);
        return;
    }
    for (int f = 0; f < p->mTotSurfaces(); ++f)
        p->BuildFace(f, sink);
}

// Triangles of one recorded face, in the frame of a matrix.
void appendTriangles(const RecordingGeometrySink& rec, const double m[16], std::vector<float>& v,
                     std::vector<float>& n)
{
    const auto put = [&](const RecordingGeometrySink::Vertex& x) {
        float p[3], q[3];
        TransformPointByMatrix(m, x.position.data(), p);
        TransformVectorByMatrix(m, x.normal.data(), q);
        v.insert(v.end(), p, p + 3);
        n.insert(n.end(), q, q + 3);
    };
    for (const auto& prim : rec.primitives()) {
        const auto& x = prim.vertices;
        const size_t count = x.size();
        switch (prim.mode) {
        case GL_TRIANGLES:
            for (const auto& vert : x)
                put(vert);
            break;
        case GL_TRIANGLE_STRIP:
            for (size_t i = 2; i < count; ++i) {
                const bool even = (i % 2) == 0;
                put(x[i - 2]);
                put(even ? x[i - 1] : x[i]);
                put(even ? x[i] : x[i - 1]);
            }
            break;
        case GL_QUADS:
            for (size_t i = 0; i + 3 < count; i += 4)
                for (size_t k : {0, 1, 2, 0, 2, 3})
                    put(x[i + k]);
            break;
        case GL_QUAD_STRIP:
            for (size_t i = 0; i + 3 < count; i += 2)
                for (size_t k : {0, 1, 3, 0, 3, 2})
                    put(x[i + k]);
            break;
        default: break;
        }
    }
}

struct Stage {
    benchstage::GLStage gl{kFrameSize};
    std::unique_ptr<GVTreeNode> root;
    std::vector<GVGLPrimitive*> primitives;
    bool ready = false;

    bool open()
    {
        if (!gl.open())
            return false;

        RegisterObjectCastClasses();
        Array items;
        for (const Kind& k : kKinds)
            for (int i = 0; i < kPerKind; ++i)
                items.emplace_back(Dict{{"kind", k.kind},
                                        {"spriteDict", Dict{{"start", 0},
                                                            {"duration", 100000},
                                                            {"castDict", Dict{{"className", k.className},
                                                                              {"mSlices", 64},
                                                                              {"mReceiveLights", false}}}}}});
        root = GVTreeNode::TreeFromDictionary(Dict{{"subItems", std::move(items)}}, nullptr);
        if (!root || root->numberOfChildren() != 10 * kPerKind)
            return false;
        for (int i = 0; i < root->numberOfChildren(); ++i) {
            GVSprite* s = root->childAtIndex(i)->mSpriteOfItem();
            auto* p = s ? dynamic_cast<GVGLPrimitive*>(s->mCastOfSprite()) : nullptr;
            if (!p)
                return false;
            float* c = s->CurrentParameterValues();
            benchstage::placeInBlock(i, c);
            for (const auto& [channel, value] : kKinds[i / kPerKind].channels)
                c[channel] = value;
            primitives.push_back(p);
        }
        // One frame copies every kind's shape values into the builders'.
        beginFrame();
        benchstage::playTree(root.get(), 0, gl.pass());
        ready = true;
        return true;
    }

    void close()
    {
        primitives.clear();
        root.reset();
        gl.close();
        gl.closeContext();
    }

    void beginFrame()
    {
        gl.beginFrame();
        glDisable(GL_LIGHTING);
        gl.storeView();
    }
};

Stage* gStage = nullptr;

void BM_BuildGeometryThroughTheSink(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no stage");
        return;
    }
    ArrayGeometrySink sink;
    for (int w = 0; w < kWarmUp; ++w) {
        sink.clear();
        for (GVGLPrimitive* p : gStage->primitives)
            buildPrimitive(p, sink);
    }
    const size_t vertices = static_cast<size_t>(sink.vertexCount());
    for (auto _ : state) {
        sink.clear();
        for (GVGLPrimitive* p : gStage->primitives)
            buildPrimitive(p, sink);
        benchmark::DoNotOptimize(sink.positions.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildGeometryThroughTheSink)->Unit(benchmark::kMillisecond);

void BM_PreparedArrayGeometryFloor(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no stage");
        return;
    }
    // The same vertices, computed once.
    ArrayGeometrySink source;
    for (GVGLPrimitive* p : gStage->primitives)
        buildPrimitive(p, source);
    const size_t vertices = static_cast<size_t>(source.vertexCount());
    std::vector<float> positions, normals, coords;
    const auto write = [&] {
        positions.clear();
        normals.clear();
        coords.clear();
        for (size_t i = 0; i < vertices; ++i) {
            positions.insert(positions.end(), &source.positions[3 * i], &source.positions[3 * i] + 3);
            normals.insert(normals.end(), &source.normals[3 * i], &source.normals[3 * i] + 3);
            coords.insert(coords.end(), &source.texCoords[2 * i], &source.texCoords[2 * i] + 2);
        }
    };
    for (int w = 0; w < kWarmUp; ++w)
        write();
    for (auto _ : state) {
        write();
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreparedArrayGeometryFloor)->Unit(benchmark::kMillisecond);

void BM_StageOf1000Primitives(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    int frame = 0;
    for (int w = 0; w < kWarmUp; ++w) {
        gStage->beginFrame();
        benchstage::playTree(gStage->root.get(), frame++, gStage->gl.pass());
        glFinish();
    }
    for (auto _ : state) {
        gStage->beginFrame();
        benchstage::playTree(gStage->root.get(), frame++, gStage->gl.pass());
        glFinish();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageOf1000Primitives)->Unit(benchmark::kMillisecond);

void BM_PreparedVertexArrayFrameFloor(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    // Every face's triangles in world space, from the same transforms the
    // casts apply (with the kinds' own moves of the tube and the star).
    gStage->beginFrame();
    benchstage::playTree(gStage->root.get(), 0, gStage->gl.pass());
    std::vector<float> vertices, normals;
    for (int i = 0; i < static_cast<int>(gStage->primitives.size()); ++i) {
        GVGLPrimitive* p = gStage->primitives[static_cast<size_t>(i)];
        glPushMatrix();
        glLoadIdentity();
        p->ApplyTransformation();
        if (dynamic_cast<GVGLTube*>(p))
            glTranslatef(0, 0, -1);
        if (auto* star = dynamic_cast<GVGLStar*>(p))
            glTranslatef(0, 0, -star->mExtrusion() / 100.0f);
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        glPopMatrix();
        for (int f = 0; f < p->mTotSurfaces(); ++f) {
            RecordingGeometrySink rec;
            p->BuildFace(f, rec);
            appendTriangles(rec, m, vertices, normals);
        }
    }
    const GLsizei count = static_cast<GLsizei>(vertices.size() / 3);
    const auto draw = [&] {
        gStage->beginFrame();
        glColor4f(1, 1, 1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glDrawArrays(GL_TRIANGLES, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glFinish();
    };
    for (int w = 0; w < kWarmUp; ++w)
        draw();
    for (auto _ : state)
        draw();
    gStage->gl.units()->Invalidate();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(count / 3);
}
BENCHMARK(BM_PreparedVertexArrayFrameFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchstage::runWithStage(argc, argv, gStage, "bench_primitives");
}
