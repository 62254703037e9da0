// What an open keeps and what it refuses: items of unknown kinds are kept
// verbatim and written back; documents whose curves or tables would eat
// the machine are refused before anything changes; the clean-up after a
// save keeps every file the document refers to.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace doctest;

namespace {

const QString kUnknownClass = QStringLiteral("GVGLHologramOfTheFuture");

Dict unknownItem(const QString& name, Dict extraCast = {})
{
    extraCast[QStringLiteral("className")] = kUnknownClass;
    extraCast[QStringLiteral("hologramBeams")] = Array{Value(1), Value(2.5), Value("x")};
    Dict sprite{{"start", Value(10)}, {"duration", Value(20)}, {"castDict", Value(extraCast)}};
    return Dict{{"kind", Value(99)}, {"name", Value(name)}, {"locked", Value(1)}, {"spriteDict", Value(sprite)}};
}

// A keyframe curve through the keys (frame, value); with reach, every
// segment is an arch whose handles reach that far out, across and up.
Value curve(const std::vector<QPointF>& keys, double reach = 0.0)
{
    platform::BezierPath path = ANBezierPath::DefaultBezierPath();
    path.moveToPoint(keys[0]);
    for (size_t i = 1; i < keys.size(); ++i) {
        if (reach == 0.0) {
            path.lineToPoint(keys[i]);
        } else {
            const QPointF a = keys[i - 1];
            const QPointF b = keys[i];
            path.curveToPoint(b, QPointF(a.x() + reach, a.y() + reach), QPointF(b.x() - reach, b.y() + reach));
        }
    }
    return platform::archive::encodeBezierPath(path);
}

} // namespace

class DocumentOpenLimitsTest : public DocFixture {
protected:
    // A document whose sprites each animate `channels` channels with the
    // curve given, over `duration` frames.
    Dict showDocument(int sprites, double duration, int channels, const Value& oneCurve) const
    {
        Dict timeDict;
        for (int n = 0; n < channels; ++n)
            timeDict[mUtil->TimeKeyFromIndex(n)] = oneCurve;
        Array items;
        for (int i = 0; i < sprites; ++i) {
            Dict item = spriteItem(QStringLiteral("S%1").arg(i), 0, duration);
            Dict sprite = item[QStringLiteral("spriteDict")].toDict();
            sprite[QStringLiteral("gTimeDict")] = timeDict;
            item[QStringLiteral("spriteDict")] = sprite;
            items.push_back(item);
        }
        Dict doc = documentWith({});
        doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(items));
        return doc;
    }
    // Writes the document as a file and answers its size.
    qint64 writeDocument(const Dict& doc)
    {
        EXPECT_TRUE(platform::plist::writeFile(mFile, Value(doc)));
        return QFileInfo(mFile).size();
    }
    Dict savedTree()
    {
        EXPECT_TRUE(mDoc->SaveFileTo(mFile));
        const std::optional<Value> file = platform::plist::readFile(mFile);
        EXPECT_TRUE(file && file->isDict());
        const std::optional<Value> tree =
            platform::archive::unarchiveObjectWithData(platform::dictGet(file->toDict(), "spritesDict").toData());
        EXPECT_TRUE(tree && tree->isDict());
        return tree ? tree->toDict() : Dict();
    }
};

// ---- items of unknown kinds

