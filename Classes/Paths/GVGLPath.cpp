// The path object's data, dictionaries, fixed parameters, selection, node
// commands, outline import and inspector fields.
#include "Classes/Paths/GVGLPath.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Platform/Archive.h"
#include "Platform/InputCodes.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

// Holds Bezier paths as lists of nodes and carries out the edits made on them. The curve from one
// node to the next runs from po by c1 and c2 of the first node to po of the second, so a node's
// incoming handle is stored in the node before it, its "brother". SelectNode sets the path, node
// and point that the node commands work on, and mSelectedNode checks those indexes at every use.
// On a closed path the first and last nodes stand for the same point, and the last is the one that
// gets selected. Commands such as InsertNode finish by refreshing the time code length and the
// inspector.
bool gLockPathControlPoints = false;
bool gShowPathLinkPoint = false;

namespace {

const QString& kPathsArray = ANKeys::mPathsArray;
const QString kPathClosed = QStringLiteral("mPathClosed");
const QString kPathProfileKind = QStringLiteral("mPathProfileKind");
const QString kSelectedPathIndex = QStringLiteral("mSelectedPathIndex");
const QString kSelectedNodeIndex = QStringLiteral("mSelectedNodeIndex");

// A coordinate from a dictionary: a finite number within the path's
// range; anything else reads as 0.
float readCoordinate(const Value& v)
{
    if (!v.isNumber())
        return 0.0f;
    const double d = v.doubleValue();
    // Needed before the clamp, which would let a NaN through.
    if (!std::isfinite(d))
        return 0.0f;
    // Clamped as a double, before the cast, so that a huge stored number cannot overflow the
    // float.
    return static_cast<float>(std::clamp(d, -static_cast<double>(GVGLPath::kMaxCoordinate),
                                         static_cast<double>(GVGLPath::kMaxCoordinate)));
}

void readPoint(const Value& v, float out[3])
{
    out[0] = readCoordinate(v[QStringLiteral("x")]);
    out[1] = readCoordinate(v[QStringLiteral("y")]);
    out[2] = readCoordinate(v[QStringLiteral("z")]);
}

Value pointValue(const float p[3])
{
    return Value(Dict{{QStringLiteral("x"), Value(static_cast<double>(p[0]))},
                      {QStringLiteral("y"), Value(static_cast<double>(p[1]))},
                      {QStringLiteral("z"), Value(static_cast<double>(p[2]))}});
}

void copy3(float dst[3], const float src[3])
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

float pathLength3(const float a[3], const float b[3])
{
    return Distance3(a, b);
}

// po + unit(handle - po) x distance, written into handle.
void placeHandle(float handle[3], const float po[3], float distance)
{
    float dir[3];
    // The direction is taken before the handle is overwritten. With po at the origin, a handle at
    // (3, 4, 0) and a distance of 10 give (6, 8, 0); a negative distance puts the handle on the
    // other side.
    NormalizedDifference3(handle, po, dir);
    for (int i = 0; i < 3; ++i)
        handle[i] = po[i] + dir[i] * distance;
}

// handle := po - unit(other - po) x distance (the other side of the anchor).
void mirrorHandle(float handle[3], const float other[3], const float po[3], float distance)
{
    float dir[3];
    // Only the other handle gives the direction; this handle's old place is lost. With po at the
    // origin, other at (3, 4, 0) and a distance of 10 give (-6, -8, 0).
    NormalizedDifference3(other, po, dir);
    for (int i = 0; i < 3; ++i)
        handle[i] = po[i] - dir[i] * distance;
}

// Cut to a whole number toward zero, then to a multiple of 10 toward zero.
float snapToTen(float v)
{
    // 27.9 becomes 20 and -27.9 becomes -20. Cutting toward zero sends everything between -10 and
    // 10 to 0.
    const double whole = std::trunc(static_cast<double>(v));
    return static_cast<float>(std::trunc(whole / 10.0) * 10.0);
}

} // namespace

void GVGLPath::GetCastParameterFlags(GVParameterFlags& flags)
{
    flags.fill(0);
    for (int n = 0; n <= 16; ++n)
        flags[static_cast<size_t>(n)] = 1;
    // 69 to 71 in this range are the path's own channels, which KeyTable lists with their limits.
    for (int n = 69; n <= 75; ++n)
        flags[static_cast<size_t>(n)] = 1;
}

void GVGLPath::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLPath>(QStringLiteral("GVGLPath"));
}

GVGLPath::GVGLPath() = default;

GVGLPath::~GVGLPath()
{
    // Drawing is switched off and pending drawing waited for before the buffers and nodes it may
    // use are released.
    mCanDraw = false;
    m_mEmptyPolyline = true;
    WaitForPendingDrawing();
    ReleaseVBOs();
    ReleaseBezierPath();
    // The inspector's path fields showed this path's node: they go off.
    const bool shown = m_mSelectedNodeIndex != -1;
    // This call resets the index that "shown" was read from, so the two cannot change places.
    SelectNode(-1, -1, -1);
    if (shown)
        EnableInspectorSliders();
    m_mPolyline.clear();
    ReleaseTimeCode();
}

// ---- life cycle and dictionaries

