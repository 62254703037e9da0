#include "Classes/Document/ANBezierPath.h"

#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/InputCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

using platform::BezierPath;
using Element = BezierPath::Element;

namespace {

// The key of an element is its last point.
QPointF keyOf(const Element& e)
{
    return e.type == BezierPath::CurveTo ? e.points[2] : e.points[0];
}

void setKey(Element& e, QPointF p)
{
    e.points[e.type == BezierPath::CurveTo ? 2 : 0] = p;
}

// Truncation toward zero of a frame held in a double, kept inside the int
// range so that a far-away key cannot overflow.
int truncFrame(double x)
{
    if (!(x == x))
        return 0;
    constexpr double lo = static_cast<double>(INT_MIN / 2);
    constexpr double hi = static_cast<double>(INT_MAX / 2);
    return static_cast<int>(std::clamp(x, lo, hi));
}

Element moveTo(QPointF p)
{
    Element e;
    e.type = BezierPath::MoveTo;
    e.points[0] = p;
    return e;
}

Element lineTo(QPointF p)
{
    Element e;
    e.type = BezierPath::LineTo;
    e.points[0] = p;
    return e;
}

Element curveTo(QPointF c1, QPointF c2, QPointF p)
{
    Element e;
    e.type = BezierPath::CurveTo;
    e.points = {c1, c2, p};
    return e;
}

// Element kind once it stands first in the path: the first key is always a
// move-to (its incoming segment goes).
Element asFirst(const Element& e)
{
    return moveTo(keyOf(e));
}

int pointCount(const Element& e)
{
    switch (e.type) {
    case BezierPath::MoveTo:
    case BezierPath::LineTo:
        return 1;
    case BezierPath::CurveTo:
        return 3;
    case BezierPath::ClosePath:
        return 0;
    }
    return 0;
}

template <typename F>
void forEachPoint(std::vector<Element>& elements, F f)
{
    for (Element& e : elements)
        for (int i = 0; i < pointCount(e); ++i)
            f(e.points[static_cast<size_t>(i)]);
}

} // namespace

ANBezierPath::ANBezierPath(int axis, GVSprite* sprite, std::optional<BezierPath> path,
                           ANSpriteAnimation* spriteAnimationObj)
    : m_mMainObj(ANDocumentHost::shared())
    , m_mBeziersObj(m_mMainObj ? m_mMainObj->mBeziersObj() : nullptr)
    , m_mSprite(sprite)
    , m_mSpriteAnimationObj(spriteAnimationObj)
    , m_mAxis(axis)
    , m_mBP(path ? std::move(*path) : DefaultBezierPath())
{
    m_mBP.setFlatness(SaneFlatness(m_mBP.flatness()));
    m_mTotKeyFrames = m_mBP.elementCount();
    m_mShown = m_mTotKeyFrames > 0;
    SetDuration();
}

double ANBezierPath::SaneFlatness(double flatness)
{
    if (std::isnan(flatness))
        return 1.0;
    return std::clamp(flatness, kMinFlatness, kMaxFlatness);
}

ANBezierPath::~ANBezierPath() = default;

BezierPath ANBezierPath::DefaultBezierPath()
{
    BezierPath p;
    p.setLineWidth(0.5);
    p.setFlatness(1.0);
    return p;
}

double ANBezierPath::DefaultHandleLength(double d)
{
    return d >= kLongHandleDistance ? kLongHandleLength : d * 0.25;
}

double ANBezierPath::SpriteStart() const
{
    return m_mSpriteAnimationObj ? m_mSpriteAnimationObj->SpriteStart() : 0.0;
}

double ANBezierPath::SpriteDuration() const
{
    return m_mSpriteAnimationObj ? m_mSpriteAnimationObj->SpriteDuration() : 0.0;
}

const int* ANBezierPath::mPlayBackTimePtr() const
{
    static const int noClock = 0;
    return m_mSpriteAnimationObj ? m_mSpriteAnimationObj->mPlayBackTimePtr() : &noClock;
}

int ANBezierPath::playBackTime() const
{
    return *mPlayBackTimePtr();
}