TEST_F(DocumentOpenLimitsTest, ItemsOfUnknownKindsAreKeptVerbatimInPlaceAndSavedBack)
{
    const Dict future = unknownItem("Future", {{"songPath", Value("beam.aif")}});
    const Dict inner = unknownItem("Inner");
    Dict group = spriteItem("G");
    group[QStringLiteral("subItems")] = Array{inner, spriteItem("B")};
    Dict doc = documentWith({});
    doc[QStringLiteral("spritesDict")] =
        platform::archive::archivedDataWithRootObject(rootWith({spriteItem("A"), future, group}));

    openDocumentState();
    const ANOpenResult opened = mDoc->OpenDocument(QString(), &doc);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.unavailableObjects, 2);
    // Neither listed nor drawn: they are no nodes of the tree.
    EXPECT_EQ(treeNames(), (QStringList{"A", "G", "B"}));
    const GVTreeNode* root = mSprites->mRootNode();
    ASSERT_TRUE(root->mHasUnavailableItems());
    ASSERT_EQ(root->unavailableItems().size(), 1u);
    EXPECT_EQ(root->unavailableItems()[0].index, 1);
    EXPECT_TRUE(root->childAtIndex(1)->mHasUnavailableItems());
    EXPECT_FALSE(root->childAtIndex(0)->mHasUnavailableItems());
    EXPECT_EQ(root->UnavailableItemCount(), 2);
    // Their media count as used.
    EXPECT_TRUE(mDoc->MediaNamesReferencedIn(mFolder).contains(QStringLiteral("beam.aif")));

    // Saved back unchanged and in their places, also after the tree around
    // them was edited.
    const Dict tree = savedTree();
    const Array& top = platform::dictGet(tree, "subItems").toArray();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]["name"], Value("A"));
    EXPECT_EQ(top[1], Value(future));
    EXPECT_EQ(top[2]["name"], Value("G"));
    const Array& below = top[2]["subItems"].toArray();
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[0], Value(inner));
    EXPECT_EQ(below[1]["name"], Value("B"));

    std::unique_ptr<GVTreeNode> removed = mSprites->mRootNode()->RemoveChild(mSprites->mRootNode()->childAtIndex(0));
    const Array after = platform::dictGet(savedTree(), "subItems").toArray();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], Value(future));
    EXPECT_EQ(after[1]["name"], Value("G"));

    // A copy of a group carries its kept items along.
    std::unique_ptr<GVTreeNode> copy = mSprites->mRootNode()->childAtIndex(0)->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->UnavailableItemCount(), 1);

    // A document without such items says nothing.
    Dict plain = documentWith({"A"});
    EXPECT_EQ(mDoc->OpenDocument(QString(), &plain).unavailableObjects, 0);
}

// ---- limits of an open

// The regression inputs: a small file with curves that flatten into tens
// of millions of points, and a smaller one with 2^24-frame tables.
TEST_F(DocumentOpenLimitsTest, DocumentsThatWouldEatTheMachineAreRefusedAndChangeNothing)
{
    Dict first = documentWith({"Keep"});
    first[QStringLiteral("gEndTime")] = 321;
    ASSERT_TRUE(mDoc->OpenFile(QString(), &first));
    const GVTreeNode* root = mSprites->mRootNode();

    std::vector<QPointF> keys;
    for (int k = 0; k <= 60; ++k)
        keys.emplace_back(k * 10.0, 0.0);
    const Dict flattening = showDocument(2, 700, 3, curve(keys, 1e12));
    const Dict tables = showDocument(1, GVSprite::kMaxFrames - 1, 12, curve({{0, 0}, {5, 1}}));
    const struct {
        const char* name;
        Dict doc;
        qint64 maxBytes;
    } cases[] = {
        {"huge flattening", flattening, 20 * 1024},
        {"2^24-frame tables", tables, 8 * 1024},
    };
    for (const auto& c : cases) {
        const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(
            platform::archive::unarchiveObjectWithData(platform::dictGet(c.doc, "spritesDict").toData())->toDict());
        EXPECT_FALSE(cost.withinLimits()) << c.name << " " << cost.tableFloats << " " << cost.flattenedPoints;
        EXPECT_LE(writeDocument(c.doc), c.maxBytes) << c.name;
        const ANOpenResult result = mDoc->OpenDocument(mFile, nullptr);
        EXPECT_EQ(result.kind, ANOpenResult::TooLarge) << c.name;
        EXPECT_TRUE(result.needsAlert()) << c.name;
        EXPECT_FALSE(result.detail.isEmpty()) << c.name;
        EXPECT_TRUE(mMain->alerts.empty()) << c.name;
        EXPECT_EQ(mSprites->mRootNode(), root) << c.name;
        EXPECT_EQ(treeNames(), QStringList{"Keep"}) << c.name;
        EXPECT_EQ(mDoc->mEndTime(), 321) << c.name;
    }
}

