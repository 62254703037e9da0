// Keyframe commands of a sprite: keys at the play head, removing keys,
// fixing channels, moving the keys of one time, inserting and deleting
// frames, handles, segment kind, and copy and paste of values.
//
// Times are global frames unless said otherwise; l = t - trunc(start) is
// the sprite-local frame. Locked sprites refuse every command.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Document/AnimoraAdditions.h"

#include <algorithm>
#include <cmath>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

// These three tags tell ExecuteActionFromKeyFramePopUp where a new key takes its value from; it
// refuses any other.
constexpr int kSuperTagPresentValue = -101;
constexpr int kSuperTagPreviousKey = -102;
constexpr int kSuperTagNextKey = -103;

bool validChannel(int n)
{
    return n >= 0 && n < kGVParameterCount;
}

// A curve element stores its two control points first and its end point third; the other types
// keep their point in the first slot.
QPointF keyPointOf(const BezierPath::Element& e)
{
    return e.type == BezierPath::CurveTo ? e.points[2] : e.points[0];
}

// Packs x as width and y as height. pointFromValue unpacks them in the same order, so the two must
// change together.
QString pointString(QPointF p)
{
    return AnimoraAdditions::StringFromSize(QSizeF(p.x(), p.y()));
}

// No value means that no handle was stored, which keeps it apart from a stored handle of length
// zero.
std::optional<QPointF> pointFromValue(const Value& v)
{
    if (!v.isString())
        return std::nullopt;
    const QSizeF s = AnimoraAdditions::SizeFromString(v.toString());
    return QPointF(s.width(), s.height());
}

} // namespace

// ---- helpers ----------------------------------------------------------------

bool GVSprite::refusesKeyEdits() const
{
    // The player edits nothing; a locked sprite refuses every key command.
    return !m_mParams || GetLocked() || platform::isPlayer();
}

// The range is checked before the flags are indexed, so group tags such as 7103 can be passed in
// and simply answer false.
bool GVSprite::isOffered(int channel) const
{
    return validChannel(channel) && mParametersFlags[static_cast<size_t>(channel)] != 0;
}

bool GVSprite::anyOffered(int minAxis, int maxAxis) const
{
    for (int n = minAxis; n <= maxAxis; ++n) {
        if (isOffered(n))
            return true;
    }
    return false;
}

// Keeps the channel's present value by sampling it where the key will go. The sample takes a local
// frame and the new key a global one: with start 10.8 and the play head at 25, it reads frame 15
// and sets the key at 25.
bool GVSprite::addKeyAtPlayHead(int channel)
{
    if (!m_mParams || !validChannel(channel))
        return false;
    const int t = PlayBackTime();
    const int l = t - static_cast<int>(std::trunc(start()));
    const float v = m_mParams->GetAnimatedParameter(channel, l);
    return m_mParams->AddKeyFrameToAxis(channel, t, v, false);
}

// Calls must come in pairs and must not nest: a second suspend would record the state as off, and
// the resumes would then leave drawing off.
void GVSprite::suspendDrawing(bool suspend)
{
    // Drawing runs on this same thread, so no draw is pending once the
    // flag is down; the cast gets its former state back afterwards.
    if (!m_mCastOfSprite)
        return;
    if (suspend) {
        mDrawingWasOn = m_mCastOfSprite->canDraw();
        m_mCastOfSprite->SetCanDraw(false);
    } else {
        m_mCastOfSprite->SetCanDraw(mDrawingWasOn);
    }
}

// ---- channel groups ---------------------------------------------------------

void GVSprite::GetMinAxis(int* minAxis, int* maxAxis, int tag)
{
    // Turns a tag into an inclusive channel range, so 7105 gives 6 to 8. A tag not listed names
    // itself. Hence 34 means the group 34 to 37, while 35 means that channel alone. Either output
    // may be null.
    int lo = tag;
    int hi = tag;
    switch (tag) {
    case 34: lo = 34; hi = 37; break;
    case 38: lo = 38; hi = 41; break;
    case 42: lo = 42; hi = 45; break;
    case 7103: lo = 0; hi = 2; break;
    case 7104: lo = 3; hi = 5; break;
    case 7105: lo = 6; hi = 8; break;
    case 7106: lo = 9; hi = 11; break;
    case 7107: lo = 12; hi = 14; break;
    case 7108: lo = 17; hi = 19; break;
    case 7109: lo = 20; hi = 22; break;
    case 7110: lo = 25; hi = 27; break;
    case 7111: lo = 28; hi = 30; break;
    default: break;
    }
    if (minAxis)
        *minAxis = lo;
    if (maxAxis)
        *maxAxis = hi;
}

