// The factory's item dictionaries and folders, and the SVG import as
// extruded and revolved solids, inserted into a real sprite tree through a
// timeline of the test's own that registers the undo of each addition.
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Classes/Paths/GVGLPathRevolve.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Archive.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Factory/FactoryTestSupport.h"
#include "tests/TestSupport.h"

#include <QDoubleSpinBox>

#include <gtest/gtest.h>

#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Inserts the way the timeline does with nothing selected (as the root's
// last child, or into a folder) and registers the undo of the addition.
class TreeTimeline : public ANNewItemSink {
public:
    // Both pointers are borrowed. The fixture holds the objects and destroys this sink before its
    // base class tears down.
    TreeTimeline(GVSprites* sprites, ANUndo* undo)
        : mSprites(sprites)
        , mUndo(undo)
    {
    }

    // Appends as the root's last child, because the index passed is the root's current child
    // count. Without a root nothing is inserted and the caller gets null.
    GVTreeNode* AddNewDataToSelection(const Dict& itemDict) override
    {
        GVTreeNode* root = mSprites->mRootNode();
        return root ? insert(root, itemDict, root->numberOfChildren()) : nullptr;
    }
    // A null parent or one that is not a folder falls back to the end of the root, and the
    // requested index is then ignored.
    GVTreeNode* AddNewItemWithDict(const Dict& itemDict, GVTreeNode* toParent, int index) override
    {
        if (!toParent || !toParent->mIsFolder())
            return AddNewDataToSelection(itemDict);
        const int count = toParent->numberOfChildren();
        // A negative index or one past the end becomes an append. In a folder with 2 children, -1
        // and 9 both turn into 2, while 0 to 2 are used as given.
        return insert(toParent, itemDict, index < 0 || index > count ? count : index);
    }
    // Expanding and collapsing are only recorded, in call order, so a test can check which node
    // the factory asked for. The tree itself is not touched.
    void expandItem(GVTreeNode* item) override { expanded.push_back(item); }
    void collapseItem(GVTreeNode* item) override { collapsed.push_back(item); }
    int NewSpriteDuration() const override { return duration; }

    std::vector<GVTreeNode*> expanded;
    std::vector<GVTreeNode*> collapsed;
    int duration = 800;
    // When set, insert() returns null before it touches the tree, which lets a test see how the
    // factory copes with an addition that fails.
    bool refuse = false;

private:
    // Shared end of both add methods. The child goes in first, then the list is reloaded, then the
    // undo is registered. A failed insertion returns before the last two, so no undo is ever
    // registered for a node that does not exist.
    GVTreeNode* insert(GVTreeNode* parent, const Dict& itemDict, int index)
    {
        if (refuse)
            return nullptr;
        GVTreeNode* added = parent->InsertChildDict(itemDict, index);
        if (!added)
            return nullptr;
        mSprites->reloadData();
        mUndo->RegisterUndoAddItem(added, QString());
        return added;
    }

    GVSprites* mSprites;
    ANUndo* mUndo;
};

class FactoryTest : public factorytest::FactoryHostTest {
protected:
    void SetUp() override
    {
        FactoryHostTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // checked here. Otherwise the lines below would go on with a host that was not fully
        // built.
        if (HasFatalFailure())
            return;
        mTimeline = std::make_unique<TreeTimeline>(mSprites.get(), mUndo.get());
        mFactory = std::make_unique<GVObjectFactory>(mTimeline.get());
    }
    void TearDown() override
    {
        // Released in reverse order of use: the factory points at the timeline, and the timeline
        // points at the sprites and undo objects that belong to the base fixture.
        mFactory.reset();
        mTimeline.reset();
        FactoryHostTest::TearDown();
    }

    // Wraps the body in a complete SVG document inside the scratch directory and returns its path.
    // A failed write is reported but does not stop the test. Reusing a name gives the same path
    // again.
    QString svgFile(const QString& name, const QByteArray& body, const QByteArray& root = "width=\"100\" height=\"100\"")
    {
        const QString path = mDir.file(name);
        EXPECT_TRUE(testsupport::writeFile(path, "<?xml version=\"1.0\"?>\n<svg " + root + ">" + body + "</svg>\n"));
        return path;
    }

