/*
 * Checks how a keyframe curve keeps its Bezier path and its per-frame value table in step while
 * keys are inserted, removed, moved, mirrored, resampled or shifted. The fixture owns one curve
 * bound to channel 0 of a sprite-less table, whose start and length decide how global frames map
 * to local ones and how many entries are baked. A typical test builds keys, edits them, then
 * compares path elements, key positions or baked values with numbers worked out by hand. Sprite
 * timing is set before the curve is built or resampled, because the table length follows it. Later
 * tests compare an edited curve's table bit for bit with that of a curve freshly built from the
 * same path.
 */
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using platform::BezierPath;

namespace {

// A key in path coordinates: x is the frame local to the sprite and y the value there. The
// coordinates stay doubles because keys may lie between whole frames, as 10.6 does further down.
struct Key {
    double x;
    double y;
};

// A path through the keys, joined by straight segments.
BezierPath straightPath(const std::vector<Key>& keys)
{
    BezierPath p = ANBezierPath::DefaultBezierPath();
    // The first key has to open the path with a move; the later ones add one line element apiece.
    // Element i therefore belongs to key i, and an empty list gives an empty path.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == 0)
            p.moveToPoint(QPointF(keys[i].x, keys[i].y));
        else
            p.lineToPoint(QPointF(keys[i].x, keys[i].y));
    }
    return p;
}

// Point of a cubic segment at parameter t, in Bernstein form with p1 and p2 as the handles. At t =
// 0.5 the weights are 1/8, 3/8, 3/8 and 1/8; t = 0 gives p0 and t = 1 gives p3. Note that t is not
// the frame: a caller that knows x must first search for t.
QPointF cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    const double u = 1.0 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// A sprite-less table with the given timing, holding the curve under test
// on channel 0 (fixed value of the channel: 7).
class CurveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A length of 300 gives 301 table entries, frames 0 to 300, since the end frame has an
        // entry too.
        table.SetSpriteTiming(0.0f, 300.0f);
        table.mStaticParameters()[0] = 7.0f;
    }
    // Builds a new curve and destroys the one from the previous call, so a reference returned
    // earlier dangles from then on. Tests that need several curves finish with one before asking
    // for the next, or construct their own objects. Without a path the curve starts with no keys.
    ANBezierPath& curve(std::optional<BezierPath> path = std::nullopt)
    {
        owned = std::make_unique<ANBezierPath>(0, nullptr, std::move(path), &table);
        return *owned;
    }
    std::vector<double> keyXs(const ANBezierPath& c) const
    {
        std::vector<double> xs;
        for (int i = 0; i < c.mTotKeyFrames(); ++i)
            xs.push_back(c.GetPointFromKeyFrameIndex(i).x());
        return xs;
    }
    float at(const ANBezierPath& c, int f) const { return c.mAnimationCode()[f]; }

    // Declared before the curve so that it is destroyed after it: members go in reverse order, and
    // the curve was given a pointer to this table.
    ANSpriteAnimation table{nullptr};
    std::unique_ptr<ANBezierPath> owned;
};

} // namespace

// ---------------------------------------------------------------- bake

TEST_F(CurveTest, BakeOfStraightSegmentsIsExact)
{
    ANBezierPath& c = curve(straightPath({{5, 10}, {15, 110}, {25, 60}}));
    ASSERT_EQ(c.mAnimationCodeFrames(), 301);
    struct Case {
        int frame;
        float value;
    };
    // The first piece rises 100 over 10 frames, so frame 6 is 10 + 10 = 20. The second falls 50
    // over 10 frames, so frame 16 is 110 - 5 = 105.
    const Case cases[] = {
        {0, 10}, {4, 10},            // before the first key: its value
        {5, 10}, {6, 20}, {10, 60}, {15, 110},
        {16, 105}, {20, 85}, {25, 60},
        {26, 60}, {300, 60},         // after the last key: its value
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frame);
        EXPECT_FLOAT_EQ(at(c, k.frame), k.value);
    }
}

TEST_F(CurveTest, BakeWithOneKeyOrNoneFillsTheTable)
{
    ANBezierPath& one = curve(straightPath({{40, 3.5}}));
    for (int f : {0, 40, 300})
        EXPECT_EQ(at(one, f), 3.5f);
    // The reference to the one-key curve is dead after this call, which is why its values were
    // checked first.
    ANBezierPath& none = curve();
    EXPECT_TRUE(none.mBP().isEmpty());
    EXPECT_FALSE(none.mShown());
    for (int f : {0, 150, 300})
        EXPECT_EQ(at(none, f), 7.0f) << "no keys: the channel's fixed value";
}

