/*
 * Builds, shares and draws the display lists of a primitive's faces, and decides which faces, and
 * which whole objects, can be drawn together. Creation only marks the geometry as pending; the
 * first draw or geometry query runs CreateLists, and CompileFace then turns what BuildFace emits
 * into one list per face. When drawing, consecutive faces with equal draw state are grouped into
 * runs, and a run of several faces gets one list of its own. Run lists and the cached runs depend
 * on the face lists, so rebuilding a face list discards both. The last part compares an object
 * with the first member of a batch, using state worked out beforehand.
 */
#include "Classes/Objects/GVGLPrimitive.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/SharedDisplayLists.h"
#include "Classes/Objects/VertexBufferArrays.h"
#include "Platform/Localization.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

GVGLPrimitive::~GVGLPrimitive()
{
    // A batch whose first member goes cannot be drawn with its state:
    // its members are dropped for this pass.
    if (mBatchedIn && mBatchedIn->batch.first == this)
        mBatchedIn->batch.clear();
    mCanDraw = false;
    for (unsigned list : mSharedFaceLists)
        SharedDisplayLists::Release(list);
    mSharedFaceLists.clear();
    ReleaseFaceRunLists();
}

// Splitting off the whole part lets fmod work on an integer while the fraction keeps its sign:
// 800.5 gives 80 + 0.5 = 80.5, and -800.25 gives -80 - 0.25 = -80.25. Only the upper side is
// folded, so results lie above -720 and at most 360. NaN and infinity give 0.
float GVGLPrimitive::WrapAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    // Done in double so that values far beyond any int still wrap.
    const double whole = std::trunc(static_cast<double>(degrees));
    const double fraction = static_cast<double>(degrees) - whole;
    double wrapped = std::fmod(whole, 720.0) + fraction;
    if (wrapped > 360.0)
        wrapped -= 360.0;
    return static_cast<float>(wrapped);
}

