// One timed instance of one scene object on the timeline.
//
// A sprite has a start frame and a duration, belongs to one node of the
// sprite tree (which holds its name, on/off and lock flags and its place in
// the outline), owns its cast and its parameter table of 76 channels, and
// keeps the sprites whose casts follow it. Every edit of an animated value
// goes through the sprite's parameter codes:
//   0-75  animated channel n, at the play head
//   1101  start frame, 1102 end frame (start + duration), 1103 duration
//   other a fixed parameter of the cast
//
// Timing lives in the frame of the sprite's score bar: origin x = start
// frame, width = duration in frames, origin y = outline row x 20, height
// 19. The bar's drawing and mouse handling are a separate view over this
// model; the model keeps the frame.
//
// Dictionaries ("spriteDict"): "start" and "duration" (ints, truncated),
// "gTimeDict" (the parameter table) and "castDict" (the cast).
//
// The keyframe commands (setting, removing, moving keys, inserting and
// deleting frames, handles, copy and paste of values) are implemented in
// GVSpriteKeyFrames.cpp; reading older dictionaries in GVSpriteDict.cpp.
#pragma once

#include "Classes/Objects/GVGLObject.h"
#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QFont;
class ANAnimation;
class ANBezierPath;
class ANSpriteAnimation;
class ANUtilities;
class ANCurveEditorSink;
class GVGLManager;
class ANInspectorSink;
class ANDocumentHost;
class ANTimelineSink;
class ANTimingKeyBuffer;
class GVTreeNode;

class GVSprite {
public:
    // The object version of documents written now; older dictionaries are
    // upgraded step by step.
    static constexpr int kCurrentObjectVersion = 190000;
    // Starts and durations are whole frames kept in floats; beyond 2^24 a
    // float no longer holds every frame, and tables of that size are not
    // reasonable, so such values from a file leave the sprite out.
    static constexpr double kMaxFrames = 16777216.0;
    // Timing of a dictionary without "start".
    static constexpr float kDefaultStart = 100.0f;
    static constexpr float kDefaultDuration = 300.0f;
    // Height of a bar and of an outline row in the score.
    static constexpr float kBarHeight = 19.0f;
    static constexpr float kRowHeight = 20.0f;
    // Parameter codes of the timing.
    static constexpr int kTagStart = 1101;
    static constexpr int kTagEnd = 1102;
    static constexpr int kTagDuration = 1103;
    // Cast kinds the sprite treats specially.
    static constexpr int kKindGroup = 0;
    static constexpr int kKindText = 12;
    static constexpr int kKindCamera = 18;
    static constexpr int kKindCounter = 19;
    static constexpr int kKindLight = 21;
    static constexpr int kKindChart = 22;
    static constexpr int kKindPath = 23;

    // Makes the sprite of a tree node from its sprite dictionary. Null when
    // the dictionary has no cast dictionary, names a cast class that is not
    // registered, holds a start or duration beyond kMaxFrames, or the cast
    // cannot be made. objectVersion is the version of the document being
    // read (the document controller's gCurrentObjectVersion).
    static std::unique_ptr<GVSprite> Create(GVTreeNode* item, const platform::Dict& spriteDict,
                                            int objectVersion = kCurrentObjectVersion);
    ~GVSprite();
    GVSprite(const GVSprite&) = delete;
    GVSprite& operator=(const GVSprite&) = delete;

    // ---- dictionaries
    // Loads the sprite dictionary (upgrading an older one first). False
    // when it cannot be used; the sprite is then not usable either.
    bool SetDict(const platform::Dict& spriteDict, int objectVersion = kCurrentObjectVersion);
    platform::Dict GetDict() const;
    // Kind and offered channels from the class named in "castDict".
    bool InitParametersFlags(const platform::Dict& spriteDict);
    // Creates the parameter table on first use, reloads it afterwards.
    void InitParametersArray(const platform::Dict* timeDict);
    bool CreateCastFromDict(const platform::Dict& castDict);

    // ---- undo snapshots
    platform::Dict GetUndoSpriteDict() const;
    void SetUndoSpriteDict(const platform::Dict& dict);
    platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const;
    void SetUndoCastDict(const platform::Dict& dict);

