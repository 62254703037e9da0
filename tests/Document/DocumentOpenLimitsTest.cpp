// What an open keeps and what it refuses: items of unknown kinds are kept
// verbatim and written back; documents whose curves or tables would eat
// the machine are refused before anything changes; the clean-up after a
// save keeps every file the document refers to.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"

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
