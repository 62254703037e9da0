// One animated channel of one sprite: a keyframe curve and its baked table.
//
// The keys are the elements of a 2D bezier path whose x axis is the
// sprite-local frame (0 = the sprite's start) and whose y axis is the
// channel's value. Element 0 is a move-to (the first key); every later
// element is a line-to (a straight segment into its key) or a curve-to
// (leaving handle, arriving handle, key). Keys stand in increasing x order.
//
// Playback never evaluates the curve: the bake turns it into one float per
// sprite-local frame (mAnimationCode) and drawing only indexes that table.
// Every edit re-bakes. The bake is linear in the number of flattened points
// plus the number of frames and re-flattens only the segments that changed
// since the last bake; edits rebuild the element list in one pass.
//
// The table itself is filled when it is first read, not when the curve is
// baked: opening a document builds thousands of curves whose tables are
// mostly read later (or never), and flattening them all up front was most
// of the open. What a bake decides (key count, the fixed value of an empty
// curve, the table size) is still taken at bake time, so a table filled late
// holds exactly what an eager bake would have put there.
#pragma once

#include "Platform/BezierPath.h"

#include <QPointF>

#include <optional>
#include <utility>
#include <vector>

class ANSpriteAnimation;
class ANCurveEditorSink;
class ANDocumentHost;
class GVSprite;

class ANBezierPath {
public:
    // Flatness used to flatten the curve for the bake (frame and value units).
    static constexpr double kBakeFlatness = 0.1;
    // The flatness a curve keeps for drawing is held to this range (a zero
    // or negative one from a file would flatten every curve as finely as
    // the subdivision allows, each time it is drawn); NaN becomes 1.0.
    static constexpr double kMinFlatness = 0.01;
    static constexpr double kMaxFlatness = 100.0;
    static double SaneFlatness(double flatness);
    // Handles placed by the program are 50 frames long once the keys of the
    // segment are at least this far apart, a quarter of the distance below.
    static constexpr double kLongHandleDistance = 100.0;
    static constexpr double kLongHandleLength = 50.0;
    // MirrorTimeBezier tag that mirrors about the middle of the sprite (any
    // other tag mirrors about the middle of the keys).
    static constexpr int kMirrorAboutSpriteTag = 5009;
    // Cast kind of path sprites, and the channels that make a path cast
    // rebuild its own tables when they are re-baked.
    static constexpr int kPathSpriteKind = 23;
    static constexpr int kPathPositionChannel = 69;
    static constexpr int kPathProfileWidthChannel = 72;

    // Takes the given path (adopted, not copied) or, without one, a new
    // empty path (DefaultBezierPath); then sizes and bakes the table.
    // sprite and spriteAnimationObj may be null (a curve outside any
    // sprite): timing then comes from the table, or is start 0, duration 0.
    ANBezierPath(int axis, GVSprite* sprite, std::optional<platform::BezierPath> path,
                 ANSpriteAnimation* spriteAnimationObj);
    ~ANBezierPath();
    ANBezierPath(const ANBezierPath&) = delete;
    ANBezierPath& operator=(const ANBezierPath&) = delete;

    // An empty path with line width 0.5 and flatness 1.0.
    static platform::BezierPath DefaultBezierPath();
    // Length of a handle placed by the program for keys d frames apart.
    static double DefaultHandleLength(double d);

    // Replaces the table by a zero-filled one of trunc(duration + 1) entries
    // and bakes it. Called whenever the sprite's duration changes.
    void SetDuration();
    // The bake: fills the table from the path (see the .cpp for the rules).
    void MakeParametersCode();

    // ---- reading values (t = global frame, l = sprite-local frame)
    // Entry l of the table when 0 <= l < mAnimationCodeFrames, else 0.0.
    float GetValueAtGlobalTime(int t) const;
    float GetValueAtPlayBackTime() const;
    // Entry l when the curve has keys (l clamped into the table), else mVa.
    float GetValueAtLocalTime(int l) const;

    // ---- keys by index and time
    // Index of the first key whose truncated x equals l; -1 when none lies
    // there; -2 when the curve has no keys.
    int KeyFrameIndexAtGlobalTime(int t) const;
    // trunc(trunc(start) + x of key i); -1 for an index out of range.
    int GetGlobalTimeFromKeyFrameIndex(int i) const;
    // The key point of element i and, when elem is given, its kind; the
    // zero point (elem untouched) when i is out of range.
    QPointF GetPointFromKeyFrameIndex(int i, platform::BezierPath::ElementType* elem = nullptr) const;
    // (truncated x, value) of the first key after / last key before the play
    // head's sprite-local frame, wrapping around; without keys (play-back
    // frame, the channel's fixed value).
    QPointF GetNextKeyPoint() const;
    QPointF GetPreviousKeyPoint() const;
    // Adds the truncated x of every key (sprite-local frames) that is not in
    // the list yet; answers the list.
    std::vector<double>& CollectKeyFrameMarkerLocations(std::vector<double>& list) const;