bool GVGLPath::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    // The surface count and face names have to be in the dictionary before the base class receives
    // it.
    castDict[QStringLiteral("mTotSurfaces")] = 3;
    castDict[QStringLiteral("faceNames")] = Array{Value(platform::localized("Front")), Value(platform::localized("Start")),
                                                  Value(platform::localized("End"))};
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    mSizeScaleFactor = 100.0f;
    if (m_mTimeParameters) {
        // The parameters count in hundredths of a unit: 150 becomes 1.5.
        mSizeW2 = m_mTimeParameters[6] / mSizeScaleFactor;
        mSizeH2 = m_mTimeParameters[7] / mSizeScaleFactor;
        mSizeD2 = m_mTimeParameters[8] / mSizeScaleFactor;
    }
    // Until SetModifierFlags says otherwise, dragging one handle gives the opposite one the same
    // length.
    m_mAltPressed = true;
    m_mPathClosed = false;
    m_mPathProfileKind = kProfileLine;
    m_mGranularity = 1.0f;
    m_mBezierPath.clear();
    m_mSelectedPathIndex = m_mSelectedNodeIndex = m_mSelectedPointIndex = -1;
    m_mRecalculateLinkPoint = -1;
    m_mVBOs.assign(3, GVVBORecord());
    InitTimeCode();
    mEndMakeObject = true;
    KeyTable().read(*this, castDict);
    // Comes after the key table, so the closed flag and the profile already hold the document's
    // values when SetPathsArray works out the time code.
    ReadPathsFromDict(castDict);
    SelectNode(-1, -1, -1);
    // Set last, when paths, selection and buffer records are in place.
    mCanDraw = true;
    return true;
}

void GVGLPath::ReadPathsFromDict(const Dict& castDict)
{
    const Value& paths = platform::dictGet(castDict, kPathsArray);
    if (paths.isArray()) {
        SetPathsArray(paths.toArray());
        return;
    }
    // Documents that kept one path.
    const Value& single = platform::dictGet(castDict, QStringLiteral("gPathArray"));
    // The single path is a plain array of nodes; wrapping it makes a list of one path, the form
    // SetPathsArray takes.
    if (single.isArray())
        SetPathsArray(Array{single});
}

// Gives an array of paths, each an array of node dictionaries, in the form SetPathsArray reads.
// Empty paths are kept, so the path indexes stay the same over a round trip. The length is cut to
// float precision on the way out.
Array GVGLPath::GetPathsArray() const
{
    Array paths;
    paths.reserve(m_mBezierPath.size());
    for (const PathRecord& path : m_mBezierPath) {
        Array nodes;
        nodes.reserve(path.nodes.size());
        for (const PathNode& n : path.nodes) {
            nodes.emplace_back(Dict{{QStringLiteral("po"), pointValue(n.po)},
                                    {QStringLiteral("c1"), pointValue(n.c1)},
                                    {QStringLiteral("c2"), pointValue(n.c2)},
                                    {QStringLiteral("an"), Value(static_cast<double>(n.an))},
                                    {QStringLiteral("le"), Value(static_cast<double>(static_cast<float>(n.le)))}});
        }
        paths.emplace_back(std::move(nodes));
    }
    return paths;
}

// Replaces all paths. A missing or unreadable field becomes 0, and an entry without nodes still
// makes an empty path. The selection is left alone, so callers that swap the paths select again
// afterwards.
void GVGLPath::SetPathsArray(const Array& paths)
{
    ReleaseBezierPath();
    m_mBezierPath.reserve(paths.size());
    for (const Value& entry : paths) {
        PathRecord record;
        for (const Value& n : entry.toArray()) {
            PathNode node;
            readPoint(n[QStringLiteral("po")], node.po);
            readPoint(n[QStringLiteral("c1")], node.c1);
            readPoint(n[QStringLiteral("c2")], node.c2);
            node.le = readCoordinate(n[QStringLiteral("le")]);
            node.an = readCoordinate(n[QStringLiteral("an")]);
            record.length += node.le;
            record.nodes.push_back(node);
        }
        if (!record.nodes.empty())
            record.nodes[0].le = 0.0;
        m_mBezierPath.push_back(std::move(record));
    }
    InitTimeCode();
    UpdateTimeCodeLength();
    UpdateInspector();
}

void GVGLPath::ReleaseBezierPath()
{
    // Pending drawing may still read the nodes, so it is waited for before they are cleared.
    WaitForPendingDrawing();
    m_mEmptyPolyline = true;
    m_mBezierPath.clear();
}

const CastKeyTable<GVGLPath>& GVGLPath::KeyTable()
{
    using K = CastKey<GVGLPath>;
    using T = CastKeyType;
    // Built once, on first use. A reader stores the bare value while an object loads; a restorer
    // goes through the command, so an undo also moves the end nodes or rebuilds the lists. The
    // paths have no reader because initWithSprite loads them through ReadPathsFromDict.
    static const CastKeyTable<GVGLPath> table(
        QStringLiteral("GVGLPath"),
        {// A document's paths are read by ReadPathsFromDict, with their
         // older form, once the profile is known.
         // The selected node's point, handles and value change it.
         K("mPathsArray", T::Array)
             .changedBy(castparam::kPathNodeX, castparam::kPathNodeValue)
             .getter([](const GVGLPath& p) { return Value(p.GetPathsArray()); })
             .restorer([](GVGLPath& p, const Value& v) { p.SetPathsArray(v.toArray()); }),
         K("mPathClosed", T::Bool)
             .getter([](const GVGLPath& p) { return Value(p.m_mPathClosed); })
             .reader([](GVGLPath& p, const Value& v) { p.m_mPathClosed = v.boolValue(); })
             .restorer([](GVGLPath& p, const Value& v) { p.ClosePath(v.boolValue()); }),
         // Line, strip or tube.
         K("mPathProfileKind", T::Int)
             .withDefault(kProfileLine)
             .withLimits(0, 2)
             .getter([](const GVGLPath& p) { return Value(p.m_mPathProfileKind); })
             .reader([](GVGLPath& p, const Value& v) {
                 // Compared as a double before the conversion, so a NaN, a negative or an
                 // oversized number leaves the profile as it was.
                 if (v.doubleValue() >= 0.0 && v.doubleValue() < 3.0)
                     p.m_mPathProfileKind = v.intValue();
             })
             .restorer([](GVGLPath& p, const Value& v) {
                 if (v.doubleValue() >= 0.0 && v.doubleValue() < 3.0)
                     p.SetPathProfile(v.intValue());
             }),
         // The path's own channels, in percent.
         K::Codes(69, 71).withLimits(0, 100)});
    return table;
}