TEST_F(CurveTest, BakedCurveFollowsTheBezierAndStaysMonotonic)
{
    struct Case {
        Key a;
        Key b;
    };
    // The handle lengths follow from the key distance: 100 frames give 50, 40 frames give 40 / 4 =
    // 10, and the falling case with 280 frames gives 50 again.
    const Case cases[] = {
        {{10, 0}, {110, 100}},  // long handles (50)
        {{10, 0}, {50, 100}},   // short handles (10)
        {{0, 500}, {280, -20}}, // falling
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.b.x);
        ANBezierPath& c = curve();
        c.InsertKeyFrameAtPoint(QPointF(k.a.x, k.a.y), false);
        c.InsertKeyFrameAtPoint(QPointF(k.b.x, k.b.y), false);
        const BezierPath::Element& seg = c.mBP().element(1);
        ASSERT_EQ(seg.type, BezierPath::CurveTo);
        const QPointF p0(k.a.x, k.a.y);
        // Sign of the slope. Multiplying the frame-to-frame difference by it lets one check, "not
        // below zero", serve rising and falling curves.
        const double dir = k.b.y > k.a.y ? 1.0 : -1.0;
        EXPECT_EQ(at(c, int(k.a.x)), float(k.a.y));
        EXPECT_EQ(at(c, int(k.b.x)), float(k.b.y));
        for (int f = int(k.a.x); f <= int(k.b.x); ++f) {
            // Exact curve value at x = f, by bisection on the parameter.
            double lo = 0, hi = 1;
            // Halving works because x never decreases along these segments: the handles lie
            // between the keys and do not cross. For keys at 10 and 110 the four x values are 10,
            // 60, 60, 110. Sixty halvings narrow the interval to the limit of a double, so the
            // reference value adds no error that matters beside the tolerance.
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2;
                (cubic(p0, seg.points[0], seg.points[1], seg.points[2], mid).x() < f ? lo : hi) = mid;
            }
            const double exact = cubic(p0, seg.points[0], seg.points[1], seg.points[2], lo).y();
            // Flattening stays within 0.1 of the curve; read vertically on
            // slopes up to about 2 that is a little more.
            EXPECT_NEAR(at(c, f), exact, 0.25) << "frame " << f;
            // The first frame is skipped because its predecessor lies before the segment. The
            // small negative allowance absorbs float rounding on the flat stretches near the keys.
            if (f > int(k.a.x)) {
                EXPECT_GE(dir * (at(c, f) - at(c, f - 1)), -1e-4) << "frame " << f;
            }
        }
    }
}

TEST_F(CurveTest, PiecesWithoutWidthNeverPutNaNIntoTheTable)
{
    // In these paths two neighbouring keys share an x, so interpolating by (f - x0) / (x1 - x0)
    // would divide by zero. The resulting NaN or infinity would land in the table, hence the
    // finiteness check on every entry.
    const std::vector<std::vector<Key>> cases = {
        {{0, 0}, {10, 0}, {10, 100}, {20, 100}}, // vertical step
        {{5, 5}, {5, 5}, {10, 10}},              // two equal points
        {{0, 1}, {0, 2}},                        // only a vertical piece
    };
    for (const auto& keys : cases) {
        ANBezierPath& c = curve(straightPath(keys));
        for (int f = 0; f < c.mAnimationCodeFrames(); ++f)
            ASSERT_TRUE(std::isfinite(at(c, f))) << "frame " << f;
    }
    ANBezierPath& step = curve(straightPath(cases[0]));
    // With two keys on frame 10 the table takes the value of the earlier one, and the jump shows
    // from frame 11. When the whole path is one vertical piece, as below, the last key's value
    // wins instead.
    EXPECT_EQ(at(step, 10), 0.0f);
    EXPECT_EQ(at(step, 11), 100.0f);
    ANBezierPath& vertical = curve(straightPath(cases[2]));
    EXPECT_EQ(at(vertical, 0), 2.0f) << "the last key's value";
}

TEST_F(CurveTest, ReadsAreClampedAndOutsideTheSpriteAnswerZero)
{
    // The sprite covers global frames 100 to 150, both ends included. Global 100 is local 0 and
    // reads 1, global 150 is local 50 and reads 51. The curve starts at 1 rather than 0 so that
    // its first entry can't be mistaken for the 0 answered outside the sprite.
    table.SetSpriteTiming(100.0f, 50.0f);
    ANBezierPath& c = curve(straightPath({{0, 1}, {50, 51}}));
    EXPECT_EQ(c.GetValueAtGlobalTime(99), 0.0f);
    EXPECT_EQ(c.GetValueAtGlobalTime(100), 1.0f);
    EXPECT_EQ(c.GetValueAtGlobalTime(150), 51.0f);
    EXPECT_EQ(c.GetValueAtGlobalTime(151), 0.0f);
    // Local reads past the table (a live frame after a resample shortened
    // it) take the nearest entry.
    EXPECT_EQ(c.GetValueAtLocalTime(-3), 1.0f);
    EXPECT_EQ(c.GetValueAtLocalTime(1000000), 51.0f);
}

