// The path object without GL: dictionaries, fixed parameters and node
// commands, flattening and time codes, motion along the path, ribbon and
// tube arrays, outline import; hostile dictionaries.
#include "tests/TestSupport.h"
#include "Classes/Paths/GVGLPath.h"

#include "Platform/InputCodes.h"
#include "tests/Paths/PathsTestSupport.h"

#include <cmath>
#include <limits>
#include <set>

using namespace pathstest;

namespace {

const QString kPath = QStringLiteral("GVGLPath");

Value xyz(float x, float y, float z)
{
    return Dict{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("z"), z}};
}

// A node whose handles lie on its anchor unless given.
Value node(std::array<float, 3> po, std::array<float, 3> c1 = {NAN, 0, 0}, std::array<float, 3> c2 = {NAN, 0, 0},
           float an = 0.0f)
{
    if (std::isnan(c1[0]))
        c1 = po;
    if (std::isnan(c2[0]))
        c2 = po;
    return Dict{{QStringLiteral("po"), xyz(po[0], po[1], po[2])},
                {QStringLiteral("c1"), xyz(c1[0], c1[1], c1[2])},
                {QStringLiteral("c2"), xyz(c2[0], c2[1], c2[2])},
                {QStringLiteral("an"), an},
                {QStringLiteral("le"), 12345.0}};
}

// A straight path along x of the given length, as one segment.
Array straight(float length, float an0 = 0.0f, float an1 = 0.0f)
{
    return Array{Array{node({0, 0, 0}, {0, 0, 0}, {length, 0, 0}, an0), node({length, 0, 0}, {}, {}, an1)}};
}

class RecordingSink : public modeltest::TestInspector {
public:
    void SetEnablePathSlider(int id, bool to) override { enabled[id] = to; }
    void SetPointSlider(int id, float to) override { values[id] = to; }
    void SetSelectedNodeNumber(const QString& label) override { this->label = label; }
    std::map<int, bool> enabled;
    std::map<int, float> values;
    QString label = QStringLiteral("untouched");
};

class PathTest : public SpriteTreeFixture {
protected:
    void SetUp() override
    {
        SpriteTreeFixture::SetUp();
        mMain->setMInspectorObj(&mSink);
        gLockPathControlPoints = false;
    }
    void TearDown() override
    {
        mTimeline->setMRootNode(nullptr);
        mMain->setMInspectorObj(nullptr);
        SpriteTreeFixture::TearDown();
    }

    GVGLPath* make(const Array& paths, std::map<int, double> params = {}, double duration = 100, Dict extra = {},
                   double start = 0)
    {
        extra[QStringLiteral("mPathsArray")] = paths;
        if (!buildTree(Array{item(kPath, 23, start, duration, std::move(params), std::move(extra))}))
            return nullptr;
        GVGLPath* path = cast<GVGLPath>({0});
        if (path)
            path->SetModelViewSource([](double out[16]) {
                static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                std::copy(identity, identity + 16, out);
            });
        return path;
    }

    RecordingSink mSink;
};

float x0(const GVGLPath::TimeCodeSample& s)
{
    return s.point[0];
}

} // namespace

// ---------------------------------------------------------------------------
// Dictionaries and fixed parameters

TEST_F(PathTest, PathsRoundTripAndLengthsAreTheFlattenedOnes)
{
    const Array paths{Array{node({0, 0, 0}), node({30, 40, 0}, {}, {}, 15)}, Array{}, Array{node({5, 5, 5})}};
    GVGLPath* path = make(paths, {}, 100, {{"mPathClosed", false}, {"mPathProfileKind", 2}});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->mTotPaths(), 3);
    EXPECT_EQ(path->mBezierPath()[1].count(), 0);
    EXPECT_EQ(path->GetPathProfile(), 2);
    // le is the flattened length whatever the dictionary held.
    EXPECT_DOUBLE_EQ(path->mBezierPath()[0].nodes[0].le, 0.0);
    EXPECT_NEAR(path->mBezierPath()[0].nodes[1].le, 50.0, 1e-4);
    EXPECT_NEAR(path->mBezierPath()[0].length, 50.0, 1e-4);
    EXPECT_NEAR(path->mPolylineLength(), 50.0, 1e-4);

    const Dict stored = path->GetCastDict();
    EXPECT_EQ(stored.at(QStringLiteral("className")).toString(), kPath);
    const Array& back = stored.at(QStringLiteral("mPathsArray")).toArray();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].toArray()[1]["an"].floatValue(), 15.0f);
    EXPECT_NEAR(back[0].toArray()[1]["le"].doubleValue(), 50.0, 1e-4);
    EXPECT_EQ(back[0].toArray()[1]["po"]["y"].floatValue(), 40.0f);
    EXPECT_TRUE(back[1].toArray().empty());

    // An older document's single path.
    GVGLPath* old = make(Array{}, {}, 100, {{"gPathArray", Array{node({0, 0, 0}), node({10, 0, 0})}}});
    ASSERT_NE(old, nullptr);
    old->SetPathsArray(Array{});
    EXPECT_EQ(old->mTotPaths(), 0);
    Dict oldDict{{"gPathArray", Array{node({0, 0, 0}), node({10, 0, 0})}}};
    oldDict[QStringLiteral("className")] = kPath;
    ASSERT_TRUE(buildTree(Array{item(kPath, 23, 0, 100, {}, oldDict)}));
    ASSERT_EQ(cast<GVGLPath>({0})->mTotPaths(), 1);
    EXPECT_EQ(cast<GVGLPath>({0})->mBezierPath()[0].count(), 2);
}