Dict GVGLPath::GetUndoCastDictWithKeys(const QStringList& keys) const
{
    Dict d = KeyedCast::GetUndoCastDictWithKeys(keys);
    // The selected node comes back with every step of the path.
    if (m_mSelectedPathIndex != -1 && m_mSelectedNodeIndex != -1) {
        // Both keys are written together, and SetUndoCastDictWithDict selects only when it finds
        // both. A step taken with nothing selected therefore leaves the selection at that moment
        // alone.
        d[kSelectedPathIndex] = m_mSelectedPathIndex;
        d[kSelectedNodeIndex] = m_mSelectedNodeIndex;
    }
    return d;
}

void GVGLPath::SetUndoCastDictWithDict(const Dict& dict)
{
    GVGLObject::SetUndoCastDictWithDict(dict);
    // A dictionary written under another class name has only its base part applied.
    if (platform::dictGet(dict, QStringLiteral("className")).toString() != KeyTable().className())
        return;
    KeyTable().restore(*this, dict);
    const Value& path = platform::dictGet(dict, kSelectedPathIndex);
    const Value& node = platform::dictGet(dict, kSelectedNodeIndex);
    // Selected after the restore, because SelectNode checks the indexes against the paths that
    // have just come back. Point 0 is the anchor.
    if (path.isNumber() && node.isNumber())
        SelectNode(node.intValue(), path.intValue(), 0);
}

void GVGLPath::SetBeforeEditing()
{
    GVGLObject::SetBeforeEditing();
    // SetAfterEditing puts this back to 1, so the two calls belong in pairs.
    SetGranularity(10);
}

void GVGLPath::SetAfterEditing()
{
    GVGLObject::SetAfterEditing();
    SetGranularity(1);
}

void GVGLPath::SetSelected(bool selected)
{
    GVGLObject::SetSelected(selected);
    // While this flag is set, DragPoints keeps both handles of a new node equally long;
    // deselecting ends that.
    if (!selected)
        m_mAddingPoint = false;
}

void GVGLPath::SetSlices(int slices)
{
    GVGLObject::SetSlices(slices);
    // Comes after the base call so that the lists are built with the new count.
    CreateLists();
}

// ---- selection

void GVGLPath::SelectNode(int node, int ofPath, int point)
{
    int path = ofPath;
    if (node >= 0) {
        if (path < 0 || path >= mTotPaths() || node >= m_mBezierPath[static_cast<size_t>(path)].count()) {
            node = -1;
            path = -1;
        } else if (m_mPathClosed && node == 0 && m_mBezierPath[static_cast<size_t>(path)].count() > 1) {
            // A closed path's first node is its last one.
            node = m_mBezierPath[static_cast<size_t>(path)].count() - 1;
        }
        // Remembered only for calls with a node of 0 or more; a plain deselection with -1 leaves
        // the last pair standing.
        m_mSelectedPathIndexByUndo = path;
        m_mSelectedNodeIndexByUndo = node;
    }
    // A -1 in one of the three clears all three, so no half selection is left.
    if (node == -1 || path == -1 || point == -1)
        node = path = point = -1;
    m_mSelectedNodeIndex = node;
    m_mSelectedPathIndex = path;
    m_mSelectedPointIndex = point;
    // The first node has no node before it, and so no incoming handle to edit.
    m_mHasBrother = node > 0 && path >= 0;
}

// Null when nothing is selected or when the indexes no longer fit, for instance after the paths
// were replaced by shorter ones. The pointer goes into the node vector, so it must not be kept
// over an insertion or removal.
GVGLPath::PathNode* GVGLPath::mSelectedNode()
{
    if (m_mSelectedPathIndex < 0 || m_mSelectedPathIndex >= mTotPaths())
        return nullptr;
    PathRecord& p = m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)];
    if (m_mSelectedNodeIndex < 0 || m_mSelectedNodeIndex >= p.count())
        return nullptr;
    return &p.nodes[static_cast<size_t>(m_mSelectedNodeIndex)];
}

GVGLPath::PathNode* GVGLPath::mSelectedBrotherNode()
{
    if (!m_mHasBrother || !mSelectedNode())
        return nullptr;
    // The index is at least 0 because m_mHasBrother is set only for nodes above 0.
    return &m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)].nodes[static_cast<size_t>(m_mSelectedNodeIndex - 1)];
}

void GVGLPath::CopyLastNodeOntoFirst(int path, bool withTwist)
{
    if (!m_mPathClosed || path < 0 || path >= mTotPaths())
        return;
    std::vector<PathNode>& nodes = m_mBezierPath[static_cast<size_t>(path)].nodes;
    if (nodes.size() < 2)
        return;
    // Point and outgoing handle are copied, but not c2: the first node's c2 shapes the curve into
    // the second node and has no counterpart at the end of the path.
    copy3(nodes.front().po, nodes.back().po);
    copy3(nodes.front().c1, nodes.back().c1);
    if (withTwist)
        nodes.front().an = nodes.back().an;
}