// ---------------------------------------------------------------- inserting

TEST_F(CurveTest, DefaultHandlesEitherSideOfOneHundredFrames)
{
    struct Case {
        double d;
        double h;
    };
    // Below 100 frames the handle is a quarter of the key distance, from 100 on it is a fixed 50.
    // The rule jumps at the boundary: 99.96 gives 24.99, while 100 gives 50 rather than 25, so
    // both handles then meet at the middle.
    const Case cases[] = {{40, 10}, {99.96, 24.99}, {100, 50}, {250, 50}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d);
        ANBezierPath& c = curve();
        c.InsertKeyFrameAtPoint(QPointF(10, 1), false);
        c.InsertKeyFrameAtPoint(QPointF(10 + k.d, 2), false);
        const BezierPath::Element& e = c.mBP().element(1);
        ASSERT_EQ(e.type, BezierPath::CurveTo);
        EXPECT_NEAR(e.points[0].x(), 10 + k.h, 1e-9);
        EXPECT_EQ(e.points[0].y(), 1.0) << "handles are horizontal";
        EXPECT_NEAR(e.points[1].x(), 10 + k.d - k.h, 1e-9);
        EXPECT_EQ(e.points[1].y(), 2.0);
    }
}

TEST_F(CurveTest, InsertCases)
{
    struct Case {
        const char* name;
        QPointF p;
        bool straight;
        std::vector<double> xs;
        int changed;                  // index of the new or replaced key
        BezierPath::ElementType kind; // its element kind
    };
    // Starting keys: 20, 60 (curve), 200 (curve).
    const Case cases[] = {
        {"before the first", {5, 9}, false, {5, 20, 60, 200}, 0, BezierPath::MoveTo},
        {"on the first", {20, 9}, false, {20, 60, 200}, 0, BezierPath::MoveTo},
        {"same frame as the first", {20.5, 9}, false, {20.5, 60, 200}, 0, BezierPath::MoveTo},
        {"between, curve", {100, 9}, false, {20, 60, 100, 200}, 2, BezierPath::CurveTo},
        {"between, straight", {100, 9}, true, {20, 60, 100, 200}, 2, BezierPath::LineTo},
        {"replace a middle key", {60.7, 9}, false, {20, 60.7, 200}, 1, BezierPath::CurveTo},
        {"after the last", {250, 9}, true, {20, 60, 200, 250}, 3, BezierPath::LineTo},
    };
    // Two keys count as the same one when their x values truncate to the same frame. So 20.5
    // replaces the key at 20 and 60.7 the key at 60, and the new key keeps its fractional x. A key
    // that becomes the first is a move element whatever the straight flag says.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ANBezierPath& c = curve();
        for (double x : {20.0, 60.0, 200.0})
            c.InsertKeyFrameAtPoint(QPointF(x, x), false);
        c.InsertKeyFrameAtPoint(k.p, k.straight);
        EXPECT_EQ(keyXs(c), k.xs);
        // Starts as a kind that no case expects, so the check fails if the call leaves the out
        // parameter unwritten.
        BezierPath::ElementType kind = BezierPath::ClosePath;
        EXPECT_EQ(c.GetPointFromKeyFrameIndex(k.changed, &kind).y(), 9.0);
        EXPECT_EQ(kind, k.kind);
        EXPECT_EQ(c.mBP().element(0).type, BezierPath::MoveTo);
        EXPECT_EQ(c.mTotKeyFrames(), int(k.xs.size()));
        // The table holds values at whole frames. A key at 20.5 falls between two entries, so its
        // exact value need not appear in any of them.
        if (k.p.x() == std::trunc(k.p.x())) {
            EXPECT_EQ(c.GetValueAtLocalTime(int(k.p.x())), 9.0f);
        }
    }
}

