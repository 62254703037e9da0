#include "Classes/Document/ANDocumentBudget.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/Archive.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// The sprite dictionary of a tree item: "spriteDict", or the first of the
// older "spriteDicts".
const Value& spriteDictOf(const Dict& item)
{
    const Value& single = platform::dictGet(item, ANKeys::spriteDict);
    if (single.isDict())
        return single;
    return platform::dictGet(item, QStringLiteral("spriteDicts")).at(0);
}

// Table entries per animated channel of a sprite, as the sprite will size
// them; 0 for a sprite that will not be built.
long long framesOf(const Dict& sprite)
{
    const Value& castClass = platform::dictGet(sprite, ANKeys::castDict)[ANKeys::className];
    if (!castClass.isString() || !GVCastRegistry::castClass(castClass.toString()))
        return 0;
    const Value& start = platform::dictGet(sprite, ANKeys::start);
    const Value& duration = platform::dictGet(sprite, ANKeys::duration);
    double frames = GVSprite::kDefaultDuration;
    if (start.isNumber())
        frames = duration.isNumber() ? duration.doubleValue() : 0.0;
    if (!std::isfinite(frames) || frames > GVSprite::kMaxFrames)
        return 0;
    return static_cast<long long>(std::trunc(std::max(frames, 0.0) + 1.0));
}

// Beyond this, rounding in the subdivision is no longer far below the
// tolerances used here, and the bound takes the cap instead.
constexpr double kBoundedCoordinate = 1e6;

bool boundable(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) <= kBoundedCoordinate
        && std::fabs(p.y()) <= kBoundedCoordinate;
}

// At most the segments the cubic p0..p3 flattens into: a control point
// stands off the chord by at most the larger of the two second
// differences, and halving a curve quarters them.
long long curveBound(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance)
{
    using platform::BezierPath;
    // Half the tolerance leaves room for rounding in the subdivision.
    const double stop = tolerance / 2.0;
    if (!(stop > 0.0) || !boundable(p0) || !boundable(p1) || !boundable(p2) || !boundable(p3))
        return 1LL << BezierPath::kMaxSubdivisionDepth;
    const QPointF d0 = p0 - 2.0 * p1 + p2;
    const QPointF d1 = p1 - 2.0 * p2 + p3;
    // Squared lengths: the coordinates are bounded, so nothing overflows,
    // and quartering a length sixteenths its square.
    double m = std::max(QPointF::dotProduct(d0, d0), QPointF::dotProduct(d1, d1));
    const double stopSquared = stop * stop;
    int depth = 0;
    while (m > stopSquared && depth < BezierPath::kMaxSubdivisionDepth) {
        m /= 16.0;
        ++depth;
    }
    return 1LL << depth;
}

// The same bound read straight from an archived path, without decoding it.
// Whatever is not a valid path gets some count: the exact count, which is
// taken whenever the bounds pass the limit, gives it none.
long long archivedPathBound(const Value& archived, double tolerance)
{
    const platform::archive::PathFields fields = platform::archive::archivedPathFields(archived.toDict());
    const Array& types = fields.types->toArray();
    const Array& coordinates = fields.points->toArray();
    size_t c = 0;
    auto next = [&]() {
        const QPointF p(coordinates[c].doubleValue(), coordinates[c + 1].doubleValue());
        c += 2;
        return p;
    };
    long long count = 0;
    QPointF current;
    QPointF subpathStart;
    for (const Value& type : types) {
        const int64_t t = type.longLongValue();
        const size_t needed = t == platform::BezierPath::CurveTo ? 6 : t == platform::BezierPath::ClosePath ? 0 : 2;
        if (t < 0 || t > 3 || coordinates.size() - c < needed)
            break;
        ++count;
        if (t == platform::BezierPath::ClosePath) {
            current = subpathStart;
        } else if (t == platform::BezierPath::CurveTo) {
            const QPointF p1 = next();
            const QPointF p2 = next();
            const QPointF p3 = next();
            count += curveBound(current, p1, p2, p3, tolerance) - 1;
            current = p3;
        } else {
            current = next();
            if (t == platform::BezierPath::MoveTo)
                subpathStart = current;
        }
    }
    return count;
}

ANDocumentBudget::Cost measure(const Dict& treeDict, bool bounds, const std::vector<long long>* exactCounts = nullptr);

// A curve the walk of measure() meets, with the table entries its sprite
// gives each channel.
struct TreeCurve {
    const Value* curve = nullptr;
    long long frames = 0;
};