// The cross product of b - a and c - a, scaled to length 1, so the corner order decides the side:
// (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last two gives (0,0,-1).
void GVGLPrimitive::SafeTriangleNormal(float out[3], const float a[3], const float b[3], const float c[3])
{
    // Widened to double before subtracting: the squared products below would overflow or vanish in
    // single precision for very large or very small triangles.
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - v[1] * u[2], u[2] * v[0] - v[2] * u[0], u[0] * v[1] - v[0] * u[1]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negated comparison so that a NaN length is caught too; it would fail a plain
    // test for being zero or less.
    if (!(length > 0.0) || !std::isfinite(length)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(n[i] / length);
}

// The face count and names must be in the dictionary before the base initialiser runs, since it
// reads them from there. When the base fails, the object is left neither drawable nor pending.
bool GVGLPrimitive::initWithSprite(GVSprite* sprite, platform::Dict& castDict)
{
    mEndMakeObject = false;
    const QStringList names = FaceNames();
    platform::Array localised;
    for (const QString& name : names)
        localised.emplace_back(platform::localized(name));
    castDict[QStringLiteral("mTotSurfaces")] = static_cast<int>(names.size());
    castDict[QStringLiteral("faceNames")] = std::move(localised);
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    // Sized from the count the base settled on, not from the names; a negative count gives no
    // counters.
    mFaceBuilds.assign(static_cast<size_t>(std::max(m_mTotSurfaces, 0)), 0);
    InitKind(castDict);
    // The kinds build nothing until mEndMakeObject is set: the first build
    // waits for the first draw, so an open builds no geometry.
    mGeometryPending = true;
    mCanDraw = true;
    return true;
}

// Does nothing once the first build has run, so callers need not check first.
void GVGLPrimitive::BuildPendingGeometry()
{
    if (!mGeometryPending)
        return;
    // Cleared before CreateLists: a reader called during the build goes through EnsureGeometry,
    // which would otherwise start the build again from inside itself.
    mGeometryPending = false;
    mEndMakeObject = true;
    CreateLists();
}

platform::Dict GVGLPrimitive::GetCastDict() const
{
    platform::Dict d = GVGLObject::GetCastDict();
    d[QStringLiteral("className")] = KindClassName();
    return d;
}

void GVGLPrimitive::SetSlices(int slices)
{
    GVGLObject::SetSlices(slices);
    // While the first build is still waiting this compiles nothing, because mEndMakeObject is not
    // set; the waiting build then uses the new slice count.
    CreateLists();
}

int GVGLPrimitive::FaceBuildCount(int face) const
{
    EnsureGeometry();
    return face >= 0 && face < static_cast<int>(mFaceBuilds.size()) ? mFaceBuilds[static_cast<size_t>(face)] : 0;
}

float GVGLPrimitive::ShapeValue(int index) const
{
    switch (index) {
    case 1: return mParameter1;
    case 2: return mParameter2;
    case 3: return mParameter3;
    case 4: return mParameter4;
    case 5: return mParameter5;
    default: return 0.0f;
    }
}

float GVGLPrimitive::Channel(int index) const
{
    if (!m_mTimeParameters || index < 0 || index >= kGVParameterCount)
        return 0.0f;
    return Finite(m_mTimeParameters[index]);
}

void GVGLPrimitive::SetWinding(unsigned winding)
{
    glFrontFace(winding);
}

// Rebuilds one face in a fixed order: count, record, then compile. The first two need no GL
// context, so the counters and the recording sinks advance even where nothing can be compiled.
void GVGLPrimitive::CompileFace(int face)
{
    if (!ValidFace(face))
        return;
    if (face < static_cast<int>(mFaceBuilds.size()))
        ++mFaceBuilds[static_cast<size_t>(face)];
    ++mFaceListBuilds;
    if (mRecordingSinks && face < static_cast<int>(mRecordingSinks->size())) {
        RecordingGeometrySink& sink = (*mRecordingSinks)[static_cast<size_t>(face)];
        sink.clear();
        // The sink receives BuildFace's output as emitted, without the flattening that
        // BuildFaceForList may add for the compiled list.
        BuildFace(face, sink);
    }
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid())
        return;
    if (mSurfacesList == 0) {
        // One block holds a list name for each face, so face 2 of a block starting at 10 is list
        // 12. If no block can be had, the face keeps the lists it had.
        mSurfacesList = glGenLists(m_mTotSurfaces);
        if (mSurfacesList == 0)
            return;
    }
    // A run holding this face holds its former geometry.
    ReleaseFaceRunLists();
    // The former list is given back only after the new one is taken, so
    // an edit that keeps the geometry keeps the shared list too.
    const unsigned former = TakeSharedFaceList(face);
    CompileFaceList(face);
    SharedDisplayLists::Release(former);
}

// Face lists and run lists both take their geometry from here, which is what keeps a face the same
// whether it is drawn alone or inside a run.
void GVGLPrimitive::BuildFaceForList(int face, GeometrySink& sink)
{
    if (!DrawsFaceRuns()) {
        BuildFace(face, sink);
        return;
    }
    FlatteningGeometrySink flat(sink);
    BuildFace(face, flat);
    flat.finish();
}

// Overwrites the face's shared entry without releasing it, so the caller must have taken the
// former list out first, as CompileFace does with TakeSharedFaceList. On the fallback path that
// entry stays 0, which makes FaceList choose the face's own list.
void GVGLPrimitive::CompileFaceList(int face)
{
    const unsigned list =
        SharedDisplayLists::Acquire([this, face](GeometrySink& sink) { BuildFaceForList(face, sink); });
    if (list == 0) {
        // No shared list could be made: the face keeps its own.
        CompileDisplayList(mSurfacesList + static_cast<unsigned>(face),
                           [this, face](GeometrySink& sink) { BuildFaceForList(face, sink); });
        return;
    }
    if (mSharedFaceLists.size() < static_cast<size_t>(m_mTotSurfaces))
        mSharedFaceLists.resize(static_cast<size_t>(m_mTotSurfaces), 0);
    mSharedFaceLists[static_cast<size_t>(face)] = list;
}

// Ownership passes to the caller, who must release the list. The entry is zeroed so that the
// destructor does not release it a second time. Answers 0 for a face without a shared list.
unsigned GVGLPrimitive::TakeSharedFaceList(int face)
{
    if (face < 0 || face >= static_cast<int>(mSharedFaceLists.size()))
        return 0;
    const unsigned list = mSharedFaceLists[static_cast<size_t>(face)];
    mSharedFaceLists[static_cast<size_t>(face)] = 0;
    return list;
}