    // ---- reading older dictionaries
    // Edits the sprite dictionary in place for a document of the given
    // object version.
    void UpdateSpriteDict(platform::Dict& spriteDict, int objectVersion) const;
    // From this object version on, UpdateSpriteDict leaves a sprite that
    // has a time dictionary as it is (raise it with any newer update).
    static constexpr int kOldestUnchangedVersion = 155000;
    // Builds a time dictionary from the old one-path-per-channel layout.
    platform::Dict UpdateBezierPaths(platform::Array bezierArray, const platform::Dict& castDict,
                                     const platform::Dict* scalarValuesDict = nullptr) const;
    // The current channel of an old channel number, by the sprite's kind;
    // -1 when the channel is dropped.
    int UpdateParameterTag(int oldTag) const;
    // Keys that older path documents lacked, added once the sprite exists.
    void UpdateKeyFramesToNewVersion(const platform::Dict& spriteDict, int objectVersion);

    // ---- timing and parameters
    const QRectF& frame() const { return mFrame; }
    void setFrame(const QRectF& frame);
    float start() const { return static_cast<float>(mFrame.x()); }
    float duration() const { return static_cast<float>(mFrame.width()); }
    float GetTimeParameter(int code) const;
    void SetTimeParameter(int code, float to);
    void IncreaseTimeParameter(int code, float delta);
    void SetTiming(int code, float to);
    bool ShouldPlayFrame(int frame) const;
    // Asks for the fields the tree's play reads, without waiting for them.
    void PrefetchFields() const
    {
        __builtin_prefetch(&mFrame);
        __builtin_prefetch(&m_mItem);
        __builtin_prefetch(&mOwnersList);
        __builtin_prefetch(&m_mCastOfSprite);
        __builtin_prefetch(&m_mIsPlaying);
        __builtin_prefetch(&m_mSpriteKind);
    }
    // Places the sprite's cast at a global frame in a drawing pass.
    bool PlaceObjectAtTime(int frame, DrawPass& pass);
    void TurnSpriteOutPlayBack();
    void ResetSpriteTime();
    bool GetLocked() const;
    void SetLocked(bool locked);
    float GetRealPos(int code) const;
    void SetLatestSize();
    const std::array<float, 4>& GetLatestSize() const { return mLatestSize; }

    // ---- owners: sprites whose casts follow this sprite
    void AddOwner(GVSprite* sprite);
    void RemoveOwner(GVSprite* sprite);
    // Null when there are no owners.
    const std::vector<GVSprite*>* mOwners() const { return mOwnersList ? &*mOwnersList : nullptr; }
    GVSprite* HasOwnerChart() const;
    void AbandonSprite();

    // ---- forwarding to the cast
    void SetCanDraw(bool canDraw);
    float GetRadius() const;
    void SetRadius(float radius);
    int GetSlices() const;
    void SetSlices(int slices);
    void SetSpriteReceiveLights(bool on);
    bool GetShowInternalFaces() const;
    void SetShowInternalFaces(bool on);
    bool GetDepth() const;
    void SetDepth(bool on);
    void SetAfterEditing();
    void SetBeforeEditing();
    void CreateTextureFromText();
    // The text commands of the stage window, on casts that hold a styled
    // text; each answers whether the text changed. The colour and the
    // font go to every character; the alignment (a tag of
    // platform::TextAlignment) to every paragraph, of 2D texts and
    // counters only.
    bool SetTextForeColor(const QColor& color);
    bool SetTextAlignment(int alignment);
    bool SetTextFont(const QFont& font);
    // The cast keys those commands' undo steps record.
    static const QStringList& TextUndoKeys();
    void SetSelectedMultiSprite(bool on);
    void UpdatePathTimeCodeLength(int granularity);
    // Face colours and surfaces of the cast. Without a cast: an invalid
    // colour, false, and nothing changes. SetColorToAllFaces answers whether
    // it reached a cast.
    QColor GetColorFromFace(int face) const;
    void SetColor(const QColor& color, int toFace);
    bool SetColorToAllFaces(const QColor& color);
    bool GetSurfaceOnFromFace(int face) const;
    void SetSurfaceOn(bool on, int toFace);

    // ---- selection
    void SetSelected(bool selected);
    // The sprite's and its cast's flags alone, without asking the score to
    // redraw: for a caller that changes many sprites and asks once.
    void SetSelectedFlags(bool selected);
    // The same as SetSelected, in the form delayed calls use.
    void SetSelectedObj(bool selected) { SetSelected(selected); }
    bool isSelected() const { return mSelected; }