// The curves the walk of measure() meets, in its order, whatever the
// limits: the items it builds, depth first.
std::vector<TreeCurve> curvesOfTree(const Dict& treeDict)
{
    std::vector<TreeCurve> curves;
    std::vector<const Dict*> pending{&treeDict};
    while (!pending.empty()) {
        const Dict& item = *pending.back();
        pending.pop_back();
        const Value& sprite = spriteDictOf(item);
        if (sprite.isDict()) {
            const long long frames = framesOf(sprite.toDict());
            if (frames == 0)
                continue;
            const Value& timeDict = sprite[ANKeys::gTimeDict];
            for (const auto& [key, value] : timeDict.toDict())
                if (value.isDict())
                    curves.push_back(TreeCurve{&value, frames});
        }
        for (const Value& child : platform::dictGet(item, ANKeys::subItems).toArray()) {
            if (child.isDict())
                pending.push_back(&child.toDict());
        }
    }
    return curves;
}

// Helper threads for counting n curves: a few hundred take less than
// starting threads.
unsigned helpersFor(size_t n)
{
    return n < 512 ? 0u : std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1u);
}

// Runs work on the calling thread and the helpers, and waits for all.
template <typename Work>
void runOnHelpers(unsigned helpers, const Work& work)
{
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
}

// The exact point count of every curve of the tree (-1 for one that does
// not decode), counted on a few threads: flattening every curve of a large
// show was a tenth of its open. Nothing when they add up to more than the
// limit: the counts then stop early, and the walk counts alone, so that a
// document over the limit gets the very answer it always got. The workers
// only read the tree and make paths of their own.
std::optional<std::vector<long long>> exactCountsInParallel(const Dict& treeDict)
{
    constexpr long long kLimit = ANDocumentBudget::kMaxFlattenedPoints;
    const std::vector<TreeCurve> curves = curvesOfTree(treeDict);
    std::vector<long long> counts(curves.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<long long> total{0};
    std::atomic<bool> over{false};
    const auto work = [&] {
        for (size_t i = next++; i < curves.size() && !over.load(std::memory_order_relaxed); i = next++) {
            const std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(*curves[i].curve);
            if (!path) {
                counts[i] = -1;
                continue;
            }
            const long long room = kLimit - total.load(std::memory_order_relaxed);
            counts[i] = path->flattenedElementCount(ANBezierPath::kBakeFlatness, room);
            if (total.fetch_add(counts[i], std::memory_order_relaxed) + counts[i] > kLimit)
                over.store(true, std::memory_order_relaxed);
        }
    };
    runOnHelpers(helpersFor(curves.size()), work);
    if (over.load())
        return std::nullopt;
    return counts;
}

// Whether the tree is within the limits, flattening only as many curves as
// it takes to show it: the bounds of all curves are added up, then the
// curves with the largest bounds are counted exactly (on a few threads),
// each count taking its bound's place, until the sum is within the limit.
// A show's bounds are several times its counts, so a part of its curves
// settles it, where counting them all was a quarter of its open. The sum
// stays at least the exact total, so nothing past the limit gets in, and a
// tree within it is always shown within at the latest once every curve is
// counted. False when it cannot say yes (the tables pass their limit, or
// the exact counts alone pass the points' limit): the full measure then
// gives the answer and its reason.
bool shownWithinLimits(const Dict& treeDict)
{
    constexpr long long kLimit = ANDocumentBudget::kMaxFlattenedPoints;
    const std::vector<TreeCurve> curves = curvesOfTree(treeDict);
    std::vector<long long> bounds(curves.size());
    long long tables = 0;
    long long sum = 0;
    for (size_t i = 0; i < curves.size(); ++i) {
        tables += curves[i].frames;
        bounds[i] = archivedPathBound(*curves[i].curve, ANBezierPath::kBakeFlatness);
        sum += bounds[i];
        if (tables > ANDocumentBudget::kMaxTableFloats)
            return false;
    }
    if (sum <= kLimit)
        return true;
    // The loosest bounds first: they give back the most for one count.
    std::vector<uint32_t> order(curves.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&bounds](uint32_t a, uint32_t b) { return bounds[a] > bounds[b]; });
    std::atomic<size_t> next{0};
    std::atomic<long long> excess{sum - kLimit}; // of the sum over the limit
    std::atomic<long long> counted{0};           // exact points counted so far
    std::atomic<bool> over{false};
    const auto work = [&] {
        for (size_t k = next++; k < order.size(); k = next++) {
            if (excess.load(std::memory_order_relaxed) <= 0 || over.load(std::memory_order_relaxed))
                return;
            const size_t i = order[k];
            const std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(*curves[i].curve);
            // A curve that does not decode is not built: it costs nothing.
            long long count = 0;
            if (path) {
                const long long room = kLimit - counted.load(std::memory_order_relaxed);
                count = path->flattenedElementCount(ANBezierPath::kBakeFlatness, room);
                if (counted.fetch_add(count, std::memory_order_relaxed) + count > kLimit)
                    over.store(true, std::memory_order_relaxed);
            }
            excess.fetch_sub(bounds[i] - count, std::memory_order_relaxed);
        }
    };
    runOnHelpers(helpersFor(curves.size()), work);
    return !over.load() && excess.load() <= 0;
}

} // namespace

