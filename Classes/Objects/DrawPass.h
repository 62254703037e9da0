// One drawing pass: what a stage view's frame carries from the view down
// the sprite tree to every cast, and what the casts leave each other on
// the way.
//
// The view that draws makes one on the stack for its frame and hands it
// to the tree (GVTreeNode::Play), each sprite and each cast; a cast keeps
// it only while it draws. A view drawn in the middle of another's frame
// (an export, a preview) makes its own, so neither pass sees the other's
// depth, waiting texture-unit reset, casts waiting to be drawn together
// or view matrix. Tools and tests that draw casts directly make one too.
#pragma once

#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GVGLObjectRecords.h"

#include <array>
#include <functional>
#include <vector>

class ExportMode;
class GVGLObject;
class GVSprite;
class GVTextureUnitState;

// Colour and material that MakeTextureForFace set last while objects draw
// their faces, so that faces sharing them set them once. The software
// renderer treats every such call as a state change and stores new state
// for the draws that follow, even when the values are the same. Armed
// only around the faces of kinds whose face drawing sets no GL state of
// its own between faces. Kept from one object to the next only while the
// first left its texture units waiting for the next (a deferred
// ResetTex): anything else that draws finishes that first, and any other
// code may change the same state.
struct FaceStateCache {
    bool armed = false;
    bool colorKnown = false;
    std::array<float, 4> color{};
    bool materialKnown = false;
    std::array<float, 4> ambient{}, diffuse{}, specular{}, emission{};
    float shininess = 0.0f;
    void forget() { colorKnown = materialKnown = false; }
};

// What a selection pass of the stage view looks for. Objects: each drawn
// sprite takes the next name and joins the pass's picked sprites at that
// index; Faces: only the faces of the object tested carry names; Points:
// the points of the object tested.
enum class PickMode { None, Objects, Faces, Points };

// One selection pass, made on the stack by the stage view around the
// frames it draws for it; the passes of those frames point at it, so a
// frame drawn inside another's goes on naming where the outer one stopped.
struct PickState {
    PickMode mode = PickMode::None;
    // The sprites drawn in object picking; the index is the selection name.
    // Handed back to the pick when the pass ends.
    std::vector<GVSprite*> sprites;
    // The name the next sprite drawn takes.
    int nextName() const { return static_cast<int>(sprites.size()); }
};

class DrawPass {
public:
    // The view matrix starts as the identity (no camera) until the view
    // stores its own.
    DrawPass();
    // Drops casts still waiting to be drawn together (they are not drawn)
    // and lets go of a waiting texture-unit reset.
    ~DrawPass();
    DrawPass(const DrawPass&) = delete;
    DrawPass& operator=(const DrawPass&) = delete;

    // ---- what the drawing view tells the casts
    // The stage's current polygon mode, GL_FILL or GL_LINE.
    unsigned polygonMode = GVGLEnum::kFill;
    // The drawing view's switch of polygon mode and texturing; without
    // one the polygon mode is set directly.
    std::function<void(unsigned mode)> enableTexturesWithPolygonMode;
    // Texture-unit state used when the object has no document
    // controller's cache (tools and tests).
    GVTextureUnitState* texOld = nullptr;
    // The working view shows the sprites' camera (empty-camera index 8)
    // and the drawing camera's "de" byte is clear: no depth test.
    bool spritesCameraWithoutDepth = false;
    // The timeline's mode that draws only the selected sprites.
    bool showSelectedSpriteOnly = false;
    // A picture of the stage for others to see (a document's preview):
    // the selection's outlines and boxes are not drawn, as in an export.
    bool withoutEditingMarks = false;
    // Whether the selected sprites are outlined in this frame.
    bool drawsSelection() const { return !withoutEditingMarks && !exporting(); }
    // Preferences "showAnchorPoint" and "showCenterPoint".
    bool showAnchorPoint = false;
    bool showCenterPoint = false;
    // The selection pass this frame is drawn for, or null for a frame
    // that is seen.
    PickState* pick = nullptr;
    PickMode pickMode() const { return pick ? pick->mode : PickMode::None; }
    bool picking() const { return pickMode() != PickMode::None; }
    // The export this frame is drawn for (it draws for the file: no
    // editing marks, the export's tiles), or null.
    const ExportMode* exportMode = nullptr;
    bool exporting() const { return exportMode != nullptr; }
    // The frame that export is writing (its counter), 0 without one.
    int exportFrame() const;
    // Whether the export records volumes with this frame.
    bool volumeRecording = false;
    // The export or motion-blur preview whose stretched timeline this
    // frame is drawn on, or null; times that must stay real divide by
    // resampleFactor() (1 without one).
    const ExportMode* resampling = nullptr;
    double resampleFactor() const;
    // Faces selected in the inspector's surfaces list, outlined on the
    // current sprite.
    std::vector<int> surfacesSelectedIndexes;
    // The view matrix of the view being drawn (and of cameras that apply
    // themselves in the pass).
    ViewMatrixStore viewMatrix;

    // ---- the sprite tree
    // Counted around every play of a tree node.
    void BeginTree() { ++mTreeDepth; }
    // The outermost end finishes a waiting ResetTex.
    void EndTree();
    // Whether the tree plays (only then may ResetTex wait).
    bool InTree() const { return mTreeDepth > 0; }
    // Whether only the outermost play of the pass runs.
    bool InOutermostTree() const { return mTreeDepth == 1; }

    // ---- casts inside casts
    // How many objects are drawing now, one inside another's faces.
    int castDrawDepth = 0;
    // The leaf cast the tree pushed no matrices around (it pushes them
    // itself when it draws by itself), or null.
    GVGLObject* matricesLeftTo = nullptr;
    FaceStateCache faceState;

    // ---- ResetTex between objects of the tree (GVTextureUnitState)
    // Leaves `units`' ResetTex waiting (no GL call); one waiting before
    // from another cache is finished first.
    void DeferResetTex(GVTextureUnitState& units);
    // Runs the waiting ResetTex, if any.
    void FinishDeferredResetTex();
    // The cache whose ResetTex waits, or null.
    GVTextureUnitState* deferredReset() const { return mDeferredReset; }

    // ---- casts drawn together (CastDrawBatch)
    // Off, every cast draws by itself.
    bool batching = true;
    CastDrawBatch batch;
    // Batches drawn in this pass and the casts in them.
    CastDrawBatch::Counts batchCounts;
    // Draws the casts waiting, if any, and empties the batch.
    void FlushCastBatch();

private:
    friend class GVTextureUnitState;
    int mTreeDepth = 0;
    GVTextureUnitState* mDeferredReset = nullptr;
};