    // Reads one time parameter by its number. The tests below use 0 and 1 for the position, 6 to 8
    // for the size and 66 for the sweep. The item must not be null, so callers assert that first.
    static float param(GVTreeNode* item, int n) { return item->mSpriteOfItem()->GetTimeParameter(n); }

    std::unique_ptr<TreeTimeline> mTimeline;
    std::unique_ptr<GVObjectFactory> mFactory;
    testsupport::ScratchDir mDir;
};

} // namespace

// Looks at the dictionary alone; nothing is inserted into the tree here. The 800 expected for the
// duration is the default of the test timeline.
TEST_F(FactoryTest, ItemDictionariesCarryTheCommonBlock)
{
    const Dict group = mFactory->MakeGroupDict();
    EXPECT_EQ(group.at("kind").intValue(), 0);
    EXPECT_EQ(group.at("name").toString(), QStringLiteral("New Folder"));
    EXPECT_TRUE(group.at("onOff").boolValue());
    EXPECT_TRUE(group.at("checkBoxEnabled").boolValue());
    EXPECT_FALSE(group.at("locked").boolValue());
    EXPECT_TRUE(group.at("subItems").isArray());
    const Value& sprite = group.at("spriteDict");
    EXPECT_EQ(sprite["start"].intValue(), 0);
    EXPECT_EQ(sprite["duration"].intValue(), 800);
    EXPECT_EQ(sprite["castDict"]["className"].toString(), QStringLiteral("GVGLGroup"));
    EXPECT_TRUE(sprite["castDict"]["newObject"].boolValue());
    const Value& time = sprite["gTimeDict"];
    for (const char* key : {"kTimeGenSizX", "kTimeGenSizY", "kTimeGenSizZ"})
        EXPECT_EQ(time[key].doubleValue(), 100.0) << key;
    for (const char* key : {"kTimeGenAncX", "kTimeGenAncY", "kTimeGenAncZ"})
        EXPECT_EQ(time[key].doubleValue(), 50.0) << key;
    EXPECT_EQ(time["kTimeGenFade"].doubleValue(), 100.0);
    EXPECT_EQ(time["kTimeGenVolu"].doubleValue(), 255.0);
    // Checks the stored type as well as the number, so a fade written as an integer 100 would fail
    // here.
    EXPECT_TRUE(time["kTimeGenFade"].isReal());
    // Every key is one the sprite knows.
    for (const auto& [key, value] : time.toDict())
        EXPECT_GE(mUtil->TimeIndexFromKey(key), 0) << key.toStdString();

    // The start is the clock's frame; the duration the timeline's.
    ANAnimation clock(nullptr);
    clock.setMPlayBackTime(250);
    mFactory->setClock(&clock);
    // The default 800 was already used for the first dictionary, so 720 in the second one shows
    // that the duration is asked for anew each time.
    mTimeline->duration = 720;
    const Dict later = mFactory->MakeGroupDict();
    EXPECT_EQ(later.at("spriteDict")["start"].intValue(), 250);
    EXPECT_EQ(later.at("spriteDict")["duration"].intValue(), 720);
    // The clock is a local of this test while the factory lives until TearDown(), so the factory
    // must let go of it before it goes out of scope.
    mFactory->setClock(nullptr);
}