// ---- setting keys at the play head -------------------------------------------

bool GVSprite::AddKeyFrames(int tag)
{
    // Sets keys on the offered channels of the group and skips the rest: for 7103 with channel 1
    // not offered, keys go on 0 and 2. One added key is enough for true.
    if (refusesKeyEdits())
        return false;
    int lo = 0;
    int hi = 0;
    GetMinAxis(&lo, &hi, tag);
    if (!anyOffered(lo, hi))
        return false;
    int added = 0;
    for (int n = lo; n <= hi; ++n) {
        if (isOffered(n) && addKeyAtPlayHead(n))
            ++added;
    }
    refreshCurrentSprite();
    return added > 0;
}

bool GVSprite::ExecuteActionFromKeyFramePopUp(int tag, int superMenuTag)
{
    // Sets keys on a range at the play head, taking each value from the present curve or from the
    // neighbouring key, as superMenuTag says.
    if (refusesKeyEdits())
        return false;
    if (superMenuTag != kSuperTagPresentValue && superMenuTag != kSuperTagPreviousKey
        && superMenuTag != kSuperTagNextKey)
        return false;
    int lo = 0;
    int hi = 0;
    if (tag == 7100) {
        lo = 0;
        hi = kGVParameterCount - 1;
    } else if (tag == 7101) {
        lo = 0;
        hi = 8;
    } else if (tag == 7102) {
        // The same tag covers other channels on a camera or a light, because those kinds keep
        // their values in blocks of their own.
        if (m_mSpriteKind == kKindCamera) {
            lo = 17;
            hi = 22;
        } else if (m_mSpriteKind == kKindLight) {
            lo = 25;
            hi = 30;
        } else {
            lo = 0;
            hi = 5;
        }
    } else if (m_mSpriteKind == kKindLight && tag >= 10009 && tag <= 10020) {
        // Twelve tags fall into three groups of four. Integer division finds the group: 10014
        // gives (5 / 4) * 4 = 4, so the range is 38 to 41.
        lo = 34 + ((tag - 10009) / 4) * 4;
        hi = lo + 3;
    } else {
        GetMinAxis(&lo, &hi, tag);
    }
    const int t = PlayBackTime();
    const int l = t - static_cast<int>(std::trunc(start()));
    int added = 0;
    // The clamp keeps channels valid. A tag beyond the channel count leaves the lower bound above
    // the upper one, and the loop does nothing.
    for (int n = std::max(lo, 0); n <= std::min(hi, kGVParameterCount - 1); ++n) {
        float v = 0.0f;
        if (superMenuTag == kSuperTagPresentValue)
            v = m_mParams->GetAnimatedParameter(n, l);
        else if (superMenuTag == kSuperTagPreviousKey)
            v = static_cast<float>(m_mParams->GetPreviousKeyPointFromAxis(n).y());
        else
            v = static_cast<float>(m_mParams->GetNextKeyPointFromAxis(n).y());
        if (m_mParams->AddKeyFrameToAxis(n, t, v, false))
            ++added;
    }
    refreshCurrentSprite();
    return added > 0;
}

// ---- removing keys ----------------------------------------------------------

bool GVSprite::RemoveKeyFrames(int tag)
{
    // Removal is also refused while an export runs, so that the curves do not lose keys under it.
    if (ExportRunning() || refusesKeyEdits())
        return false;
    int lo = 0;
    int hi = 0;
    GetMinAxis(&lo, &hi, tag);
    if (!anyOffered(lo, hi))
        return false;
    const int t = PlayBackTime();
    int removed = 0;
    // The cast may not draw while its curves are being changed. Each way out after this point has
    // to resume drawing.
    suspendDrawing(true);
    for (int n = lo; n <= hi; ++n) {
        if (isOffered(n) && m_mParams->RemoveKeyFrameFromAxis(n, t))
            ++removed;
    }
    suspendDrawing(false);
    refreshCurrentSprite();
    return removed > 0;
}