// ---- fixed parameters

float GVGLPath::GetFixedParameter(int code) const
{
    // The cast is only there to reuse the non-const lookups; nothing is changed through it.
    auto* self = const_cast<GVGLPath*>(this);
    PathNode* n = self->mSelectedNode();
    if (!n)
        return GVGLObject::GetFixedParameter(code);
    PathNode* brother = self->mSelectedBrotherNode();
    switch (code) {
    case 8000: case 8001: case 8002:
        return n->po[code - 8000];
    // The code less the group's first one is the axis: 8004 gives c1[1], its y.
    case 8003: case 8004: case 8005:
        return n->c1[code - 8003];
    case 8006: case 8007: case 8008:
        // The incoming handle lives in the brother; the first node reads 0.
        return brother ? brother->c2[code - 8006] : 0.0f;
    case 8009:
        // The distance CalculateDistanceControlPoints last measured. It is not measured again
        // here.
        return selectedCtr1Dist;
    case 8010:
        return selectedCtr2Dist;
    case 8011:
        return n->an;
    default:
        return GVGLObject::GetFixedParameter(code);
    }
}

void GVGLPath::SetFixedParameter(int code, float to)
{
    if (code < 8000 || code > 8011) {
        GVGLObject::SetFixedParameter(code, to);
        return;
    }
    // The two-argument form takes the modifier keys from the main object, or none without one. The
    // code was tested above because the other overload handles just the path's own codes.
    SetFixedParameter(code, to, m_mMainObj ? m_mMainObj->currentModifierFlags() : 0u);
}

void GVGLPath::SetFixedParameter(int code, float to, unsigned modifierFlags)
{
    if (code < 8000 || code > 8011) {
        GVGLObject::SetFixedParameter(code, to);
        return;
    }
    PathNode* n = mSelectedNode();
    // A value that is not finite is dropped, since a NaN would pass the clamp below.
    if (!n || !std::isfinite(to))
        return;
    PathNode* brother = mSelectedBrotherNode();
    // The same range that readCoordinate allows, so a value set here is not cut when the document
    // is read back.
    const float value = std::clamp(to, -kMaxCoordinate, kMaxCoordinate);
    switch (code) {
    case 8000: case 8001: case 8002: {
        const int axis = code - 8000;
        // The handles move along with their point, so the curve keeps its tangent there. Moving x
        // from 10 to 25 gives a delta of 15 and takes a handle at 20 to 35.
        const float delta = value - n->po[axis];
        n->po[axis] = value;
        n->c1[axis] += delta;
        if (brother)
            brother->c2[axis] += delta;
        break;
    }
    case 8003: case 8004: case 8005:
        n->c1[code - 8003] = value;
        // With the lock on, the opposite handle turns to stay in line through the point but keeps
        // its own length.
        if (gLockPathControlPoints)
            SetOtherControlPointPosition(1);
        break;
    case 8006: case 8007: case 8008:
        // Nothing has changed, so the refresh at the end is skipped too.
        if (!brother)
            return;
        brother->c2[code - 8006] = value;
        if (gLockPathControlPoints)
            SetOtherControlPointPosition(2);
        break;
    case 8009:
        SetDistanceCtr1(value);
        // With the lock on, both handles get the same distance; without a brother the second call
        // does nothing.
        if (gLockPathControlPoints)
            SetDistanceCtr2(value);
        break;
    case 8010:
        SetDistanceCtr2(value);
        if (gLockPathControlPoints)
            SetDistanceCtr1(value);
        break;
    case 8011:
        if (modifierFlags & platform::input::ShiftKeyMask) {
            // The change, cut to a whole number, turns every node.
            const float change = std::trunc(value - n->an);
            // The selected node gets the cut change like the others, not the value itself: from 10
            // to 25.7 the change is 15, so it ends at 25 and a node at 40 ends at 55.
            for (PathRecord& p : m_mBezierPath)
                for (PathNode& node : p.nodes)
                    node.an += change;
        } else {
            n->an = value;
        }
        break;
    default:
        return;
    }
    // An edit to the last node is carried to the first one. CopyLastNodeOntoFirst does this only
    // on a closed path, where the two must stay the same.
    if (n == mSelectedNode()) {
        const PathRecord& p = m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)];
        if (m_mSelectedNodeIndex == p.count() - 1)
            CopyLastNodeOntoFirst(m_mSelectedPathIndex, true);
    }
    UpdateTimeCodeLength();
}

// ---- handles

void GVGLPath::SetOtherControlPointPosition(int which)
{
    PathNode* n = mSelectedNode();
    if (!n)
        return;
    PathNode* brother = mSelectedBrotherNode();
    if (which == 2 && brother) {
        // c1 opposite the incoming handle, keeping c1's length.
        mirrorHandle(n->c1, brother->c2, n->po, pathLength3(n->c1, n->po));
    } else if (which == 1 && brother) {
        // The length is measured before the handle is overwritten. With po at the origin, c1 at
        // (10, 0, 0) and an incoming handle of length 4, that handle lands at (-4, 0, 0).
        mirrorHandle(brother->c2, n->c1, n->po, pathLength3(brother->c2, n->po));
    }
}