TEST_F(FactoryTest, NewGroupIsInsertedExpandedAndUndoable)
{
    // The whole tree is captured as a dictionary. Comparing such snapshots tests undo and redo by
    // content, whether or not a redo brings back the same node object.
    const Dict before = tree();
    GVTreeNode* folder = step([&] { return mFactory->NewGroup(); });
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->mIsFolder());
    EXPECT_EQ(folder->name(), QStringLiteral("New Folder"));
    EXPECT_EQ(root()->numberOfChildren(), 1);
    ASSERT_EQ(mTimeline->expanded.size(), 1u);
    EXPECT_EQ(mTimeline->expanded[0], folder);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add New Folder"));
    const Dict after = tree();

    // Into the folder, at an index past the end: appended.
    GVTreeNode* inner = step([&] { return mFactory->NewGroupToParent(folder, 9); });
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parent(), folder);

    // Each of the two steps is expected to be one undo: the first undo removes only the inner
    // folder, the second the outer one. The single redo therefore returns to the state with an
    // empty outer folder.
    um->undo();
    EXPECT_EQ(tree(), after);
    um->undo();
    EXPECT_EQ(tree(), before);
    um->redo();
    EXPECT_EQ(tree(), after);

    // A timeline that gives no item: null, nothing expanded.
    mTimeline->refuse = true;
    // The earlier insertions left entries here, so the list is emptied to make the check below
    // speak for the refused call alone.
    mTimeline->expanded.clear();
    EXPECT_EQ(mFactory->NewGroup(), nullptr);
    EXPECT_TRUE(mTimeline->expanded.empty());
    // A factory built without a timeline has nowhere to insert, and is expected to answer with
    // null as well.
    GVObjectFactory orphan;
    EXPECT_EQ(orphan.NewGroup(), nullptr);
}

TEST_F(FactoryTest, OneCircleIsOneSolidAtTheOrigin)
{
    const QString file = svgFile(QStringLiteral("disc.svg"), "<circle cx=\"60\" cy=\"30\" r=\"20\" fill=\"#00ff00\"/>");
    GVTreeNode* item = step([&] { return mFactory->ImportSVGExtrudeFile(file); });
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->mIsFolder());
    EXPECT_EQ(item->name(), QStringLiteral("disc"));
    EXPECT_EQ(item->kind(), 16);
    EXPECT_EQ(root()->numberOfChildren(), 1);
    // The circle's centre is at (60, 30) in the drawing, yet the item sits at 0, 0: a single
    // outline does not keep its place on the page.
    EXPECT_NEAR(param(item, 0), 0.0f, 1e-3);
    EXPECT_NEAR(param(item, 1), 0.0f, 1e-3);
    // Sized by the diameter; the depth from the common block.
    EXPECT_NEAR(param(item, 6), 40.0f, 0.05f);
    EXPECT_NEAR(param(item, 7), 40.0f, 0.05f);
    EXPECT_NEAR(param(item, 8), 100.0f, 1e-3);
    auto* solid = dynamic_cast<GVGLPathExtrude*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(solid, nullptr);
    // Face 2 is the side wall. The circle has no stroke, so the wall takes the fill colour.
    EXPECT_EQ(solid->GetColorFromFace(2).rgb(), qRgb(0, 255, 0));
    // Collapsing is for the folder made from several outlines; a single solid must not ask for it.
    EXPECT_TRUE(mTimeline->collapsed.empty());

    // The stored document keeps the outlines as archived objects.
    QString error;
    // Only checks that the archive can be read back without an error; the decoded tree is not
    // compared with the original.
    const QByteArray archived = platform::archive::archivedDataWithRootObject(tree());
    EXPECT_TRUE(platform::archive::unarchiveObjectWithData(archived, &error)) << error.toStdString();
}

TEST_F(FactoryTest, SeveralOutlinesGoIntoAFolderCentredAsAWhole)
{
    const QString file = svgFile(QStringLiteral("Two Squares.svg"),
                                 "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
                                 "<rect x=\"30\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000ff\"/>");
    const Dict before = tree();
    GVTreeNode* folder = step([&] { return mFactory->ImportSVGExtrudeFile(file); });
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->mIsFolder());
    EXPECT_EQ(folder->name(), QStringLiteral("Two Squares"));
    ASSERT_EQ(folder->numberOfChildren(), 2);
    GVTreeNode* one = folder->childAtIndex(0);
    GVTreeNode* two = folder->childAtIndex(1);
    EXPECT_EQ(one->name(), QStringLiteral("1"));
    EXPECT_EQ(two->name(), QStringLiteral("2"));
    // As far apart as in the drawing, symmetric about 0.
    EXPECT_NEAR(param(two, 0) - param(one, 0), 30.0f, 1e-3);
    EXPECT_NEAR(param(one, 0), -15.0f, 1e-3);
    EXPECT_NEAR(param(two, 0), 15.0f, 1e-3);
    EXPECT_NEAR(param(one, 1), 0.0f, 1e-3);
    ASSERT_EQ(mTimeline->collapsed.size(), 1u);
    EXPECT_EQ(mTimeline->collapsed[0], folder);

    // One step undoes the whole import.
    um->undo();
    EXPECT_EQ(tree(), before);
}