int ANBezierPath::localFrame(int t) const
{
    const long long l = static_cast<long long>(t) - truncFrame(SpriteStart());
    return static_cast<int>(std::clamp<long long>(l, INT_MIN, INT_MAX));
}

float ANBezierPath::fixedValue() const
{
    if (!m_mSpriteAnimationObj || m_mAxis < 0 || m_mAxis >= ANSpriteAnimation::kTotParameters)
        return 0.0f;
    return m_mSpriteAnimationObj->mStaticParameters()[m_mAxis];
}

int ANBezierPath::keyFrame(int i) const
{
    return truncFrame(keyOf(m_mBP.element(i)).x());
}

// ---------------------------------------------------------------- bake

void ANBezierPath::SetDuration()
{
    const double size = std::trunc(SpriteDuration() + 1.0);
    // A negative or absurd duration leaves an empty table rather than an
    // allocation the size of the address space.
    m_mCodeFrames = (size > 0.0 && size < 1e9) ? static_cast<size_t>(size) : 0;
    MakeParametersCode();
}

namespace {

// Frames [0, size) of the table from the flattened keys, up to the last
// point: linear between the points, the first point's value before it.
// Answers the first frame left unfilled (past the last point).
long fillFromPolyline(const std::vector<QPointF>& pts, float* table, long size)
{
    const size_t m = pts.size();
    long f = 0;
    if (m > 0) {
        const double firstX = std::trunc(pts[0].x());
        const float firstY = static_cast<float>(pts[0].y());
        for (; f < size && static_cast<double>(f) < firstX; ++f)
            table[f] = firstY;
    }
    for (size_t k = 0; k + 1 < m && f < size; ++k) {
        const QPointF a = pts[k];
        const QPointF b = pts[k + 1];
        if (std::trunc(b.x()) < static_cast<double>(f))
            continue;
        // A piece without width (a vertical step, or two equal points)
        // has no slope: the frames it would cover belong to the next
        // piece; dividing by its zero width would put NaN in the table.
        const double dx = b.x() - a.x();
        if (dx == 0.0)
            continue;
        // Linear between the piece's ends; lerp is exact at the end
        // point, so a frame on a key takes the key's value exactly.
        for (; f < size && static_cast<double>(f) <= b.x(); ++f) {
            const double v = std::lerp(a.y(), b.y(), (static_cast<double>(f) - a.x()) / dx);
            table[f] = static_cast<float>(std::isfinite(v) ? v : b.y());
        }
    }
    return f;
}

// A move-to followed by line-tos and curve-tos: flattened segment by segment.
bool hasKeyframeShape(const std::vector<Element>& in)
{
    bool shape = !in.empty() && in[0].type == BezierPath::MoveTo;
    for (size_t j = 1; j < in.size() && shape; ++j)
        shape = in[j].type == BezierPath::LineTo || in[j].type == BezierPath::CurveTo;
    return shape;
}

// Appends the flattened segment into key j (j >= 1), without its start.
void appendFlatSegment(std::vector<QPointF>& out, const std::vector<Element>& in, size_t j)
{
    if (in[j].type == BezierPath::LineTo) {
        out.push_back(in[j].points[0]);
        return;
    }
    BezierPath segment;
    segment.moveToPoint(keyOf(in[j - 1]));
    segment.curveToPoint(in[j].points[2], in[j].points[0], in[j].points[1]);
    const BezierPath flat = segment.bezierPathByFlatteningPath(ANBezierPath::kBakeFlatness);
    for (int k = 1; k < flat.elementCount(); ++k)
        out.push_back(keyOf(flat.element(k)));
}

// Every point the segment into e can flatten to lies after frame 0 and is
// finite, given a start at frame 0: its control points all do (the curve
// stays inside their hull, and the subdivision only averages them).
bool leavesForward(const Element& e)
{
    const auto ahead = [](QPointF p) {
        return p.x() > 0.0 && p.x() <= 1e300 && std::isfinite(p.y()) && std::fabs(p.y()) <= 1e300;
    };
    if (e.type == BezierPath::LineTo)
        return ahead(e.points[0]);
    return e.type == BezierPath::CurveTo && ahead(e.points[0]) && ahead(e.points[1]) && ahead(e.points[2]);
}

} // namespace