// Runs the waiting build first, so asking for a list can itself create it. A shared list takes
// precedence over the face's name in the block.
unsigned GVGLPrimitive::FaceList(int face) const
{
    EnsureGeometry();
    if (!ValidFace(face))
        return 0;
    if (face < static_cast<int>(mSharedFaceLists.size()) && mSharedFaceLists[static_cast<size_t>(face)] != 0)
        return mSharedFaceLists[static_cast<size_t>(face)];
    return mSurfacesList != 0 ? mSurfacesList + static_cast<unsigned>(face) : 0;
}

void GVGLPrimitive::CallFaceList(int face) const
{
    if (const unsigned list = FaceList(face))
        glCallList(list);
}

std::vector<int> GVGLPrimitive::CoordUnits(int face) const
{
    return ValidFace(face) ? vertexbuffers::TexturedUnits(FaceRecord(face)) : std::vector<int>();
}

void GVGLPrimitive::SetRepeatFillMode(int face)
{
    if (!ValidFace(face))
        return;
    for (int slot = 0; slot < 2; ++slot) {
        if (ValidSlot(face, slot))
            SetTexFillMode(GVTextureSlot::kFillRepeat, face, slot);
    }
}

// ---- runs of faces ------------------------------------------------------------

namespace {

// Two slots that draw nothing count as equal whatever their other values are. For drawn slots the
// floats are compared exactly, so the smallest difference in scroll, scale or angle separates the
// faces.
bool sameTextureSlot(const GVTextureSlot& a, const GVTextureSlot& b)
{
    // A slot without a texture or switched off only switches its unit off.
    const bool drawn = a.on && a.texture;
    if (drawn != (b.on && b.texture))
        return false;
    if (!drawn)
        return true;
    return a.texture == b.texture && a.wrap == b.wrap && a.projection == b.projection
        && a.envMode == b.envMode && a.blendOpacity == b.blendOpacity && a.translationS == b.translationS
        && a.translationT == b.translationT && a.scaleS == b.scaleS && a.scaleT == b.scaleT && a.angle == b.angle;
}

bool showsMovie(const GVTextureSlot& slot)
{
    return slot.on && slot.texture && slot.texture->texKind() == GVGLTexture::kKindTimeBased;
}

// A movie on the slots drawn.
bool showsMovie(const GVFaceRecord& f, size_t slotCount)
{
    for (size_t u = 0; u < slotCount && u < f.texSlots.size(); ++u) {
        if (showsMovie(f.texSlots[u]))
            return true;
    }
    return false;
}

// A movie on a mapped slot.
bool mappedMovie(const GVFaceRecord& f)
{
    for (int u : f.mappedSlots) {
        if (u >= 0 && static_cast<size_t>(u) < f.texSlots.size() && showsMovie(f.texSlots[static_cast<size_t>(u)]))
            return true;
    }
    return false;
}

// Compared value by value, inline: this runs for every face in every frame.
bool same4(const std::array<float, 4>& a, const std::array<float, 4>& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// One bit for each face: the run 0, 2, 3 gives 1 + 4 + 8 = 13. Face numbers must be 0 to 63, as a
// wider shift is undefined; ForEachFaceRun keeps higher faces out of runs of several. The key
// tells which faces are in the run, not their order.
unsigned long long runBits(const int* run, size_t count)
{
    unsigned long long bits = 0;
    for (size_t i = 0; i < count; ++i)
        bits |= 1ull << static_cast<unsigned>(run[i]);
    return bits;
}

} // namespace

// Without texture units the count is 0, and faces are then compared by their material and number
// of slots alone.
int GVGLPrimitive::DrawnSlotCount() const
{
    // MakeTextureForFace sets the units below this count only.
    const GVTextureUnitState* units = TextureUnits();
    return units ? std::min(m_mMaxTextureUnits, units->unitCount()) : 0;
}

bool GVGLPrimitive::SameFaceDrawState(int a, int b) const
{
    return SameFaceDrawState(a, b, DrawnSlotCount());
}

// Any doubt answers false, which only costs an extra draw. Slots at or past slotCount are not
// compared: with four slots on each face and a slotCount of 2, only slots 0 and 1 matter, though
// the number of slots must still agree.
bool GVGLPrimitive::SameFaceDrawState(int a, int b, int slotCount) const
{
    if (!ValidFace(a) || !ValidFace(b))
        return false;
    const GVFaceRecord& f = FaceRecord(a);
    const GVFaceRecord& g = FaceRecord(b);
    if (!same4(f.color, g.color) || !same4(f.ambient, g.ambient) || !same4(f.diffuse, g.diffuse)
        || !same4(f.specular, g.specular) || f.shininess != g.shininess
        || !same4(f.effectiveEmission, g.effectiveEmission) || f.texSlots.size() != g.texSlots.size())
        return false;
    // A wire frame binds no texture; each face gives its movies their volume.
    if (drawPass().polygonMode == GL_LINE)
        return !mappedMovie(f) && !mappedMovie(g);
    const size_t count = std::min(f.texSlots.size(), static_cast<size_t>(std::max(slotCount, 0)));
    for (size_t u = 0; u < count; ++u) {
        if (!sameTextureSlot(f.texSlots[u], g.texSlots[u]))
            return false;
    }
    // The same textures on both: one look for a movie is enough.
    return !showsMovie(f, count);
}

// Walks the faces once, adding each to the current run while it matches the run's last face, and
// hands the run over when one does not. Faces that are off are skipped without cutting a run: with
// face 1 off and 0 and 2 alike, the run is 0, 2. The pointer given to the callback is a stack
// buffer reused for the next run, so the callback must copy what it keeps.
template <class Run>
void GVGLPrimitive::ForEachFaceRun(const std::vector<int>& faces, Run&& run) const
{
    // Faces are at most 64 here (a bit each in the run keys); the run is
    // kept on the stack, since this runs for every object in every frame.
    std::array<int, 64> current{};
    size_t count = 0;
    const int slotCount = DrawnSlotCount();
    // The comparisons below wait on memory (each face's texture slots are
    // a block of their own); asking for all of it first lets the loads
    // overlap.
    for (int face : faces) {
        if (!ValidFace(face))
            continue;
        const std::vector<GVTextureSlot>& faceSlots = FaceRecord(face).texSlots;
        const size_t n = std::min(faceSlots.size(), static_cast<size_t>(std::max(slotCount, 0)));
        for (size_t u = 0; u < n; ++u)
            __builtin_prefetch(&faceSlots[u].on);
    }
    for (int face : faces) {
        if (!FaceOn(face))
            continue;
        // A face numbered 64 or more, a full buffer, or surface picking each force a new run;
        // picking needs every face drawn by itself.
        const bool joins = count > 0 && count < current.size() && !mDetectSurfaceSelectionOn && face < 64
            && current[count - 1] < 64 && SameFaceDrawState(current[count - 1], face, slotCount);
        if (!joins && count > 0) {
            run(current.data(), count);
            count = 0;
        }
        if (count < current.size())
            current[count++] = face;
    }
    // The loop hands a run over only when the next one starts, so the last is still waiting here.
    if (count > 0)
        run(current.data(), count);
}

std::vector<std::vector<int>> GVGLPrimitive::FaceRuns(const std::vector<int>& faces) const
{
    std::vector<std::vector<int>> runs;
    ForEachFaceRun(faces, [&runs](const int* run, size_t count) { runs.emplace_back(run, run + count); });
    return runs;
}

unsigned GVGLPrimitive::FaceRunList(const std::vector<int>& run) const
{
    return FaceRunList(runBits(run.data(), run.size()));
}

unsigned GVGLPrimitive::FaceRunList(unsigned long long bits) const
{
    for (const RunList& r : mFaceRunLists) {
        if (r.faces == bits)
            return r.list;
    }
    return 0;
}

// Looks for a list already made for these faces before building one. A failure is not remembered,
// so a later draw tries again.
unsigned GVGLPrimitive::AcquireFaceRunList(const int* run, size_t count)
{
    const unsigned long long bits = runBits(run, count);
    if (const unsigned list = FaceRunList(bits))
        return list;
    const unsigned list = SharedDisplayLists::Acquire([this, run, count](GeometrySink& sink) {
        // All faces go into the same sink one after another, giving a single list for the whole
        // run.
        for (size_t i = 0; i < count; ++i)
            BuildFaceForList(run[i], sink);
    });
    if (list != 0)
        mFaceRunLists.push_back(RunList{bits, list});
    return list;
}

// The cached runs hold copies of these list names, so they are marked invalid along with the
// release; otherwise the next draw could call a list already given back.
void GVGLPrimitive::ReleaseFaceRunLists()
{
    mDrawnRuns.valid = false;
    for (const RunList& r : mFaceRunLists)
        SharedDisplayLists::Release(r.list);
    mFaceRunLists.clear();
}

// The runs lie end to end in one array, with their lengths beside it: the runs 0, 1, 2 and 4 are
// stored as order 0, 1, 2, 4 and lengths 3, 1, so they start at 0 and 3.
void GVGLPrimitive::DrawFacesInRuns(const std::vector<int>& faces)
{
    // Working the runs out compares every face with the next; kept while
    // nothing they depend on changes.
    UpdateDrawnRuns(faces);
    DrawnRuns& d = mDrawnRuns;
    size_t at = 0;
    for (size_t r = 0; r < d.lengths.size(); ++r) {
        const int* run = d.order.data() + at;
        const size_t count = d.lengths[r];
        at += count;
        // State is set from the first face for the whole run. This comes before the list is looked
        // up because it may rebuild a face list, which clears valid; order and lengths are left
        // alone by that, so the loop can go on.
        MakeTextureForFace(run[0]);
        // A face list rebuilt while drawing gives the runs' lists back.
        unsigned list = d.valid ? d.lists[r] : 0;
        if (list == 0 && count > 1 && DrawsFaceRuns())
            list = AcquireFaceRunList(run, count);
        // When the cache became invalid on the way, nothing is stored in it. A run list acquired
        // above is still found by its key in mFaceRunLists on the next draw.
        if (d.valid)
            d.lists[r] = list;
        if (list != 0) {
            glCallList(list);
            continue;
        }
        // A single face, or no list for the run: face by face.
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                MakeTextureForFace(run[i]);
            CallFaceList(run[i]);
        }
    }
}