TEST_F(FactoryTest, TwinOutlinesMergeAndUncolouredOutlinesStillImport)
{
    // Two rectangles with the same geometry, one with only a stroke and one with only a fill. They
    // must become one solid: the fill goes to face 0 and the stroke to the walls, face 2, so
    // neither colour is lost.
    const QString twins = svgFile(QStringLiteral("twins.svg"),
                                  "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" stroke=\"#ff0000\" fill=\"none\"/>"
                                  "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000ff\"/>");
    GVTreeNode* item = step([&] { return mFactory->ImportSVGExtrudeFile(twins); });
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->mIsFolder());
    auto* solid = dynamic_cast<GVGLPathExtrude*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetColorFromFace(0).rgb(), qRgb(0, 0, 255));
    EXPECT_EQ(solid->GetColorFromFace(2).rgb(), qRgb(255, 0, 0));

    // No fill and no stroke are given, and SVG's default fill is black.
    const QString plain = svgFile(QStringLiteral("plain.svg"), "<polygon points=\"0,0 10,0 5,8\"/>");
    item = step([&] { return mFactory->ImportSVGExtrudeFile(plain); });
    ASSERT_NE(item, nullptr);
    solid = dynamic_cast<GVGLPathExtrude*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetColorFromFace(2).rgb(), qRgb(0, 0, 0)) << "black fill, hence black walls";
}

TEST_F(FactoryTest, OutlinesWithColourKeywordsAndRgbImportInTheirColours)
{
    platform::ScriptedUiServices ui; // no alert is expected
    // Covers a keyword, a keyword with a capital letter, the rgb() form and short hex. In short
    // hex each digit is doubled, so #0f0 means #00ff00, that is 0, 255, 0.
    const struct {
        const char* fill;
        QRgb walls;
    } cases[] = {
        {"black", qRgb(0, 0, 0)},
        {"Orange", qRgb(255, 165, 0)},
        {"rgb(0, 128, 255)", qRgb(0, 128, 255)},
        {"#0f0", qRgb(0, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        // The same file is rewritten on each pass while the imported items stay in the tree, so
        // the checks look only at the node just returned.
        const QString file = svgFile(QStringLiteral("named.svg"),
                                     "<rect width=\"10\" height=\"10\" fill=\"" + QByteArray(c.fill) + "\"/>");
        GVTreeNode* item = step([&] { return mFactory->ImportSVGExtrudeFile(file); });
        ASSERT_NE(item, nullptr);
        auto* solid = dynamic_cast<GVGLPathExtrude*>(item->mSpriteOfItem()->mCastOfSprite());
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->GetColorFromFace(2).rgb(), c.walls);
    }
    EXPECT_TRUE(ui.alerts.empty());
}

TEST_F(FactoryTest, ExtrudeImportFailures)
{
    platform::ScriptedUiServices ui;
    // Every SVG file that gives nothing says so, naming the file.
    struct Case {
        const char* what;
        QString path;
        // Beep and alert are separate signals. A wrong extension only beeps, a file without usable
        // outlines does both, and an outline that collapses to nothing raises the alert without a
        // beep.
        int beeps;
        bool alert;
    } cases[] = {
        {"not an svg extension", svgFile(QStringLiteral("shape.txt"), "<rect width=\"1\" height=\"1\"/>"), 1, false},
        {"missing file", mDir.file(QStringLiteral("missing.svg")), 1, true},
        {"not XML", [&] {
             // Written directly, because svgFile() would wrap the fragment in a closed svg
             // element.
             const QString p = mDir.file(QStringLiteral("broken.svg"));
             testsupport::writeFile(p, "<svg><rect");
             return p;
         }(), 1, true},
        {"no outline", svgFile(QStringLiteral("empty.svg"), "<text>hi</text>"), 1, true},
        // Outlines that all collapse onto nothing.
        {"outline without a path", svgFile(QStringLiteral("nopath.svg"), "<path d=\"10 10\" fill=\"#ff0000\"/>"), 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service object is shared by all cases, so each one compares against the counts from
        // before its own call.
        const int beepsBefore = ui.beeps;
        const size_t alertsBefore = ui.alerts.size();
        if (c.alert)
            ui.expectAlerts(1);
        EXPECT_EQ(mFactory->ImportSVGExtrudeFile(c.path), nullptr);
        EXPECT_EQ(ui.beeps - beepsBefore, c.beeps);
        // Must be fatal: with no alert recorded, back() below would read from an empty list.
        ASSERT_EQ(ui.alerts.size() - alertsBefore, c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(ui.alerts.back().title,
                      QStringLiteral("No shapes to import in \"%1\"").arg(QFileInfo(c.path).fileName()));
        }
    }
    // No failed import may leave anything behind, not even an empty folder.
    EXPECT_EQ(root()->numberOfChildren(), 0);

    // The check lower-cases the extension.
    const QString upper = svgFile(QStringLiteral("UPPER.SVG"), "<rect width=\"4\" height=\"4\"/>");
    GVTreeNode* item = step([&] { return mFactory->ImportSVGExtrudeFile(upper); });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), QStringLiteral("UPPER"));
}