void ANBezierPath::MakeParametersCode()
{
    const int n = m_mBP.elementCount();
    m_mTotKeyFrames = n;
    m_mShown = n > 0;
    // The fixed value is read now, as the bake's own input; the table is
    // filled from it and the keys when first read.
    m_mCodeFixed = fixedValue();
    m_mCodeOwed = true;

    // A path sprite's cast rebuilds its own tables when its position or
    // profile width channel changes.
    if (m_mSpriteAnimationObj) {
        m_mSpriteAnimationObj->ResetSpriteTime();
        if (m_mAxis == kPathPositionChannel || m_mAxis == kPathProfileWidthChannel)
            m_mSpriteAnimationObj->PathChannelChanged();
    }
}

void ANBezierPath::fillCode() const
{
    m_mCodeOwed = false;
    m_mAnimationCode.resize(m_mCodeFrames);
    const int n = m_mBP.elementCount();
    float* table = m_mAnimationCode.data();
    const long size = static_cast<long>(m_mAnimationCode.size());

    if (n == 0) {
        std::fill(m_mAnimationCode.begin(), m_mAnimationCode.end(), m_mCodeFixed);
    } else if (n == 1) {
        std::fill(m_mAnimationCode.begin(), m_mAnimationCode.end(), static_cast<float>(keyOf(m_mBP.element(0)).y()));
    } else {
        // The first table of a curve is filled from a scratch flattening:
        // most curves of a show are only ever played, and keeping every
        // one's flattening would cost more memory than the tables. The
        // flattening is kept from the next bake on (a key edit then
        // flattens only the segments it changed) and whenever the curve
        // editor asks for it.
        thread_local std::vector<QPointF> scratch;
        const bool firstFill = !m_mFilledOnce && mFlat.points.empty();
        m_mFilledOnce = true;
        if (firstFill)
            flattenWhole(scratch);
        const std::vector<QPointF>& pts = firstFill ? scratch : flattenedPolyline();
        long f = fillFromPolyline(pts, table, size);
        const float lastY = !pts.empty() ? static_cast<float>(pts.back().y()) : m_mCodeFixed;
        for (; f < size; ++f)
            table[f] = lastY;
        // A very long curve's points are not kept for the next one.
        if (firstFill && scratch.capacity() > 4096)
            std::vector<QPointF>().swap(scratch);
    }
}

float ANBezierPath::FirstFrameValue() const
{
    const int n = m_mBP.elementCount();
    if (m_mCodeOwed && n >= 2 && hasKeyframeShape(m_mBP.elements())) {
        // Frame 0 lies on the first piece that reaches it; the keys up to
        // the first one at or after frame 0 hold it, unless every piece
        // there has no width.
        const Elements& in = m_mBP.elements();
        // Most curves start at or after frame 0: frame 0 then takes the
        // first key's value, which the fill below would give too (before
        // the first key's frame, or on a first piece that leaves frame 0
        // forward, where it takes the piece's start exactly).
        const QPointF first = keyOf(in[0]);
        if (first.x() >= 1.0)
            return static_cast<float>(first.y());
        // (A start value of -0 can come out of the fill as +0: left to it.)
        if (first.x() == 0.0 && std::isfinite(first.y()) && !(first.y() == 0.0 && std::signbit(first.y()))
            && leavesForward(in[1]))
            return static_cast<float>(first.y());
        std::vector<QPointF> pts{first};
        for (size_t j = 1; j < in.size(); ++j) {
            appendFlatSegment(pts, in, j);
            if (keyOf(in[j]).x() >= 0.0)
                break;
        }
        float v = 0.0f;
        if (fillFromPolyline(pts, &v, 1) == 1)
            return v;
    }
    return mAnimationCode()[0];
}