// Each value the runs depend on is stored beside them and compared here; a new input to
// SameFaceDrawState or ForEachFaceRun must be added to both the test and the assignments, or old
// runs would go on being drawn.
void GVGLPrimitive::UpdateDrawnRuns(const std::vector<int>& faces)
{
    DrawnRuns& d = mDrawnRuns;
    const int slotCount = DrawnSlotCount();
    const unsigned polygonMode = drawPass().polygonMode;
    if (!d.valid || d.generation != m_mFaces.generation() || d.slotCount != slotCount
        || d.faceCount != m_mTotSurfaces || d.polygonMode != polygonMode
        || d.detectSurfaces != mDetectSurfaceSelectionOn || !d.SameFaces(faces)) {
        d.order.clear();
        d.lengths.clear();
        ForEachFaceRun(faces, [&d](const int* run, size_t count) {
            d.order.insert(d.order.end(), run, run + count);
            // Fits a byte, since ForEachFaceRun never hands over more than 64 faces.
            d.lengths.push_back(static_cast<unsigned char>(count));
        });
        // Only the cached names are reset. The run lists themselves stay in mFaceRunLists, so a
        // run that comes out the same gets its list back without a build.
        d.lists.assign(d.lengths.size(), 0);
        d.generation = m_mFaces.generation();
        d.slotCount = slotCount;
        d.faceCount = m_mTotSurfaces;
        d.polygonMode = polygonMode;
        d.detectSurfaces = mDetectSurfaceSelectionOn;
        d.SetFaces(faces);
        d.valid = true;
        ++d.stamp;
    }
}

