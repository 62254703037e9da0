// What the ten primitive kinds (sphere, rectangle, cube, cylinder, tube,
// pie, cone, torus, disc, star) share.
//
// Every primitive is built inside the unit box (-1 to 1 on each axis) and
// scaled by the base transform. Its geometry is a fixed list of named
// faces, each compiled into one display list of a block allocated on the
// first build; the lists are rebuilt only when a shape value, the slice
// count, the smoothing or the texturing of a face changes. The first
// build waits for the first draw (or the first question about the
// geometry): opening a document builds nothing, and an object never shown
// never pays for its lists. Every face's
// geometry is emitted through the geometry sink (BuildFace), so the same
// code compiles the lists and lets tests record the vertices.
#pragma once

#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GeometrySink.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

class CastDrawBatch;

class GVGLPrimitive : public GVGLObject {
public:
    static constexpr double kPi = 3.141592653589793;

    ~GVGLPrimitive() override;

    // Degrees to radians with pi as a double, the result in single
    // precision.
    static float Radians(float degrees) { return static_cast<float>(degrees * kPi / 180.0); }
    // The wrap of start and sweep angles: the whole part modulo 720 with
    // the sign of the dividend, the fraction added back, 360 taken off
    // above 360. 500 gives 140, 720 gives 0, 360 stays, -500 stays.
    static float WrapAngle(float degrees);
    // Shape values from a damaged document or a wild animation may be NaN
    // or infinite; geometry takes 0 for them so it stays finite.
    static float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }
    // A triangle's unit normal, or zero for a triangle without area.
    static void SafeTriangleNormal(float out[3], const float a[3], const float b[3], const float c[3]);

    // The creation sequence of every kind: the face count and the
    // localised face names go into the cast dictionary, the base reads it,
    // the kind takes its own steps (InitKind); the lists are built once,
    // when first needed (BuildPendingGeometry).
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    // Builds the lists now when their first build is still waiting; every
    // draw and every reader of the geometry calls it first. Changes made
    // while it waits are taken up by that one build.
    void BuildPendingGeometry();
    bool GeometryPending() const { return mGeometryPending; }
    // The base keys plus "className".
    platform::Dict GetCastDict() const override;
    // The base's clamp (below 1 is 64, above 128 is 128), then a rebuild.
    void SetSlices(int slices) override;

    // The kind's class name as documents store it, and its English face
    // names in face order.
    virtual QString KindClassName() const = 0;
    virtual QStringList FaceNames() const = 0;

    // The geometry of one face's display list as it would be compiled now,
    // with the windings, moves and turns the list makes.
    virtual void BuildFace(int face, GeometrySink& sink) = 0;

    // How many times each face's list was built since creation (the
    // waiting first build is done first).
    int FaceBuildCount(int face) const;
    // Tests: each build of a face also emits into sinks[face] (cleared
    // first), so what a rebuild compiled can be read without GL. The
    // waiting first build is done before the sinks are set.
    void setRecordingSinks(std::vector<RecordingGeometrySink>* sinks)
    {
        BuildPendingGeometry();
        mRecordingSinks = sinks;
    }
    // The first name of the block of display lists; 0 before the first
    // build with a GL context.
    unsigned SurfacesList() const
    {
        EnsureGeometry();
        return mSurfacesList;
    }
    // The display list a face draws with: the list shared with every
    // object whose face geometry is the same, else the face's own list in
    // the block; 0 when none was made.
    unsigned FaceList(int face) const;

    // Shape values the list builders read (tests and tools).
    float ShapeValue(int index) const;

    // Kinds whose faces are drawn in runs (DrawFacesInRuns) compile their
    // face lists flattened (FlatteningGeometrySink), so that a face drawn
    // alone and the same face inside a run give the same pixels.
    virtual bool DrawsFaceRuns() const { return false; }
    bool TakesOverTextureUnits() const override { return true; }
    bool DrawsOnlyThroughFaceLists() const override { return true; }
    // The faces DrawFaces draws in runs, in order, for kinds that draw
    // nothing else; null for the others. Such kinds may be drawn in a
    // batch with their siblings (CastDrawBatch).
    virtual const std::vector<int>* FacesDrawnInRuns() const { return nullptr; }
    bool MayJoinCastBatch() const override { return FacesDrawnInRuns() != nullptr; }
    // Whether the object may join a batch now: drawn straight from the
    // tree in a drawing pass, a leaf with nothing linked to it, unlit,
    // fully opaque, in fill mode, not selected, its faces one run of still
    // pictures whose geometry an array can draw.
    bool CanDrawInCastBatch();
    // The runs DrawFacesInRuns would draw `faces` in now: the faces that
    // are on, in order, cut wherever the draw state changes; every face
    // alone while faces are picked by name.
    std::vector<std::vector<int>> FaceRuns(const std::vector<int>& faces) const;
    // Whether two faces draw with the same state: everything
    // MakeTextureForFace sets for them. Faces showing a movie never do
    // (each face updates its movie).
    bool SameFaceDrawState(int a, int b) const;
    // The display list a run of several faces draws with (their flattened
    // geometry in order, shared with every object whose run geometry is
    // the same); 0 before the run was drawn and after a face list of the
    // object was rebuilt.
    unsigned FaceRunList(const std::vector<int>& run) const;