void ANBezierPath::flattenWhole(std::vector<QPointF>& out) const
{
    // The same points flattenedPolyline gives when it reuses nothing.
    out.clear();
    const Elements& in = m_mBP.elements();
    if (!hasKeyframeShape(in)) {
        const BezierPath flat = m_mBP.bezierPathByFlatteningPath(kBakeFlatness);
        for (const Element& e : flat.elements())
            if (e.type != BezierPath::ClosePath)
                out.push_back(keyOf(e));
        return;
    }
    out.push_back(keyOf(in[0]));
    for (size_t j = 1; j < in.size(); ++j)
        appendFlatSegment(out, in, j);
}

const std::vector<QPointF>& ANBezierPath::flattenedPolyline() const
{
    const Elements& in = m_mBP.elements();
    const size_t n = in.size();
    // Drawing asks on every paint: an unedited path is known at once.
    if (mFlat.generation == m_mBP.elementsGeneration() && mFlat.ends.size() == n)
        return mFlat.points;
    // Explicit tolerance: the process-wide default flatness is never
    // touched, so nothing else sees it change.
    if (!hasKeyframeShape(in)) {
        // Not a keyframe curve (edited in place into another shape): flatten
        // it whole and keep no cache.
        mFlat = {};
        const BezierPath flat = m_mBP.bezierPathByFlatteningPath(kBakeFlatness);
        for (const Element& e : flat.elements())
            if (e.type != BezierPath::ClosePath)
                mFlat.points.push_back(keyOf(e));
        return mFlat.points;
    }

    const Elements& old = mFlat.source;
    const size_t m = old.size();
    // Nothing changed since the last flattening (drawing asks every paint).
    if (n == m && mFlat.ends.size() == n && in == old) {
        mFlat.generation = m_mBP.elementsGeneration();
        return mFlat.points;
    }
    size_t prefix = 0;
    while (prefix < n && prefix < m && in[prefix] == old[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && in[n - 1 - suffix] == old[m - 1 - suffix])
        ++suffix;

    FlatCache next;
    next.points.reserve(mFlat.points.size() + 64);
    next.ends.resize(n);
    for (size_t j = 0; j < n; ++j) {
        // Segment j runs from key j - 1 to key j and depends on nothing else,
        // so it is reused when both elements are unchanged.
        size_t reuse = 0; // index in the old path, 0 = none
        if (j >= 1 && j < prefix)
            reuse = j;
        else if (j >= 1 && j - 1 >= n - suffix)
            reuse = j - n + m;
        if (j == 0) {
            next.points.push_back(keyOf(in[0]));
        } else if (reuse >= 1) {
            next.points.insert(next.points.end(), mFlat.points.begin() + static_cast<long>(mFlat.ends[reuse - 1]),
                               mFlat.points.begin() + static_cast<long>(mFlat.ends[reuse]));
        } else {
            appendFlatSegment(next.points, in, j);
        }
        next.ends[j] = next.points.size();
    }
    next.source = in;
    next.generation = m_mBP.elementsGeneration();
    mFlat = std::move(next);
    return mFlat.points;
}

// ---------------------------------------------------------------- reading

float ANBezierPath::GetValueAtGlobalTime(int t) const
{
    const int l = localFrame(t);
    if (l < 0 || l >= mAnimationCodeFrames())
        return 0.0f;
    return mAnimationCode()[static_cast<size_t>(l)];
}

float ANBezierPath::GetValueAtPlayBackTime() const
{
    return GetValueAtGlobalTime(playBackTime());
}

float ANBezierPath::GetValueAtLocalTime(int l) const
{
    if (m_mBP.isEmpty() || m_mCodeFrames == 0)
        return m_mVa;
    // A live frame can lie past the table after a resample shortened it:
    // read the nearest entry instead of memory past the end.
    const int i = std::clamp(l, 0, mAnimationCodeFrames() - 1);
    return mAnimationCode()[static_cast<size_t>(i)];
}

int ANBezierPath::KeyFrameIndexAtGlobalTime(int t) const
{
    const int n = m_mBP.elementCount();
    if (n == 0)
        return -2;
    const int l = localFrame(t);
    for (int i = 0; i < n; ++i)
        if (keyFrame(i) == l)
            return i;
    return -1;
}

int ANBezierPath::GetGlobalTimeFromKeyFrameIndex(int i) const
{
    if (i < 0 || i >= m_mBP.elementCount())
        return -1;
    return truncFrame(std::trunc(SpriteStart()) + keyOf(m_mBP.element(i)).x());
}

QPointF ANBezierPath::GetPointFromKeyFrameIndex(int i, BezierPath::ElementType* elem) const
{
    if (i < 0 || i >= m_mBP.elementCount())
        return {};
    const Element& e = m_mBP.element(i);
    if (elem)
        *elem = e.type;
    return keyOf(e);
}

QPointF ANBezierPath::GetNextKeyPoint() const
{
    const int n = m_mBP.elementCount();
    if (n == 0)
        return QPointF(playBackTime(), fixedValue());
    const int l = localFrame(playBackTime());
    int found = 0; // wrap around to the first key
    for (int i = 0; i < n; ++i)
        if (keyFrame(i) > l) {
            found = i;
            break;
        }
    return QPointF(keyFrame(found), keyOf(m_mBP.element(found)).y());
}

QPointF ANBezierPath::GetPreviousKeyPoint() const
{
    const int n = m_mBP.elementCount();
    if (n == 0)
        return QPointF(playBackTime(), fixedValue());
    const int l = localFrame(playBackTime());
    int found = n - 1; // wrap around to the last key
    for (int i = n - 1; i >= 0; --i)
        if (keyFrame(i) < l) {
            found = i;
            break;
        }
    return QPointF(keyFrame(found), keyOf(m_mBP.element(found)).y());
}

std::vector<double>& ANBezierPath::CollectKeyFrameMarkerLocations(std::vector<double>& list) const
{
    std::unordered_set<double> present(list.begin(), list.end());
    for (int i = 0; i < m_mBP.elementCount(); ++i) {
        const double frame = keyFrame(i);
        if (present.insert(frame).second)
            list.push_back(frame);
    }
    return list;
}

// ---------------------------------------------------------------- editing keys

void ANBezierPath::replaceElements(Elements elements)
{
    m_mBP.setElements(std::move(elements));
    MakeParametersCode();
}

void ANBezierPath::InsertKeyFrameAtPoint(QPointF p)
{
    const unsigned flags = m_mMainObj ? m_mMainObj->currentModifierFlags() : 0u;
    const bool straight = (flags & platform::input::AlternateKeyMask) && !(flags & platform::input::CommandKeyMask);
    InsertKeyFrameAtPoint(p, straight);
}

void ANBezierPath::InsertKeyFrameAtPoint(QPointF p, bool straight)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return;
    const Elements& in = m_mBP.elements();
    const size_t n = in.size();
    const double x = p.x();
    const double y = p.y();

    if (n == 0) {
        replaceElements({moveTo(p)});
        return;
    }

    const QPointF first = keyOf(in[0]);
    if (x < first.x()) {
        const double h = DefaultHandleLength(first.x() - x);
        Elements out;
        out.reserve(n + 1);
        out.push_back(moveTo(p));
        out.push_back(curveTo(QPointF(x + h, y), QPointF(first.x() - h, first.y()), first));
        out.insert(out.end(), in.begin() + 1, in.end());
        replaceElements(std::move(out));
        return;
    }

    if (x == first.x()) {
        Elements out = in;
        out[0] = moveTo(p);
        if (n > 1 && out[1].type == BezierPath::CurveTo) {
            const QPointF second = keyOf(out[1]);
            const double h = DefaultHandleLength(second.x() - x);
            out[1].points[0] = QPointF(x + h, y);
            out[1].points[1] = QPointF(second.x() - h, second.y());
        }
        replaceElements(std::move(out));
        return;
    }

    const int tx = truncFrame(x);
    Elements out;
    out.reserve(n + 1);
    size_t i = 0;
    while (i < n && truncFrame(keyOf(in[i]).x()) < tx)
        out.push_back(in[i++]);
    const bool replaced = i < n && truncFrame(keyOf(in[i]).x()) == tx;
    if (replaced)
        ++i;

    if (out.empty()) {
        // The first key lies before x within the same frame: x replaces it.
        out.push_back(moveTo(p));
    } else if (straight) {
        out.push_back(lineTo(p));
    } else {
        const QPointF q = keyOf(out.back());
        const double h = DefaultHandleLength(x - q.x());
        out.push_back(curveTo(QPointF(q.x() + h, q.y()), QPointF(x - h, y), p));
    }

    if (i < n) {
        Element next = in[i];
        if (next.type == BezierPath::CurveTo) {
            const QPointF k = keyOf(next);
            const double h = DefaultHandleLength(k.x() - x);
            next.points[0] = QPointF(x + h, y);
            if (!replaced)
                next.points[1] = QPointF(k.x() - h, k.y());
        }
        out.push_back(next);
        out.insert(out.end(), in.begin() + static_cast<long>(i) + 1, in.end());
    }
    replaceElements(std::move(out));
}