TEST_F(DocumentOpenLimitsTest, PastedOrImportedItemsAreHeldToTheSameLimits)
{
    const Dict tables = showDocument(1, GVSprite::kMaxFrames - 1, 12, curve({{0, 0}, {5, 1}}));
    const Dict root =
        platform::archive::unarchiveObjectWithData(platform::dictGet(tables, "spritesDict").toData())->toDict();
    const Dict item = platform::dictGet(root, "subItems").at(0).toDict();
    QString error;
    GVTreeNode::LoadOptions options;
    options.error = &error;
    EXPECT_EQ(GVTreeNode::TreeFromDictionary(item, mMain.get(), options), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(GVTreeNode::TreeFromDictionary(root, mMain.get(), options), nullptr);
}

TEST_F(DocumentOpenLimitsTest, ATenMinute500SpriteShowOpens)
{
    // Ten minutes at sixty frames a second, four animated channels a sprite.
    const double frames = 10 * 60 * 60;
    const Dict show = showDocument(500, frames, 4, curve({{0, 0}, {1000, 50}, {frames, 100}}, 40));
    const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(
        platform::archive::unarchiveObjectWithData(platform::dictGet(show, "spritesDict").toData())->toDict());
    EXPECT_TRUE(cost.withinLimits());
    EXPECT_EQ(cost.tableFloats, 500LL * 4 * static_cast<long long>(frames + 1));
    ASSERT_TRUE(mDoc->OpenDocument(QString(), &show).ok());
    ASSERT_EQ(treeNames().size(), 500);
    const GVSprite* last = mSprites->mRootNode()->childAtIndex(499)->mSpriteOfItem();
    EXPECT_FLOAT_EQ(last->mParams()->GetFastParameter(3, static_cast<int>(frames)), 100.0f);
}

// Tables are filled when first read. What the open leaves in each
// channel's fixed value (frame 0) must be what the filled table says, for
// curves whose frame 0 lies before, on, between and after their keys; and
// filling every table changes nothing a save writes.
TEST_F(DocumentOpenLimitsTest, TablesFilledOnFirstReadMatchTheOpenAndSaveTheSameBytes)
{
    auto path = [](std::initializer_list<std::pair<char, std::vector<QPointF>>> elements) {
        platform::BezierPath p = ANBezierPath::DefaultBezierPath();
        for (const auto& [kind, pts] : elements) {
            if (kind == 'm')
                p.moveToPoint(pts[0]);
            else if (kind == 'l')
                p.lineToPoint(pts[0]);
            else
                p.curveToPoint(pts[2], pts[0], pts[1]);
        }
        return platform::archive::encodeBezierPath(p);
    };
    const Value curves[] = {
        curve({{0, 0}, {100, 50}, {250, -10}, {299, 0}}, 30),      // arches from frame 0
        curve({{-40, 7}, {-10, 3}, {60, 9}}, 12),                  // frame 0 after two keys
        curve({{0.5, 1}, {20, 21}}),                               // frame 0 just before the first key
        curve({{5, 4}, {9, 8}}),                                   // frame 0 before the first key
        curve({{0, 0}, {0, 5}, {10, 10}}),                         // a step at frame 0
        path({{'m', {{0, 2}}}, {'c', {{-30, 40}, {-20, -40}, {50, 6}}}}), // handles reaching back past 0
        path({{'m', {{-5, 1}}}, {'c', {{-5, 9}, {-5, 9}, {-5, 3}}}, {'l', {{30, 3}}}}), // no width up to 0
        curve({{12, 3}}),                                          // one key
        path({}),                                                  // no keys
        path({{'m', {{0, 3}}}, {'l', {{10, 8}}}}),                 // a straight piece from frame 0
        path({{'m', {{0, -0.0}}}, {'l', {{10, -8}}}}),             // -0 at frame 0
        path({{'m', {{0, 6}}}, {'c', {{0, 9}, {4, 9}, {8, 1}}}}),  // a handle standing on frame 0
        curve({{1, 2}, {30, 7}}, 5),                               // the first key on frame 1
    };
    Array items;
    for (size_t i = 0; i < std::size(curves); ++i) {
        Dict item = spriteItem(QStringLiteral("S%1").arg(i), 10, 120);
        Dict sprite = item[QStringLiteral("spriteDict")].toDict();
        sprite[QStringLiteral("gTimeDict")] = Dict{{mUtil->TimeKeyFromIndex(2), curves[i]},
                                                   {mUtil->TimeKeyFromIndex(3), Value(4.5)}};
        item[QStringLiteral("spriteDict")] = sprite;
        items.push_back(item);
    }
    Dict doc = documentWith({});
    doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(items));
    writeDocument(doc);

    auto savedBytes = [this] {
        EXPECT_TRUE(mDoc->SaveFileTo(mFile));
        QFile f(mFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    auto channel = [this](int i) {
        return mSprites->mRootNode()->childAtIndex(i)->mSpriteOfItem()->mParams();
    };

    ASSERT_TRUE(mDoc->OpenDocument(mFile, nullptr).ok());
    ASSERT_EQ(treeNames().size(), static_cast<qsizetype>(std::size(curves)));
    std::vector<float> atOpen;
    for (size_t i = 0; i < std::size(curves); ++i)
        atOpen.push_back(channel(static_cast<int>(i))->mStaticParameters()[2]);
    const QByteArray lazy = savedBytes();

    for (size_t i = 0; i < std::size(curves); ++i) {
        const ANBezierPath* c = channel(static_cast<int>(i))->mDynamicParameters(2);
        ASSERT_NE(c, nullptr) << i;
        ASSERT_EQ(c->mAnimationCodeFrames(), 121) << i;
        const float* table = c->mAnimationCode();
        EXPECT_EQ(atOpen[i], table[0]) << i;
        EXPECT_EQ(std::signbit(atOpen[i]), std::signbit(table[0])) << i;
        for (int f = 0; f < 121; ++f)
            EXPECT_TRUE(std::isfinite(table[f])) << i << " " << f;
        EXPECT_FLOAT_EQ(channel(static_cast<int>(i))->mStaticParameters()[3], 4.5f) << i;
    }
    // Spot values that pin the fill itself.
    EXPECT_FLOAT_EQ(channel(0)->mDynamicParameters(2)->mAnimationCode()[100], 50.0f);
    EXPECT_FLOAT_EQ(channel(3)->mDynamicParameters(2)->mAnimationCode()[0], 4.0f);
    EXPECT_FLOAT_EQ(channel(4)->mDynamicParameters(2)->mAnimationCode()[0], 5.0f);
    EXPECT_FLOAT_EQ(channel(7)->mDynamicParameters(2)->mAnimationCode()[60], 3.0f);
    EXPECT_EQ(lazy, savedBytes());

    // A table owed when the keys are edited in place still belongs to the
    // keys of the last bake until the next one.
    ASSERT_TRUE(mDoc->OpenDocument(mFile, nullptr).ok());
    ANBezierPath* first = channel(0)->mDynamicParameters(2);
    first->mBP().setElements({});
    EXPECT_FLOAT_EQ(first->mAnimationCode()[100], 50.0f);
    first->MakeParametersCode();
    EXPECT_EQ(first->mAnimationCode()[100], channel(0)->mStaticParameters()[2]);
}

// The open adds up bounds on the flattened points instead of flattening
// every curve; a bound below the true count would let a hostile document
// through.
TEST_F(DocumentOpenLimitsTest, TheFlatteningBoundIsNeverBelowTheFlattenedCount)
{
    std::vector<platform::BezierPath> paths;
    auto add = [&paths](std::initializer_list<QPointF> points) {
        platform::BezierPath p;
        auto it = points.begin();
        p.moveToPoint(*it++);
        while (it != points.end()) {
            const QPointF c1 = *it++;
            const QPointF c2 = *it++;
            p.curveToPoint(*it++, c1, c2);
        }
        paths.push_back(p);
    };
    add({{0, 0}, {25, 0}, {75, 50}, {100, 50}});                 // a keyframe arch
    add({{0, 0}, {100, 0}, {1, 0}, {101, 0}});                   // folded onto its chord
    add({{0, 0}, {-300, 900}, {400, -700}, {10, 10}});           // a loop
    add({{5, 5}, {5, 5}, {5, 5}, {5, 5}});                       // a point
    add({{0, 0}, {3e5, 9e5}, {-9e5, -3e5}, {1e6, 1e6}});         // the largest coordinates bounded
    add({{0, 0}, {1e7, 0}, {0, 1e7}, {1, 1}});                   // beyond them: the cap
    add({{0, 0}, {0.01, 0.02}, {0.03, 0.01}, {0.04, 0}, {9, 40}, {-9, 40}, {0, 0}}); // tiny, then wide
    {
        platform::BezierPath closed; // a curve after a close starts where its subpath did
        closed.moveToPoint({0, 0});
        closed.lineToPoint({500, 0});
        closed.closePath();
        closed.curveToPoint({0, 0}, {400, 300}, {-400, 300});
        paths.push_back(closed);
    }
    // Random curves of every size, from a fixed seed.
    uint32_t seed = 12345;
    auto next = [&seed](double range) {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<double>(seed >> 8) / double(1 << 24) - 0.5) * range;
    };
    for (int i = 0; i < 300; ++i) {
        const double range = std::pow(10.0, i % 7);
        add({{next(range), next(range)}, {next(range), next(range)}, {next(range), next(range)},
             {next(range), next(range)}});
    }
    for (const double tolerance : {ANBezierPath::kBakeFlatness, 0.5, 0.01, 3.0}) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const long long exact = paths[i].flattenedElementCount(tolerance, 1LL << 40);
            const long long bound = ANDocumentBudget::FlattenedPointsBound(paths[i], tolerance);
            EXPECT_GE(bound, exact) << i << " at " << tolerance;
            EXPECT_LE(bound, 2 * (1LL << platform::BezierPath::kMaxSubdivisionDepth) + 2) << i;
        }
    }
    // A keyframe arch is bounded closely enough that an open needs no
    // flattening at all.
    EXPECT_LE(ANDocumentBudget::FlattenedPointsBound(paths[0], ANBezierPath::kBakeFlatness), 512);
    EXPECT_EQ(ANDocumentBudget::FlattenedPointsBound(paths[5], ANBezierPath::kBakeFlatness),
              1 + (1LL << platform::BezierPath::kMaxSubdivisionDepth));
}