void GVGLPath::SetDistanceCtr1(float distance)
{
    PathNode* n = mSelectedNode();
    if (!n)
        return;
    placeHandle(n->c1, n->po, distance);
    UpdateTimeCodeLength();
}

void GVGLPath::SetDistanceCtr2(float distance)
{
    PathNode* n = mSelectedNode();
    PathNode* brother = mSelectedBrotherNode();
    if (!n || !brother)
        return;
    // The handle is stored in the brother but belongs to the selected node, so the distance counts
    // from the selected node's point.
    placeHandle(brother->c2, n->po, distance);
    UpdateTimeCodeLength();
}

void GVGLPath::CalculateDistanceControlPoints()
{
    PathNode* n = mSelectedNode();
    if (!n)
        return;
    selectedCtr1Dist = pathLength3(n->c1, n->po);
    // Without a brother the old second distance stays; UpdateInspector does not show it in that
    // case.
    if (PathNode* brother = mSelectedBrotherNode())
        selectedCtr2Dist = pathLength3(brother->c2, n->po);
}

void GVGLPath::SetModifierFlags(bool option, bool control, bool command, bool shift)
{
    m_mAltPressed = option;
    m_mControlPressed = control;
    m_mCommandPressed = command;
    m_mShiftPressed = shift;
}

// ---- node commands

void GVGLPath::SelectNextPrevNode(int step)
{
    if (m_mBezierPath.empty())
        return;
    // With nothing selected the node index is -1 and the path is 0, so a step of 1 starts at the
    // first node of the first path. A step of -1 goes to the end of the last path.
    int p = m_mSelectedPathIndex >= 0 ? m_mSelectedPathIndex : 0;
    int n = m_mSelectedNodeIndex + step;
    const int total = mTotPaths();
    // Past either end the selection goes on in the neighbouring path, wrapping at the first and
    // last. An empty path reached backward gives node -1, which SelectNode takes as no selection.
    if (n < 0) {
        p = p == 0 ? total - 1 : p - 1;
        n = m_mBezierPath[static_cast<size_t>(p)].count() - 1;
    } else if (n > m_mBezierPath[static_cast<size_t>(p)].count() - 1) {
        p = p == total - 1 ? 0 : p + 1;
        n = 0;
    }
    SelectNode(n, p, 0);
    EnableInspectorSliders();
    UpdateInspector();
}

void GVGLPath::ClosePath(bool close)
{
    // Opening a path only clears the flag; the nodes stay where closing put them.
    m_mPathClosed = close;
    if (!close || m_mBezierPath.empty())
        return;
    bool moved = false;
    for (PathRecord& p : m_mBezierPath) {
        if (p.count() < 2)
            continue;
        PathNode& last = p.nodes.back();
        // Its c2 is the last node's incoming handle. In a path of two nodes this is the first node
        // itself.
        PathNode& before = p.nodes[p.nodes.size() - 2];
        float delta[3];
        // The last node is moved onto the first, together with both of its handles, so the curve
        // arrives at the same angle as before. A last node at (100, 20) and a first at (0, 0) give
        // (-100, -20), and an incoming handle at (90, 30) goes to (-10, 10).
        SubtractVector3(delta, p.nodes.front().po, last.po);
        AddToVector3(last.po, delta);
        AddToVector3(last.c1, delta);
        AddToVector3(before.c2, delta);
        moved = true;
    }
    // The selection moves from the first node to the last, as SelectNode does on a closed path, so
    // that an incoming handle is there to edit.
    if (moved && m_mSelectedPathIndex >= 0 && m_mSelectedPathIndex < mTotPaths() && m_mSelectedNodeIndex == 0) {
        SelectNode(m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)].count() - 1, m_mSelectedPathIndex, 0);
        EnableInspectorSliders();
    }
    UpdateTimeCodeLength();
    UpdateInspector();
    m_mSpriteTime = -1;
}

void GVGLPath::ZeroOutControlPointPath(int which)
{
    PathNode* n = mSelectedNode();
    if (!n)
        return;
    if (which == 1) {
        // A handle lying on its point has length 0 and no longer bends the curve on that side.
        copy3(n->c1, n->po);
    } else if (which == 2) {
        PathNode* brother = mSelectedBrotherNode();
        if (!brother)
            return;
        copy3(brother->c2, n->po);
    } else {
        return;
    }
    UpdateTimeCodeLength();
    UpdateInspector();
}

void GVGLPath::SetPathProfile(int kind)
{
    // Choosing the same kind again avoids rebuilding the lists.
    if (kind == m_mPathProfileKind)
        return;
    m_mPathProfileKind = kind;
    CreateLists();
    m_mSpriteTime = -1;
}