TEST_F(CurveTest, InsertResetsTheHandlesOfTheFollowingSegment)
{
    ANBezierPath& c = curve();
    c.InsertKeyFrameAtPoint(QPointF(0, 0), false);
    c.InsertKeyFrameAtPoint(QPointF(200, 10), false);
    // Splits the 200-frame segment into 160 and 40 frames. The first part keeps handles of 50, the
    // second gets 40 / 4 = 10, so the handle arriving at 200 moves from 150 to 190.
    c.InsertKeyFrameAtPoint(QPointF(160, 5), false); // inserted: both handles reset
    const BezierPath::Element& next = c.mBP().element(2);
    EXPECT_EQ(next.points[0], QPointF(170, 5));  // leaving 160, h = 40 / 4
    EXPECT_EQ(next.points[1], QPointF(190, 10)); // arriving at 200
    const BezierPath::Element& into = c.mBP().element(1);
    EXPECT_EQ(into.points[0], QPointF(50, 0));   // leaving 0, h = 50
    EXPECT_EQ(into.points[1], QPointF(110, 5));

    // Replacing the first key resets both handles of the second segment.
    c.InsertKeyFrameAtPoint(QPointF(0, 3), false);
    EXPECT_EQ(c.mBP().element(1).points[0], QPointF(50, 3));
    EXPECT_EQ(c.mBP().element(1).points[1], QPointF(110, 5));
}

// ---------------------------------------------------------------- removing

TEST_F(CurveTest, RemoveAtStartMiddleAndEnd)
{
    struct Case {
        int frame;
        std::vector<double> xs;
    };
    const Case cases[] = {{0, {50, 100}}, {50, {0, 100}}, {100, {0, 50}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frame);
        ANBezierPath& c = curve();
        for (double x : {0.0, 50.0, 100.0})
            c.InsertKeyFrameAtPoint(QPointF(x, x), false);
        // A copy, not a reference: the removal below changes the path, and the old handles are
        // needed for comparison.
        const BezierPath before = c.mBP();
        EXPECT_TRUE(c.RemoveKeyFrameAtGlobalTime(k.frame));
        EXPECT_EQ(keyXs(c), k.xs);
        EXPECT_EQ(c.mBP().element(0).type, BezierPath::MoveTo);
        if (k.frame == 50) {
            // The third key's segment joins the outer two; its leaving handle
            // keeps its offset but hangs on the first key now.
            const QPointF offset = before.element(2).points[0] - QPointF(50, 50);
            // With 50 frames between keys the handle is 12.5 long, so it stood at (62.5, 50). The
            // offset (12.5, 0) now starts at key 0 and gives (12.5, 0).
            EXPECT_EQ(c.mBP().element(1).points[0], QPointF(0, 0) + offset);
            EXPECT_EQ(c.mBP().element(1).points[1], before.element(2).points[1]);
        }
        if (k.frame == 100) {
            EXPECT_EQ(c.mBP().element(1), before.element(1));
        }
    }
}

TEST_F(CurveTest, RemoveRefusesOutsideTheSpriteAndWithoutAKey)
{
    // The sprite spans global 10 to 110, so 9 and 111 are the nearest frames outside. Frame 50 is
    // inside but has no key, which is refused as well.
    table.SetSpriteTiming(10.0f, 100.0f);
    ANBezierPath& c = curve(straightPath({{0, 1}, {100, 2}}));
    EXPECT_FALSE(c.RemoveKeyFrameAtGlobalTime(9));
    EXPECT_FALSE(c.RemoveKeyFrameAtGlobalTime(111));
    EXPECT_FALSE(c.RemoveKeyFrameAtGlobalTime(50));
    EXPECT_EQ(c.mTotKeyFrames(), 2);
    EXPECT_TRUE(c.RemoveKeyFrameAtGlobalTime(110));
    EXPECT_TRUE(c.RemoveKeyFrameAtGlobalTime(10)); // the last key
    EXPECT_EQ(c.mTotKeyFrames(), 0);
    // Removing the final key saves its value, 1, in mVa. Local reads then answer with that value,
    // while the table is refilled with the channel's fixed 7, so the two deliberately disagree
    // here.
    EXPECT_EQ(c.mVa(), 1.0f);
    EXPECT_EQ(c.GetValueAtLocalTime(30), 1.0f);
    EXPECT_EQ(c.mAnimationCode()[30], 7.0f) << "the table repeats the fixed value";
}

// ---------------------------------------------------------------- moving and values