TEST_F(PathTest, SelectionRules)
{
    GVGLPath* path = make(Array{Array{node({0, 0, 0}), node({10, 0, 0}), node({0, 10, 0})}, Array{node({1, 1, 1})}});
    ASSERT_NE(path, nullptr);
    struct Case {
        bool closed;
        int node, ofPath, point;
        int wantNode, wantPath, wantPoint;
        bool brother;
    } cases[] = {
        {false, 1, 0, 2, 1, 0, 2, true},
        {false, 0, 0, 0, 0, 0, 0, false},
        {true, 0, 0, 0, 2, 0, 0, true},   // node 0 of a closed path is its last
        {true, 0, 1, 0, 0, 1, 0, false},  // a closed path of one node
        {false, 3, 0, 0, -1, -1, -1, false}, // the count itself: nothing
        {false, 0, 2, 0, -1, -1, -1, false}, // no such path
        {false, 1, 0, -1, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.node << " of " << c.ofPath << (c.closed ? " closed" : ""));
        path->ClosePath(false);
        if (c.closed)
            path->ClosePath(true);
        path->SelectNode(c.node, c.ofPath, c.point);
        EXPECT_EQ(path->mSelectedNodeIndex(), c.wantNode);
        EXPECT_EQ(path->mSelectedPathIndex(), c.wantPath);
        EXPECT_EQ(path->mSelectedPointIndex(), c.wantPoint);
        EXPECT_EQ(path->mHasBrother(), c.brother);
        EXPECT_EQ(path->mSelectedBrotherNode() != nullptr, c.brother);
    }
}