void GVGLPath::DeleteSelectedNode()
{
    if (!mSelectedNode())
        return;
    const int p = m_mSelectedPathIndex;
    const int n = m_mSelectedNodeIndex;
    std::vector<PathNode>& nodes = m_mBezierPath[static_cast<size_t>(p)].nodes;
    if (nodes.size() == 1) {
        // The path stays, empty.
        nodes.clear();
        if (mTotPaths() == 1) {
            // When the only path loses its last node the whole list goes, so AddNodeAtPoint will
            // start a new path.
            ReleaseBezierPath();
            SelectNode(-1, -1, -1);
        } else {
            // The selection goes to the end of the path before, or from the first path to the
            // last. If that path is empty, nothing is selected.
            const int previous = p == 0 ? mTotPaths() - 1 : p - 1;
            SelectNode(m_mBezierPath[static_cast<size_t>(previous)].count() - 1, previous, 0);
        }
    } else {
        // Copied, because the erase would leave a reference to another node.
        const PathNode deleted = nodes[static_cast<size_t>(n)];
        nodes.erase(nodes.begin() + n);
        // The node before the gap keeps the deleted node's end handle.
        int before = n - 1;
        if (n == 0 && m_mPathClosed)
            before = static_cast<int>(nodes.size()) - 1;
        // The deleted node's c2 was the incoming handle of the node after it. Deleting B from A,
        // B, C gives it to A, so the new curve from A still reaches C at the old angle.
        if (before >= 0)
            copy3(nodes[static_cast<size_t>(before)].c2, deleted.c2);
        // The same index now names the node that followed. Deleting the last of five nodes selects
        // index 3, the new last one.
        const int selected = n >= static_cast<int>(nodes.size()) ? static_cast<int>(nodes.size()) - 1 : n;
        SelectNode(selected, p, 0);
    }
    UpdateTimeCodeLength();
    EnableInspectorSliders();
    UpdateInspector();
}

// Splits the curve after a node at one of the time code's samples. Indexes outside the paths,
// nodes or samples change nothing.
void GVGLPath::InsertNode(int sample, int toPath, int afterNode)
{
    if (toPath < 0 || toPath >= mTotPaths())
        return;
    std::vector<PathNode>& nodes = m_mBezierPath[static_cast<size_t>(toPath)].nodes;
    if (afterNode < 0 || afterNode >= static_cast<int>(nodes.size()))
        return;
    if (sample < 0 || sample >= mTotPointsPathTimeCode())
        return;
    const float* point = m_mPathsTimeCode[static_cast<size_t>(sample)].point;
    PathNode added;
    copy3(added.po, point);
    copy3(added.c1, point);
    // The new node takes over the old curve's end handle, so the next node is still reached at the
    // old angle. This has to be copied before the node in front gets its own c2 overwritten.
    copy3(added.c2, nodes[static_cast<size_t>(afterNode)].c2);
    added.le = 0.0;
    added.an = nodes[static_cast<size_t>(afterNode)].an;
    copy3(nodes[static_cast<size_t>(afterNode)].c2, point);
    nodes.insert(nodes.begin() + afterNode + 1, added);
    CopyLastNodeOntoFirst(toPath, true);
    // Selects the new node's c1, which lies on the node itself, so a drag that follows pulls the
    // handles out of the point.
    SelectNode(afterNode + 1, toPath, 1);
    m_mAddingPoint = true;
    UpdateTimeCodeLength();
    UpdateInspector();
}

// Shrinking drops nodes from the end, growing adds default ones. The selected indexes stay; if
// they no longer fit, mSelectedNode answers null.
void GVGLPath::ReallocNodesInPath(int count)
{
    if (m_mSelectedPathIndex < 0 || m_mSelectedPathIndex >= mTotPaths() || count < 0)
        return;
    m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)].nodes.resize(static_cast<size_t>(count));
}

void GVGLPath::AddNodeAtPoint(const float worldPoint[3], int presetCamera, bool command, bool shift)
{
    float w[3] = {worldPoint[0], worldPoint[1], worldPoint[2]};
    if (command) {
        for (float& c : w)
            c = snapToTen(c);
    }
    if (m_mBezierPath.empty()) {
        m_mBezierPath.emplace_back();
        // Set directly, because SelectNode would refuse a path that has no nodes yet.
        m_mSelectedPathIndex = 0;
    } else if (m_mSelectedPathIndex < 0 || m_mSelectedPathIndex >= mTotPaths()) {
        m_mSelectedPathIndex = mTotPaths() - 1;
    }
    const int p = m_mSelectedPathIndex;
    std::vector<PathNode>& nodes = m_mBezierPath[static_cast<size_t>(p)].nodes;
    if (shift && !nodes.empty()) {
        // Only along the dominant axis from the last node.
        const PathNode& last = nodes.back();
        // A click at (30, 5, 12) after a node at (0, 0, 0) becomes (30, 0, 0). Axes that tie for
        // the largest are both kept.
        const float d[3] = {std::fabs(w[0] - last.po[0]), std::fabs(w[1] - last.po[1]), std::fabs(w[2] - last.po[2])};
        const float largest = std::max({d[0], d[1], d[2]});
        for (int i = 0; i < 3; ++i) {
            if (d[i] < largest)
                w[i] = last.po[i];
        }
    }
    float local[3];
    TransformPointByMatrix(mLocModelInvMatrix.data(), w, local);
    // Until the drawing computed the local matrices they are all zero:
    // the point is taken as it is.
    bool computed = false;
    for (double v : mLocModelInvMatrix)
        computed = computed || v != 0.0;
    if (!computed)
        copy3(local, w);
    // Points into the vector, so it must not be used after the push_back below.
    const PathNode* previous = nodes.empty() ? nullptr : &nodes.back();
    // The axis that the preset view looks along: z for 0 and 1, x for 2 and 3, y for 4 and 5,
    // matching SwitchIncrement. Other cameras have none.
    const int axis = presetCamera == 0 || presetCamera == 1 ? 2 : presetCamera == 2 || presetCamera == 3 ? 0
                   : presetCamera == 4 || presetCamera == 5 ? 1 : -1;
    // A click in a flat view has no depth of its own, so the new node takes the last node's, or 0
    // for the first. The path then stays in one plane.
    if (axis >= 0)
        local[axis] = previous ? previous->po[axis] : 0.0f;
    PathNode added;
    copy3(added.po, local);
    copy3(added.c1, local);
    copy3(added.c2, local);
    added.an = previous ? previous->an : 0.0f;
    // The new curve's end handle starts on the new point, where the following drag can pull it
    // out.
    if (!nodes.empty())
        copy3(nodes.back().c2, local);
    nodes.push_back(added);
    // The first node follows in place and handle but keeps its own twist.
    CopyLastNodeOntoFirst(p, false);
    SelectNode(static_cast<int>(nodes.size()) - 1, p, 1);
    m_mAddingPoint = true;
    UpdateTimeCodeLength();
    UpdateInspector();
}