TEST_F(CurveTest, MoveAndSetValueCarryTheHandles)
{
    ANBezierPath& c = curve();
    for (double x : {0.0, 100.0, 200.0})
        c.InsertKeyFrameAtPoint(QPointF(x, 0), false);
    const BezierPath before = c.mBP();
    // Moving key 1 by 20 frames carries the handle arriving at it, held in element 1, and the one
    // leaving it, held in element 2. The outer handles belong to the neighbouring keys.
    c.MoveKeyFrameIndex(1, 120);
    EXPECT_EQ(c.mBP().element(1).points[2], QPointF(120, 0));
    EXPECT_EQ(c.mBP().element(1).points[1], before.element(1).points[1] + QPointF(20, 0));
    EXPECT_EQ(c.mBP().element(2).points[0], before.element(2).points[0] + QPointF(20, 0));
    c.SetValueAtKeyFrameIndex(1, 30);
    EXPECT_EQ(c.mBP().element(1).points[2], QPointF(120, 30));
    EXPECT_EQ(c.mBP().element(1).points[1].y(), 30.0);
    EXPECT_EQ(c.mBP().element(2).points[0].y(), 30.0);
    EXPECT_EQ(c.GetValueAtLocalTime(120), 30.0f);

    // Out of range: nothing.
    const BezierPath now = c.mBP();
    // With three keys the last valid index is 2, so 3 is the first one past the end.
    c.MoveKeyFrameIndex(3, 5);
    c.SetValueAtKeyFrameIndex(-1, 5);
    EXPECT_EQ(c.mBP(), now);
}

TEST_F(CurveTest, SetValueAtAFrameWithoutKeyMovesTheWholeCurve)
{
    ANBezierPath& c = curve(straightPath({{0, 0}, {100, 100}}));
    // No key lies on frame 50, so the difference 80 - 50 = 30 is added to both keys: 0 becomes 30
    // and 100 becomes 130. With a key on the frame, as in the second call, that key alone changes.
    c.SetValueAtGlobalTime(50, 80); // value there was 50
    EXPECT_EQ(c.GetPointFromKeyFrameIndex(0).y(), 30.0);
    EXPECT_EQ(c.GetPointFromKeyFrameIndex(1).y(), 130.0);
    EXPECT_EQ(c.GetValueAtLocalTime(50), 80.0f);
    c.SetValueAtGlobalTime(100, 0); // a key lies there
    EXPECT_EQ(c.GetPointFromKeyFrameIndex(0).y(), 30.0);
    EXPECT_EQ(c.GetPointFromKeyFrameIndex(1).y(), 0.0);
}

// ---------------------------------------------------------------- whole curve

TEST_F(CurveTest, MirrorInTime)
{
    struct Case {
        int tag;
        std::vector<Key> keys;
        std::vector<Key> mirrored;
    };
    // With the sprite tag a key at x goes to 300 - x, so 100 becomes 200. With tag 0 the curve
    // turns within its own span: for keys from 10 to 50, x becomes 60 - x and the ends stay
    // occupied.
    const Case cases[] = {
        {ANBezierPath::kMirrorAboutSpriteTag, {{0, 1}}, {{300, 1}}},
        {ANBezierPath::kMirrorAboutSpriteTag, {{0, 1}, {100, 2}}, {{200, 2}, {300, 1}}},
        {0, {{10, 1}, {30, 2}, {50, 3}}, {{10, 3}, {30, 2}, {50, 1}}},
    };
    for (const Case& k : cases) {
        ANBezierPath& c = curve(straightPath(k.keys));
        c.MirrorTimeBezier(k.tag);
        ASSERT_EQ(c.mTotKeyFrames(), int(k.mirrored.size()));
        for (int i = 0; i < c.mTotKeyFrames(); ++i) {
            EXPECT_EQ(c.GetPointFromKeyFrameIndex(i), QPointF(k.mirrored[i].x, k.mirrored[i].y));
        }
    }
    // Curve handles swap roles.
    ANBezierPath& c = curve();
    c.InsertKeyFrameAtPoint(QPointF(0, 0), false);
    c.InsertKeyFrameAtPoint(QPointF(40, 8), false); // handles at 10 and 30
    c.MirrorTimeBezier(0);
    const BezierPath::Element& e = c.mBP().element(1);
    ASSERT_EQ(e.type, BezierPath::CurveTo);
    // The old arriving handle (30, 8) lands at 40 - 30 = 10 and now leaves the first key, while
    // the old leaving handle (10, 0) lands at 30 and arrives at the second.
    EXPECT_EQ(e.points[0], QPointF(10, 8));
    EXPECT_EQ(e.points[1], QPointF(30, 0));
    EXPECT_EQ(e.points[2], QPointF(40, 0));
    EXPECT_EQ(c.GetValueAtLocalTime(0), 8.0f);
}

TEST_F(CurveTest, FlipAndTranslate)
{
    ANBezierPath& c = curve(straightPath({{0, 2}, {10, 4}}));
    c.FlipBezier();
    EXPECT_EQ(c.GetValueAtLocalTime(10), -4.0f);
    // Shifts by 5 frames and adds 1 to the values. The first key goes from (0, -2) to (5, -1), and
    // frame 0, now before it, reads -1.
    c.TranslateBezierX(5, 1);
    EXPECT_EQ(keyXs(c), (std::vector<double>{5, 15}));
    EXPECT_EQ(c.GetValueAtLocalTime(0), -1.0f);
}