// The size is compared first, so entries left in the fixed array from a longer list are never
// looked at. The initial size of -1 matches no list, not even an empty one.
bool GVGLPrimitive::DrawnRuns::SameFaces(const std::vector<int>& list) const
{
    if (faceListSize != static_cast<int>(list.size()))
        return false;
    if (list.size() <= faces.size())
        return std::equal(list.begin(), list.end(), faces.begin());
    return moreFaces == list;
}

// Up to 16 faces go into the fixed array and longer lists into the vector; SameFaces picks the
// place by the same size test, so the two must change together.
void GVGLPrimitive::DrawnRuns::SetFaces(const std::vector<int>& list)
{
    faceListSize = static_cast<int>(list.size());
    if (list.size() <= faces.size()) {
        std::copy(list.begin(), list.end(), faces.begin());
        moreFaces.clear();
    } else {
        moreFaces = list;
    }
}

bool GVGLPrimitive::BatchFaceState::Slot::operator==(const Slot& o) const
{
    return texture == o.texture && wrap == o.wrap && projection == o.projection && envMode == o.envMode
        && blendOpacity == o.blendOpacity && translationS == o.translationS && translationT == o.translationT
        && scaleS == o.scaleS && scaleT == o.scaleT && angle == o.angle;
}

// Only the first slotsCompared slots and the first faceCount faces are compared; entries beyond
// them may differ. Both counts are checked for equality before they are used as bounds.
bool GVGLPrimitive::BatchFaceState::operator==(const BatchFaceState& o) const
{
    if (!same4(color, o.color) || !same4(ambient, o.ambient) || !same4(diffuse, o.diffuse)
        || !same4(specular, o.specular) || shininess != o.shininess || !same4(emission, o.emission)
        || texSlotCount != o.texSlotCount || slotCount != o.slotCount || slotsCompared != o.slotsCompared
        || combines != o.combines || faceCount != o.faceCount)
        return false;
    for (int u = 0; u < slotsCompared; ++u) {
        if (!(unitSlots[static_cast<size_t>(u)] == o.unitSlots[static_cast<size_t>(u)]))
            return false;
    }
    return std::equal(faces.begin(), faces.begin() + faceCount, o.faces.begin());
}