long long ANDocumentBudget::FlattenedPointsBound(const platform::BezierPath& path, double tolerance)
{
    using platform::BezierPath;
    long long count = 0;
    QPointF current;
    QPointF subpathStart;
    for (const BezierPath::Element& e : path.elements()) {
        if (e.type == BezierPath::CurveTo) {
            count += curveBound(current, e.points[0], e.points[1], e.points[2], tolerance);
            current = e.points[2];
            continue;
        }
        ++count;
        if (e.type == BezierPath::MoveTo)
            subpathStart = e.points[0];
        current = e.type == BezierPath::ClosePath ? subpathStart : e.points[0];
    }
    return count;
}

ANDocumentBudget::Cost ANDocumentBudget::MeasureTree(const Dict& treeDict)
{
    const Cost bounded = measure(treeDict, true);
    if (bounded.withinLimits())
        return bounded;
    const std::optional<std::vector<long long>> counts = exactCountsInParallel(treeDict);
    return measure(treeDict, false, counts ? &*counts : nullptr);
}

namespace {

// exactCounts, when given, holds the exact count of every curve the walk
// meets, in its order, counted before.
ANDocumentBudget::Cost measure(const Dict& treeDict, bool bounds, const std::vector<long long>* exactCounts)
{
    size_t nextCurve = 0;
    using Cost = ANDocumentBudget::Cost;
    constexpr long long kMaxFlattenedPoints = ANDocumentBudget::kMaxFlattenedPoints;
    Cost cost;
    std::vector<const Dict*> pending{&treeDict};
    while (!pending.empty() && cost.withinLimits()) {
        const Dict& item = *pending.back();
        pending.pop_back();
        const Value& sprite = spriteDictOf(item);
        if (sprite.isDict()) {
            const long long frames = framesOf(sprite.toDict());
            if (frames == 0)
                continue; // not built, nor is anything below it
            const Value& timeDict = sprite[ANKeys::gTimeDict];
            if (timeDict.isDict()) {
                for (const auto& [key, value] : timeDict.toDict()) {
                    if (!value.isDict())
                        continue;
                    if (bounds) {
                        cost.tableFloats += frames;
                        cost.flattenedPoints += archivedPathBound(value, ANBezierPath::kBakeFlatness);
                    } else if (exactCounts) {
                        const long long count = (*exactCounts)[nextCurve++];
                        if (count < 0)
                            continue;
                        cost.tableFloats += frames;
                        cost.flattenedPoints += count;
                    } else {
                        std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(value);
                        if (!path)
                            continue;
                        cost.tableFloats += frames;
                        const long long room = kMaxFlattenedPoints - cost.flattenedPoints;
                        cost.flattenedPoints += path->flattenedElementCount(ANBezierPath::kBakeFlatness, room);
                    }
                    if (!cost.withinLimits())
                        return cost;
                }
            }
        }
        for (const Value& child : platform::dictGet(item, ANKeys::subItems).toArray()) {
            if (child.isDict())
                pending.push_back(&child.toDict());
        }
    }
    return cost;
}

} // namespace

bool ANDocumentBudget::CheckTree(const Dict& treeDict, QString* why)
{
    if (shownWithinLimits(treeDict))
        return true;
    const Cost cost = MeasureTree(treeDict);
    if (cost.withinLimits())
        return true;
    if (why) {
        *why = cost.tableFloats > kMaxTableFloats
            ? QStringLiteral("the animation tables need more than %1 MB").arg(kMaxTableFloats * 4 / (1024 * 1024))
            : QStringLiteral("the keyframe curves flatten into more than %1 points").arg(kMaxFlattenedPoints);
    }
    return false;
}

long long ANDocumentBudget::PictureCost(int width, int height, bool mipmapped, int maxTextureSize)
{
    if (width <= 0 || height <= 0)
        return 0;
    const long long decoded = 4LL * width * height;
    if (!mipmapped)
        return 3 * decoded; // decoded, the block, and GL's copy of it
    // The texture's sides as the picture is scaled to them: the smallest
    // power of two not below the side, halved while beyond the renderer's
    // limit (16384 when no renderer says).
    const long long limit = maxTextureSize > 0 ? maxTextureSize : 16384;
    const auto side = [limit](long long v) {
        long long p = 1;
        while (p < v)
            p *= 2;
        while (p > limit && p > 1)
            p /= 2;
        return p;
    };
    const long long texture = 4LL * side(width) * side(height);
    return decoded + texture + texture / 3;
}
