// A stage of 1,000 textured cubes drawn offscreen, one frame per
// iteration, through the whole cast path: the sprite tree, each cast's
// placement (parameters, matrices), its faces' materials and texture units
// through the texture-unit state cache, and per-face display lists built
// through the geometry sink. Next to it, the same 12,000 textured
// triangles drawn from one prepared vertex array: the floor for this
// renderer.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchGLStage.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <vector>

using platform::Array;
using platform::Dict;

namespace {

// Times two ways of drawing the same 1,000 cubes. Stage::open makes the GL context, the shared
// texture and the sprite tree, then places each cube and compiles its lists before any timing. The
// first benchmark plays that tree; the second transforms the same corner tables into arrays on the
// CPU and draws them with one call. Both reach the stage through gStage, need a finished open()
// and share its context, so GL state left by one can reach the other.
constexpr int kCubes = 1000;
constexpr int kFrameSize = 512;
const QString kBenchCube = QStringLiteral("BenchTexturedCube");

// Corners of the six faces of the cube from -1 to +1, counter-clockwise
// seen from outside, and their normals.
const float kFaceCorners[6][4][3] = {
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     // front
    {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}, // back
    {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, // left
    {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     // right
    {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     // top
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, // bottom
};
const float kFaceNormals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
// Goes round the quad in the same order as kFaceCorners: on the front face corner 0 at (-1, -1)
// gets (0, 0) and corner 2 at (1, 1) gets (1, 1).
const float kCornerST[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Six textured quads, one display list per face, as the primitives build
// theirs.
class BenchCube : public GVGLObject {
public:
    static int GetCastKind() { return kCastKindCube; }

    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        // These entries go in before the base class gets the dictionary. The count must match the
        // rows of the corner and normal tables, because CreateLists indexes them up to
        // m_mTotSurfaces.
        castDict[QStringLiteral("mTotSurfaces")] = 6;
        Array names;
        for (const char* n : {"Front", "Back", "Left", "Right", "Top", "Bottom"})
            names.emplace_back(QString::fromLatin1(n));
        castDict[QStringLiteral("faceNames")] = names;
        castDict[QStringLiteral("mReceiveLights")] = false;
        return GVGLObject::initWithSprite(sprite, castDict);
    }
    ~BenchCube() override
    {
        // Zero means no list range was ever made. Deleting needs a current context, so cubes must
        // be destroyed before the context closes.
        if (mSurfacesList)
            glDeleteLists(mSurfacesList, m_mTotSurfaces);
        // The slots borrow the texture that Stage owns, so they are emptied here rather than
        // released.
        for (GVFaceRecord& f : m_mFaces) {
            for (GVTextureSlot& s : f.texSlots)
                s.texture = nullptr;
        }
    }
    // Puts one texture on slot 0 of every face, then builds the lists. The slots are set first
    // because the texture coordinates are worked out from the face record while a list compiles
    // and stay fixed in it. The texture must outlive its use here.
    void UseTexture(GVGLTexture* texture)
    {
        for (int f = 0; f < m_mTotSurfaces; ++f) {
            GVTextureSlot& slot = m_mFaces[static_cast<size_t>(f)].texSlots[0];
            slot.texture = texture;
            slot.on = 1;
            SetTextureBlendMode(0, f, GVTextureSlot::kBlendModulate);
            MakeTexUnitMappedIndexesOfFace(f);
            SetTexUV(0, f);
        }
        mEndMakeObject = true;
        CreateLists();
    }
    void CreateLists() override
    {
        if (!mEndMakeObject)
            return;
        // One block of consecutive names, face f at mSurfacesList + f. A later call compiles into
        // the same names instead of asking for new ones.
        if (!mSurfacesList)
            mSurfacesList = glGenLists(m_mTotSurfaces);
        for (int f = 0; f < m_mTotSurfaces; ++f) {
            const GVFaceRecord& face = m_mFaces[static_cast<size_t>(f)];
            CompileDisplayList(mSurfacesList + static_cast<unsigned>(f), [&face, f](GeometrySink& sink) {
                sink.begin(GL_QUADS);
                sink.normal(kFaceNormals[f]);
                for (int c = 0; c < 4; ++c) {
                    EmitFaceTexCoords(sink, face, kCornerST[c][0], kCornerST[c][1]);
                    sink.vertex(kFaceCorners[f][c]);
                }
                sink.end();
            });
        }
    }
    // Each face is drawn right after MakeTextureForFace.
    bool TakesOverTextureUnits() const override { return true; }
    // Faces whose on flag is clear are skipped. The lists hold geometry without a texture binding,
    // so the texture state has to be set before each call.
    void DrawFaces() override
    {
        glFrontFace(mFrontFace());
        for (int f = 0; f < m_mTotSurfaces; ++f) {
            if (!m_mFaces[static_cast<size_t>(f)].on)
                continue;
            MakeTextureForFace(f);
            glCallList(mSurfacesList + static_cast<unsigned>(f));
        }
    }
};

struct Stage {
    benchstage::GLStage gl{kFrameSize};
    QTemporaryDir dir;
    std::unique_ptr<GVGLTexImage> texture;
    std::unique_ptr<GVTreeNode> root;
    bool ready = false;

    // Stops at the first step that fails and leaves ready false, which makes both benchmarks skip
    // with an error. The context comes before the texture, and the cast class before the tree that
    // names it.
    bool open()
    {
        // Textures are made in the stage's share group.
        if (!gl.open())
            return false;

        const QString path = dir.filePath(QStringLiteral("checker.png"));
        if (!benchstage::saveCheckerPicture(path, QImage::Format_RGBA8888))
            return false;
        texture = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
        if (!texture)
            return false;
        GVCastRegistry::registerCastClass<BenchCube>(kBenchCube);
        Array items;
        for (int i = 0; i < kCubes; ++i) {
            // Every sprite lasts 100,000 frames from 0. The benchmark's frame counter starts again
            // at 0 on each call, so it has that many frames to use.
            items.emplace_back(Dict{{"kind", BenchCube::GetCastKind()},
                                    {"spriteDict", Dict{{"start", 0},
                                                        {"duration", 100000},
                                                        {"castDict", Dict{{"className", kBenchCube}}}}}});
        }
        root = GVTreeNode::TreeFromDictionary(Dict{{"subItems", std::move(items)}}, nullptr);
        if (!root || root->numberOfChildren() != kCubes)
            return false;
        for (int i = 0; i < kCubes; ++i) {
            GVSprite* s = root->childAtIndex(i)->mSpriteOfItem();
            auto* cube = s ? dynamic_cast<BenchCube*>(s->mCastOfSprite()) : nullptr;
            if (!cube)
                return false;
            benchstage::placeInBlock(i, s->CurrentParameterValues());
            cube->UseTexture(texture.get());
        }
        ready = true;
        return true;
    }

    // The tree goes first, while the context can still delete the cubes' lists and the texture
    // they point to still exists. The context is closed last, after the texture.
    void close()
    {
        root.reset();
        GVCastRegistry::unregisterCastClass(kBenchCube);
        gl.close();
        texture.reset();
        gl.closeContext();
    }

    void beginFrame()
    {
        gl.beginFrame();
        gl.storeView();
    }
};

Stage* gStage = nullptr;

void BM_StageOf1000TexturedCubes(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        gStage->beginFrame();
        benchstage::playTree(gStage->root.get(), frame++, gStage->gl.pass());
        // Waits until GL has finished the frame, so an iteration covers the rendering and not just
        // the issuing of commands.
        glFinish();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["triangles"] = kCubes * 12;
}
BENCHMARK(BM_StageOf1000TexturedCubes)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_PreparedVertexArrayFloor(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    // The cubes' triangles in world space, prepared once.
    std::vector<float> vertices, normals, coords;
    vertices.reserve(kCubes * 36 * 3);
    for (int i = 0; i < kCubes; ++i) {
        float at[3];
        benchstage::blockPosition(i, at);
        // GL's matrix stack does the arithmetic, and the push and pop leave the view as it was.
        // The matrix mode must be modelview, the matrix read back. A corner is scaled first, then
        // turned about x, then y, then moved: cube 30 turns 210 degrees about x and 390 % 360 = 30
        // about y.
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(at[0], at[1], at[2]);
        glRotatef(static_cast<float>(i * 13 % 360), 0, 1, 0);
        glRotatef(static_cast<float>(i * 7 % 360), 1, 0, 0);
        glScalef(0.6f, 0.6f, 0.6f);
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        glPopMatrix();
        for (int f = 0; f < 6; ++f) {
            float n[3];
            TransformVectorByMatrix(m, kFaceNormals[f], n);
            // Splits the quad along the diagonal from corner 0 to corner 2 and keeps its winding,
            // so back-face culling treats both halves like the quad.
            for (int c : {0, 1, 2, 0, 2, 3}) {
                float v[3];
                TransformPointByMatrix(m, kFaceCorners[f][c], v);
                vertices.insert(vertices.end(), v, v + 3);
                normals.insert(normals.end(), n, n + 3);
                coords.push_back(kCornerST[c][0]);
                // T runs the other way in the array: corner 0 gets 1 and corner 2 gets 0.
                coords.push_back(1.0f - kCornerST[c][1]);
            }
        }
    }
    const GLsizei count = static_cast<GLsizei>(vertices.size() / 3);
    for (auto _ : state) {
        gStage->beginFrame();
        // The state a default cube draws with, set here rather than left
        // over from whatever ran before.
        glEnable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor4f(1, 1, 1, 1);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, gStage->texture->mTexBind());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // The pointers refer to client memory, so the vectors must stay unchanged during the loop
        // and no buffer may be bound to GL_ARRAY_BUFFER, or GL would take them for offsets.
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
        glDrawArrays(GL_TRIANGLES, 0, count);
        // Switched off again before the vectors die with this function, so no later draw reads
        // through these pointers.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glFinish();
    }
    // The cache no longer knows what the units hold.
    gStage->gl.units()->Invalidate();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(count / 3);
}
BENCHMARK(BM_PreparedVertexArrayFloor)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    return benchstage::runWithStage(argc, argv, gStage, "bench_cubes",
                                    "A stage of 1,000 textured cubes drawn offscreen through the whole cast path,\n"
                                    "against the same triangles drawn from one prepared array.");
}