    // ---- place in the score
    // mItemRow becomes the node's outline row (-1 when the timeline does not
    // show it, the row kept then) and the bar's y follows it.
    void UpdateRow();
    // Shows or hides the bar; showing puts it at its row.
    void SetIsVisible(bool visible);

    // ---- whole-sprite curve operations
    void PrepareBezierResample();
    void ResampleBeziers(float f);
    void ShiftAllKeyFramesFromLocalTime(int frame, int insertedFrames);
    static platform::BezierPath DefaultBezierPath();
    void ResampleForExportingMovie(float factor, bool resampleBack);

    // ---- keyframe editing (GVSpriteKeyFrames.cpp)
    // One key found at one time on one animated channel.
    struct KeyFrameElement {
        int bezierPathIndex = 0; // channel
        int indexElement = 0;    // index of the key in the channel's curve
        int globalTime = 0;      // global frame at which it was collected
        bool operator==(const KeyFrameElement&) const = default;
    };
    // Handles of a key, as offsets from the key point.
    struct HandlePoints {
        std::optional<QPointF> greenHandle;  // arriving handle (key is a curve-to)
        std::optional<QPointF> orangeHandle; // leaving handle (next is a curve-to)
    };

    static void GetMinAxis(int* minAxis, int* maxAxis, int tag);
    bool AddKeyFrames(int tag);
    bool ExecuteActionFromKeyFramePopUp(int tag, int superMenuTag);
    bool RemoveKeyFrames(int tag);
    bool RemoveAllKeyFramesFromAllAxes();
    bool RemoveAllKeyFramesFromAxis(int tag);
    bool RemoveAllPointsFromKeyFrame();
    void CollectKeyFrameElementsAtGlobalTime(int t);
    // The number-object forms of the delayed calls.
    void CollectKeyFrameElementsAtGlobalTimeID(int t) { CollectKeyFrameElementsAtGlobalTime(t); }
    void RemoveKeyFrameElements() { m_gKeyFrameElements.clear(); }
    const std::vector<KeyFrameElement>& gKeyFrameElements() const { return m_gKeyFrameElements; }
    void MoveKeyFrameElementsToGlobalTime(float t);
    void MoveKeyFrameElementsToGlobalTimeID(int t) { MoveKeyFrameElementsToGlobalTime(static_cast<float>(t)); }
    int* SeeIfPlayBackTimeIsKeyFrame();
    bool SeeIfPlayBackTimeIsKeyFrameForPos(int channel) const;
    bool IsKeyFrameOnAtGlobalTime(int t, int tag) const;
    std::vector<bool> CollectKeyFrameOnOff(int t) const;
    // -1 when the frame is not a marker location.
    int IndexOfKeyFrameMarkerLocation(int localFrame) const;
    void ResampleKeyFramesLocations(float oldDuration);
    // With keep, every channel's keys are appended to it before they
    // shift (as they are when the sprite refuses the shift), for an undo
    // step that puts them back.
    void ShiftPointsAfter(int frame, int to, ANTimingKeyBuffer* keep = nullptr);
    std::optional<HandlePoints> GetHandlePointsFromAxis(int channel, int atGlobalTime) const;
    void SetHandlePoint(int which, int ofAxis, int atGlobalTime, QPointF toPoint);
    static QPointF GetPoint(int index, const platform::BezierPath& fromPath,
                            platform::BezierPath::ElementType* elem = nullptr);
    // Switches the segment into the key at spotOrigin between curve and
    // straight line. (The curve editor's spot, when there is one, is
    // updated by the curve editor.)
    void ChangeKindPoint(int pathIndex, QPointF spotOrigin);
    void CopyPositions() const;
    void PastePositions();
    void CopySpriteValues() const;
    bool PasteSpriteValues();
    int gDraggedKeyFrame() const { return m_gDraggedKeyFrame; }

    // Process-wide copied values, kept until the next copy. The timeline's
    // paste-values dialog adds "changeStart", "changeDuration",
    // "changeResample" and "paramTagsToPaste" to the sprite values.
    static platform::Array& CopiedFrameValues();
    static platform::Dict& CopiedSpriteValues();