// Bounds past the limit are only a reason to count exactly: curves whose
// bounds are loose (straight, with far values) but flatten into few points
// open, exactly as when every curve was flattened.
TEST_F(DocumentOpenLimitsTest, LooseBoundsPastTheLimitFallBackToTheExactCount)
{
    platform::BezierPath far = ANBezierPath::DefaultBezierPath();
    far.moveToPoint({0, 2e6});
    far.curveToPoint({5, 2e6}, {1, 2e6}, {4, 2e6});
    far.curveToPoint({10, 2e6}, {6, 2e6}, {9, 2e6});
    const Value straightButFar = platform::archive::encodeBezierPath(far);
    const int sprites = static_cast<int>(ANDocumentBudget::kMaxFlattenedPoints
                                         / (2 << platform::BezierPath::kMaxSubdivisionDepth)) / 6 + 2;
    const Dict doc = showDocument(sprites, 10, 6, straightButFar);
    const Dict tree =
        platform::archive::unarchiveObjectWithData(platform::dictGet(doc, "spritesDict").toData())->toDict();
    const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(tree);
    EXPECT_TRUE(cost.withinLimits()) << cost.flattenedPoints;
    EXPECT_LE(cost.flattenedPoints, sprites * 6 * 8LL);
    writeDocument(doc);
    const ANOpenResult result = mDoc->OpenDocument(mFile, nullptr);
    EXPECT_TRUE(result.ok()) << result.detail.toStdString();
    EXPECT_EQ(treeNames().size(), sprites);
}