void GVGLPath::SwitchIncrement(float dx, float dy, int withCamProj, bool option, float increment[3])
{
    // Turns a mouse step into a step along the axes of the view. Opposite views differ in the sign
    // of the sideways part: a step of (5, 2) gives (5, 2, 0) in view 0 and (-5, 2, 0) in view 1.
    // The axis the view looks along gets 0.
    switch (withCamProj) {
    case 0: increment[0] = dx; increment[1] = dy; increment[2] = 0; break;
    case 1: increment[0] = -dx; increment[1] = dy; increment[2] = 0; break;
    case 2: increment[0] = 0; increment[1] = dy; increment[2] = dx; break;
    case 3: increment[0] = 0; increment[1] = dy; increment[2] = -dx; break;
    case 4: increment[0] = dx; increment[1] = 0; increment[2] = -dy; break;
    case 5: increment[0] = -dx; increment[1] = 0; increment[2] = -dy; break;
    default:
        // In other views a step stays in x and y; with option held, the vertical part moves in
        // depth instead.
        if (option) {
            increment[0] = 0; increment[1] = 0; increment[2] = -dy;
        } else {
            increment[0] = dx; increment[1] = dy; increment[2] = 0;
        }
        break;
    }
}

void GVGLPath::DragPoints(const float step[3])
{
    PathNode* n = mSelectedNode();
    if (!n)
        return;
    float v[3] = {step[0], step[1], step[2]};
    bool computed = false;
    for (double d : mWorldToLocalMatrix)
        computed = computed || d != 0.0;
    if (computed) {
        float local[3];
        // Transformed as a vector, since a step must not pick up the matrix's translation. While
        // the matrix is still all zero the step is used as it is.
        TransformVectorByMatrix(mWorldToLocalMatrix.data(), v, local);
        copy3(v, local);
    }
    PathNode* brother = mSelectedBrotherNode();
    float* moved = m_mSelectedPointIndex == 0 ? n->po : m_mSelectedPointIndex == 1 ? n->c1
                 : (brother ? brother->c2 : nullptr);
    if (!moved)
        return;
    if (m_mCommandPressed) {
        // The resulting position is snapped, not the step: a point at 17 moved by 6 would be at 23
        // and goes to 20, so the step becomes 3.
        for (int i = 0; i < 3; ++i)
            v[i] = snapToTen(moved[i] + v[i]) - moved[i];
    }
    switch (m_mSelectedPointIndex) {
    case 0:
        AddToVector3(n->po, v);
        AddToVector3(n->c1, v);
        if (brother)
            AddToVector3(brother->c2, v);
        break;
    case 1:
        AddToVector3(n->c1, v);
        // With control held the handle moves alone and the point may become a corner. Otherwise
        // the opposite handle is turned in line; with option, or on a node being added, it takes
        // the dragged handle's length. For a dragged length of 8 and an opposite one of 5, that
        // gives 8, or 5 without option.
        if (!m_mControlPressed && brother) {
            const float len = (m_mAltPressed || m_mAddingPoint) ? pathLength3(n->c1, n->po) : pathLength3(brother->c2, n->po);
            mirrorHandle(brother->c2, n->c1, n->po, len);
        }
        break;
    case 2:
        if (!brother)
            return;
        AddToVector3(brother->c2, v);
        if (!m_mControlPressed) {
            // The same rule with the handles exchanged: the incoming one was dragged and c1
            // follows.
            const float len = (m_mAltPressed || m_mAddingPoint) ? pathLength3(brother->c2, n->po) : pathLength3(n->c1, n->po);
            mirrorHandle(n->c1, brother->c2, n->po, len);
        }
        break;
    default:
        break;
    }
}

// ---- outline import