// Cheap tests come first and the long state comparison late, since this is asked often. The first
// member itself is refused, and so is any pair where either has no batch geometry yet.
bool GVGLPrimitive::DrawsInBatchLike(const GVGLPrimitive& first) const
{
    if (&first == this || first.FacesDrawnInRuns() != FacesDrawnInRuns() || first.TextureUnits() != TextureUnits())
        return false;
    // The render state SetCastDrawState sets, and the winding of the faces.
    if (first.mDepth != mDepth || first.mShowInternalFaces != mShowInternalFaces
        || first.m_mShadeModel != m_mShadeModel || first.mFrontFace() != mFrontFace())
        return false;
    const int kind = m_mSprite ? m_mSprite->mSpriteKind() : castKind();
    const int firstKind = first.m_mSprite ? first.m_mSprite->mSpriteKind() : first.castKind();
    if (kind != firstKind)
        return false;
    const BatchGeometry* g = mBatchGeometry.get();
    const BatchGeometry* h = first.mBatchGeometry.get();
    // Everything MakeTextureForFace sets for the run, the same runs, and
    // the same vertex layout.
    if (!g || !h || g->mode != h->mode)
        return false;
    // The two ids together name one pair of worked-out states. If object 7 was found equal to
    // object 3, the pair 3, 7 skips the comparison until either is worked out again and gets a new
    // id. Only equality is remembered; a mismatch is compared afresh each time.
    if (g->sameStateAs != h->id || g->sameStateOwn != g->id) {
        if (!(g->state == h->state))
            return false;
        g->sameStateAs = h->id;
        g->sameStateOwn = g->id;
    }
    // The scroll of the texture matrices, and the constant colour of the
    // interpolating units.
    const float* p = m_mTimeParameters;
    const float* q = first.m_mTimeParameters;
    // These channels are read live and lie outside the remembered state, so they are checked on
    // every call, even when the ids match. Without channel values on both sides the objects stay
    // apart.
    if (!p || !q || p[73] != q[73] || p[74] != q[74])
        return false;
    // The blend colour matters only when a unit interpolates with it. Testing one side is enough,
    // because equal states agree on combines.
    return !g->state.combines || same4(m_mBlendColor, first.m_mBlendColor);
}