TEST_F(PathTest, FixedParametersMoveTheSelectedNode)
{
    GVGLPath* path = make(Array{Array{node({0, 0, 0}, {5, 0, 0}, {10, 5, 0}, 10), node({20, 0, 0}, {25, 0, 0}, {30, 0, 0}, 3),
                                      node({40, 0, 0})}});
    ASSERT_NE(path, nullptr);
    // Without a selection nothing changes and the base answers.
    path->SetFixedParameter(8000, 99, 0);
    EXPECT_EQ(path->mBezierPath()[0].nodes[0].po[0], 0.0f);
    EXPECT_EQ(path->GetFixedParameter(8000), 0.0f);

    // 8000 on a node without brother: its anchor and outgoing handle only.
    path->SelectNode(0, 0, 0);
    path->SetFixedParameter(8001, 7, 0);
    const auto& n0 = path->mBezierPath()[0].nodes[0];
    EXPECT_EQ(n0.po[1], 7.0f);
    EXPECT_EQ(n0.c1[1], 7.0f);
    EXPECT_EQ(n0.c2[1], 5.0f); // the next segment's control point stays
    EXPECT_EQ(path->GetFixedParameter(8006), 0.0f); // no brother
    path->SetFixedParameter(8006, 9, 0);            // ignored

    // With a brother the brother's c2 moves with the anchor.
    path->SelectNode(1, 0, 0);
    path->SetFixedParameter(8000, 22, 0);
    EXPECT_EQ(path->mBezierPath()[0].nodes[1].po[0], 22.0f);
    EXPECT_EQ(path->mBezierPath()[0].nodes[1].c1[0], 27.0f);
    EXPECT_EQ(path->mBezierPath()[0].nodes[0].c2[0], 12.0f);
    EXPECT_EQ(path->GetFixedParameter(8006), 12.0f);
    // The lock mirrors the other handle, keeping its length.
    gLockPathControlPoints = true;
    path->SetFixedParameter(8004, 5, 0); // c1 = (27, 5, 0): up and right
    const auto& n1 = path->mBezierPath()[0].nodes[1];
    const auto& n0b = path->mBezierPath()[0].nodes[0];
    const float before = std::hypot(12.0f - 22.0f, 5.0f - 0.0f);
    EXPECT_NEAR(std::hypot(n0b.c2[0] - n1.po[0], n0b.c2[1] - n1.po[1]), before, 1e-4);
    EXPECT_LT(n0b.c2[1], 0.0f); // opposite side
    // Handle lengths.
    path->SetFixedParameter(8009, 2, 0);
    EXPECT_NEAR(path->GetFixedParameter(8009), 2.0f, 1e-5);
    EXPECT_NEAR(path->GetFixedParameter(8010), 2.0f, 1e-5);
    gLockPathControlPoints = false;

    // 8011 with Shift: the change cut to a whole number, added to every an.
    EXPECT_EQ(path->GetFixedParameter(8011), 3.0f);
    path->SelectNode(0, 0, 0);
    mMain->modifierFlags = platform::input::ShiftKeyMask; // the event being handled
    path->SetFixedParameter(8011, 12.7f);
    EXPECT_EQ(path->mBezierPath()[0].nodes[0].an, 12.0f);
    EXPECT_EQ(path->mBezierPath()[0].nodes[1].an, 5.0f);
    EXPECT_EQ(path->mBezierPath()[0].nodes[2].an, 2.0f);
    mMain->modifierFlags = 0;
    path->SetFixedParameter(8011, 12.7f);
    EXPECT_FLOAT_EQ(path->mBezierPath()[0].nodes[0].an, 12.7f);
    EXPECT_EQ(path->mBezierPath()[0].nodes[1].an, 5.0f);
    // Values that are no numbers change nothing.
    path->SetFixedParameter(8000, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(path->mBezierPath()[0].nodes[0].po[0], 0.0f);

    // The inspector was told.
    path->SelectNode(1, 0, 0);
    path->EnableInspectorSliders();
    path->UpdateInspector();
    EXPECT_TRUE(mSink.enabled[8006]);
    EXPECT_EQ(mSink.label, QStringLiteral("Selected node 2 of 3"));
    EXPECT_EQ(mSink.values[8000], 22.0f);
    path->SelectNode(-1, -1, -1);
    path->EnableInspectorSliders();
    EXPECT_FALSE(mSink.enabled[8000]);
    EXPECT_TRUE(mSink.label.isEmpty());
}

TEST_F(PathTest, ClosedPathsKeepTheirFirstNodeOnTheLast)
{
    GVGLPath* path = make(Array{Array{node({0, 0, 0})}, Array{node({0, 0, 0}), node({10, 0, 0}), node({10, 10, 0})}});
    ASSERT_NE(path, nullptr);
    path->SelectNode(0, 1, 0);
    path->ClosePath(true);
    // Only the three-node path's last node moves, handles with it.
    EXPECT_EQ(path->mBezierPath()[0].nodes[0].po[0], 0.0f);
    const auto& last = path->mBezierPath()[1].nodes[2];
    EXPECT_EQ(last.po[0], 0.0f);
    EXPECT_EQ(last.po[1], 0.0f);
    EXPECT_EQ(path->mBezierPath()[1].nodes[1].c2[1], -10.0f);
    EXPECT_EQ(path->mSelectedNodeIndex(), 2);
    // Setting the last node moves node 0 along.
    path->SetFixedParameter(8000, 3, 0);
    EXPECT_EQ(path->mBezierPath()[1].nodes[0].po[0], 3.0f);
    path->SetFixedParameter(8011, 40, 0);
    EXPECT_EQ(path->mBezierPath()[1].nodes[0].an, 40.0f);
    EXPECT_TRUE(path->GetCastDict().at(QStringLiteral("mPathClosed")).boolValue());
}

TEST_F(PathTest, NodeCommands)
{
    GVGLPath* path = make(Array{Array{node({0, 0, 0}), node({10, 0, 0})}, Array{node({50, 0, 0})}});
    ASSERT_NE(path, nullptr);
    // Next and previous wrap across paths.
    path->SelectNode(1, 0, 0);
    path->SelectNextPrevNode(1);
    EXPECT_EQ(path->mSelectedPathIndex(), 1);
    EXPECT_EQ(path->mSelectedNodeIndex(), 0);
    path->SelectNextPrevNode(1);
    EXPECT_EQ(path->mSelectedPathIndex(), 0);
    path->SelectNextPrevNode(-1);
    EXPECT_EQ(path->mSelectedPathIndex(), 1);

    // Deleting the only node of the second path leaves it empty and
    // selects the first path's last node.
    path->DeleteSelectedNode();
    EXPECT_EQ(path->mTotPaths(), 2);
    EXPECT_EQ(path->mBezierPath()[1].count(), 0);
    EXPECT_EQ(path->mSelectedPathIndex(), 0);
    EXPECT_EQ(path->mSelectedNodeIndex(), 1);
    // Deleting the last node of a two-node path selects the remaining one.
    path->DeleteSelectedNode();
    EXPECT_EQ(path->mBezierPath()[0].count(), 1);
    EXPECT_EQ(path->mSelectedNodeIndex(), 0);
    EXPECT_TRUE(path->mEmptyPolyline());

    // Deleting a middle node: the node before keeps the deleted one's c2.
    GVGLPath* three = make(Array{Array{node({0, 0, 0}), node({10, 0, 0}, {}, {15, 9, 0}), node({20, 0, 0})}});
    three->SelectNode(1, 0, 0);
    three->DeleteSelectedNode();
    ASSERT_EQ(three->mBezierPath()[0].count(), 2);
    EXPECT_EQ(three->mBezierPath()[0].nodes[0].c2[1], 9.0f);

    // Collapsing handles.
    three->SelectNode(1, 0, 0);
    three->ZeroOutControlPointPath(2);
    EXPECT_EQ(three->mBezierPath()[0].nodes[0].c2[0], 20.0f);

    // Handles dragged: with Option the other takes the same length,
    // without it keeps its own, with Control it stays.
    struct Drag {
        bool option, control;
        float wantLength; // of the incoming handle afterwards
        bool moved;
    } drags[] = {{true, false, 10.0f, true}, {false, false, 4.0f, true}, {false, true, 4.0f, false}};
    for (const Drag& d : drags) {
        GVGLPath* p = make(Array{Array{node({0, 0, 0}, {}, {16, 0, 0}), node({20, 0, 0}, {25, 0, 0})}});
        p->SelectNode(1, 0, 1);
        p->SetModifierFlags(d.option, d.control, false, false);
        const float step[3] = {5, 0, 0}; // c1 to (30, 0, 0): length 10
        p->DragPoints(step);
        const auto& n = p->mBezierPath()[0].nodes;
        EXPECT_EQ(n[1].c1[0], 30.0f);
        EXPECT_NEAR(std::fabs(n[0].c2[0] - 20.0f), d.wantLength, 1e-5);
        EXPECT_EQ(n[0].c2[0] != 16.0f, d.moved && d.wantLength != 4.0f);
    }

    // The pen's click: Command snaps down to tens.
    GVGLPath* pen = make(Array{});
    const float at[3] = {17.3f, -17.3f, 4.0f};
    pen->AddNodeAtPoint(at, -1, true, false);
    ASSERT_EQ(pen->mTotPaths(), 1);
    const auto& added = pen->mBezierPath()[0].nodes.at(0);
    EXPECT_EQ(added.po[0], 10.0f);
    EXPECT_EQ(added.po[1], -10.0f);
    EXPECT_EQ(added.po[2], 0.0f);
    EXPECT_TRUE(pen->mAddingPoint());
    EXPECT_EQ(pen->mSelectedPointIndex(), 1);
    // Shift: only along the dominant axis; the front view keeps z.
    const float next[3] = {40.0f, 3.0f, 9.0f};
    pen->AddNodeAtPoint(next, 0, false, true);
    const auto& second = pen->mBezierPath()[0].nodes.at(1);
    EXPECT_EQ(second.po[0], 40.0f);
    EXPECT_EQ(second.po[1], -10.0f);
    EXPECT_EQ(second.po[2], 0.0f);
    EXPECT_EQ(pen->mBezierPath()[0].nodes[0].c2[0], 40.0f);

    // 2D steps by view.
    float inc[3];
    GVGLPath::SwitchIncrement(2, 3, 4, false, inc);
    EXPECT_EQ((std::array<float, 3>{inc[0], inc[1], inc[2]}), (std::array<float, 3>{2, 0, -3}));
    GVGLPath::SwitchIncrement(2, 3, 7, true, inc);
    EXPECT_EQ((std::array<float, 3>{inc[0], inc[1], inc[2]}), (std::array<float, 3>{0, 0, -3}));
}

TEST_F(PathTest, UndoDictionariesRestoreNodesAndSelection)
{
    GVGLPath* path = make(Array{Array{node({0, 0, 0}), node({10, 0, 0})}});
    ASSERT_NE(path, nullptr);
    path->SelectNode(1, 0, 0);
    const QStringList keys{QStringLiteral("mPathsArray"), QStringLiteral("mPathClosed"), QStringLiteral("mPathProfileKind")};
    const Dict before = path->GetUndoCastDictWithKeys(keys);
    EXPECT_EQ(before.at(QStringLiteral("mSelectedNodeIndex")).intValue(), 1);
    EXPECT_FALSE(path->GetUndoCastDictWithKeys({}).count(QStringLiteral("mPathsArray")));

    path->SetFixedParameter(8000, 77, 0);
    path->ClosePath(true);
    path->SetPathProfile(1);
    path->SelectNode(-1, -1, -1);

    Dict wrongClass = before;
    wrongClass[QStringLiteral("className")] = QStringLiteral("GVGLCube");
    path->SetUndoCastDictWithDict(wrongClass);
    EXPECT_EQ(path->mBezierPath()[0].nodes[1].po[0], 0.0f); // closed onto node 0 at (0,0)
    EXPECT_TRUE(path->mPathClosed());

    path->SetUndoCastDictWithDict(before);
    EXPECT_EQ(path->mBezierPath()[0].nodes[1].po[0], 10.0f);
    EXPECT_FALSE(path->mPathClosed());
    EXPECT_EQ(path->GetPathProfile(), 0);
    EXPECT_EQ(path->mSelectedNodeIndex(), 1);
    EXPECT_EQ(path->mSelectedPointIndex(), 0);
}

// ---------------------------------------------------------------------------
// Time codes

TEST_F(PathTest, SlotSixtyNinePlacesTheLinkPoint)
{
    struct Case {
        double slot69;
        double fraction;
    } cases[] = {{150, 0.5}, {100, 1.0}, {-20, 0.0}, {25, 0.25}, {0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot69);
        GVGLPath* path = make(straight(40), {{69, c.slot69}}, 100);
        ASSERT_NE(path, nullptr);
        const double L = path->mPolylineLength();
        EXPECT_NEAR(L, 40.0, 1e-4);
        for (int k : {0, 37, 100}) {
            const auto& link = path->mLinkPoints()[static_cast<size_t>(k)];
            EXPECT_NEAR(link.length, c.fraction * L, 0.5) << k;
            EXPECT_NEAR(link.point[0], c.fraction * L, 0.5) << k;
        }
    }
}

TEST_F(PathTest, FlatteningToleranceFollowsFramesAndTablesMatchTheDuration)
{
    // 10 units over 100 frames at the fine tolerance: about 0.1.
    GVGLPath* path = make(straight(10), {}, 100);
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->mGranularity(), 0.1f, 1e-6);
    EXPECT_EQ(path->mTotPointsPathTimeCode(), 101);
    EXPECT_EQ(path->mTotPointsLink(), 3001);
    EXPECT_NEAR(path->mPolylineStepLenght(), 0.1, 1e-6);
    EXPECT_NEAR(path->mLinkStepLenght(), 10.0 / 3000.0, 1e-9);
    // Uniform samples along the line.
    for (int k : {0, 10, 50, 99, 100})
        EXPECT_NEAR(x0(path->mPathsTimeCode()[static_cast<size_t>(k)]), k * 0.1f, 0.11f) << k;
    // The last segment ends on the last frame.
    EXPECT_EQ(path->mBezierPath()[0].nodes[0].endFrame, 100);

    // A long path keeps tolerance 1; coarse while editing.
    GVGLPath* longer = make(straight(1000), {}, 100, {{"mPathProfileKind", 1}});
    EXPECT_EQ(longer->mGranularity(), 1.0f);
    longer->SetBeforeEditing();
    EXPECT_EQ(longer->mGranularity(), 10.0f);
    longer->SetAfterEditing();
    EXPECT_EQ(longer->mGranularity(), 1.0f);
    // The line profile always flattens finely.
    GVGLPath* line = make(straight(1000), {}, 100);
    line->SetGranularity(10);
    EXPECT_EQ(line->mGranularity(), 1.0f);

    // A duration below one frame is one frame: tables of 2 and 31 samples.
    GVGLPath* instant = make(straight(10), {}, 0);
    ASSERT_NE(instant, nullptr);
    EXPECT_EQ(instant->mTotPointsPathTimeCode(), 2);
    EXPECT_EQ(instant->mTotPointsLink(), 31);
    EXPECT_NEAR(instant->mPathsTimeCode()[1].point[0], 10.0f, 1e-4);
}