protected:
    // The geometry is a cache of the shape: readers that are const build
    // it when it still waits.
    void EnsureGeometry() const
    {
        if (mGeometryPending)
            const_cast<GVGLPrimitive*>(this)->BuildPendingGeometry();
    }
    bool DrawInCastBatch() override;
    void PrefetchPointedTo() const override;
    // Kind-specific creation steps, between the base initialiser and the
    // first build.
    virtual void InitKind(platform::Dict& castDict) {}
    // Builds one face's list from BuildFace: counted, recorded when asked,
    // and compiled when a context of the stage's share group can be made
    // current (the block of lists is allocated on first use).
    void CompileFace(int face);
    // Compiles the face's list into mSurfacesList + face with a current
    // context; the default compiles what BuildFace emits.
    virtual void CompileFaceList(int face);
    // Calls one face's list; nothing when the list was never made.
    void CallFaceList(int face) const;
    // Draws the faces in order, each run of FaceRuns with one
    // MakeTextureForFace and one list: the renderer's cost is per draw, and
    // a run of faces of one state is one draw.
    void DrawFacesInRuns(const std::vector<int>& faces);
    // Drops the face's use of a shared list (kinds that compile a face
    // into their own block instead); answers the list given back.
    unsigned TakeSharedFaceList(int face);
    // The current value of a channel; 0 without a sprite and for a value
    // that is not a finite number.
    float Channel(int index) const;
    // Sets the winding of the faces that follow.
    static void SetWinding(unsigned winding);

    // A surface of revolution sampled with N segments over the sweep from
    // the start (radians). Smooth: N + 1 steps, each pair(a, a); flat: N
    // steps of pair(a_i, m) then pair(a_i+1, m) with m the mid angle, so
    // every segment is a flat quad. `pair(angle, normalAngle, index)` gets
    // the step index of the angle (i or i + 1).
    template <class Pair>
    static void RingSamples(int n, float start, float sweep, bool smooth, Pair&& pair)
    {
        if (n < 1)
            return;
        const float step = sweep / static_cast<float>(n);
        if (smooth) {
            for (int i = 0; i <= n; ++i) {
                const float a = start + static_cast<float>(i) * step;
                pair(a, a, i);
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            const float a0 = start + static_cast<float>(i) * step;
            const float a1 = start + static_cast<float>(i + 1) * step;
            const float m = a0 + sweep / (2.0f * static_cast<float>(n));
            pair(a0, m, i);
            pair(a1, m, i + 1);
        }
    }

    // The face record (valid face numbers only).
    const GVFaceRecord& FaceRecord(int face) const { return m_mFaces[static_cast<size_t>(face)]; }
    bool FaceOn(int face) const { return ValidFace(face) && m_mFaces[static_cast<size_t>(face)].on; }
    // The texture coordinate of the next vertex on the face's mapped slots.
    void TexCoord(GeometrySink& sink, int face, float s, float t) const
    {
        if (ValidFace(face))
            EmitFaceTexCoords(sink, FaceRecord(face), s, t);
    }
    // The units TexCoord gives the face's coordinates on, in order: for
    // builders that hand the sink a run of vertices (FaceRunWriter).
    std::vector<int> CoordUnits(int face) const;
    // Fill mode 2 (repeat) on slots 0 and 1 of the face.
    void SetRepeatFillMode(int face);

private:
    friend class CastDrawBatch;
    friend class DrawPass;
    // Draws the batch of `pass` this object is the first of, with its
    // state.
    void DrawCastBatch(CastDrawBatch& batch, DrawPass& pass);
    // The pass whose batch this object is the first of, or null.
    DrawPass* mBatchedIn = nullptr;
    // Whether this object draws its run with the state the batch's first
    // member set, and its geometry fits the batch's arrays.
    bool DrawsInBatchLike(const GVGLPrimitive& first) const;
    // The run's geometry for a batch, kept while the faces and their lists
    // are unchanged, and placed by the object's transform while that is
    // unchanged.
    // What MakeTextureForFace sets for the run's first face and the run's
    // faces, kept so that members compare without reaching into the faces.
    struct BatchFaceState {
        static constexpr int kSlots = 8;
        static constexpr int kFaces = 16;
        struct Slot {
            GVGLTexture* texture = nullptr; // null: the unit is switched off
            int wrap = 0;
            unsigned projection = 0;
            int envMode = 0;
            float blendOpacity = 0, translationS = 0, translationT = 0, scaleS = 0, scaleT = 0, angle = 0;
            bool operator==(const Slot& o) const;
        };
        std::array<float, 4> color{}, ambient{}, diffuse{}, specular{}, emission{};
        float shininess = 0;
        size_t texSlotCount = 0;
        int slotCount = 0;
        int slotsCompared = 0;
        std::array<Slot, kSlots> unitSlots{};
        bool combines = false; // a unit interpolates with the blend colour
        int faceCount = 0;
        std::array<int, kFaces> faces{};
        bool operator==(const BatchFaceState& o) const;
    };
    struct BatchGeometry {
        // What everything below was worked out from.
        bool known = false;
        unsigned long long generation = 0;
        unsigned builds = 0;
        unsigned runStamp = 0;
        // A number of its own for each working out of what follows.
        unsigned long long id = 0;
        // Whether the run can be drawn in a batch, but for the kinds of
        // its textures (looked at every time).
        bool usable = false;
        BatchFaceState state;
        std::vector<int> units;
        // The run in the object's own space, in the batch's vertex layout
        // (BatchGeometrySink), and the current values its lists leave.
        unsigned mode = 0;
        std::vector<float> local;
        bool hasNormal = false;
        std::array<float, 3> normal{};
        std::map<int, std::array<float, 2>> coords;
        // The same placed by the transform of these values (channels 0-14
        // and the half sizes).
        bool placed = false;
        std::array<float, 18> placedBy{};
        std::vector<float> world;
        // A number of its own for each placing of `world`.
        unsigned long long worldId = 0;
        // The batch state last found equal to another object's: that
        // object's geometry id and this one's then (the comparison is
        // long, and a batch asks it of every member every frame).
        mutable unsigned long long sameStateAs = 0;
        mutable unsigned long long sameStateOwn = 0;
    };
    std::unique_ptr<BatchGeometry> mBatchGeometry;
    // Counts every face-list build (the batch geometry follows the lists).
    unsigned mFaceListBuilds = 0;
    bool BatchGeometryReady();
    const std::vector<float>& PlacedBatchGeometry();
    // Works out the runs of `faces` again when what they depend on changed.
    void UpdateDrawnRuns(const std::vector<int>& faces);

    std::vector<int> mFaceBuilds;
    // Made, with the first build of the lists still to come.
    bool mGeometryPending = false;
    std::vector<RecordingGeometrySink>* mRecordingSinks = nullptr;
    // Per face: the shared list drawn in place of the face's own list, 0
    // for none.
    std::vector<unsigned> mSharedFaceLists;
    // The lists of the runs drawn so far, by their faces (a bit each);
    // given back whenever a face list is rebuilt.
    struct RunList {
        unsigned long long faces = 0;
        unsigned list = 0;
    };
    std::vector<RunList> mFaceRunLists;
    // The runs DrawFacesInRuns drew last and what they were worked out
    // from; worked out again when any of it differs (any change of a face
    // changes the faces' generation).
    struct DrawnRuns {
        bool valid = false;
        unsigned long long generation = 0;
        int slotCount = 0;
        int faceCount = 0;
        unsigned polygonMode = 0;
        bool detectSurfaces = false;
        // The faces asked for: in the object itself when they fit (the
        // kinds have a handful), so the check every draw makes waits on no
        // block of their own.
        std::array<int, 16> faces{};
        int faceListSize = -1;
        std::vector<int> moreFaces;
        bool SameFaces(const std::vector<int>& list) const;
        void SetFaces(const std::vector<int>& list);
        // The faces of the runs in order, each run's length and its list
        // (0 until asked for).
        std::vector<int> order;
        std::vector<unsigned char> lengths;
        std::vector<unsigned> lists;
        // Counts the times the runs were worked out.
        unsigned stamp = 0;
    };
    DrawnRuns mDrawnRuns;
    void ReleaseFaceRunLists();
    // The run's list, acquired on first use; 0 when none can be made.
    unsigned AcquireFaceRunList(const int* run, size_t count);
    unsigned FaceRunList(unsigned long long faces) const;
    // The texture slots MakeTextureForFace reads now, and the comparison
    // of two faces on those slots.
    int DrawnSlotCount() const;
    bool SameFaceDrawState(int a, int b, int slotCount) const;
    // Calls run(faces, count) for each run of FaceRuns, in order.
    template <class Run>
    void ForEachFaceRun(const std::vector<int>& faces, Run&& run) const;
    // Builds a face's list geometry, flattened for kinds drawn in runs.
    void BuildFaceForList(int face, GeometrySink& sink);
};