// Curves within the coordinates the bounds handle, flattening into just
// more points than the limit: the bounds must see them past it too.
TEST_F(DocumentOpenLimitsTest, CurvesJustPastTheFlatteningLimitAreRefused)
{
    std::vector<QPointF> keys;
    for (int k = 0; k < 70; ++k)
        keys.emplace_back(k * 10.0, 0.0);
    const Value arches = curve(keys, 9e5);
    const long long perCurve = platform::archive::decodeBezierPath(arches)->flattenedElementCount(
        ANBezierPath::kBakeFlatness, 1LL << 40);
    const int curves = static_cast<int>(ANDocumentBudget::kMaxFlattenedPoints / perCurve) + 1;
    const int sprites = (curves + 2) / 3;
    const Dict doc = showDocument(sprites, 700, 3, arches);
    const Dict tree =
        platform::archive::unarchiveObjectWithData(platform::dictGet(doc, "spritesDict").toData())->toDict();
    EXPECT_FALSE(ANDocumentBudget::MeasureTree(tree).withinLimits()) << perCurve << " x " << sprites * 3;
    // One sprite fewer fits.
    const Dict fits = showDocument(static_cast<int>(ANDocumentBudget::kMaxFlattenedPoints / perCurve) / 3, 700, 3, arches);
    EXPECT_TRUE(ANDocumentBudget::MeasureTree(
                    platform::archive::unarchiveObjectWithData(platform::dictGet(fits, "spritesDict").toData())->toDict())
                    .withinLimits());
}