bool ANBezierPath::RemoveKeyFrameAtGlobalTime(int t)
{
    const int l = localFrame(t);
    if (l < 0 || static_cast<double>(l) > SpriteDuration())
        return false;
    const int r = KeyFrameIndexAtGlobalTime(t);
    if (r < 0)
        return false;

    const Elements& in = m_mBP.elements();
    const size_t n = in.size();
    Elements out;
    if (n == 1) {
        m_mVa = GetValueAtLocalTime(l);
    } else if (n == 2) {
        out.push_back(asFirst(in[r == 0 ? 1 : 0]));
    } else if (r == 0) {
        out.assign(in.begin() + 1, in.end());
        out[0] = asFirst(out[0]);
    } else if (static_cast<size_t>(r) == n - 1) {
        out.assign(in.begin(), in.end() - 1);
    } else {
        const QPointF prev = keyOf(in[static_cast<size_t>(r) - 1]);
        const QPointF removed = keyOf(in[static_cast<size_t>(r)]);
        Elements work = in;
        Element& next = work[static_cast<size_t>(r) + 1];
        if (next.type == BezierPath::CurveTo)
            next.points[0] += prev - removed;
        const int tr = truncFrame(removed.x());
        out.reserve(n - 1);
        for (const Element& e : work)
            if (truncFrame(keyOf(e).x()) != tr)
                out.push_back(out.empty() ? asFirst(e) : e);
    }
    replaceElements(std::move(out));
    return true;
}