    // ---- accessors
    GVTreeNode* mItem() const { return m_mItem; }
    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    GVGLManager* mDocObj() const { return m_mDocObj; }
    ANTimelineSink* mSpritesObj() const { return m_mSpritesObj; }
    ANAnimation* mAnimationObj() const { return m_mAnimationObj; }
    void setMAnimationObj(ANAnimation* clock) { m_mAnimationObj = clock; }
    ANUtilities* mANUtilObj() const { return m_mANUtilObj; }
    ANInspectorSink* mInspectorObj() const { return inspector(); }
    ANCurveEditorSink* mBeziersObj() const { return beziers(); }
    ANSpriteAnimation* mParams() const { return m_mParams.get(); }
    // The 76 current values the cast reads (null before the table exists).
    float* CurrentParameterValues() const;
    const GVParameterFlags& GetParametersFlags() const { return mParametersFlags; }
    const std::vector<int>& GetParametersActive() const { return mParametersActive; }
    int mTotParametersActive() const { return static_cast<int>(mParametersActive.size()); }
    bool mIsPlaying() const { return m_mIsPlaying; }
    int mItemRow() const { return m_mItemRow; }
    int mSpriteKind() const { return m_mSpriteKind; }
    GVGLObject* mCastOfSprite() const { return m_mCastOfSprite.get(); }
    bool GetLastCameraDrawMeOrtho() const { return gLastCameraDrawMeOrtho; }
    void SetLastCameraDrawMeOrtho(bool ortho) { gLastCameraDrawMeOrtho = ortho; }
    bool gIsVisible() const { return m_gIsVisible; }
    QString name() const;
    void SetSpriteName(const QString& name);
    // The play head (the clock's play-back frame). Until the clock exists
    // the sprite and its table share a frame of the table's own.
    int PlayBackTime() const;
    void setMPlayBackTimePtr(int* p);
    // The play head the sprite and its table read (null until one is set).
    int* mPlayBackTimePtr() const;
    const platform::Dict* mExportingOldParamsDict() const
    {
        return mExportingOldParams ? &*mExportingOldParams : nullptr;
    }

private:
    // The cast's styled text, none when it has none or it is empty.
    std::optional<platform::ANAttributedString> NonEmptyCastString() const;
    explicit GVSprite(GVTreeNode* item);
    void InitVariables();
    // Channels of a tag for the commands that consult the offered flags.
    bool anyOffered(int minAxis, int maxAxis) const;
    bool isOffered(int channel) const;
    // The table's curve of a channel, or null.
    ANBezierPath* curve(int channel) const;
    // The sprites whose timing moves with this one: this sprite, then the
    // sprites of every node below its node.
    std::vector<GVSprite*> affectedSprites();
    bool isCurrentSprite() const;
    // The controllers, read from the application controller each time
    // (the curve editor is made after the first documents can exist).
    ANCurveEditorSink* beziers() const;
    ANInspectorSink* inspector() const;
    ANTimelineSink* timeline() const;
    // After a key edit of the current sprite: the inspector re-reads its
    // values and the curve editor reloads.
    void refreshCurrentSprite();
    // Adds a key at the play head to one channel with its present value.
    bool addKeyAtPlayHead(int channel);
    bool refusesKeyEdits() const;
    void suspendDrawing(bool suspend);

    GVTreeNode* m_mItem = nullptr;
    ANDocumentHost* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    ANTimelineSink* m_mSpritesObj = nullptr;
    ANAnimation* m_mAnimationObj = nullptr;
    ANUtilities* m_mANUtilObj = nullptr;
    ANInspectorSink* m_mInspectorObj = nullptr;
    ANCurveEditorSink* m_mBeziersObj = nullptr;
    int m_mItemRow = 0;
    bool mSelected = false;
    bool m_gIsVisible = false;
    bool gLastCameraDrawMeOrtho = false;
    std::array<float, 4> mLatestSize{1.0f, 1.0f, 1.0f, 0.0f};
    GVParameterFlags mParametersFlags{};
    std::vector<int> mParametersActive;
    std::vector<KeyFrameElement> m_gKeyFrameElements;
    int m_gDraggedKeyFrame = -1;
    bool mDrawingWasOn = true;
    // The table outlives the cast, which reads the table's current values
    // for as long as it lives: declared first, destroyed last.
    std::unique_ptr<ANSpriteAnimation> m_mParams;
    std::unique_ptr<GVGLObject> m_mCastOfSprite;
    bool m_mIsPlaying = false;
    int m_mSpriteKind = 0;
    std::optional<std::vector<GVSprite*>> mOwnersList;
    std::optional<platform::Dict> mExportingOldParams;
    int* m_mPlayBackTimePtr = nullptr;
    QRectF mFrame;
};