// The open's check flattens only as many curves as it takes to show a tree
// within the limits; its answer and its reason must still be those of the
// whole measure: bounds past the limit with counts far below it, counts
// just past it and just under it, curves with huge bounds that do not
// decode (and so cost nothing), and tables past their limit.
TEST_F(DocumentOpenLimitsTest, TheOpenCheckAnswersAsTheWholeMeasure)
{
    const auto treeOf = [](const Dict& doc) {
        return platform::archive::unarchiveObjectWithData(platform::dictGet(doc, "spritesDict").toData())->toDict();
    };
    const long long limit = ANDocumentBudget::kMaxFlattenedPoints;
    const long long cap = 1LL << platform::BezierPath::kMaxSubdivisionDepth;

    platform::BezierPath far = ANBezierPath::DefaultBezierPath();
    far.moveToPoint({0, 2e6});
    far.curveToPoint({5, 2e6}, {1, 2e6}, {4, 2e6});
    far.curveToPoint({10, 2e6}, {6, 2e6}, {9, 2e6});
    const Dict straightButFar = showDocument(static_cast<int>(limit / (2 * cap)) / 6 + 2, 10, 6,
                                             platform::archive::encodeBezierPath(far));

    std::vector<QPointF> keys;
    for (int k = 0; k < 70; ++k)
        keys.emplace_back(k * 10.0, 0.0);
    const Value arches = curve(keys, 9e5);
    const long long perCurve =
        platform::archive::decodeBezierPath(arches)->flattenedElementCount(ANBezierPath::kBakeFlatness, 1LL << 40);
    const Dict pastTheLimit = showDocument(static_cast<int>((limit / perCurve + 1 + 2) / 3), 700, 3, arches);
    const Dict justUnder = showDocument(static_cast<int>(limit / perCurve / 3), 700, 3, arches);
    // The same with short curves, so many that they are counted on several
    // threads.
    const Value shortArches = curve({{0, 0}, {10, 0}, {20, 0}}, 9e5);
    const long long perShort =
        platform::archive::decodeBezierPath(shortArches)->flattenedElementCount(ANBezierPath::kBakeFlatness, 1LL << 40);
    ASSERT_GE(limit / perShort, 512) << perShort;
    const Dict manyPast = showDocument(static_cast<int>((limit / perShort + 1 + 5) / 6), 700, 6, shortArches);
    const Dict manyUnder = showDocument(static_cast<int>(limit / perShort / 6), 700, 6, shortArches);
    const Dict manyFar = showDocument(200, 10, 6, platform::archive::encodeBezierPath(far));

    // Handles far out give every piece the deepest subdivision's bound; a
    // line width that is no number keeps the path from decoding (no archive
    // holds such a path: the tree is made here).
    platform::BezierPath wild = ANBezierPath::DefaultBezierPath();
    wild.moveToPoint({0, 0});
    for (int k = 0; k < 8; ++k)
        wild.curveToPoint({10.0 * (k + 1), 0}, {10.0 * k + 1, 9e5}, {10.0 * k + 9, -9e5});
    Dict undecodable = platform::archive::encodeBezierPath(wild).toDict();
    undecodable[QStringLiteral("lineWidth")] = Value("wide");
    ASSERT_FALSE(platform::archive::decodeBezierPath(Value(undecodable)));
    const long long wildBound = ANDocumentBudget::FlattenedPointsBound(wild, ANBezierPath::kBakeFlatness);
    Array wildItems;
    for (int i = 0; i < static_cast<int>(limit / wildBound) / 4 + 2; ++i) {
        Dict item = spriteItem(QStringLiteral("W%1").arg(i), 0, 10);
        Dict sprite = item[QStringLiteral("spriteDict")].toDict();
        Dict time;
        for (int ch = 0; ch < 4; ++ch)
            time[mUtil->TimeKeyFromIndex(ch)] = undecodable;
        sprite[QStringLiteral("gTimeDict")] = time;
        item[QStringLiteral("spriteDict")] = sprite;
        wildItems.push_back(item);
    }
    const Dict wildButUndecodable = rootWith(wildItems);

    const Dict tables = showDocument(1, GVSprite::kMaxFrames - 1, 12, curve({{0, 0}, {5, 1}}));

    const struct {
        const char* name;
        Dict tree;
        bool within;
        const char* reason;
    } cases[] = {
        {"bounds past the limit, counts far below", treeOf(straightButFar), true, ""},
        {"counts just past the limit", treeOf(pastTheLimit), false, "flatten"},
        {"counts just under the limit", treeOf(justUnder), true, ""},
        {"many curves, counts just past the limit", treeOf(manyPast), false, "flatten"},
        {"many curves, counts just under the limit", treeOf(manyUnder), true, ""},
        {"many curves, bounds past the limit, counts far below", treeOf(manyFar), true, ""},
        {"huge bounds that do not decode", wildButUndecodable, true, ""},
        {"tables past their limit", treeOf(tables), false, "tables"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ANDocumentBudget::MeasureTree(c.tree).withinLimits(), c.within) << c.name;
        QString why;
        EXPECT_EQ(ANDocumentBudget::CheckTree(c.tree, &why), c.within) << c.name;
        EXPECT_EQ(why.isEmpty(), c.within) << c.name << " " << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.name << " " << why.toStdString();
    }
    // All but the tables need the counts: their bounds pass the limit.
    const auto boundOf = [&wild](const Value& c) {
        const std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(c);
        return ANDocumentBudget::FlattenedPointsBound(path ? *path : wild, ANBezierPath::kBakeFlatness);
    };
    for (const auto& c : cases) {
        long long bounds = 0;
        for (const Value& item : platform::dictGet(c.tree, "subItems").toArray())
            for (const auto& [key, value] : item["spriteDict"]["gTimeDict"].toDict())
                bounds += boundOf(value);
        if (std::string(c.reason) != "tables") {
            EXPECT_GT(bounds, limit) << c.name;
        }
    }
}