TEST_F(PathTest, EmptyPathsGiveZeroedTablesAndNoGeometry)
{
    GVGLPath* path = make(Array{Array{node({5, 5, 5})}, Array{}}, {{72, 20}}, 50, {{"mPathProfileKind", 2}});
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->mEmptyPolyline());
    for (const auto& s : path->mPathsTimeCode())
        EXPECT_EQ((std::array<float, 3>{s.point[0], s.point[1], s.point[2]}), (std::array<float, 3>{0, 0, 0}));
    for (const auto& s : path->mLinkPointsA())
        EXPECT_EQ(s.frameN1[0] + s.frameN1[1] + s.frameN1[2], 0.0f);
    for (const GVVBORecord& r : path->mVBOs())
        EXPECT_EQ(r.indexCount, 0);
}

TEST_F(PathTest, TwoPathsJumpAtAMarkedSample)
{
    // Two parallel lines of 10 units: the first ends at (10, 0), the
    // second starts at (0, 20).
    const Array paths{Array{node({0, 0, 0}), node({10, 0, 0})}, Array{node({0, 20, 0}), node({10, 20, 0})}};
    GVGLPath* path = make(paths, {}, 40);
    ASSERT_NE(path, nullptr);
    int jumps = 0;
    const auto& samples = path->mPathsTimeCode();
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        if (!samples[k].pathEnd)
            continue;
        ++jumps;
        EXPECT_EQ(samples[k].point[0], 10.0f);
        EXPECT_EQ(samples[k].point[1], 0.0f);
        EXPECT_EQ(samples[k + 1].point[0], 0.0f);
        EXPECT_EQ(samples[k + 1].point[1], 20.0f);
        EXPECT_EQ(samples[k].pathIndex, 0);
        EXPECT_EQ(samples[k + 1].pathIndex, 1);
    }
    EXPECT_EQ(jumps, 1);

    // No ribbon quad joins the two paths.
    path->SetPathProfile(1);
    path->SetFixedParameter(72, 4);
    path->CreateListStrip(false);
    const GVVBORecord& strip = path->mVBOs()[0];
    ASSERT_EQ(strip.indexCount, 4 * 40);
    ASSERT_EQ(strip.vertexCount, 82);
    for (size_t q = 0; q < strip.indexes.size(); q += 4) {
        std::set<float> ys;
        for (int c = 0; c < 4; ++c)
            ys.insert(strip.vertices[strip.indexes[q + c] * 3 + 1] < 10 ? 0.0f : 20.0f);
        EXPECT_EQ(ys.size(), 1u) << "quad " << q / 4 << " spans both paths";
    }
    // Nor a tube quad.
    path->SetPathProfile(2);
    path->CreateListCircle(false);
    const GVVBORecord& tube = path->mVBOs()[0];
    for (size_t q = 0; q < tube.indexes.size(); q += 4) {
        std::set<float> ys;
        for (int c = 0; c < 4; ++c)
            ys.insert(tube.vertices[tube.indexes[q + c] * 3 + 1] < 10 ? 0.0f : 20.0f);
        EXPECT_EQ(ys.size(), 1u) << "quad " << q / 4 << " spans both paths";
    }
}

