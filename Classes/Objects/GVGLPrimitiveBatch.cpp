// Primitives drawn together with their siblings: whether an object may
// join the batch of casts drawn with one call, its run's geometry placed
// on the CPU, and the draw of a whole batch with its first member's state.
#include "Classes/Objects/GVGLPrimitive.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>

namespace {

// Names every batch geometry and every placing of it, of every object, with
// a number of its own: a frame's arrays tell an object's geometry from last
// frame's, and members their state from the first member's, without
// comparing the values again.
unsigned long long nextPlacedGeometryId()
{
    static std::atomic<unsigned long long> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The transform ApplyTransformation makes (without links), kept on the
// CPU: the same moves, turns and scale in the same order.
class PlacementFrame : public TransformingGeometrySink {
public:
    explicit PlacementFrame(const GVGLObject& object)
    {
        object.EmitPositionAndTurn(*this);
        object.EmitAnchorAndSize(*this);
    }
    std::array<float, 3> place(const float* v) const { return transformPoint(v[0], v[1], v[2]); }

    void begin(unsigned) override {}
    void end() override {}
    void normal(float, float, float) override {}
    void texCoord(int, float, float) override {}
    void vertex(float, float, float) override {}
    void frontFace(unsigned) override {}
};

} // namespace

void GVGLPrimitive::PrefetchPointedTo() const
{
    GVGLObject::PrefetchPointedTo();
    __builtin_prefetch(&mGeometryPending);
    __builtin_prefetch(&mDrawnRuns);
    __builtin_prefetch(&mDrawnRuns.stamp);
    __builtin_prefetch(&mFaceListBuilds);
    // The batch geometry's checks, state and placing values (not its
    // arrays: a still stage does not read them).
    if (const BatchGeometry* g = mBatchGeometry.get()) {
        const char* at = reinterpret_cast<const char*>(g);
        const char* units = reinterpret_cast<const char*>(&g->units);
        for (; at < units; at += 64)
            __builtin_prefetch(at);
        __builtin_prefetch(&g->placedBy);
        __builtin_prefetch(&g->worldId);
        __builtin_prefetch(&g->sameStateAs);
    }
}

bool GVGLPrimitive::CanDrawInCastBatch()
{
    BuildPendingGeometry();
    const std::vector<int>* faces = FacesDrawnInRuns();
    const DrawPass& env = drawPass();
    if (!faces || !env.batching || env.picking() || env.castDrawDepth != 0 || !env.InTree() || !DrawsFaceRuns())
        return false;
    const float* p = m_mTimeParameters;
    if (!p || !TextureUnits())
        return false;
    if (mSelected || m_mSelectedMulti || mCastScript || mBoundingBoxFolder || m_mLinkedSprite || mReceiveLights
        || m_mWireFrame || mDetectSurfaceSelectionOn)
        return false;
    if (env.polygonMode != GL_FILL || env.showSelectedSpriteOnly || (env.exporting() && env.volumeRecording))
        return false;
    // A leaf of the tree that no other sprite follows: nothing else needs
    // its transform in GL.
    if (!m_mSprite || m_mSprite->mOwners())
        return false;
    const GVTreeNode* item = m_mSprite->mItem();
    if (!item || item->numberOfChildren() > 0)
        return false;
    if (gGlobalFade * (p[15] * 0.01f) != 1.0f)
        return false;
    UpdateDrawnRuns(*faces);
    if (!BatchGeometryReady())
        return false;
    // Movies update per object; a texture's kind is looked at every time.
    const BatchFaceState& state = mBatchGeometry->state;
    for (int u = 0; u < state.slotsCompared; ++u) {
        const GVGLTexture* texture = state.unitSlots[static_cast<size_t>(u)].texture;
        if (texture && texture->texKind() != GVGLTexture::kKindStill)
            return false;
    }
    return true;
}

bool GVGLPrimitive::BatchGeometryReady()
{
    if (!mBatchGeometry)
        mBatchGeometry = std::make_unique<BatchGeometry>();
    BatchGeometry& g = *mBatchGeometry;
    const DrawnRuns& d = mDrawnRuns;
    if (g.known && g.generation == m_mFaces.generation() && g.builds == mFaceListBuilds && g.runStamp == d.stamp)
        return g.usable;
    g.known = true;
    g.id = nextPlacedGeometryId();
    g.generation = m_mFaces.generation();
    g.builds = mFaceListBuilds;
    g.runStamp = d.stamp;
    g.usable = false;
    g.placed = false;
    g.local.clear();
    g.units.clear();
    BatchFaceState& s = g.state;
    s = BatchFaceState();
    // One run keeps the order of every face of every member as it is.
    if (!d.valid || d.lengths.size() != 1 || d.order.empty() || d.order.size() > BatchFaceState::kFaces)
        return false;
    const GVFaceRecord& f = FaceRecord(d.order[0]);
    // Fully opaque only.
    if (f.color[3] != 1.0f)
        return false;
    s.color = f.color;
    s.ambient = f.ambient;
    s.diffuse = f.diffuse;
    s.specular = f.specular;
    s.emission = f.effectiveEmission;
    s.shininess = f.shininess;
    s.texSlotCount = f.texSlots.size();
    s.slotCount = d.slotCount;
    const size_t count = std::min(f.texSlots.size(), static_cast<size_t>(std::max(d.slotCount, 0)));
    if (count > BatchFaceState::kSlots)
        return false;
    s.slotsCompared = static_cast<int>(count);
    for (size_t u = 0; u < count; ++u) {
        const GVTextureSlot& slot = f.texSlots[u];
        if (!slot.on || !slot.texture)
            continue;
        // Reflections need normals.
        if (slot.projection == 1)
            return false;
        BatchFaceState::Slot& k = s.unitSlots[u];
        k.texture = slot.texture;
        k.wrap = slot.wrap;
        k.projection = slot.projection;
        k.envMode = slot.envMode;
        k.blendOpacity = slot.blendOpacity;
        k.translationS = slot.translationS;
        k.translationT = slot.translationT;
        k.scaleS = slot.scaleS;
        k.scaleT = slot.scaleT;
        k.angle = slot.angle;
        s.combines = s.combines || slot.envMode == GL_COMBINE;
        // The units drawn with a texture need coordinates in the arrays.
        g.units.push_back(static_cast<int>(u));
    }
    s.faceCount = static_cast<int>(d.order.size());
    std::copy(d.order.begin(), d.order.end(), s.faces.begin());
    BatchGeometrySink sink(g.units);
    for (int face : d.order)
        BuildFaceForList(face, sink);
    sink.finish();
    g.usable = sink.usable() && !sink.vertices().empty();
    g.mode = sink.mode();
    g.local = sink.vertices();
    g.hasNormal = sink.hasNormal();
    g.normal = sink.currentNormal();
    g.coords = sink.currentCoords();
    return g.usable;
}

const std::vector<float>& GVGLPrimitive::PlacedBatchGeometry()
{
    BatchGeometry& g = *mBatchGeometry;
    const float* p = m_mTimeParameters;
    std::array<float, 18> by{};
    std::copy(p, p + 15, by.begin());
    by[15] = mSizeW2;
    by[16] = mSizeH2;
    by[17] = mSizeD2;
    if (g.placed && g.placedBy == by)
        return g.world;
    const PlacementFrame frame(*this);
    g.world = g.local;
    const size_t stride = 3 + 2 * g.units.size();
    for (size_t v = 0; v + stride <= g.world.size(); v += stride) {
        const std::array<float, 3> w = frame.place(&g.local[v]);
        std::copy(w.begin(), w.end(), g.world.begin() + static_cast<std::ptrdiff_t>(v));
    }
    g.placedBy = by;
    g.placed = true;
    g.worldId = nextPlacedGeometryId();
    return g.world;
}

bool GVGLPrimitive::DrawInCastBatch()
{
    // Every draw of the object asks here first (GVGLObject's draw), so the
    // geometry waiting for the first draw is built here.
    BuildPendingGeometry();
    if (!CanDrawInCastBatch())
        return false;
    DrawPass& pass = drawPass();
    CastDrawBatch& b = pass.batch;
    const BatchGeometry& g = *mBatchGeometry;
    if (b.first && !DrawsInBatchLike(*b.first))
        pass.FlushCastBatch();
    if (!b.first) {
        b.first = this;
        mBatchedIn = &pass;
        b.stateFace = mDrawnRuns.order[0];
        b.mode = g.mode;
        b.units = g.units;
    }
    const std::vector<float>& placed = PlacedBatchGeometry();
    b.add(this, g.worldId, placed);
    if (g.hasNormal) {
        b.hasNormal = true;
        b.normal = g.normal;
    }
    for (const auto& [unit, st] : g.coords)
        b.coords[unit] = st;
    ++b.members;
    // What drawing does besides GL: the fades and volumes of the members,
    // the selected-sprites mark, the media.
    const float* p = m_mTimeParameters;
    gGlobalFade *= p[15] * 0.01f;
    gGlobalVolume *= p[16] / 255.0f;
    CheckShowSelectedSpriteOnly();
    CheckMedia();
    return true;
}

void GVGLPrimitive::DrawCastBatch(CastDrawBatch& b, DrawPass& pass)
{
    if (b.end <= b.start)
        return;
    const PassScope drawingIn(*this, pass);
    DrawWithCastState(b.stateFace, [this, &b] {
        SetWinding(mFrontFace());
        QOpenGLContext* context = QOpenGLContext::currentContext();
        QOpenGLFunctions* gl = context ? context->functions() : nullptr;
        CastBatchStorage& s = b.storage;
        // Floats that are as last frame left them are drawn from the
        // buffer, uploaded once; the rest from client arrays.
        const bool fromBuffer = gl && s.mayUseBuffer && b.unchangedSinceLastFrame()
            && (!s.buffer || s.bufferContext == context);
        if (fromBuffer) {
            if (!s.buffer) {
                gl->glGenBuffers(1, &s.buffer);
                s.bufferContext = context;
                s.bufferFloats = 0;
            }
            gl->glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
            if (s.bufferFloats < b.end) {
                // Everything last frame wrote: the batches after this one
                // are likely as they were too.
                gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float)),
                                 s.vertices.data(), GL_STATIC_DRAW);
                s.bufferFloats = s.vertices.size();
            }
        } else if (gl) {
            // Client arrays, with no buffer bound to take them from.
            gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        // The float at `index`: an offset into the bound buffer, or an
        // address.
        const auto at = [&](size_t index) -> const void* {
            if (fromBuffer)
                return reinterpret_cast<const void*>(index * sizeof(float));
            return s.vertices.data() + index;
        };
        const GLsizei stride = static_cast<GLsizei>(b.stride() * sizeof(float));
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, at(b.start));
        for (size_t i = 0; i < b.units.size(); ++i) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(b.units[i]));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, at(b.start + 3 + 2 * i));
        }
        glDrawArrays(b.mode, 0, static_cast<GLsizei>((b.end - b.start) / static_cast<size_t>(b.stride())));
        for (int u : b.units) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTexture(GL_TEXTURE0);
        glDisableClientState(GL_VERTEX_ARRAY);
        if (fromBuffer)
            gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        // The current normal and coordinates the members' lists would
        // have left.
        if (b.hasNormal)
            glNormal3fv(b.normal.data());
        for (const auto& [unit, st] : b.coords)
            glMultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(unit), st[0], st[1]);
    });
}