namespace {

// Shared by both "remove all keys" commands.
struct FixChannels {
    // Turns animated channels into fixed ones that keep the value they have at the play head. It
    // indexes the flags without a range check, so the caller must pass valid bounds.
    static bool run(GVSprite& sprite, ANSpriteAnimation& params, int lo, int hi, bool onlyOffered,
                    const GVParameterFlags& flags, int playHead)
    {
        const double s = std::trunc(static_cast<double>(sprite.start()));
        int l = playHead - static_cast<int>(s);
        // Outside the sprite the first frame is used. With start 100 and duration 50, a play head
        // at 90 gives -10 and so 0, while 150 gives 50, which is still accepted.
        if (l < 0 || l > sprite.duration())
            l = 0;
        bool any = false;
        for (int n = lo; n <= hi; ++n) {
            if (onlyOffered && !flags[static_cast<size_t>(n)])
                continue;
            // Read before the curve is deleted, since afterwards there is nothing left to sample.
            const float v = params.GetAnimatedParameter(n, l);
            // A channel where nothing was deleted keeps its state and does not count as a change.
            if (params.DeleteDynamicParameter(n)) {
                params.SetAnimatedParameter(n, v);
                any = true;
            }
        }
        return any;
    }
};

} // namespace

bool GVSprite::RemoveAllKeyFramesFromAllAxes()
{
    if (ExportRunning() || refusesKeyEdits())
        return false;
    suspendDrawing(true);
    const bool any = FixChannels::run(*this, *m_mParams, 0, kGVParameterCount - 1, true, mParametersFlags,
                                      PlayBackTime());
    suspendDrawing(false);
    refreshCurrentSprite();
    return any;
}

bool GVSprite::RemoveAllKeyFramesFromAxis(int tag)
{
    if (ExportRunning() || refusesKeyEdits())
        return false;
    int lo = 0;
    int hi = 0;
    GetMinAxis(&lo, &hi, tag);
    // Clamped here because FixChannels::run indexes the flags directly, and an unlisted tag comes
    // back from GetMinAxis as its own range.
    lo = std::max(lo, 0);
    hi = std::min(hi, kGVParameterCount - 1);
    suspendDrawing(true);
    const bool any = FixChannels::run(*this, *m_mParams, lo, hi, true, mParametersFlags, PlayBackTime());
    suspendDrawing(false);
    refreshCurrentSprite();
    return any;
}

bool GVSprite::RemoveAllPointsFromKeyFrame()
{
    // Removes the keys recorded by CollectKeyFrameElementsAtGlobalTime, which has to be called
    // first; with nothing recorded it answers false.
    if (refusesKeyEdits())
        return false;
    int removed = 0;
    suspendDrawing(true);
    // Keys are found by their time and not by the recorded index.
    for (const KeyFrameElement& e : m_gKeyFrameElements) {
        if (m_mParams->RemoveKeyFrameFromAxis(e.bezierPathIndex, e.globalTime))
            ++removed;
    }
    suspendDrawing(false);
    // The recorded indexes no longer describe the curves.
    m_gKeyFrameElements.clear();
    if (removed > 0) {
        m_mParams->CollectKeyFrameMarkerLocations();
        refreshCurrentSprite();
    }
    return removed > 0;
}

// ---- collecting and moving the keys of one time -----------------------------

void GVSprite::CollectKeyFrameElementsAtGlobalTime(int t)
{
    // Records at most one key for each animated channel, with its index and time. The old record
    // is cleared first, so a sprite without curves ends up with an empty one.
    m_gKeyFrameElements.clear();
    if (!m_mParams)
        return;
    for (int n : m_mParams->mDynamicIndexes()) {
        ANBezierPath* c = m_mParams->mDynamicParameters(n);
        if (!c)
            continue;
        const int index = c->KeyFrameIndexAtGlobalTime(t);
        if (index >= 0)
            m_gKeyFrameElements.push_back(KeyFrameElement{n, index, t});
    }
}