    // ---- editing keys (each re-bakes)
    // Inserts or replaces a key at p (x = sprite-local frame, y = value). The
    // new segment is straight when Option is held without Command in the
    // event being processed.
    void InsertKeyFrameAtPoint(QPointF p);
    // The same with the segment kind given (tests, scripted edits).
    void InsertKeyFrameAtPoint(QPointF p, bool straight);
    // Removes the key at global frame t; false when l < 0, l > duration or no
    // key lies there.
    bool RemoveKeyFrameAtGlobalTime(int t);
    // Moves key i (with its handles) to sprite-local frame toSpriteTime.
    void MoveKeyFrameIndex(int i, int toSpriteTime);
    // Moves key i (with its handles) vertically to the value to.
    void SetValueAtKeyFrameIndex(int i, float to);
    // Sets the value at global frame t: the key there, or the whole curve
    // moved vertically when no key lies at t.
    void SetValueAtGlobalTime(int t, float to);
    void SetValueAtPlayBackTimeTo(float v);

    // ---- whole-curve transforms
    void FlipBezier();
    void MirrorTimeBezier(int tag);
    void TranslateBezierX(float dx, float Y);
    // Scales the keys (and handles) in place along x / y and re-bakes.
    void ScaleBezierX(float xFactor);
    void ScaleBezierY(float yFactor);
    // Keeps a copy of the path (and mVa) for the resample, translate and
    // shift below, which all start from that copy.
    void PrepareBezierResample();
    void ResampleBezier(float f);
    void TranslateResampledBeziersX(float dx, float Y);
    // Inserts (k > 0) or deletes (k < 0) frames at global frame `frame`,
    // starting from the copy: keys before the frame stay; when deleting, the
    // keys in [frame, frame + |k|) are removed and the keys from frame + |k|
    // on move by k; when inserting, the keys from the frame on move by k.
    void ShiftAllKeyFramesFromLocalTime(int frame, int insertedFrames);
    // The same operation on the current path (no copy needed), for the
    // sprite's insert and delete frames command.
    void ShiftKeyFramesAfterGlobalTime(int frame, int insertedFrames);

    // ---- the curve editor's direct edits of keys and handles
    // A handle is a control point next to key i: kind 1 (incoming) is the
    // second control point of element i, kind 2 (outgoing) the first control
    // point of element i + 1; each exists only on a curve element.
    static constexpr int kIncomingHandle = 1;
    static constexpr int kOutgoingHandle = 2;
    // Answered for a key that does not exist, so that a neighbour lookup
    // can tell "none" from a real point.
    static constexpr double kNoSpotCoordinate = 1000000.0;
    // A handle this close to its key is collapsed: that side has no tangent.
    static constexpr double kCollapsedHandleDistance = 0.01;
    // How far a handle brought out of its key goes to the side.
    static constexpr double kShownHandleOffset = 50.0;
    // The on-curve point of element i, (kNoSpotCoordinate, kNoSpotCoordinate)
    // when i is not an element.
    QPointF GetSpotPoint(int i) const;
    std::optional<QPointF> HandlePoint(int key, int kind) const;
    // Writes a handle's control point; nothing when that handle does not
    // exist. No bake (the caller bakes once after a batch).
    void SetHandlePoint(int key, int kind, QPointF p);
    // The factors that keep key i's handles at their proportional place
    // between the key and its neighbours while it moves; 0 for a side
    // without a handle or a neighbour.
    std::pair<double, double> HandleFactors(int key) const;
    // Moves key i to p and its handles with it: each handle moves rigidly,
    // or, with a non-zero factor, keeps its proportional x between the key
    // and that neighbour. Writes exactly the end point of element i, its
    // second control point and the first control point of element i + 1,
    // then bakes. Non-finite targets are refused.
    void DragKeyTo(int key, QPointF p, double f1, double f2);
    // Handle drags: the opposite handle turns to stay opposite through the
    // key (Mirror: at the given length; MirrorEqual: as long as the dragged
    // one) or stays where it is (Independent). Bakes.
    enum class OppositeHandle { Mirror, MirrorEqual, Independent };
    void DragHandleTo(int key, int kind, QPointF p, OppositeHandle opposite, double oppositeLength);
    // Shows or hides one handle of key i, only when that changes: a hidden
    // handle collapses onto its key, a shown collapsed one comes out
    // kShownHandleOffset to its side. No bake.
    void ShowHandle(int key, int kind, bool show);
    // Context menu modes: 0 none, 1 incoming only, 2 outgoing only, 3 both.
    // A hidden handle collapses onto its key; a shown collapsed one comes
    // out kShownHandleOffset to its side. Other modes do nothing. Bakes.
    void ChangeKeyHandles(int key, int mode);
    // The bake's flattened polyline of the keys as they stand now, and per
    // element one past its last point (empty ends when the path is not a
    // keyframe curve). Read-only: for drawing and hit-testing in view.
    const std::vector<QPointF>& FlattenedPoints() const { return flattenedPolyline(); }
    const std::vector<size_t>& FlattenedSegmentEnds() const
    {
        flattenedPolyline();
        return mFlat.ends;
    }