TEST_F(PathTest, TwistTurnsTheFramesEvenly)
{
    GVGLPath* path = make(straight(100, 0, 90), {}, 90);
    ASSERT_NE(path, nullptr);
    // Frames of a line along x: T = x; with no twist N1 = T x up = z.
    const auto& links = path->mLinkPoints();
    auto angleOf = [](const GVGLPath::TimeCodeSample& s) {
        // Turned about +x: N1 from z towards y (right-handed, negative angle).
        return std::atan2(-s.frameN1[1], s.frameN1[2]) * 180.0 / M_PI;
    };
    EXPECT_NEAR(links[0].frameN1[2], 1.0f, 1e-5);
    EXPECT_NEAR(angleOf(links[0]), 0.0, 1e-3);
    EXPECT_NEAR(angleOf(links[45]), -45.0, 1.5);
    EXPECT_NEAR(angleOf(links[90]), -90.0, 1e-3);
    // Evenly: equal steps between frames.
    const double step = angleOf(links[11]) - angleOf(links[10]);
    EXPECT_NEAR(angleOf(links[61]) - angleOf(links[60]), step, 1e-3);
    EXPECT_NEAR(step, -1.0, 0.05);
    // Twist values of the samples.
    EXPECT_NEAR(path->mPathsTimeCode()[45].an, 45.0f, 1.0f);
    EXPECT_EQ(path->mPathsTimeCode()[90].an, 90.0f);
}