void ANBezierPath::MoveKeyFrameIndex(int i, int toSpriteTime)
{
    if (i < 0 || i >= m_mBP.elementCount())
        return;
    Elements e = m_mBP.elements();
    Element& key = e[static_cast<size_t>(i)];
    const QPointF k = keyOf(key);
    const double delta = toSpriteTime - k.x();
    setKey(key, QPointF(toSpriteTime, k.y()));
    if (key.type == BezierPath::CurveTo)
        key.points[1].rx() += delta;
    if (static_cast<size_t>(i) + 1 < e.size() && e[static_cast<size_t>(i) + 1].type == BezierPath::CurveTo)
        e[static_cast<size_t>(i) + 1].points[0].rx() += delta;
    replaceElements(std::move(e));
}

void ANBezierPath::SetValueAtKeyFrameIndex(int i, float to)
{
    if (i < 0 || i >= m_mBP.elementCount() || !std::isfinite(to))
        return;
    Elements e = m_mBP.elements();
    Element& key = e[static_cast<size_t>(i)];
    const QPointF k = keyOf(key);
    const double delta = static_cast<double>(to) - k.y();
    setKey(key, QPointF(k.x(), to));
    if (key.type == BezierPath::CurveTo)
        key.points[1].ry() += delta;
    if (static_cast<size_t>(i) + 1 < e.size() && e[static_cast<size_t>(i) + 1].type == BezierPath::CurveTo)
        e[static_cast<size_t>(i) + 1].points[0].ry() += delta;
    replaceElements(std::move(e));
}