TEST_F(DocumentOpenLimitsTest, TheBudgetCountsOnlyWhatWillBeBuilt)
{
    const Value small = curve({{0, 0}, {10, 1}});
    Dict withCurve = spriteItem("S", 0, 99);
    Dict sprite = withCurve["spriteDict"].toDict();
    sprite[QStringLiteral("gTimeDict")] = Dict{{mUtil->TimeKeyFromIndex(0), small}, {mUtil->TimeKeyFromIndex(1), Value(2.0)}};
    withCurve[QStringLiteral("spriteDict")] = sprite;
    Dict unknown = unknownItem("U");
    Dict unknownSprite = unknown["spriteDict"].toDict();
    unknownSprite[QStringLiteral("duration")] = GVSprite::kMaxFrames;
    unknownSprite[QStringLiteral("gTimeDict")] = Dict{{mUtil->TimeKeyFromIndex(0), small}};
    unknown[QStringLiteral("spriteDict")] = unknownSprite;
    Dict tooLong = withCurve;
    Dict tooLongSprite = sprite;
    tooLongSprite[QStringLiteral("duration")] = GVSprite::kMaxFrames * 2;
    tooLong[QStringLiteral("spriteDict")] = tooLongSprite;
    Dict group = withCurve;
    group[QStringLiteral("subItems")] = Array{withCurve};

    const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(rootWith({withCurve, unknown, tooLong, group}));
    // Three curves of 100 frames, each flattened to its two keys.
    EXPECT_EQ(cost.tableFloats, 300);
    EXPECT_EQ(cost.flattenedPoints, 6);
}

TEST_F(DocumentOpenLimitsTest, TheFlatnessACurveKeepsIsHeldToASaneRange)
{
    const struct {
        double stored;
        double kept;
    } cases[] = {
        {-1.0, ANBezierPath::kMinFlatness}, {0.0, ANBezierPath::kMinFlatness},     {0.5, 0.5},
        {1e9, ANBezierPath::kMaxFlatness},  {std::nan(""), 1.0},
    };
    for (const auto& c : cases) {
        platform::BezierPath path = ANBezierPath::DefaultBezierPath();
        path.moveToPoint({0, 0});
        path.curveToPoint({10, 1}, {3, 1e6}, {7, -1e6});
        path.setFlatness(c.stored);
        ANBezierPath curve(0, nullptr, path, nullptr);
        EXPECT_DOUBLE_EQ(curve.mBP().flatness(), c.kept) << c.stored;
        curve.setMBP(path);
        EXPECT_DOUBLE_EQ(curve.mBP().flatness(), c.kept) << c.stored;
    }
}

// ---- the clean-up after a save