TEST_F(PathTest, TangentsOfCollapsedSegmentsAndStartsAlongTheUpAxis)
{
    // All four control points within 0.01: the tangent still points from
    // the start anchor to the end anchor.
    GVGLPath* tiny = make(Array{Array{node({0, 0, 0}, {0.001f, 0, 0}, {0.004f, 0.001f, 0}), node({0.005f, 0, 0})}}, {}, 10);
    ASSERT_NE(tiny, nullptr);
    const auto& t = tiny->mBezierPath()[0].nodes[0].tangent;
    EXPECT_NEAR(t[0], 1.0f, 1e-5);
    EXPECT_NEAR(t[1], 0.0f, 1e-5);

    // A path going straight up: its frames still have unit normals.
    GVGLPath* up = make(Array{Array{node({0, 0, 0}), node({0, 50, 0})}}, {}, 20);
    ASSERT_NE(up, nullptr);
    for (const auto& s : up->mLinkPoints()) {
        EXPECT_NEAR(std::hypot(s.frameN1[0], s.frameN1[1], s.frameN1[2]), 1.0, 1e-5);
        EXPECT_NEAR(std::hypot(s.frameN2[0], s.frameN2[1], s.frameN2[2]), 1.0, 1e-5);
    }
    for (const auto& s : up->mLinkPointsA())
        EXPECT_TRUE(std::isfinite(s.frameN1[0]) && std::isfinite(s.frameN2[2]));
}

// ---------------------------------------------------------------------------
// Motion along the path