void ANBezierPath::SetValueAtGlobalTime(int t, float to)
{
    if (m_mBP.isEmpty() || !std::isfinite(to))
        return;
    const int l = localFrame(t);
    if (l < 0 || l >= mAnimationCodeFrames())
        return;
    const int i = KeyFrameIndexAtGlobalTime(t);
    if (i >= 0) {
        SetValueAtKeyFrameIndex(i, to);
    } else {
        const double dy = static_cast<double>(to) - mAnimationCode()[static_cast<size_t>(l)];
        Elements e = m_mBP.elements();
        forEachPoint(e, [dy](QPointF& p) { p.ry() += dy; });
        replaceElements(std::move(e));
    }
    // The curve editor follows a value set from the inspector or the score.
    notifyCurveEditor();
}

void ANBezierPath::SetValueAtPlayBackTimeTo(float v)
{
    SetValueAtGlobalTime(playBackTime(), v);
}

// ---------------------------------------------------------------- whole curve

void ANBezierPath::notifyCurveEditor()
{
    // Only the current sprite's curves are on the curve editor's canvas.
    if (!m_mSprite || !m_mMainObj || gSpritesSelectedSprite != m_mSprite)
        return;
    if (ANCurveEditorSink* b = m_mMainObj->mBeziersObj())
        b->RefreshRectForBP(this);
}

void ANBezierPath::afterWholeCurveChange()
{
    MakeParametersCode();
    notifyCurveEditor();
}

void ANBezierPath::FlipBezier()
{
    Elements e = m_mBP.elements();
    forEachPoint(e, [](QPointF& p) { p.ry() = -p.y(); });
    m_mBP.setElements(std::move(e));
    afterWholeCurveChange();
}

void ANBezierPath::MirrorTimeBezier(int tag)
{
    const int n = m_mBP.elementCount();
    if (n == 0)
        return;
    int lo = keyFrame(0);
    int hi = lo;
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, keyFrame(i));
        hi = std::max(hi, keyFrame(i));
    }
    const double s = tag == kMirrorAboutSpriteTag ? std::trunc(SpriteDuration()) : static_cast<double>(lo) + hi;
    Elements in = m_mBP.elements();
    forEachPoint(in, [s](QPointF& p) { p.rx() = s - p.x(); });

    // Reverse so that keys run in increasing x again: each segment is walked
    // the other way, its two handles swapping roles.
    Elements out;
    out.reserve(in.size());
    out.push_back(moveTo(keyOf(in.back())));
    for (size_t j = in.size() - 1; j >= 1; --j) {
        const QPointF to = keyOf(in[j - 1]);
        if (in[j].type == BezierPath::CurveTo)
            out.push_back(curveTo(in[j].points[1], in[j].points[0], to));
        else
            out.push_back(lineTo(to));
    }
    m_mBP.setElements(std::move(out));
    afterWholeCurveChange();
}

void ANBezierPath::TranslateBezierX(float dx, float Y)
{
    if (m_mBP.isEmpty())
        return;
    Elements e = m_mBP.elements();
    forEachPoint(e, [dx, Y](QPointF& p) { p += QPointF(dx, Y); });
    m_mBP.setElements(std::move(e));
    afterWholeCurveChange();
}

void ANBezierPath::ScaleBezierX(float xFactor)
{
    if (m_mBP.isEmpty())
        return;
    Elements e = m_mBP.elements();
    forEachPoint(e, [xFactor](QPointF& p) { p.rx() *= xFactor; });
    m_mBP.setElements(std::move(e));
    afterWholeCurveChange();
}

void ANBezierPath::ScaleBezierY(float yFactor)
{
    if (m_mBP.isEmpty())
        return;
    Elements e = m_mBP.elements();
    forEachPoint(e, [yFactor](QPointF& p) { p.ry() *= yFactor; });
    m_mBP.setElements(std::move(e));
    afterWholeCurveChange();
}

void ANBezierPath::PrepareBezierResample()
{
    m_mBPCopy.reset();
    if (!m_mBP.isEmpty()) {
        m_mBPCopy = m_mBP;
        m_mVaCopy = m_mVa;
    }
}