void GVSprite::MoveKeyFrameElementsToGlobalTime(float t)
{
    if (m_gKeyFrameElements.empty() || refusesKeyEdits())
        return;
    // Curves take local frames, so the global time is converted: with start 10.9 and t at 25.6 the
    // keys go to trunc(25.6 - 10) = 15.
    const int l = static_cast<int>(std::trunc(t - std::trunc(start())));
    for (const KeyFrameElement& e : m_gKeyFrameElements) {
        // Uses the recorded indexes, so the curves must not have gained or lost keys since they
        // were collected.
        if (ANBezierPath* c = curve(e.bezierPathIndex))
            c->MoveKeyFrameIndex(e.indexElement, l);
    }
    if (isCurrentSprite()) {
        if (ANCurveEditorSink* b = beziers())
            b->UpdateAllSpotPositions();
    }
}

// Answers a pointer to the sprite's own member, so it is not the caller's to free and its value
// changes with the next call. It holds the marker's index, or -1 when none is at the play head.
int* GVSprite::SeeIfPlayBackTimeIsKeyFrame()
{
    m_gDraggedKeyFrame = -1;
    const int playHead = PlayBackTime();
    if (m_mParams) {
        const double s = std::trunc(static_cast<double>(start()));
        const std::vector<double>& locations = m_mParams->mKeyFramesLocations();
        for (size_t i = 0; i < locations.size(); ++i) {
            // An exact comparison: with start 10 a marker at 15 matches play head 25, but a marker
            // at 15.5 matches no frame.
            if (s + locations[i] == playHead) {
                m_gDraggedKeyFrame = static_cast<int>(i);
                break;
            }
        }
    }
    // Done whether or not a marker matched, so the recorded keys belong to the present play head
    // in either case.
    CollectKeyFrameElementsAtGlobalTime(playHead);
    return &m_gDraggedKeyFrame;
}

bool GVSprite::SeeIfPlayBackTimeIsKeyFrameForPos(int channel) const
{
    return IsKeyFrameOnAtGlobalTime(PlayBackTime(), channel);
}

// A channel that is out of range or has no curve counts as having no key.
bool GVSprite::IsKeyFrameOnAtGlobalTime(int t, int tag) const
{
    ANBezierPath* c = validChannel(tag) ? curve(tag) : nullptr;
    return c && c->KeyFrameIndexAtGlobalTime(t) >= 0;
}

std::vector<bool> GVSprite::CollectKeyFrameOnOff(int t) const
{
    std::vector<bool> on(kGVParameterCount, false);
    for (int n = 0; n < kGVParameterCount; ++n)
        on[static_cast<size_t>(n)] = IsKeyFrameOnAtGlobalTime(t, n);
    return on;
}

int GVSprite::IndexOfKeyFrameMarkerLocation(int localFrame) const
{
    // Matches whole frames exactly and answers the first hit, or -1.
    if (!m_mParams)
        return -1;
    const std::vector<double>& locations = m_mParams->mKeyFramesLocations();
    auto it = std::find(locations.begin(), locations.end(), static_cast<double>(localFrame));
    return it == locations.end() ? -1 : static_cast<int>(it - locations.begin());
}

// Call it once the new duration is in force. Going from 50 to 100 frames gives a factor of 2, so a
// marker at 12 moves to 24. It scales the marker list alone and leaves the curves as they are; an
// old duration of zero or less is refused because it is the divisor.
void GVSprite::ResampleKeyFramesLocations(float oldDuration)
{
    if (!m_mParams || !std::isfinite(oldDuration) || oldDuration <= 0.0f)
        return;
    const double f = static_cast<double>(duration()) / oldDuration;
    for (double& location : m_mParams->mKeyFramesLocations())
        location *= f;
}

// ---- inserting and deleting frames ------------------------------------------