TEST_F(DocumentOpenLimitsTest, TheCleanUpAfterASaveKeepsEveryFileTheDocumentRefersTo)
{
    openDocumentState();
    Dict doc = documentWith({});
    doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(
        {spriteItem("M"),
         unknownItem("U", {{"songPath", Value("beam.aif")}, {"gMoviePaths", Array{Value("clip.mov")}}})}));
    ASSERT_TRUE(mDoc->OpenDocument(QString(), &doc).ok());
    for (const char* name : {"clip.mov", "beam.aif", "gone.mov"})
        ASSERT_TRUE(testsupport::writeFile(mFolder + QLatin1Char('/') + QLatin1String(name), "x"));
    // Imported by the program, but never registered (no texture was made).
    mDoc->mAllMediaFilesImportedByAnimora() << "clip.mov" << "beam.aif" << "gone.mov";

    mDoc->DeleteCastFilesImportedAndNotUsed(true);
    EXPECT_TRUE(QFileInfo::exists(mFolder + QStringLiteral("/clip.mov")));
    EXPECT_TRUE(QFileInfo::exists(mFolder + QStringLiteral("/beam.aif")));
    EXPECT_FALSE(QFileInfo::exists(mFolder + QStringLiteral("/gone.mov")));
}

// Many curves whose bounds pass the limit are counted exactly on several
// threads: the counts add up to the sum of each curve's own count, in any
// order of finishing, with curves that do not decode, sprites that will
// not be built and items in groups counted as the walk alone counts them.
TEST_F(DocumentOpenLimitsTest, ExactCountsOfManyCurvesAddUpAsOneByOne)
{
    const auto farCurve = [](double height, int pieces) {
        platform::BezierPath path = ANBezierPath::DefaultBezierPath();
        path.moveToPoint({0, 2e6});
        for (int k = 0; k < pieces; ++k)
            path.curveToPoint({10.0 * (k + 1), 2e6}, {10.0 * k + 1, 2e6 + height}, {10.0 * k + 9, 2e6 - height});
        return path;
    };
    long long expectedPoints = 0;
    long long expectedTables = 0;
    Array items;
    for (int i = 0; i < 300; ++i) {
        Dict item = spriteItem(QStringLiteral("S%1").arg(i), 0, 99);
        Dict sprite = item["spriteDict"].toDict();
        Dict time;
        for (int ch = 0; ch < 3; ++ch) {
            const platform::BezierPath path = farCurve(0.5 + (i * 3 + ch) % 17, 1 + (i + ch) % 5);
            time[mUtil->TimeKeyFromIndex(ch)] = platform::archive::encodeBezierPath(path);
            expectedPoints += path.flattenedElementCount(ANBezierPath::kBakeFlatness, 1LL << 40);
            expectedTables += 100;
        }
        // A dictionary that is no curve costs nothing.
        time[mUtil->TimeKeyFromIndex(3)] = Dict{{"$class", "NSBezierPath"}, {"types", Array{7}}};
        sprite[QStringLiteral("gTimeDict")] = time;
        item[QStringLiteral("spriteDict")] = sprite;
        items.push_back(i % 50 == 0 ? Value(Dict{{"kind", 5}, {"subItems", Array{item}}, {"name", "G"}}) : Value(item));
    }
    // Not built: costs nothing.
    Dict unknown = unknownItem("U");
    Dict unknownSprite = unknown["spriteDict"].toDict();
    unknownSprite[QStringLiteral("gTimeDict")] = Dict{{mUtil->TimeKeyFromIndex(0), platform::archive::encodeBezierPath(farCurve(9, 5))}};
    unknown[QStringLiteral("spriteDict")] = unknownSprite;
    items.push_back(unknown);

    const Dict tree = rootWith(items);
    // The bounds of these far curves pass the limit, so the exact count
    // decides.
    long long bounds = 0;
    for (const Value& item : items)
        for (const auto& [key, c] : item["spriteDict"]["gTimeDict"].toDict())
            if (std::optional<platform::BezierPath> p = platform::archive::decodeBezierPath(c))
                bounds += ANDocumentBudget::FlattenedPointsBound(*p, ANBezierPath::kBakeFlatness);
    ASSERT_GT(bounds, ANDocumentBudget::kMaxFlattenedPoints);
    for (int round = 0; round < 3; ++round) {
        const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(tree);
        EXPECT_EQ(cost.flattenedPoints, expectedPoints);
        EXPECT_EQ(cost.tableFloats, expectedTables);
    }
}