TEST_F(PathTest, LinkedPointByLoopMode)
{
    // A 100-frame path sprite starting at frame 10, a line of 20 units,
    // its link position at a quarter (length 5) in every frame.
    GVGLPath* path = make(straight(20), {{69, 25}}, 100, {}, 10);
    ASSERT_NE(path, nullptr);
    float out[3] = {-1, -1, -1};
    struct Case {
        const char* what;
        int frame, offset, mode;
        bool answer;
        float x;
    } cases[] = {
        {"mode 0 in range", 60, 0, 0, true, 5},
        {"mode 0 one past the end", 111, 0, 0, false, 0},
        {"mode 0 before the start", 9, 0, 0, false, 0},
        {"mode 0 past the curve", 60, 16, 0, false, 0},
        {"mode 1 before the start: frame 0 plus the offset", 0, 3, 1, true, 8},
        {"mode 1 offset larger than the curve", 60, 500, 1, true, 20},
        {"mode 1 offset before the curve", 60, -500, 1, true, 0},
        {"mode 2 at start + 250: offset -30, L 20 -> 15", 260, -30, 2, true, 15},
        {"mode 2 wraps forward", 260, 20, 2, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out[0] = out[1] = out[2] = -1;
        EXPECT_EQ(path->GetLinkedPoint(out, c.frame, c.offset, c.mode), c.answer);
        if (c.answer) {
            // Points are the flattened pieces' starts: within one piece
            // (20 units in pieces of at most 0.2).
            EXPECT_NEAR(out[0], c.x, 0.2);
            EXPECT_NEAR(out[1], 0.0f, 1e-5);
        }
        EXPECT_EQ(path->mRecalculateLinkPoint(), -1);
    }

    // The size scales the point (percent) and the model view moves it.
    path->SetModelViewSource([](double out[16]) {
        const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
        std::copy(m, m + 16, out);
    });
    sprite({0})->SetTimeParameter(6, 200);
    ASSERT_TRUE(path->GetLinkedPoint(out, 60, 0, 0));
    EXPECT_NEAR(out[0], 110.0f, 0.4);
    // The rotation for look-ahead: the curve's frame, here T along x.
    EXPECT_NEAR(path->GetRotationMatrix()[0], 1.0, 1e-5);
    EXPECT_NEAR(path->GetRotationMatrix()[12], 100.0, 1e-5);
}

TEST_F(PathTest, CoarseTablesAndDegenerateDurationsAnswerWithoutFault)
{
    GVGLPath* path = make(straight(20), {{69, 50}}, 100, {{"mPathProfileKind", 1}});
    ASSERT_NE(path, nullptr);
    // Editing: coarse tables; the link point comes from the per-frame
    // table, one frame's worth at a time.
    path->SetBeforeEditing();
    path->MakeParametersCode();
    float out[3];
    ASSERT_TRUE(path->GetLinkedPoint(out, 30, 0, 1));
    EXPECT_NEAR(out[0], 10.0f, 1.5f);
    path->SetAfterEditing();

    // A sprite of no duration: mode 2 does not divide by zero.
    GVGLPath* instant = make(straight(20), {{69, 50}}, 0);
    ASSERT_NE(instant, nullptr);
    for (int mode : {0, 1, 2})
        instant->GetLinkedPoint(out, 5, 3, mode);
    // Offsets beyond any table.
    EXPECT_TRUE(instant->GetLinkedPoint(out, 5, 2000000000, 1));
    EXPECT_TRUE(instant->GetLinkedPoint(out, -2000000000, -2000000000, 2));
    EXPECT_TRUE(std::isfinite(out[0]));
    // An empty path has length 0: the modes answer with its origin.
    GVGLPath* empty = make(Array{}, {}, 10);
    EXPECT_TRUE(empty->GetLinkedPoint(out, 3, 4, 2));
    EXPECT_TRUE(empty->GetLinkedPoint(out, 3, 4, 1));
}

// ---------------------------------------------------------------------------
// Ribbon and tube arrays

TEST_F(PathTest, RibbonAndTubeArrays)
{
    GVGLPath* path = make(straight(100), {{72, 20}, {71, 100}}, 100, {{"mPathProfileKind", 1}, {"mSlices", 32}});
    ASSERT_NE(path, nullptr);
    path->CreateListStrip(false);
    const GVVBORecord& strip = path->mVBOs()[0];
    EXPECT_EQ(strip.indexCount, 4 * 101 - 4);
    EXPECT_EQ(strip.vertexCount, 202);
    EXPECT_EQ(strip.count1, 4);
    EXPECT_EQ(strip.count2, strip.indexCount - 4);
    // Half the width either side of the curve along N1 (z for a line on x).
    EXPECT_NEAR(strip.vertices[2], -10.0f, 1e-4);
    EXPECT_NEAR(strip.vertices[5], 10.0f, 1e-4);
    EXPECT_NEAR(strip.texCoords[1], 1.0f, 1e-6);
    EXPECT_NEAR(strip.texCoords[3], 0.0f, 1e-6);

    path->SetPathProfile(2);
    path->CreateListCircle(false);
    const int N = 101, S = 32;
    const GVVBORecord& tube = path->mVBOs()[0];
    EXPECT_EQ(tube.indexCount, (N - 1) * S * 4);
    EXPECT_EQ(tube.vertexCount, (S + 1) * N);
    EXPECT_EQ(tube.count1, S * 4);
    EXPECT_EQ(path->mVBOs()[1].indexCount, S * N);
    EXPECT_EQ(path->mVBOs()[1].count2, S * N - 1 - S);
    // Every tube vertex is the radius away from the curve.
    for (size_t v = 0; v < tube.vertices.size(); v += 3)
        ASSERT_NEAR(std::hypot(tube.vertices[v + 1], tube.vertices[v + 2]), 10.0, 1e-3);
    // Start cap normals point back along the curve.
    EXPECT_NEAR(path->mVBOs()[1].normals[0], -1.0f, 1e-5);
    EXPECT_NEAR(path->mVBOs()[2].normals[0], 1.0f, 1e-5);

    // Drawn ranges: start 0, end 100 draws all 100 quad rings; equal
    // start and end draw no caps.
    const auto [first, last] = path->FaceIndexRange(0.0f, 1.0f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, (N - 1) * S * 4 - 1);
    EXPECT_EQ(path->CapFirstIndex(1, 0.3f, 0.3f), -1);
    EXPECT_EQ(path->CapFirstIndex(1, 0.0f, 1.0f), 0);
    // The end cap sits on the last ring, where the tube ends.
    EXPECT_EQ(path->CapFirstIndex(2, 0.0f, 1.0f), S * (N - 1));
    EXPECT_EQ(path->CapFirstIndex(2, 0.0f, 0.5f), S * 50);
    EXPECT_EQ(path->FaceIndexRange(0.0f, 0.5f).second, 50 * S * 4 - 1);
    EXPECT_EQ(path->FaceIndexRange(0.5f, 0.5f).first, -1);

    // The flat tube: two vertices of its own per slice.
    path->SetSmoothSurface(false);
    path->CreateListCircle(false);
    EXPECT_EQ(path->mVBOs()[0].vertexCount, 2 * S * N);
    EXPECT_EQ(path->mVBOs()[0].indexCount, (N - 1) * S * 4);
}

// ---------------------------------------------------------------------------
// Outline import

TEST_F(PathTest, ImportedOutlinesBecomeCentredNodes)
{
    GVGLPath* path = make(Array{Array{node({1, 2, 3}), node({4, 5, 6})}});
    ASSERT_NE(path, nullptr);
    BezierPath square;
    square.moveToPoint({0, 0});
    square.lineToPoint({10, 0});
    square.lineToPoint({10, 10});
    square.closePath();
    path->ImportPaths(Array{outline(square, QColor(Qt::red))});
    ASSERT_EQ(path->mTotPaths(), 1);
    const auto& nodes = path->mBezierPath()[0].nodes;
    ASSERT_EQ(nodes.size(), 4u);
    const float want[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, -5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(nodes[static_cast<size_t>(i)].po[0], want[i][0]) << i;
        EXPECT_EQ(nodes[static_cast<size_t>(i)].po[1], want[i][1]) << i;
        EXPECT_EQ(nodes[static_cast<size_t>(i)].po[2], 0.0f);
    }
    // Lines: each node's c2 is the next anchor, its c1 its own anchor.
    EXPECT_EQ(nodes[0].c2[0], 5.0f);
    EXPECT_EQ(nodes[0].c1[0], -5.0f);
    EXPECT_EQ(path->mSelectedNodeIndex(), -1);

    // Curves keep their control points; the last node's c1 mirrors its c2.
    BezierPath curve;
    curve.moveToPoint({0, 0});
    curve.curveToPoint({20, 0}, {5, 10}, {15, 10});
    path->ImportPaths(Array{outline(curve)});
    const auto& c = path->mBezierPath()[0].nodes;
    ASSERT_EQ(c.size(), 2u);
    // Centred on (10, 0): control points (-5, 10) and (5, 10).
    EXPECT_EQ(c[0].c1[0], -5.0f);
    EXPECT_EQ(c[0].c1[1], 10.0f);
    EXPECT_EQ(c[0].c2[0], 5.0f);
    EXPECT_EQ(c[1].c1[0], 15.0f);
    EXPECT_EQ(c[1].c1[1], -10.0f);

    // A lone move gives nothing and leaves the nodes.
    BezierPath lone;
    lone.moveToPoint({3, 3});
    path->ImportPaths(Array{outline(lone), Value("junk")});
    EXPECT_EQ(path->mBezierPath()[0].nodes.size(), 2u);
}

// ---------------------------------------------------------------------------
// Hostile dictionaries

TEST_F(PathTest, HostileDictionariesBuildWithoutFault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Array paths;
        double duration;
    } cases[] = {
        {"not a number", Array{Array{node({nan, 0, 0}), node({10, nan, 0}, {inf, 0, 0}, {0, -inf, 0})}}, 50},
        {"huge", Array{Array{node({-3e38f, 3e38f, 0}, {3e38f, 3e38f, 3e38f}), node({3e38f, -3e38f, 3e38f})}}, 50},
        {"coincident anchors, looping handles", Array{Array{node({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}), node({0, 0, 0})}}, 60},
        {"entries that are no nodes", Array{Array{Value(3), Value("x"), Dict{}}, Value("path"), Value(7)}, 50},
        {"a sprite of enormous duration", straight(10), 16000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GVGLPath* path = make(c.paths, {{72, 10}}, c.duration, {{"mPathProfileKind", c.duration > 1e6 ? 0 : 2}, {"mPathClosed", "yes"}});
        ASSERT_NE(path, nullptr);
        EXPECT_LE(path->mTotPointsPathTimeCode(), GVGLPath::kMaxTimeCodeFrames + 1);
        for (const auto& p : path->mBezierPath())
            for (const auto& n : p.nodes)
                for (float v : n.po)
                    EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= GVGLPath::kMaxCoordinate);
        float out[3];
        path->GetLinkedPoint(out, 10, 5, 2);
        if (c.duration < 1e6)
            path->CreateListCircle(false);
    }
    // Dictionaries with other types for every key.
    Dict odd{{"mPathsArray", "paths"}, {"mPathClosed", Array{}}, {"mPathProfileKind", 1e300}, {"gPathArray", 5}};
    odd[QStringLiteral("className")] = kPath;
    ASSERT_TRUE(buildTree(Array{item(kPath, 23, 0, 10, {}, odd)}));
    GVGLPath* path = cast<GVGLPath>({0});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->mTotPaths(), 0);
    EXPECT_EQ(path->GetPathProfile(), 0);
}