void GVSprite::ShiftPointsAfter(int frame, int to, ANTimingKeyBuffer* keep)
{
    // Even when nothing is to move, keep is filled from the present keys, so the caller has its
    // record either way.
    if (refusesKeyEdits() || to == 0) {
        if (keep && m_mParams)
            m_mParams->CopyKeys(*keep);
        return;
    }
    // Shifting can change both index and time of the recorded keys, so the record is dropped.
    m_gKeyFrameElements.clear();
    // Deleting removes the keys in [frame, frame + |k|) before the keys
    // after that span move, so a moved key can never land on a key that is
    // removed afterwards or be visited twice.
    std::vector<int> hadKeys;
    // Notes which channels have keys before the shift. This separates channels that lose their
    // last key from those that had none, and it gives the loop below a list of its own while
    // channels are being deleted.
    for (int n : m_mParams->mDynamicIndexes()) {
        ANBezierPath* c = m_mParams->mDynamicParameters(n);
        if (c && c->mTotKeyFrames() > 0)
            hadKeys.push_back(n);
    }
    m_mParams->ShiftKeyFramesAfterGlobalTime(frame, to, keep);
    // A channel whose last key was deleted becomes fixed, keeping its
    // current value, as when its last key is removed by hand.
    for (int n : hadKeys) {
        // The curve is fetched again after the shift instead of keeping the earlier pointer.
        ANBezierPath* c = m_mParams->mDynamicParameters(n);
        if (c && c->mTotKeyFrames() == 0)
            m_mParams->DeleteDynamicParameter(n);
    }
    m_mParams->CollectKeyFrameMarkerLocations();
    // The score hides and shows its keyframe markers around this once the
    // score exists.
}

// ---- handles ----------------------------------------------------------------

std::optional<GVSprite::HandlePoints> GVSprite::GetHandlePointsFromAxis(int channel, int atGlobalTime) const
{
    // Handles are offsets from the key. With the key at (20, 5) and its incoming control point at
    // (15, 5), the green handle is (-5, 0).
    ANBezierPath* c = validChannel(channel) ? curve(channel) : nullptr;
    if (!c)
        return std::nullopt;
    const int index = c->KeyFrameIndexAtGlobalTime(atGlobalTime);
    if (index < 0)
        return std::nullopt;
    const BezierPath& path = c->mBP();
    const BezierPath::Element& e = path.element(index);
    const QPointF key = keyPointOf(e);
    HandlePoints h;
    if (e.type == BezierPath::CurveTo)
        h.greenHandle = e.points[1] - key;
    // The outgoing handle is stored in the next element, as the first control point of the curve
    // that leaves this key. The last key therefore has none.
    if (index + 1 < path.elementCount() && path.element(index + 1).type == BezierPath::CurveTo)
        h.orangeHandle = path.element(index + 1).points[0] - key;
    if (!h.greenHandle && !h.orangeHandle)
        return std::nullopt;
    return h;
}

void GVSprite::SetHandlePoint(int which, int ofAxis, int atGlobalTime, QPointF toPoint)
{
    // The reverse of GetHandlePointsFromAxis: toPoint is an offset from the key, 1 sets the green
    // handle and 0 the orange one. Other numbers change nothing.
    ANBezierPath* c = validChannel(ofAxis) ? curve(ofAxis) : nullptr;
    if (!c || refusesKeyEdits())
        return;
    const int index = c->KeyFrameIndexAtGlobalTime(atGlobalTime);
    if (index < 0)
        return;
    BezierPath& path = c->mBP();
    const BezierPath::Element& e = path.element(index);
    const QPointF key = keyPointOf(e);
    if (which == 1) {
        if (e.type != BezierPath::CurveTo)
            return;
        // All three points are passed together, so the two that do not change are handed back as
        // they were.
        QPointF pts[3] = {e.points[0], key + toPoint, e.points[2]};
        path.setAssociatedPoints(pts, index);
    } else if (which == 0) {
        if (index + 1 >= path.elementCount())
            return;
        const BezierPath::Element& next = path.element(index + 1);
        if (next.type != BezierPath::CurveTo)
            return;
        // The orange handle belongs to the next element, so that one is written while this key
        // stays as it is.
        QPointF pts[3] = {key + toPoint, next.points[1], next.points[2]};
        path.setAssociatedPoints(pts, index + 1);
    }
}

QPointF GVSprite::GetPoint(int index, const BezierPath& fromPath, BezierPath::ElementType* elem)
{
    // A bad index gives the zero point and leaves elem untouched, so a caller should preset it.
    if (index < 0 || index >= fromPath.elementCount())
        return QPointF();
    const BezierPath::Element& e = fromPath.element(index);
    if (elem)
        *elem = e.type;
    return keyPointOf(e);
}

// ---- segment kind -----------------------------------------------------------