void ANBezierPath::ResampleBezier(float f)
{
    if (m_mBP.isEmpty() || !m_mBPCopy)
        return;
    Elements e = m_mBPCopy->elements();
    forEachPoint(e, [f](QPointF& p) { p.rx() *= f; });
    m_mBP.setElements(std::move(e));
    SetDuration();
}

void ANBezierPath::TranslateResampledBeziersX(float dx, float Y)
{
    if (!m_mBPCopy || m_mBPCopy->isEmpty())
        return;
    Elements e = m_mBPCopy->elements();
    forEachPoint(e, [dx, Y](QPointF& p) { p += QPointF(dx, Y); });
    m_mBP.setElements(std::move(e));
    SetDuration();
}

// Removes the keys in [frame, frame + |k|) when k < 0, then moves every key
// at or after the end of that span (frame itself when k > 0) by k, in one
// pass. Removing before shifting means no key can land on a key that is
// removed afterwards, and no key moves twice. A handle leaving a moved key
// moves with it; a handle leaving a removed key keeps its offset and hangs
// on the key before the removed run, as removing one key does.
ANBezierPath::Elements ANBezierPath::shiftedElements(const Elements& in, int frame, int k, int start)
{
    const long long from = static_cast<long long>(frame);
    const long long spanEnd = k < 0 ? from - static_cast<long long>(k) : from;
    auto globalOf = [start](const Element& e) { return static_cast<long long>(start) + truncFrame(keyOf(e).x()); };

    Elements out;
    out.reserve(in.size());
    bool prevShifted = false;
    bool prevRemoved = false;
    QPointF lastKeptKey;     // where the last kept key stands now
    QPointF lastRemovedKey;  // original position of the last removed key
    for (const Element& src : in) {
        const long long g = globalOf(src);
        if (k < 0 && g >= from && g < spanEnd) {
            prevRemoved = true;
            prevShifted = false;
            lastRemovedKey = keyOf(src);
            continue;
        }
        Element e = src;
        const bool shift = g >= spanEnd;
        if (e.type == BezierPath::CurveTo) {
            if (prevRemoved && !out.empty())
                e.points[0] += lastKeptKey - lastRemovedKey;
            else if (prevShifted)
                e.points[0].rx() += k;
        }
        if (shift) {
            QPointF key = keyOf(e);
            key.rx() += k;
            setKey(e, key);
            if (e.type == BezierPath::CurveTo)
                e.points[1].rx() += k;
        }
        out.push_back(out.empty() ? asFirst(e) : e);
        lastKeptKey = keyOf(out.back());
        prevShifted = shift;
        prevRemoved = false;
    }
    return out;
}

void ANBezierPath::ShiftAllKeyFramesFromLocalTime(int frame, int insertedFrames)
{
    // The player never inserts or deletes frames.
    if (platform::isPlayer())
        return;
    // k = 0 restores the copy: a drag comes back to where it started.
    // Without a copy (no keys when it was taken, or none taken) the current
    // path is the starting point, so a missing copy never empties the curve.
    const Elements& source = m_mBPCopy ? m_mBPCopy->elements() : m_mBP.elements();
    Elements out = shiftedElements(source, frame, insertedFrames, truncFrame(SpriteStart()));
    if (out.empty() && !source.empty())
        m_mVa = static_cast<float>(keyOf(source.front()).y());
    m_mBP.setElements(std::move(out));
    SetDuration();
    notifyCurveEditor();
}

void ANBezierPath::ShiftKeyFramesAfterGlobalTime(int frame, int insertedFrames)
{
    if (platform::isPlayer() || insertedFrames == 0 || m_mBP.isEmpty())
        return;
    const Elements& source = m_mBP.elements();
    Elements out = shiftedElements(source, frame, insertedFrames, truncFrame(SpriteStart()));
    if (out.empty())
        m_mVa = static_cast<float>(keyOf(source.front()).y());
    m_mBP.setElements(std::move(out));
    SetDuration();
    notifyCurveEditor();
}