    // ---- accessors
    int mAxis() const { return m_mAxis; }
    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    ANCurveEditorSink* mBeziersObj() const { return m_mBeziersObj; }
    GVSprite* mSprite() const { return m_mSprite; }
    ANSpriteAnimation* mSpriteAnimationObj() const { return m_mSpriteAnimationObj; }
    // The keys. The curve editor and the key handle commands edit the path
    // in place; they call MakeParametersCode afterwards.
    const platform::BezierPath& mBP() const { return m_mBP; }
    // A table still owed is filled first: it belongs to the keys as they
    // were at the last bake, not as an in-place edit leaves them.
    platform::BezierPath& mBP()
    {
        ensureCode();
        return m_mBP;
    }
    // Replaces the keys (no bake).
    void setMBP(platform::BezierPath path)
    {
        ensureCode();
        m_mBP = std::move(path);
        m_mBP.setFlatness(SaneFlatness(m_mBP.flatness()));
    }
    // Replaces the keys for a bake the caller makes at once (SetDuration or
    // MakeParametersCode): the table owed by the last bake is not filled
    // first, as that bake replaces it unread.
    void SetKeysBeforeBake(platform::BezierPath path)
    {
        m_mBP = std::move(path);
        m_mBP.setFlatness(SaneFlatness(m_mBP.flatness()));
        m_mCodeOwed = true;
    }
    const std::optional<platform::BezierPath>& mBPCopy() const { return m_mBPCopy; }
    float mVa() const { return m_mVa; }
    float mVaCopy() const { return m_mVaCopy; }
    int mTotKeyFrames() const { return m_mTotKeyFrames; }
    bool mShown() const { return m_mShown; }
    const float* mAnimationCode() const
    {
        ensureCode();
        return m_mAnimationCode.data();
    }
    int mAnimationCodeFrames() const { return static_cast<int>(m_mCodeFrames); }
    // Entry 0 of the table (mAnimationCodeFrames() must be above 0). Reads
    // only the keys up to frame 0 when the table is not filled yet.
    float FirstFrameValue() const;
    // The document's play-back frame (never null).
    const int* mPlayBackTimePtr() const;

    // Start and duration of the owning sprite, read each time.
    double SpriteStart() const;
    double SpriteDuration() const;

private:
    using Elements = std::vector<platform::BezierPath::Element>;

    // The flattened path of the last bake, kept per segment so that the next
    // bake flattens only the segments an edit changed (flattening dominates
    // the bake). Segments are matched by the unchanged elements at the start
    // and at the end of the path, which is what every key edit leaves.
    struct FlatCache {
        Elements source;              // the elements the cache was built from
        std::vector<QPointF> points;  // the polyline, segment after segment
        std::vector<size_t> ends;     // ends[j]: one past element j's last point
        std::uint64_t generation = 0; // the path's elementsGeneration() then
    };
    const std::vector<QPointF>& flattenedPolyline() const;
    // The whole flattened polyline into `out`, the cache left alone.
    void flattenWhole(std::vector<QPointF>& out) const;
    // Fills the table when a bake left it owed.
    void ensureCode() const
    {
        if (m_mCodeOwed)
            fillCode();
    }
    void fillCode() const;

    void replaceElements(Elements elements);
    float fixedValue() const;
    int localFrame(int t) const;
    int playBackTime() const;
    int keyFrame(int i) const; // truncated x of key i
    void afterWholeCurveChange();
    void notifyCurveEditor();
    static Elements shiftedElements(const Elements& in, int frame, int k, int start);

    ANDocumentHost* m_mMainObj = nullptr;
    ANCurveEditorSink* m_mBeziersObj = nullptr;
    GVSprite* m_mSprite = nullptr;
    ANSpriteAnimation* m_mSpriteAnimationObj = nullptr;
    std::optional<platform::BezierPath> m_mBPCopy;
    float m_mVa = 0.0f;
    float m_mVaCopy = 0.0f;
    int m_mTotKeyFrames = 0;
    int m_mAxis = 0;
    platform::BezierPath m_mBP;
    mutable std::vector<float> m_mAnimationCode;
    size_t m_mCodeFrames = 0;     // the table's size, filled or not
    float m_mCodeFixed = 0.0f;    // the fixed value at the last bake
    mutable bool m_mCodeOwed = false;
    mutable bool m_mFilledOnce = false; // a table was filled (the flattening is kept from then on)
    bool m_mShown = false;
    mutable FlatCache mFlat;
};