void GVGLPath::ImportPaths(const Array& outlines)
{
    // One new path per move; a close adds a line back to the subpath's
    // start when the pen is away from it; a path of one element goes.
    std::vector<std::vector<BezierPath::Element>> paths;
    for (const Value& outline : outlines) {
        const std::optional<BezierPath> path = platform::archive::decodeBezierPath(outline[ANKeys::path]);
        if (!path)
            continue;
        std::vector<BezierPath::Element>* current = nullptr;
        QPointF start, pen;
        for (const BezierPath::Element& e : path->elements()) {
            switch (e.type) {
            case BezierPath::MoveTo:
                paths.emplace_back();
                current = &paths.back();
                current->push_back(e);
                start = pen = e.points[0];
                break;
            case BezierPath::LineTo:
                if (current)
                    current->push_back(e);
                // The pen is tracked even without a current path, as the close below compares it
                // with the start.
                pen = e.points[0];
                break;
            case BezierPath::CurveTo:
                if (current)
                    current->push_back(e);
                pen = e.points[2];
                break;
            case BezierPath::ClosePath:
                // Ends less than 0.01 apart count as closed, so rounding does not add a tiny extra
                // segment.
                if (current && std::hypot(pen.x() - start.x(), pen.y() - start.y()) > 0.01) {
                    BezierPath::Element line;
                    line.type = BezierPath::LineTo;
                    line.points[0] = start;
                    current->push_back(line);
                    pen = start;
                }
                break;
            }
        }
        if (current && current->size() <= 1)
            paths.pop_back();
    }
    // When nothing could be read, the paths the object already has stay untouched.
    if (paths.empty())
        return;

    double minX = 1e6, minY = 1e6, maxX = -1e6, maxY = -1e6;
    for (const auto& p : paths) {
        for (const BezierPath::Element& e : p) {
            // The box covers the end points and not the handles, so a curve that bulges past its
            // nodes does not shift the centre.
            const QPointF end = e.type == BezierPath::CurveTo ? e.points[2] : e.points[0];
            minX = std::min(minX, end.x());
            maxX = std::max(maxX, end.x());
            minY = std::min(minY, end.y());
            maxY = std::max(maxY, end.y());
        }
    }
    // The outlines are moved together so that their common centre lies at the origin: x from 10 to
    // 50 becomes -20 to 20, and their places relative to one another are kept.
    const double cx = (minX + maxX) / 2.0;
    const double cy = (minY + maxY) / 2.0;
    auto at = [&](QPointF q) {
        return Value(Dict{{QStringLiteral("x"), Value(static_cast<double>(static_cast<float>(q.x() - cx)))},
                          {QStringLiteral("y"), Value(static_cast<double>(static_cast<float>(q.y() - cy)))},
                          {QStringLiteral("z"), Value(0.0)}});
    };
    Array newPaths;
    for (const auto& p : paths) {
        std::vector<Dict> nodes;
        for (size_t i = 0; i < p.size(); ++i) {
            const BezierPath::Element& e = p[i];
            const bool curve = e.type == BezierPath::CurveTo;
            const QPointF end = curve ? e.points[2] : e.points[0];
            Dict node;
            node[QStringLiteral("po")] = at(end);
            node[QStringLiteral("c1")] = at(curve ? e.points[0] : end);
            node[QStringLiteral("c2")] = at(curve ? e.points[1] : end);
            node[QStringLiteral("le")] = 0.0;
            if (!nodes.empty()) {
                // An outline element holds the handles of the curve that leads to its end, while a
                // node holds those of the curve that leaves it. Both handles therefore go to the
                // node before. A line puts them on its two ends, which keeps it straight.
                Dict& previous = nodes.back();
                previous[QStringLiteral("c1")] = curve ? at(e.points[0]) : previous[QStringLiteral("po")];
                previous[QStringLiteral("c2")] = curve ? at(e.points[1]) : at(end);
            }
            nodes.push_back(std::move(node));
        }
        // The last node's outgoing handle mirrors its incoming one.
        Dict& last = nodes.back();
        const Value& po = last[QStringLiteral("po")];
        const Value& c2 = last[QStringLiteral("c2")];
        // Twice the point less the incoming handle: 10 and 7 give 13. After a line the two are
        // equal, so the handle lies on the point.
        last[QStringLiteral("c1")] = Dict{
            {QStringLiteral("x"), Value(2.0 * po["x"].doubleValue() - c2["x"].doubleValue())},
            {QStringLiteral("y"), Value(2.0 * po["y"].doubleValue() - c2["y"].doubleValue())},
            {QStringLiteral("z"), Value(0.0)}};
        Array nodeArray;
        for (Dict& d : nodes)
            nodeArray.emplace_back(std::move(d));
        newPaths.emplace_back(std::move(nodeArray));
    }
    SetPathsArray(newPaths);
    // The old indexes referred to the paths just replaced.
    SelectNode(-1, -1, -1);
}

// ---- inspector

void GVGLPath::EnableInspectorSliders()
{
    ANInspectorSink* sink = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr;
    if (platform::isPlayer() || !sink)
        return;
    const PathNode* n = mSelectedNode();
    // With nothing selected the twelve fields go off and the label is emptied.
    if (!n) {
        for (int id = 8000; id <= 8011; ++id)
            sink->SetEnablePathSlider(id, false);
        sink->SetSelectedNodeNumber(QString());
        return;
    }
    for (int id : {8000, 8001, 8002, 8003, 8004, 8005, 8009, 8011})
        sink->SetEnablePathSlider(id, true);
    // These edit the incoming handle, which the first node of an open path does not have.
    for (int id : {8006, 8007, 8008, 8010})
        sink->SetEnablePathSlider(id, m_mHasBrother);
    // The format's "%d" in turn.
    QString label = platform::localized("Selected node %d of %d");
    // Each value replaces the first "%d" still left, so the order of the list matters: index 2 in
    // a path of five nodes gives 3 and then 5.
    for (int value : {m_mSelectedNodeIndex + 1, m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)].count()}) {
        const qsizetype at = label.indexOf(QLatin1String("%d"));
        if (at >= 0)
            label.replace(at, 2, QString::number(value));
    }
    sink->SetSelectedNodeNumber(label);
}

void GVGLPath::UpdateInspector()
{
    ANInspectorSink* sink = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr;
    if (platform::isPlayer() || !sink || !mSelectedNode())
        return;
    std::vector<int> ids{8000, 8001, 8002, 8003, 8004, 8005, 8009, 8011};
    if (m_mHasBrother)
        ids.insert(ids.end(), {8006, 8007, 8008, 8010});
    // The slider numbers are the codes of GetFixedParameter, so the fields show the values
    // SetFixedParameter edits.
    for (int id : ids)
        sink->SetPointSlider(id, GetFixedParameter(id));
}