// ---------------------------------------------------------------------------
// Drawn

TEST_F(PathTest, ATubeDrawsItsBandAndItsCaps)
{
    OffscreenFrame frame(64);
    if (!frame.valid())
        ANIMORA_NO_GL("no OpenGL context on this display");
    // A line from x -40 to 40, a tube of radius 20, seen from the front.
    const Array line{Array{node({-40, 0, 0}, {-40, 0, 0}, {40, 0, 0}), node({40, 0, 0})}};
    const Dict look{{"mPathProfileKind", 2}, {"mShowInternalFaces", true}, {"mReceiveLights", false}, {"mSlices", 32}};
    GVGLPath* tube = make(line, {{72, 40}, {71, 100}}, 100, look);
    ASSERT_NE(tube, nullptr);
    ASSERT_TRUE(tube->mVBOReady());
    tube->SetColor(QColor(Qt::yellow), 0);
    tube->SetColor(QColor(Qt::red), 1);
    tube->SetColor(QColor(Qt::red), 2);

    auto draw = [&](int spriteTime) {
        frame.start(64);
        mPlayHead = spriteTime;
        EXPECT_TRUE(sprite({0})->PlaceObjectAtTime(spriteTime, frame.pass()));
        return frame.read();
    };
    // 64 pixels for -64..64: 2 units a pixel.
    auto at = [](const QImage& image, double x, double y) {
        return image.pixel(int((x + 64) / 2), int((64 - y) / 2));
    };
    const QRgb yellow = qRgb(255, 255, 0), red = qRgb(255, 0, 0), black = qRgb(0, 0, 0);
    QImage image = draw(0);
    EXPECT_EQ(at(image, 0, 0), yellow);
    EXPECT_EQ(at(image, -30, 15), yellow);
    EXPECT_EQ(at(image, 30, -15), yellow);
    EXPECT_EQ(at(image, 0, 26), black) << "beyond the radius";
    EXPECT_EQ(at(image, 50, 0), black) << "beyond the end";

    // Drawn only up to the middle.
    sprite({0})->SetTimeParameter(71, 50);
    image = draw(0);
    EXPECT_EQ(at(image, -30, 0), yellow);
    EXPECT_EQ(at(image, 30, 0), black);

    // Seen along its axis (turned 90 degrees about y): a cap closes the end.
    sprite({0})->SetTimeParameter(71, 100);
    sprite({0})->SetTimeParameter(4, 90);
    image = draw(0);
    EXPECT_EQ(at(image, 0, 0), red) << "the cap in the middle";
    EXPECT_EQ(at(image, 14, 0), red);
    EXPECT_EQ(at(image, 0, 30), black);

    // No width, no tube.
    sprite({0})->SetTimeParameter(72, 0);
    image = draw(0);
    EXPECT_EQ(at(image, 0, 0), black);
}