TEST_F(FactoryTest, PanelsThroughTheUiServices)
{
    platform::ScriptedUiServices ui;
    const QString file = svgFile(QStringLiteral("cup.svg"), "<rect x=\"0\" y=\"0\" width=\"50\" height=\"200\"/>");

    // Cancelled: nothing.
    EXPECT_EQ(mFactory->AskImportSVGExtrudeFile(), nullptr);
    ASSERT_EQ(ui.openPanels.size(), 1u);
    EXPECT_EQ(ui.openPanels[0].title, QStringLiteral("Import SVG path to extrude"));
    EXPECT_EQ(ui.openPanels[0].allowedExtensions, (QStringList{QStringLiteral("svg"), QStringLiteral("SVG")}));
    EXPECT_FALSE(ui.openPanels[0].allowsMultipleSelection);
    EXPECT_FALSE(ui.openPanels[0].canChooseDirectories);
    EXPECT_EQ(ui.openPanels[0].accessory, nullptr);

    // The revolve panel shows the radius field, set to 0 first; the value
    // typed becomes the radius.
    mFactory->revolveRadius()->setValue(99.0);
    // Starts at a value the field is not expected to show, so the check for 0 also fails if the
    // accessory callback never runs.
    double shown = -1;
    ui.onPanelAccessory = [&](QWidget* accessory) {
        auto* field = accessory->findChild<QDoubleSpinBox*>(QStringLiteral("revolveRadius"));
        // A fatal assertion inside the lambda leaves only the lambda. The test carries on, and the
        // untouched -1 then fails the check on the shown value.
        ASSERT_NE(field, nullptr);
        shown = field->value();
        field->setValue(25.0);
    };
    ui.openPanelAnswers.push_back({file});
    GVTreeNode* item = step([&] { return mFactory->AskImportSVGRevolveFile(); });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(shown, 0.0);
    ASSERT_EQ(ui.openPanels.size(), 2u);
    EXPECT_EQ(ui.openPanels[1].title, QStringLiteral("Import SVG path to revolve"));
    EXPECT_EQ(ui.openPanels[1].accessory, mFactory->revolveAccessoryView());
    auto* solid = dynamic_cast<GVGLPathRevolve*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(solid, nullptr);
    EXPECT_FLOAT_EQ(solid->GetRadius(), 25.0f);
    EXPECT_EQ(item->kind(), 17);
    EXPECT_EQ(item->name(), QStringLiteral("cup"));
    // Sweep 360 from the item dictionary; standing on the origin.
    EXPECT_EQ(param(item, 66), 360.0f);
    EXPECT_EQ(param(item, 0), 0.0f);
    // The rectangle's four corners without the closing side: x 0, 50, 50, 0.
    const auto& points = solid->mRevolvePathPoints();
    // The x values are stored as fractions of the profile's width, so 50 becomes 50 / 50 = 1. Four
    // points and not five, since the return to the first corner is left out.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[0].x, 0.0);
    EXPECT_DOUBLE_EQ(points[1].x, 1.0);
    EXPECT_DOUBLE_EQ(points[2].x, 1.0);
    EXPECT_DOUBLE_EQ(points[3].x, 0.0);
    EXPECT_TRUE(item->mSpriteOfItem()->GetShowInternalFaces());
}