TEST_F(CurveTest, ResampleScalesTheCopyAndResizesTheTable)
{
    ANBezierPath& c = curve(straightPath({{0, 0}, {100, 10}, {300, 20}}));
    // Takes the copy that the calls below scale or shift. The new sprite length must be set before
    // ResampleBezier, which sizes the table from it: 150 frames give 151 entries.
    c.PrepareBezierResample();
    table.SetSpriteTiming(0.0f, 150.0f);
    c.ResampleBezier(0.5f);
    EXPECT_EQ(keyXs(c), (std::vector<double>{0, 50, 150}));
    EXPECT_EQ(c.mAnimationCodeFrames(), 151);
    EXPECT_EQ(c.GetValueAtLocalTime(50), 10.0f);
    EXPECT_EQ(c.GetValueAtLocalTime(299), 20.0f) << "a live frame past the shorter table";
    // Resampling again starts from the copy, not from the last result.
    table.SetSpriteTiming(0.0f, 600.0f);
    c.ResampleBezier(2.0f);
    EXPECT_EQ(keyXs(c), (std::vector<double>{0, 200, 600}));
    // Also starts from the copy, so the doubling just applied is dropped: 0, 100 and 300 become
    // 10, 110 and 310.
    c.TranslateResampledBeziersX(10, 0);
    EXPECT_EQ(keyXs(c), (std::vector<double>{10, 110, 310}));
}

// ---------------------------------------------------------------- inserting and deleting frames