void GVSprite::ChangeKindPoint(int pathIndex, QPointF spotOrigin)
{
    // Switches the segment that ends at the clicked key between straight and curved. The elements
    // are collected in a new list and put in place at the end, because source refers to the live
    // path.
    ANBezierPath* c = validChannel(pathIndex) ? curve(pathIndex) : nullptr;
    if (!c || refusesKeyEdits())
        return;
    const BezierPath& source = c->mBP();
    const int target = static_cast<int>(std::trunc(spotOrigin.x()));
    std::vector<BezierPath::Element> out;
    out.reserve(static_cast<size_t>(source.elementCount()));
    int switched = -1;
    QPointF previousKey;
    for (int i = 0; i < source.elementCount(); ++i) {
        BezierPath::Element e = source.element(i);
        const QPointF key = keyPointOf(e);
        // Element 0 has no segment leading to it. Once one element has been switched the rest are
        // copied as they are, so two keys within the same whole frame cannot both change.
        if (i > 0 && switched < 0 && static_cast<int>(std::trunc(key.x())) == target) {
            if (e.type == BezierPath::CurveTo) {
                e.type = BezierPath::LineTo;
                e.points = {key, QPointF(), QPointF()};
                switched = i;
            } else if (e.type == BezierPath::LineTo) {
                // New handles are level with their own keys. From (0, 0) to (30, 10) with a handle
                // length of 10, the control points are (10, 0) and (20, 10).
                const double h = ANBezierPath::DefaultHandleLength(key.x() - previousKey.x());
                e.type = BezierPath::CurveTo;
                e.points = {QPointF(previousKey.x() + h, previousKey.y()), QPointF(key.x() - h, key.y()), key};
                switched = i;
            }
        }
        out.push_back(e);
        previousKey = key;
    }
    c->mBP().setElements(std::move(out));
    // Has to follow setElements, so that it works from the new segments.
    m_mParams->MakeParametersCodeForAxis(pathIndex);
    if (switched >= 0 && isCurrentSprite()) {
        if (ANCurveEditorSink* b = beziers())
            b->UpdateHandlesOfSpot(switched, pathIndex);
    }
}

// ---- copy and paste ---------------------------------------------------------

Array& GVSprite::CopiedFrameValues()
{
    // One list shared by all sprites, which lets values copied from one be pasted into another. It
    // starts empty and is handed out by reference, so callers edit it in place.
    static Array values;
    return values;
}

Dict& GVSprite::CopiedSpriteValues()
{
    static Dict values;
    return values;
}

void GVSprite::CopyPositions() const
{
    // Replaces the former copy with one record for each offered channel. Each holds the value at
    // the play head and, where a key sits there, its handles.
    Array& copied = CopiedFrameValues();
    copied.clear();
    const int playHead = PlayBackTime();
    for (int n = 0; n < kGVParameterCount; ++n) {
        if (!isOffered(n))
            continue;
        Dict record;
        record[QStringLiteral("param")] = n;
        record[QStringLiteral("value")] = GetTimeParameter(n);
        const bool keyOn = SeeIfPlayBackTimeIsKeyFrameForPos(n);
        record[QStringLiteral("keyFrameOn")] = keyOn;
        if (keyOn) {
            if (std::optional<HandlePoints> h = GetHandlePointsFromAxis(n, playHead)) {
                Dict handles;
                if (h->greenHandle)
                    handles[QStringLiteral("greenHandle")] = pointString(*h->greenHandle);
                if (h->orangeHandle)
                    handles[QStringLiteral("orangeHandle")] = pointString(*h->orangeHandle);
                record[QStringLiteral("handlesDict")] = std::move(handles);
            }
        }
        copied.push_back(std::move(record));
    }
}