TEST_F(FactoryTest, ProfilesFromOutlines)
{
    using platform::BezierPath;
    // Builds an outline dictionary as the static function takes it. An invalid QColor leaves its
    // key out altogether, which is how the cases without a fill or stroke are made.
    auto outline = [](const BezierPath& p, const QColor& fill, const QColor& stroke) {
        Dict d{{"path", platform::archive::encodeBezierPath(p)}};
        if (fill.isValid())
            d["fillColor"] = platform::archive::encodeColor(fill);
        if (stroke.isValid())
            d["strokeColor"] = platform::archive::encodeColor(stroke);
        return Value(d);
    };
    BezierPath two;
    two.moveToPoint({-5, 0}); // a lone move before another move: dropped
    two.moveToPoint({0, 0});
    two.lineToPoint({10, 0});
    two.closePath();
    two.moveToPoint({20, 5});
    two.lineToPoint({30, 40});
    two.moveToPoint({99, 99}); // last: dropped
    BezierPath single;
    single.moveToPoint({1, 1});
    single.lineToPoint({2, 2}); // a move and a line: kept
    BezierPath lone;
    // A move and a close give a single point, which is no profile. Three outlines go in and two
    // profiles come out.
    lone.moveToPoint({7, 7});
    lone.closePath();

    QRectF frame;
    const Array profiles = GVObjectFactory::GetVertexArraysFromPaths(
        Array{outline(two, QColor(Qt::blue), QColor()), outline(single, QColor(), QColor(Qt::red)),
              outline(lone, QColor(Qt::green), QColor())},
        &frame);
    ASSERT_EQ(profiles.size(), 2u);
    const Array& first = profiles[0]["vertexOfPath"].toArray();
    ASSERT_EQ(first.size(), 4u); // one polyline through both subpaths
    // The points are (0, 0), (10, 0), (20, 5) and (30, 40). Closing the first subpath adds no
    // point, so index 2 is already the start of the second.
    EXPECT_EQ(first[2]["x"].doubleValue(), 20.0);
    EXPECT_EQ(first[3]["y"].doubleValue(), 40.0);
    // The string begins with red and green in the first pair and blue in the second. The first
    // outline has only a blue fill, which stands in for the missing stroke; the second uses its
    // own red stroke.
    EXPECT_TRUE(profiles[0]["strokeColorString"].toString().startsWith(QStringLiteral("{{0, 0}, {1")));
    EXPECT_TRUE(profiles[1]["strokeColorString"].toString().startsWith(QStringLiteral("{{1, 0}, {0")));
    // The width is twice the 30 that x reaches, as for a shape turned about x = 0, and the height
    // is the 40 that y spans. The dropped moves at -5 and 99 do not widen it.
    EXPECT_EQ(frame, QRectF(0, 0, 60, 40));

    // Curves are flattened at 0.5.
    BezierPath arc;
    arc.moveToPoint({0, 0});
    arc.curveToPoint({100, 0}, {0, 100}, {100, 100});
    // The frame is optional, so null is passed where it is not needed.
    const Array curved = GVObjectFactory::GetVertexArraysFromPaths(Array{outline(arc, QColor(), QColor())}, nullptr);
    ASSERT_EQ(curved.size(), 1u);
    // The end points alone would be 2 points, so more than 10 shows that the curve was really
    // divided.
    EXPECT_GT(curved[0]["vertexOfPath"].count(), 10u);
    // With neither fill nor stroke the colour falls back to white, unlike the SVG import above,
    // where a shape without colours comes out black.
    EXPECT_TRUE(curved[0]["strokeColorString"].toString().startsWith(QStringLiteral("{{1, 1}, {1")));
}