TEST_F(CurveTest, FrameShiftRemovesTheDeletedSpanBeforeShifting)
{
    struct Case {
        const char* name;
        int start;
        int frame;
        int k;
        std::vector<Key> keys; // local frames
        std::vector<Key> expected;
    };
    // A negative k deletes the frames from the given one up to, but not including, frame - k.
    // Deleting 20 at 100 removes keys at 100, 110 and 119, while 120 survives and moves to 100. A
    // positive k removes nothing and also moves a key lying exactly on the frame. On a sprite
    // starting at 40, global 100 is local 60, so keys 60 and 69 go and 70 becomes 60.
    const Case cases[] = {
        {"delete 20 at 100: span end exclusive", 0, 100, -20,
         {{50, 1}, {100, 2}, {110, 3}, {119, 4}, {120, 5}, {150, 6}},
         {{50, 1}, {100, 5}, {130, 6}}},
        {"delete 10 at 100 (global) on a sprite at 40", 40, 100, -10,
         {{10, 1}, {60, 2}, {69, 3}, {70, 4}, {80, 5}},
         {{10, 1}, {60, 4}, {70, 5}}},
        {"delete the first keys", 0, 0, -30, {{0, 1}, {20, 2}, {30, 3}, {90, 4}}, {{0, 3}, {60, 4}}},
        {"insert 10 at 100", 0, 100, 10, {{50, 1}, {100, 2}, {150, 3}}, {{50, 1}, {110, 2}, {160, 3}}},
        {"insert before every key", 0, 0, 5, {{0, 1}, {9, 2}}, {{5, 1}, {14, 2}}},
        {"nothing after the frame", 0, 200, -20, {{50, 1}, {150, 2}}, {{50, 1}, {150, 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        table.SetSpriteTiming(float(k.start), 300.0f);
        // Both entry points: from the copy (bar drag) and on the current
        // path (the sprite's insert and delete frames command).
        for (int fromCopy = 0; fromCopy < 2; ++fromCopy) {
            ANBezierPath& c = curve(straightPath(k.keys));
            if (fromCopy) {
                c.PrepareBezierResample();
                // Despite its name this call gets the same global frame as the other one. The case
                // with the sprite at 40 would fail if either took it as local.
                c.ShiftAllKeyFramesFromLocalTime(k.frame, k.k);
            } else {
                c.ShiftKeyFramesAfterGlobalTime(k.frame, k.k);
            }
            ASSERT_EQ(c.mTotKeyFrames(), int(k.expected.size()));
            EXPECT_EQ(c.mBP().element(0).type, BezierPath::MoveTo);
            for (int i = 0; i < c.mTotKeyFrames(); ++i)
                EXPECT_EQ(c.GetPointFromKeyFrameIndex(i), QPointF(k.expected[i].x, k.expected[i].y)) << i;
        }
    }
}

TEST_F(CurveTest, FrameShiftMovesHandlesWithTheirKeys)
{
    ANBezierPath& c = curve();
    for (double x : {0.0, 100.0, 140.0, 200.0})
        c.InsertKeyFrameAtPoint(QPointF(x, x), false);
    const BezierPath before = c.mBP();
    c.PrepareBezierResample();
    c.ShiftAllKeyFramesFromLocalTime(100, -40); // removes 100, moves 140 -> 100, 200 -> 160
    ASSERT_EQ(c.mTotKeyFrames(), 3);
    // Segment into the moved key: it left key 100 (removed), so its leaving
    // handle keeps its offset from there but hangs on key 0.
    EXPECT_EQ(c.mBP().element(1).points[0], before.element(2).points[0] - QPointF(100, 100));
    // The key at 140 had its arriving handle at 130, so it follows the key by -40 to 90. Its value
    // is unchanged.
    EXPECT_EQ(c.mBP().element(1).points[1], before.element(2).points[1] - QPointF(40, 0));
    // Segment between two moved keys: both handles moved.
    EXPECT_EQ(c.mBP().element(2).points[0], before.element(3).points[0] - QPointF(40, 0));
    EXPECT_EQ(c.mBP().element(2).points[1], before.element(3).points[1] - QPointF(40, 0));

    // The same drag coming back to zero restores the copy.
    c.ShiftAllKeyFramesFromLocalTime(100, 0);
    EXPECT_EQ(c.mBP(), before);
}

TEST_F(CurveTest, DeletingEveryKeyLeavesAnEmptyCurveWithTheFirstValue)
{
    // The deleted span, frames 0 to 99, covers both keys. The value kept for the empty curve is
    // that of the first key, 4, not of the last.
    ANBezierPath& c = curve(straightPath({{10, 4}, {20, 5}}));
    c.ShiftKeyFramesAfterGlobalTime(0, -100);
    EXPECT_EQ(c.mTotKeyFrames(), 0);
    EXPECT_EQ(c.mVa(), 4.0f);
}

// ---------------------------------------------------------------- navigation

TEST_F(CurveTest, KeyIndexesAndNeighbours)
{
    table.SetSpriteTiming(100.0f, 300.0f);
    ANBezierPath& c = curve(straightPath({{10.6, 1}, {50, 2}, {90, 3}}));
    EXPECT_EQ(c.KeyFrameIndexAtGlobalTime(110), 0) << "frames compare truncated";
    EXPECT_EQ(c.KeyFrameIndexAtGlobalTime(111), -1);
    EXPECT_EQ(c.GetGlobalTimeFromKeyFrameIndex(2), 190);
    EXPECT_EQ(c.GetGlobalTimeFromKeyFrameIndex(3), -1);
    int playHead = 150; // local 50
    // The curve sees later changes of playHead through this pointer, so the variable has to stay
    // alive while neighbours are asked for. It holds a global frame.
    table.setMPlayBackTimePtr(&playHead);
    EXPECT_EQ(c.GetNextKeyPoint(), QPointF(90, 3));
    // The returned x is the truncated frame, 10, although the key itself lies at 10.6.
    EXPECT_EQ(c.GetPreviousKeyPoint(), QPointF(10, 1));
    playHead = 195; // after every key: the next wraps to the first
    EXPECT_EQ(c.GetNextKeyPoint(), QPointF(10, 1));
    // The list already holds 50, so that key is not added twice; the others are appended in key
    // order, without sorting, as truncated local frames.
    std::vector<double> list{50};
    c.CollectKeyFrameMarkerLocations(list);
    EXPECT_EQ(list, (std::vector<double>{50, 10, 90}));
    // A curve without keys answers -2, distinct from the -1 for a frame without a key.
    EXPECT_EQ(curve().KeyFrameIndexAtGlobalTime(0), -2);
}

TEST_F(CurveTest, BakeAfterEditsEqualsABakeFromScratch)
{
    // Edits re-flatten only the segments they change; the table must be the
    // one a fresh bake of the same path gives, bit for bit.
    ANBezierPath& c = curve();
    // Twelve keys 25 frames apart, where indexes divisible by 3 ask for straight segments. The mix
    // makes later edits touch line and curve elements alike.
    for (int i = 0; i < 12; ++i)
        c.InsertKeyFrameAtPoint(QPointF(i * 25, (i * 37) % 11), i % 3 == 0);
    // Compares with a new curve built from a copy of the current path, which has no earlier
    // segments to reuse. Comparing bytes is stricter than float equality, which would accept 0 and
    // -0 as the same.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ANBezierPath fresh(0, nullptr, c.mBP(), &table);
        ASSERT_EQ(fresh.mAnimationCodeFrames(), c.mAnimationCodeFrames());
        for (int f = 0; f < c.mAnimationCodeFrames(); ++f)
            ASSERT_EQ(std::memcmp(&fresh.mAnimationCode()[f], &c.mAnimationCode()[f], sizeof(float)), 0) << f;
    };
    check("inserted");
    c.InsertKeyFrameAtPoint(QPointF(110, 40), false);
    check("insert in the middle");
    c.RemoveKeyFrameAtGlobalTime(50);
    check("remove");
    c.RemoveKeyFrameAtGlobalTime(0);
    check("remove the first");
    // Index 3 is the key at 110 by now, and 90 lies before its neighbour at 100. The check asks
    // for agreement with a fresh bake of whatever path results, not for sorted keys.
    c.MoveKeyFrameIndex(3, 90);
    check("move");
    c.SetValueAtKeyFrameIndex(5, -3);
    check("value");
    c.mBP().element(0); // in-place edits through the accessor are seen too
    std::vector<BezierPath::Element> e = c.mBP().elements();
    e.back().points[0] = QPointF(0, 0);
    c.mBP().setElements(e);
    // The edit went to the path itself, so the table is rebuilt explicitly before it is compared.
    c.MakeParametersCode();
    check("edited in place");
    c.MirrorTimeBezier(0);
    check("mirror");
    c.mBP().closePath(); // no keyframe shape: flattened whole, still finite
    c.MakeParametersCode();
    check("closed");
    // Needed besides the byte comparison, which would also pass if both tables held the same NaN.
    for (int f = 0; f < c.mAnimationCodeFrames(); ++f)
        ASSERT_TRUE(std::isfinite(c.mAnimationCode()[f]));
    c.mBP().removeElement(c.mBP().elementCount() - 1);
    c.ShiftKeyFramesAfterGlobalTime(100, -30);
    check("delete frames");
}

TEST_F(CurveTest, FirstTableIsTheSameWhetherTheEditorFlattenedTheCurveOrNot)
{
    // A curve's first table is filled without keeping its flattening; a
    // curve the editor has drawn is filled from the kept one. Both must
    // give the same table bit for bit, and the next edit the same table
    // as a fresh bake.
    BezierPath handles = ANBezierPath::DefaultBezierPath();
    // The handles reach far above and below the key values, so the table depends on the flattened
    // shape and not merely on the keys.
    handles.moveToPoint(QPointF(0, 2));
    handles.curveToPoint(QPointF(120, 40), QPointF(30, -50), QPointF(90, 90));
    handles.curveToPoint(QPointF(299, -5), QPointF(160, 300), QPointF(250, -200));
    BezierPath closed = handles;
    closed.closePath(); // not a key-frame shape: flattened whole
    const struct {
        const char* name;
        BezierPath path;
    } cases[] = {{"handles", handles}, {"straight", straightPath({{0, 1}, {100, 9}, {299, -4}})}, {"closed", closed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ANBezierPath played(0, nullptr, c.path, &table);
        ANBezierPath drawn(0, nullptr, c.path, &table);
        // Has to run before the first read of this curve's table, so that its table is filled from
        // the kept flattening. The other curve is asked for its points after the tables have been
        // compared, for the same reason.
        ASSERT_FALSE(drawn.FlattenedPoints().empty());
        ASSERT_EQ(played.mAnimationCodeFrames(), drawn.mAnimationCodeFrames());
        for (int f = 0; f < played.mAnimationCodeFrames(); ++f)
            ASSERT_EQ(std::memcmp(&played.mAnimationCode()[f], &drawn.mAnimationCode()[f], sizeof(float)), 0) << f;
        EXPECT_EQ(played.FlattenedPoints(), drawn.FlattenedPoints());
        if (c.name == std::string("closed"))
            continue;
        played.MoveKeyFrameIndex(1, 140);
        ANBezierPath fresh(0, nullptr, played.mBP(), &table);
        for (int f = 0; f < played.mAnimationCodeFrames(); ++f)
            ASSERT_EQ(std::memcmp(&played.mAnimationCode()[f], &fresh.mAnimationCode()[f], sizeof(float)), 0) << f;
    }
}

TEST_F(CurveTest, FrameShiftWithoutACopyStartsFromTheCurrentKeys)
{
    ANBezierPath& c = curve(straightPath({{10, 1}, {60, 2}}));
    // The key at 10 lies before frame 20 and stays, while 60 moves to 65. Without the fallback to
    // the current keys there would be no copy to shift.
    c.ShiftAllKeyFramesFromLocalTime(20, 5); // no PrepareBezierResample
    EXPECT_EQ(keyXs(c), (std::vector<double>{10, 65}));
}