void GVSprite::PastePositions()
{
    if (refusesKeyEdits())
        return;
    // Works on its own copy, so a change to the shared list cannot disturb the loop.
    const Array copied = CopiedFrameValues();
    auto pastable = [this](const Value& record) {
        const Value& p = record[QStringLiteral("param")];
        return p.isNumber() && isOffered(p.intValue());
    };
    // Checked before any key is removed; otherwise a copy with no matching channel would cost the
    // sprite its keys at the play head.
    if (std::none_of(copied.begin(), copied.end(), pastable))
        return;
    const int playHead = PlayBackTime();
    CollectKeyFrameElementsAtGlobalTime(playHead);
    // Needs the collection made just before. It clears the play head's keys on all animated
    // channels, including those that have no copied record.
    RemoveAllPointsFromKeyFrame();
    for (const Value& record : copied) {
        if (!pastable(record))
            continue;
        const Value& value = record[QStringLiteral("value")];
        const Value& keyOn = record[QStringLiteral("keyFrameOn")];
        if (!value.isNumber() || !keyOn.isNumber())
            continue;
        const int n = record[QStringLiteral("param")].intValue();
        if (keyOn.boolValue()) {
            // The key goes on this one channel, not on the group a colour
            // channel's number also names.
            addKeyAtPlayHead(n);
            const Value& handles = record[QStringLiteral("handlesDict")];
            // Handles come after the key, since SetHandlePoint looks for a key at this time and
            // returns if there is none.
            if (std::optional<QPointF> green = pointFromValue(handles[QStringLiteral("greenHandle")]))
                SetHandlePoint(1, n, playHead, *green);
            if (std::optional<QPointF> orange = pointFromValue(handles[QStringLiteral("orangeHandle")]))
                SetHandlePoint(0, n, playHead, *orange);
        }
        // The new key was sampled from this sprite's own curve, so the copied value has to be set
        // after it.
        SetTimeParameter(n, value.floatValue());
    }
    if (isCurrentSprite()) {
        if (ANCurveEditorSink* b = beziers())
            b->SetContentsWithSelectedSprite();
    }
}

void GVSprite::CopySpriteValues() const
{
    // Starts from the saved form of the sprite and adds its flags and version. Moving it into
    // place replaces the former copy completely, including any paste options stored there.
    Dict values = GetDict();
    Array flags;
    flags.reserve(kGVParameterCount);
    for (int n = 0; n < kGVParameterCount; ++n)
        flags.emplace_back(mParametersFlags[static_cast<size_t>(n)] != 0);
    values[QStringLiteral("parametersFlags")] = std::move(flags);
    values[QStringLiteral("objectVersion")] = kCurrentObjectVersion;
    CopiedSpriteValues() = std::move(values);
}

bool GVSprite::PasteSpriteValues()
{
    const Dict copied = CopiedSpriteValues();
    // An empty dictionary means that nothing has been copied yet.
    if (copied.empty() || refusesKeyEdits())
        return false;
    auto flag = [&copied](const char* key) { return platform::dictGet(copied, QString::fromLatin1(key)).boolValue(); };
    const Value& copiedStart = platform::dictGet(copied, ANKeys::start);
    const Value& copiedDuration = platform::dictGet(copied, ANKeys::duration);
    // Timing comes first, because the scaling further down compares the copied duration with the
    // one the sprite has by then.
    if (flag("changeStart") && copiedStart.isNumber())
        SetTiming(kTagStart, copiedStart.floatValue());
    if (flag("changeDuration") && copiedDuration.isNumber())
        SetTiming(kTagDuration, copiedDuration.floatValue());
    const Value& timeDict = platform::dictGet(copied, ANKeys::gTimeDict);
    if (timeDict.isDict())
        m_mParams->SetAnimatedParameters(&timeDict.toDict());
    // Pasted curves still have the copied length. From 50 to 100 frames the factor is 2, and only
    // offered channels listed for pasting are stretched. Equal lengths need no scaling, and a
    // copied length of zero could not be a divisor.
    if (flag("changeResample") && copiedDuration.isNumber()) {
        const double from = std::trunc(copiedDuration.doubleValue());
        const double to = std::trunc(static_cast<double>(duration()));
        if (from > 0.0 && from != to) {
            const float f = static_cast<float>(to / from);
            for (const Value& tag : platform::dictGet(copied, ANKeys::paramTagsToPaste).toArray()) {
                if (tag.isNumber() && isOffered(tag.intValue()))
                    m_mParams->ScaleParameterXFactor(tag.intValue(), f);
            }
        }
    }
    ResetSpriteTime();
    // The timeline's refresh of its windows for the selected sprite
    // (markers, curve editor, inspector) comes with the timeline window.
    refreshCurrentSprite();
    return true;
}
