// The timeline's tree and frame commands on a shown timeline window: rows
// selected with real clicks, each command compared after do, undo and redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QFile>
#include <QTemporaryDir>

using namespace timelinetest;

namespace {

// Runs the timeline's tree and frame commands on small documents built from dictionaries and
// compares snapshots of the result. A test loads a document, shows the window, selects sprites and
// often passes its command to checkUndoRedo with a function that reads the state. That helper
// expects one undo step and leaves the command redone, so a test that needs the old document calls
// undo once more. Snapshots range from names and nesting to whole sprite dictionaries and baked
// values. Sprites are looked up by name again after a step, because undo can bring back a new
// object under an old name. The clipboard tests add a document folder on disk, where pasted media
// is written.
class TimelineEditTest : public TimelineFixture {
protected:
    void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The click goes to the viewport, since a Qt item view receives mouse events there and
        // cell positions are relative to it.
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, mods, outlineCell(row, GVSpriteTreeModel::ColumnName));
    }
    void clickName(const QString& name, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        GVSprite* s = byName(name);
        ASSERT_TRUE(s) << name.toStdString();
        // The row is worked out at the moment of the click, because earlier commands in the same
        // test may have moved the item.
        click(mTimeline->rowForItem(s->mItem()), mods);
    }
    // Names of the root's subtree, depth first, with "[" and "]" around the
    // children of a group.
    QString shape(const GVTreeNode* node = nullptr) const
    {
        // Null stands for the root, which lets tests call shape() without an argument while the
        // recursion passes the groups. A root with A and a group G holding G1 and G2 reads "A G[G1
        // G2]", and an empty group reads "G[]".
        if (!node)
            node = mTimeline->mRootNode();
        QStringList parts;
        if (const GVTreeNode::Children* children = node->children())
            for (const auto& c : *children) {
                QString s = c->name();
                if (c->isGroup())
                    s += QLatin1Char('[') + shape(c.get()) + QLatin1Char(']');
                parts << s;
            }
        return parts.join(QLatin1Char(' '));
    }
    struct Timing {
        int start;
        int duration;
        bool operator==(const Timing&) const = default;
    };
    Timing timing(const QString& name) const
    {
        GVSprite* s = byName(name);
        // A sprite that is missing gives -1 for both values. Snapshots can then be taken while an
        // undo has removed the sprite, and they differ from those of a sprite at a valid place.
        if (!s)
            return {-1, -1};
        // Fractions of a frame are dropped here; tests that need exact values compare the sprite's
        // dictionary instead.
        return {static_cast<int>(s->start()), static_cast<int>(s->duration())};
    }
    // Does the command, then checks the state after it, after undo and
    // after redo.
    template <class State>
    void checkUndoRedo(const std::function<void()>& command, const std::function<State()>& state)
    {
        // State needs to be comparable and must be returned by value: a snapshot that pointed into
        // live sprites would change along with them and make the comparisons meaningless.
        const State before = state();
        command();
        // Work that the command posted to the event loop is done before the snapshot, so that it
        // belongs to the state after the command and not to the undo that follows.
        QApplication::processEvents();
        const State after = state();
        // Without this check a command that did nothing would pass, because the undo and redo
        // comparisons would hold trivially.
        EXPECT_NE(before, after) << "the command changed nothing";
        // A single undo has to restore everything, so a command that registers two steps fails
        // here. After the redo below, the command is in force when the helper returns.
        undo();
        EXPECT_EQ(state(), before) << "after undo";
        redo();
        EXPECT_EQ(state(), after) << "after redo";
    }
    static Dict cameraDict(const QString& name)
    {
        return Dict{{"kind", 18}, {"name", name}, {"spriteDict", spriteDict(spritetest::kCamera, 0, 100)}};
    }
};

TEST_F(TimelineEditTest, NewItemsGoWhereTheUserIsWorking)
{
    load({leaf("A"), folder("G", true, {leaf("G1"), leaf("G2")}), folder("C", false, {leaf("C1")}), leaf("Z")});
    show();
    struct Case {
        const char* select; // nullptr: nothing selected
        bool camera;
        QString expected;
    };
    // A plain item goes directly after the selected one, at the end of G when G itself is
    // selected, and after C, which was built with the other folder flag. A camera goes to the
    // front of the list it enters: before G1 inside G, before A in the root. With nothing selected
    // a plain item is appended to the root.
    const std::vector<Case> cases{
        {"G1", false, "A G[G1 N G2] C[C1] Z"},
        {"G", false, "A G[G1 G2 N] C[C1] Z"},
        {"G1", true, "A G[N G1 G2] C[C1] Z"},
        {"G", true, "A G[N G1 G2] C[C1] Z"},
        {"C", false, "A G[G1 G2] C[C1] N Z"},
        {"A", true, "N A G[G1 G2] C[C1] Z"},
        {nullptr, false, "A G[G1 G2] C[C1] Z N"},
    };
    const QString original = shape();
    for (const Case& c : cases) {
        if (c.select)
            clickName(QString::fromLatin1(c.select));
        else
            mTimeline->SelectSprite(nullptr, false);
        const Dict dict = c.camera ? cameraDict("N") : leaf("N");
        checkUndoRedo<QString>(
            [&] {
                GVTreeNode* node = mTimeline->AddNewDataToSelection(dict);
                ASSERT_TRUE(node);
                // Rows are 20 high, so an item in row 3 must have its bar at y = 60. Checked
                // inside the command, when the new row has just been made and no later event has
                // had a chance to correct the bar.
                EXPECT_EQ(node->mSpriteOfItem()->frame().y(), mTimeline->rowForItem(node) * 20.0)
                    << "the bar stands at its row";
            },
            [&] { return shape(); });
        EXPECT_EQ(shape(), c.expected) << (c.select ? c.select : "none") << (c.camera ? " camera" : "");
        EXPECT_EQ(um->undoActionName(), "Add N");
        // checkUndoRedo left the item in the tree; it is taken out so that the next case starts
        // from the same document.
        undo();
        // Fatal on purpose: the expected shapes of the remaining cases are valid only for the
        // original tree.
        ASSERT_EQ(shape(), original);
    }
    // Into a given group: an index out of range appends, a non-group parent
    // behaves like the selection.
    GVTreeNode* g = byName("G")->mItem();
    // G has two children, so index 99 lies past the end and X goes last. Y at index 0 then goes in
    // front, which gives Y G1 G2 X.
    EXPECT_TRUE(mTimeline->AddNewItemWithDict(leaf("X"), g, 99));
    EXPECT_TRUE(mTimeline->AddNewItemWithDict(leaf("Y"), g, 0));
    EXPECT_EQ(shape(g), "Y G1 G2 X");
    // A dictionary the tree refuses adds nothing.
    EXPECT_EQ(mTimeline->AddNewDataToSelection(Dict{{"name", "broken"}}), nullptr);
}

TEST_F(TimelineEditTest, MultipleDuplicateGradesStartsAndValuesBeforeTheSource)
{
    load({leaf("A", 20, 100)});
    show();
    clickName("A");
    byName("A")->SetTimeParameter(0, 1.0f);
    QApplication::processEvents();
    // Setting the channel value may have registered steps of its own; they are dropped so that the
    // first undo below meets the duplication.
    um->removeAllActions();
    // The total counts the source, so a total of 1 leaves no copy to make and the returned list is
    // empty.
    EXPECT_TRUE(mTimeline->DuplicateSpriteMultipleWith(1, 10, 0, {{0, 5.0f}}, {}).empty()) << "a total of 1";
    auto state = [&] {
        std::vector<std::pair<int, float>> rows;
        for (const auto& c : *mTimeline->mRootNode()->children())
            rows.emplace_back(static_cast<int>(c->mSpriteOfItem()->start()), c->mSpriteOfItem()->GetTimeParameter(0));
        return rows;
    };
    // Copies stand above the source in rising order. With a delay of 10 and a step of 5 on channel
    // 0, they start at 20 + 10k and hold 1 + 5k for k from 1 to 3; the source comes last with its
    // own 20 and 1.
    const std::vector<std::pair<int, float>> expected{{30, 6.0f}, {40, 11.0f}, {50, 16.0f}, {20, 1.0f}};
    checkUndoRedo<std::vector<std::pair<int, float>>>(
        [&] {
            // Four sprites in total means three new ones, and only those are returned and
            // selected.
            EXPECT_EQ(mTimeline->DuplicateSpriteMultipleWith(4, 10, 0, {{0, 5.0f}}, {}).size(), 3u);
            EXPECT_EQ(state(), expected);
            EXPECT_EQ(um->undoActionName(), "Duplicate Sprite A");
            EXPECT_EQ(SelectedSprites.size(), 3u) << "the copies are selected";
        },
        state);
    EXPECT_EQ(state(), expected) << "after redo";
}

TEST_F(TimelineEditTest, DuplicateAndCopyTakeAGroupOnceWithItsChildSelectedFirst)
{
    load({folder("G", true, {leaf("G1")}), leaf("B")});
    show();
    // The child first, then its group: the child has an ancestor in the
    // selection and is left out either way.
    clickName("G1");
    // The modifier adds the group to the selection instead of replacing it, so G1 and its parent
    // are both selected when the command runs.
    clickName("G", Qt::ControlModifier);
    const std::vector<GVSprite*> without = mTimeline->GetMultiSelectionSpritesWithoutAncestors();
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without.front()->name(), "G");
    checkUndoRedo<QString>([&] { mTimeline->DuplicateSprite(); }, [&] { return shape(); });
    // One copy of the group with its child inside. Had G1 been taken on its own account as well, a
    // second G1 would stand beside the original.
    EXPECT_EQ(shape(), "G[G1] G[G1] B");
    EXPECT_EQ(um->undoActionName(), "Duplicate Sprite G");
}

TEST_F(TimelineEditTest, DeleteRemovesTheUnlockedSelectionInOneStep)
{
    load({leaf("A"), folder("G", true, {leaf("G1"), leaf("G2")}), leaf("C"), leaf("D")});
    show();
    // Only locked sprites: nothing.
    byName("D")->mItem()->SetLocked(true);
    clickName("D");
    // Taken after locking D, and compared with again after the larger deletion is undone further
    // down.
    const QString original = shape();
    mTimeline->DeleteSelectedItems();
    EXPECT_EQ(shape(), original);

    // A child with its group, a plain sprite and a locked one, selected
    // with real clicks; the Delete key of the score deletes them.
    clickName("G2");
    clickName("A", Qt::ControlModifier);
    clickName("G", Qt::ControlModifier);
    clickName("D", Qt::ControlModifier);
    checkUndoRedo<QString>(
        [&] {
            view()->setFocus();
            // The key goes to the score view and not to the outline, so this also covers the path
            // from a key press to the delete command. The focus is set first because the clicks
            // above were made in the outline.
            QTest::keyClick(view(), Qt::Key_Backspace);
            EXPECT_FALSE(currentName().isEmpty()) << "a sprite stays current";
        },
        [&] { return shape(); });
    // A goes, and G goes with both children although G1 was never clicked. D was selected too but
    // stays because it is locked, and C was not selected.
    EXPECT_EQ(shape(), "C D");
    undo();
    EXPECT_EQ(shape(), original);
    // The shape compares names only; looking both children up confirms that their sprites can be
    // found again as well.
    EXPECT_TRUE(byName("G1") && byName("G2"));
}

TEST_F(TimelineEditTest, GroupSpansItsItemsAndUndoesWhole)
{
    load({leaf("A", 10, 30), leaf("B", 30, 60), leaf("C", 0, 5)});
    show();
    clickName("A");
    clickName("B", Qt::ControlModifier);
    checkUndoRedo<QString>([&] { mTimeline->ChooseGroupSprites(); }, [&] { return shape(); });
    EXPECT_EQ(shape(), "Grouped Objects[A B] C");
    // The group runs from the earliest start to the latest end. A covers 10 to 40 and B covers 30
    // to 90, so the group starts at 10 and lasts 80.
    EXPECT_EQ(timing("Grouped Objects"), (Timing{10, 80}));
    EXPECT_EQ(timing("A"), (Timing{10, 30})) << "the items keep their times";
    EXPECT_EQ(um->undoActionName(), "Group Sprites");
    EXPECT_EQ(currentName(), "Grouped Objects");

    // Only locked sprites: a beep and nothing else.
    byName("C")->mItem()->SetLocked(true);
    clickName("C");
    // The count is compared with its value before the call, so beeps from earlier commands do not
    // matter.
    const int beeps = mMain->beeps;
    mTimeline->ChooseGroupSprites();
    EXPECT_EQ(mMain->beeps, beeps + 1);
    EXPECT_EQ(shape(), "Grouped Objects[A B] C");
}

TEST_F(TimelineEditTest, InsertAndDeleteFramesMoveSpritesKeysAndEndTime)
{
    // Key frames are stored relative to the sprite's start. With a start of 20 the keys at 0, 20
    // and 40 lie on global frames 20, 40 and 60, the form that keysAfter uses.
    const Dict keys{{key(0), curveValue({{0, 0}, {20, 1}, {40, 2}})}};
    struct Case {
        int count; // positive inserts, negative deletes
        int atFrame;
        Timing before;
        Timing after;
        std::vector<int> keysAfter; // global frames, empty: not checked
    };
    // A sprite's end is the first frame after it, so 10 + 40 ends at frame 50 and an insertion
    // there leaves it alone. Deleting 10 at 0 from 4 + 30 removes frames 4 to 9, and the 24 left
    // start at 0. Deleting 30 at 50 from 20 + 40 takes only the last 10, which leaves 30.
    const std::vector<Case> cases{
        {10, 50, {20, 60}, {20, 70}, {20, 40, 70}}, // spans the frame
        {10, 50, {50, 30}, {60, 30}, {}},           // starts at the frame
        {10, 50, {10, 40}, {10, 40}, {}},           // ends at the frame
        {-10, 50, {20, 60}, {20, 50}, {20, 40, 50}},
        {-10, 50, {60, 30}, {50, 30}, {}},
        {-10, 0, {4, 30}, {0, 24}, {}},             // cut at frame 0
        {-30, 50, {20, 40}, {20, 30}, {}},          // ends inside the deleted span: cut at f
        {-10, 0, {4, 5}, {0, 1}, {}},               // cut at 0 keeps one frame
    };
    for (const Case& c : cases) {
        load({leaf("S", c.before.start, c.before.duration, keys), leaf("Other", 0, 10)});
        show();
        clickName("Other");
        // Sprites are named by their path of child indexes from the root. The path 0 is S, which
        // is to be changed, and the path 1 is Other, which is to be current afterwards.
        Dict dict{{"spritesIndexes", Array{Array{0}}},
                  {"atFrame", c.atFrame},
                  {"changeDuration", true},
                  {"selSpriteIndexes", Array{1}}};
        const int end = view()->endTime();
        // The end time is part of the snapshot, so undo has to bring back both the sprite and the
        // length of the document in the same step.
        auto state = [&] { return std::make_pair(timing("S"), view()->endTime()); };
        checkUndoRedo<std::pair<Timing, int>>(
            [&] {
                // The sign in the table only chooses the command; DeleteFrames itself takes a
                // positive count.
                if (c.count > 0)
                    mTimeline->InsertFrames(c.count, dict);
                else
                    mTimeline->DeleteFrames(-c.count, dict);
                EXPECT_EQ(playHead(), c.atFrame);
                EXPECT_EQ(currentName(), "Other");
                EXPECT_EQ(um->undoActionName(), c.count > 0 ? "Insert Frames" : "Delete Frames");
            },
            state);
        const std::string label = std::to_string(c.count) + " at " + std::to_string(c.atFrame) + " on " +
                                  std::to_string(c.before.start) + "+" + std::to_string(c.before.duration);
        EXPECT_EQ(timing("S"), c.after) << label;
        EXPECT_EQ(view()->endTime(), end + c.count) << label;
        // Even when the deletion covers the whole sprite, as with 4 + 5 and ten frames deleted at
        // 0, a sprite of one frame remains.
        EXPECT_GT(byName("S")->duration(), 0.0f) << label;
        if (!c.keysAfter.empty()) {
            EXPECT_EQ(keyTimes(*byName("S"), 0), c.keysAfter) << label;
        }
        undo();
        EXPECT_EQ(state(), std::make_pair(c.before, end)) << "one step undoes sprite and end time: " << label;
    }
}

// A command's list may name a sprite twice (the same path, or one read
// leniently) or name rows that do not exist: each sprite shifts once, and
// undo and redo find the sprites the list named.
TEST_F(TimelineEditTest, FramesShiftASpriteNamedTwiceOnceAndSkipMissingRows)
{
    const Dict keys{{key(0), curveValue({{0, 0}, {20, 1}, {40, 2}})}};
    load({leaf("A", 20, 60, keys), leaf("B", 60, 30), leaf("C", 10, 20)});
    show();
    // Row 0 is named twice and row 1 once as an integer and once as 1.0, while rows 7 and 42 do
    // not exist. C, at row 2, is left out. The order is mixed as well, so the command cannot rely
    // on sorted paths.
    const Dict dict{{"spritesIndexes", Array{Array{7}, Array{1}, Array{0}, Array{1.0}, Array{42}, Array{0}}},
                    {"atFrame", 50},
                    {"changeDuration", false}};
    auto state = [&] { return std::vector<Timing>{timing("A"), timing("B"), timing("C")}; };
    checkUndoRedo<std::vector<Timing>>([&] { mTimeline->InsertFrames(10, dict); }, state);
    // A covers 20 to 80 and contains frame 50, so it grows from 60 to 70. A second shift for its
    // second mention would have made it 80; in the same way B would start at 80 and not at 70.
    EXPECT_EQ(timing("A"), (Timing{20, 70}));
    EXPECT_EQ(timing("B"), (Timing{70, 30}));
    EXPECT_EQ(timing("C"), (Timing{10, 20})) << "not named";
    // The key at local frame 40 lies on global frame 60, behind the insertion, and moves to 70.
    // The two keys before frame 50 stay.
    EXPECT_EQ(keyTimes(*byName("A"), 0), (std::vector<int>{20, 40, 70}));
    undo();
    EXPECT_EQ(keyTimes(*byName("A"), 0), (std::vector<int>{20, 40, 60}));
}

// Undo and redo of inserted and deleted frames give back every sprite
// exactly: bars, keys with fractional handles (one on the frame itself),
// channels whose keys a deletion removed, groups and their children, a
// locked sprite, and the baked values of every frame.
TEST_F(TimelineEditTest, InsertAndDeleteFramesUndoRestoresEverySpriteExactly)
{
    platform::BezierPath handles;
    // The x of a point is a frame relative to the sprite's start. In curveToPoint the end point
    // comes first and the two handles follow, so the fractional numbers are handles and the keys
    // stay on whole frames.
    handles.moveToPoint(QPointF(0, 1));
    handles.curveToPoint(QPointF(30, 2), QPointF(10.1, 1.3), QPointF(20.7, 1.9)); // on frame 50 below
    handles.curveToPoint(QPointF(50, 3), QPointF(33.3, 2.1), QPointF(45.9, 2.8));
    handles.lineToPoint(QPointF(80, 0.25));
    const Value curved = platform::archive::encodeBezierPath(handles);
    const Dict spanKeys{{key(0), curved},
                        {key(3), curveValue({{0, 0}, {35, 5}})},
                        {key(6), curveValue({{31, 1}, {33, 2}})}}; // only inside [50, 60)
    const Dict childKeys{{key(1), curveValue({{0, 4}, {10, 8}, {25, 2}})}};
    Dict locked = leaf("Locked", 30, 60, Dict{{key(0), curveValue({{0, 1}, {40, 6}})}});
    locked["locked"] = true;
    // The sprites meet frame 50 in different ways: Span and Locked contain it, Inside begins after
    // it, Before ends on it and Early ends earlier. G and its children add the nested case, in
    // which a parent and its child are both named.
    const Array document{leaf("Span", 20, 100, spanKeys),
                         leaf("Inside", 55, 30, childKeys),
                         leaf("Before", 0, 50),
                         folder("G", true, {leaf("G1", 45, 30, childKeys), leaf("G2", 60, 20)}, 40, 100),
                         locked,
                         leaf("Early", 5, 40, childKeys)};
    // Children of the group are listed by themselves, which is also why the number of paths in the
    // command's dictionary is compared with the size of this list.
    const std::vector<QString> names{"Span", "Inside", "Before", "G", "G1", "G2", "Locked", "Early"};
    using State = std::vector<std::pair<Dict, std::vector<float>>>;
    auto state = [&] {
        State out;
        for (const QString& name : names) {
            GVSprite* s = byName(name);
            if (!s) {
                // A sprite that undo failed to bring back becomes an entry of its own. The
                // comparison then fails with its name in it, where reading the null pointer would
                // end the whole run.
                out.emplace_back(Dict{{"missing", name}}, std::vector<float>());
                continue;
            }
            std::vector<float> baked;
            // These four are the channels that the keys above use. The last frame is included, so
            // a table that was left too short or too long for the bar shows up as well.
            for (int n : {0, 1, 3, 6})
                for (int t = 0; t <= static_cast<int>(s->duration()); ++t)
                    baked.push_back(s->mParams()->GetFastParameter(n, t));
            // The dictionary holds what would be saved, and the table holds the values baked from
            // it. Both are compared, because restored keys with a stale table would look right in
            // the dictionary alone.
            out.emplace_back(s->GetDict(), std::move(baked));
        }
        return out;
    };
    for (const auto& [count, atFrame] : std::vector<std::pair<int, int>>{{10, 50}, {-10, 50}, {-30, 50}, {7, 0}, {-10, 0}, {-25, 10}}) {
        SCOPED_TRACE(std::to_string(count) + " frames at " + std::to_string(atFrame));
        load(document);
        show();
        mTimeline->selectAll();
        // The play head is set before the dictionary is made: FramesDictForSelection is given no
        // frame, and the command is meant to act at this one.
        setPlayHead(atFrame);
        const Dict dict = mTimeline->FramesDictForSelection(true);
        ASSERT_EQ(dict.at("spritesIndexes").count(), names.size());
        // Dropping earlier steps makes the count below exact. It is read after the redo, when the
        // command's step is back on the undo side.
        um->removeAllActions();
        checkUndoRedo<State>(
            [&] {
                if (count > 0)
                    mTimeline->InsertFrames(count, dict);
                else
                    mTimeline->DeleteFrames(-count, dict);
            },
            state);
        EXPECT_EQ(um->undoCount(), 1) << "one step";
    }
    // The channel whose keys all lay in the deleted frames came back.
    load(document);
    show();
    mTimeline->selectAll();
    setPlayHead(50);
    mTimeline->DeleteFrames(10, mTimeline->FramesDictForSelection(false));
    // A channel without keys has no curve object at all, so null is the expected answer once both
    // keys are deleted.
    EXPECT_EQ(byName("Span")->mParams()->mDynamicParameters(6), nullptr);
    undo();
    ASSERT_NE(byName("Span")->mParams()->mDynamicParameters(6), nullptr);
    // Span starts at 20, so its keys at 31 and 33 are on global frames 51 and 53, both inside the
    // deleted frames 50 to 59.
    EXPECT_EQ(keyTimes(*byName("Span"), 6), (std::vector<int>{51, 53}));
}

TEST_F(TimelineEditTest, FramesStepsKeepTheirKeysWhateverTheLiveCurvesGoThrough)
{
    // A step holds the keys as they were when it was made: edits of the
    // live curves afterwards (here without steps of their own) never reach
    // it, and editing the keys a step put back never changes the step that
    // answers it.
    const Dict keys{{key(0), curveValue({{0, 1}, {20, 5}, {60, 2}})}, {key(3), curveValue({{10, 0}, {70, 9}})}};
    load({leaf("Span", 20, 100, keys), leaf("Other", 30, 80, keys)});
    show();
    mTimeline->selectAll();
    setPlayHead(50);
    const Dict dict = mTimeline->FramesDictForSelection(false);
    um->removeAllActions();
    using Keys = std::vector<std::vector<platform::BezierPath::Element>>;
    // Compares the path elements themselves, handles included, and not just the times of the keys.
    // The elements are taken out as values, so later edits of the curves do not alter a stored
    // snapshot.
    auto keysNow = [&] {
        Keys out;
        for (const QString name : {"Span", "Other"})
            for (int n : {0, 3})
                out.push_back(byName(name)->mParams()->mDynamicParameters(n)->mBP().elements());
        return out;
    };
    // Changes the second key of all four curves directly, without an undo step. The three calls
    // use -3, 7 and 11, so a wrong snapshot can be told by its value.
    auto editAll = [&](float value) {
        for (const QString name : {"Span", "Other"})
            for (int n : {0, 3})
                byName(name)->mParams()->mDynamicParameters(n)->SetValueAtKeyFrameIndex(1, value);
    };
    // Reads the baked value of each frame up to and including the last, for the same two sprites
    // and channels as keysNow.
    auto tablesNow = [&] {
        std::vector<float> out;
        for (const QString name : {"Span", "Other"})
            for (int n : {0, 3})
                for (int t = 0; t <= static_cast<int>(byName(name)->duration()); ++t)
                    out.push_back(byName(name)->mParams()->GetFastParameter(n, t));
        return out;
    };
    // Each step puts back the keys found when it was made (the edit made
    // without a step before it included).
    const Keys before = keysNow();
    mTimeline->InsertFrames(10, dict);
    ASSERT_NE(keysNow(), before);
    editAll(-3);
    // This is the state with -3, which the undo finds and must store for its redo. The redo is
    // therefore expected to give -3 back and not the keys the command itself had produced.
    const Keys editedAfterCommand = keysNow();
    undo();
    EXPECT_EQ(keysNow(), before) << "the undo step's keys followed an edit of the live curves";
    editAll(7);
    const Keys editedAfterUndo = keysNow();
    // Taken together with the keys, so that the last undo can be held to the baked values
    // belonging to the edit with 7.
    const std::vector<float> tablesAfterUndo = tablesNow();
    ASSERT_NE(editedAfterUndo, before) << "the edit changed the keys";
    redo();
    EXPECT_EQ(keysNow(), editedAfterCommand) << "the redo step's keys followed an edit of the live curves";
    editAll(11);
    // Removes the edit with 11 and returns to the keys with 7, the ones the redo had replaced.
    // Getting the original keys back here would mean that the redo had reused the first step's
    // copy.
    undo();
    EXPECT_EQ(keysNow(), editedAfterUndo) << "an edit after the redo reached the step it answers";
    // The tables follow the keys put back, not the ones they replace.
    EXPECT_EQ(tablesNow(), tablesAfterUndo);
}

TEST_F(TimelineEditTest, FramesUndoBringsBackTheSelectionOfTheCommand)
{
    // The command leaves its current sprite alone selected; undo and redo
    // both bring back the selection it found, in its order. Every sprite's
    // selected flag (and its cast's) follows the outline's selected rows
    // throughout, the sprites the command named and the others alike.
    using Selection = std::pair<std::vector<QString>, QString>;
    struct Case {
        std::vector<QString> listed;   // the sprites the command names
        std::vector<QString> selected; // the selection when it runs
        Selection afterwards;
        int aStart;            // A starts at 0; frames are inserted at 0
        bool noCurrent = false; // the command names no sprite to select
    };
    // The expected start of A tells whether it was moved: ten frames go in at 0, where A begins,
    // so it starts at 10 when the command names it and at 0 otherwise. Being named twice still
    // gives 10.
    const std::vector<Case> cases{
        {{"B", "C"}, {"B", "C"}, {{"C"}, "C"}, 0},
        // The list was made from another selection than the one found.
        {{"A", "B"}, {"C", "A"}, {{"B"}, "B"}, 10},
        // A sprite named twice moves once.
        {{"A", "A", "C"}, {"A", "C"}, {{"C"}, "C"}, 10},
        // Nothing selected: the selection is left as the command made it.
        {{"A"}, {}, {{"A"}, "A"}, 10},
        // All selected, the one to select in the middle of the list; a
        // sprite inside a folder among them.
        {{"A", "G1", "B", "C"}, {"A", "G1", "B", "C"}, {{"B"}, "B"}, 10},
        // A selected sprite the command does not name leaves the selection
        // as well.
        {{"A", "B"}, {"A", "B", "G1"}, {{"B"}, "B"}, 10},
        // No sprite to select: the command leaves nothing selected.
        {{"A", "B", "C"}, {"A", "B", "C"}, {{}, ""}, 10, true},
    };
    const std::vector<QString> everyone{"A", "B", "C", "G", "G1"};
    // Holds the selected names in their order and the current sprite, since undo has to restore
    // both.
    auto selection = [&] { return Selection(selectedNames(), currentName()); };
    // Four records must agree: the outline's selected rows, the global selection list, the
    // sprite's own flag and the flag of its cast. Unselected sprites are checked too, so a flag
    // left on is found as easily as one left off.
    auto expectFlagsFollowOutline = [&](const char* when) {
        const std::vector<GVSprite*> rows = outline()->AllSelectedSprites();
        for (const QString& n : everyone) {
            GVSprite* s = byName(n);
            ASSERT_TRUE(s) << n.toStdString();
            const bool inRows = std::find(rows.begin(), rows.end(), s) != rows.end();
            const bool inSelection = std::find(SelectedSprites.begin(), SelectedSprites.end(), s) != SelectedSprites.end();
            EXPECT_EQ(s->isSelected(), inRows) << n.toStdString() << " " << when;
            EXPECT_EQ(inSelection, inRows) << n.toStdString() << " " << when;
            // A sprite may have no cast, as the folder may; its own flag has been checked by then.
            if (GVGLObject* cast = s->mCastOfSprite()) {
                EXPECT_EQ(cast->isSelected(), inRows) << n.toStdString() << "'s cast " << when;
            }
        }
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        load({leaf("A", 0, 100), leaf("B", 20, 50), leaf("C", 60, 30), folder("G", true, {leaf("G1", 30, 40)}, 30, 40)});
        show();
        setPlayHead(0);
        std::vector<GVSprite*> listed;
        for (const QString& n : c.listed)
            listed.push_back(byName(n));
        platform::Array paths;
        // The paths are worked out before the command, while the sprites are still where the list
        // means them to be.
        for (GVSprite* s : listed)
            paths.push_back(mTimeline->HierarchicalIndexOfSprite(s));
        Dict dict{{"spritesIndexes", paths}, {"atFrame", 0}, {"changeDuration", false}};
        // Leaving the key out is what "no sprite to select" means to the command. Otherwise the
        // sprite to select is the last one of the expected selection.
        if (!c.noCurrent)
            dict["selSpriteIndexes"] = c.afterwards.first.empty()
                                           ? paths.back()
                                           : mTimeline->HierarchicalIndexOfSprite(byName(c.afterwards.first.back()));
        std::vector<GVSprite*> selected;
        for (const QString& n : c.selected)
            selected.push_back(byName(n));
        // Selects only after the paths are built, so the list of named sprites and the selection
        // found by the command can differ.
        mTimeline->SelectSprites(selected, false);
        const Selection before = selection();
        expectFlagsFollowOutline("before");
        um->removeAllActions();
        mTimeline->InsertFrames(10, dict);
        QApplication::processEvents();
        EXPECT_EQ(timing("A").start, c.aStart);
        const Selection after = selection();
        EXPECT_EQ(after, c.afterwards);
        expectFlagsFollowOutline("after the command");
        undo();
        EXPECT_EQ(timing("A").start, 0);
        // When the command found no selection there is nothing to bring back, and the selection it
        // made stays through undo and redo. In the other cases both steps return to the selection
        // from before the command.
        EXPECT_EQ(selection(), c.selected.empty() ? after : before);
        expectFlagsFollowOutline("after undo");
        redo();
        EXPECT_EQ(timing("A").start, c.aStart);
        EXPECT_EQ(selection(), c.selected.empty() ? after : before);
        expectFlagsFollowOutline("after redo");
    }
}

TEST_F(TimelineEditTest, GoToFrameClampsAndKeyFrameMenuBuildsAndRefuses)
{
    load({leaf("A", 0, 100)});
    show();
    // The range runs from 0 to 600: a frame inside it is taken as it is, and one outside goes to
    // the nearer end.
    for (const auto& [asked, expected] : std::vector<std::pair<int, int>>{{-5, 0}, {250, 250}, {100000, 600}}) {
        mTimeline->GoToFrame(asked);
        EXPECT_EQ(playHead(), expected) << asked;
    }
    std::vector<bool> flags(76, false);
    for (int k = 0; k <= 8; ++k)
        flags[static_cast<size_t>(k)] = true;
    // The entry -1 is a separator between groups of three channels. Channels 0 to 8 form three
    // groups, so two separators appear and none stands at either end.
    EXPECT_EQ(GVSprites::KeyFrameSubMenuEntries(flags), (std::vector<int>{0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8}));

    clickName("A");
    // Selecting the sprite comes first and the history is emptied after it, so a step found below
    // could only come from the refused menu items.
    um->removeAllActions();
    for (int tag : {7098, 80, -1})
        EXPECT_FALSE(mTimeline->ChooseKeyFrameMenu(tag, -101)) << tag;
    QApplication::processEvents();
    EXPECT_FALSE(um->canUndo()) << "an inert item registers nothing";
}

// A sound cast that keeps its media path, as the real one does.
class MediaTestCast : public spritetest::TestCast<1, 16, 16> {
public:
    platform::Dict GetCastDict() const override
    {
        // The path is added to the base class's dictionary, and SetCastDict reads the same key. A
        // cast saved and loaded through these two keeps its media path.
        platform::Dict d = GVGLObject::GetCastDict();
        d[QStringLiteral("songPath")] = mSongPath;
        return d;
    }
    void SetCastDict(const platform::Dict& castDict) override
    {
        GVGLObject::SetCastDict(castDict);
        mSongPath = platform::dictGet(castDict, QStringLiteral("songPath")).toString();
    }
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override
    {
        // The path is stored before the base class initialises the cast, so it is already there
        // for anything the base class asks of it. A dictionary without the key gives an empty
        // path.
        mSongPath = platform::dictGet(castDict, QStringLiteral("songPath")).toString();
        return GVGLObject::initWithSprite(sprite, castDict);
    }
    QString mSongPath;
};

const QString kMediaCast = QStringLiteral("TimelineTestMediaCast");

class TimelineClipboardTest : public TimelineEditTest {
protected:
    void SetUp() override
    {
        TimelineEditTest::SetUp();
        // The cast class has to be registered before a document or clipboard that names it is
        // read.
        reg<MediaTestCast>(kMediaCast);
        ASSERT_TRUE(mDocDir.isValid());
        ASSERT_TRUE(mOutside.isValid());
        // The media folder has a parent of the test's own, so "../x" can
        // be looked for there.
        ASSERT_TRUE(QDir(mDocDir.path()).mkdir("doc"));
        // Makes doc the folder of an already saved document; pasted media is expected to land
        // there, beside the document file.
        mMain->SetDocumentState(mDocDir.filePath("doc/Doc.anm"), true);
        writeFile(mDocDir.filePath("doc/Doc.anm"), "document");
    }
    // The file is closed, and so flushed, when f goes out of scope; the bytes can be read back as
    // soon as this returns.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so comparing with expected contents also
        // fails when the file is missing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The sound lasts 50 frames and carries its path in the cast dictionary, where MediaTestCast
    // picks it up.
    static Dict soundLeaf(const QString& name, const QString& path, double start = 0)
    {
        return Dict{{"kind", 1},
                    {"name", name},
                    {"spriteDict", spriteDict(kMediaCast, start, 50, {}, Dict{{"songPath", path}})}};
    }
    QTemporaryDir mDocDir;
    QTemporaryDir mOutside;
};

TEST_F(TimelineClipboardTest, CopiedSpritesPasteAtThePlayHeadAsOneStep)
{
    load({leaf("A", 100, 20), leaf("B", 130, 20), leaf("C", 0, 5)});
    show();
    clickName("A");
    clickName("B", Qt::ControlModifier);
    const QByteArray data = mTimeline->CopySprite();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("application/x-animora-GVSpritePboardType"), data);
    clickName("C");
    // Set after the click, because clicking a sprite may move the play head.
    setPlayHead(10);
    checkUndoRedo<QString>(
        [&] {
            // Counted inside the command, so that the refreshes caused by the undo and redo
            // afterwards are left out.
            const int reloads = mTimeline->reloadCount();
            EXPECT_TRUE(mTimeline->PasteSprite(data));
            EXPECT_EQ(mTimeline->reloadCount(), reloads + 1) << "one row refresh for the whole paste";
        },
        [&] { return shape(); });
    EXPECT_EQ(um->undoActionName(), "Paste Sprites");
    std::vector<Timing> pasted;
    // Tells the pasted sprites from their sources by start: the originals begin at 100 and 130,
    // the copies before 100. C also begins early and is left out by name.
    for (const auto& c : *mTimeline->mRootNode()->children())
        if (c->name() != "C" && c->mSpriteOfItem()->start() < 100)
            pasted.push_back({static_cast<int>(c->mSpriteOfItem()->start()), 20});
    // Sorted by start, because this test is about timing and not about the order of the rows.
    std::sort(pasted.begin(), pasted.end(), [](Timing a, Timing b) { return a.start < b.start; });
    // The copies keep their distance. The earliest goes to the play head, so A moves from 100 to
    // 10 and B from 130 to 40.
    EXPECT_EQ(pasted, (std::vector<Timing>{{10, 20}, {40, 20}}));
}

// A paste is one step wherever it lands; undo takes every pasted item
// out and redo brings back the same items, keys, places and timing.
TEST_F(TimelineClipboardTest, PasteUndoAndRedoGiveBackTheSameDocument)
{
    const Dict keys{{key(0), curveValue({{0, 0}, {20, 1}, {40, 2}})}};
    // Three places for the paste: beside a child inside a group, at a selected group, and beside a
    // plain sprite in the root.
    for (const char* target : {"G1", "G", "C"}) {
        SCOPED_TRACE(target);
        load({leaf("A", 100, 60, keys), folder("F", true, {leaf("F1", 110, 30, keys)}, 105, 40),
              folder("G", true, {leaf("G1"), leaf("G2")}), leaf("C", 0, 5)});
        show();
        clickName("A");
        clickName("F", Qt::ControlModifier);
        const QByteArray data = mTimeline->CopySprite();
        ASSERT_FALSE(data.isEmpty());
        clickName(target);
        setPlayHead(10);
        um->removeAllActions();
        // The whole document as it would be saved, so keys, nesting and timing are compared at
        // once. If no dictionary can be made, an empty one takes its place, and the check that the
        // command changed something guards against comparing only those.
        auto state = [&] { return mTimeline->GetSpritesDict().value_or(Dict()); };
        checkUndoRedo<Dict>([&] { EXPECT_TRUE(mTimeline->PasteSprite(data)); }, state);
        EXPECT_EQ(um->undoCount(), 1);
        EXPECT_EQ(um->undoActionName(), "Paste Sprites");
        EXPECT_EQ(currentName(), target) << "redo keeps the selection of the paste";
    }
}

// A clipboard pasted again gives the same items again; a different one of
// the very same length gives its own; each lands after the row selected
// at its paste.
TEST_F(TimelineClipboardTest, RepeatedPastesTakeTheClipboardTheyAreGiven)
{
    load({leaf("A"), leaf("C")});
    show();
    // Builds clipboard bytes directly, in the layout that a paste reads: a list of items and a
    // version. The names P1 and P2 are equally long, which keeps the two archives the same size.
    auto archive = [](const char* name) {
        return platform::archive::archivedDataWithRootObject(
            Dict{{"itemDictArray", Array{leaf(name), leaf("Z")}}, {"spriteVersion", 190000}});
    };
    const QByteArray first = archive("P1");
    const QByteArray second = archive("P2");
    // This is the point of the test data: were the sizes different, a paste that recognised an
    // earlier clipboard by its length alone would still pass.
    ASSERT_EQ(first.size(), second.size());
    ASSERT_NE(first, second);
    clickName("A");
    ASSERT_TRUE(mTimeline->PasteSprite(first));
    // Both items are inserted directly after A, the second one above the first, so the list P1, Z
    // appears as Z P1.
    EXPECT_EQ(shape(), "A Z P1 C");
    clickName("A");
    ASSERT_TRUE(mTimeline->PasteSprite(first));
    // The same bytes pasted once more after A push the first pair down and add a full second pair.
    EXPECT_EQ(shape(), "A Z P1 Z P1 C");
    clickName("C");
    ASSERT_TRUE(mTimeline->PasteSprite(second));
    EXPECT_EQ(shape(), "A Z P1 Z P1 C Z P2");
    QByteArray damaged = first;
    // The exclusive or with 0x7f flips seven bits, so the byte is certain to change whatever it
    // was, while the length stays the same.
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x7f);
    const QString before = shape();
    EXPECT_EQ(mTimeline->PasteSprite(damaged), nullptr);
    EXPECT_EQ(shape(), before);
}

TEST_F(TimelineClipboardTest, PasteRefusesNewerAndDamagedArchives)
{
    load({leaf("A")});
    show();
    const QString original = shape();
    // The other paste tests use version 190000 and are accepted, so 190001 is the first refused
    // number. In the middle cases one required key is missing from an otherwise readable archive;
    // the last two are no archives at all.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"newer version",
         platform::archive::archivedDataWithRootObject(Dict{{"itemDictArray", Array{leaf("N")}}, {"spriteVersion", 190001}})},
        {"no version", platform::archive::archivedDataWithRootObject(Dict{{"itemDictArray", Array{leaf("N")}}})},
        {"no items", platform::archive::archivedDataWithRootObject(Dict{{"spriteVersion", 190000}})},
        {"not an archive", QByteArray("bplist00garbage")},
        {"empty", QByteArray()},
    };
    for (const auto& [label, data] : cases) {
        EXPECT_EQ(mTimeline->PasteSprite(data), nullptr) << label;
        EXPECT_EQ(shape(), original) << label;
    }
}

TEST_F(TimelineClipboardTest, SpriteFilesCarryTheirMediaIntoTheMediaFolderOnly)
{
    // The sound lies outside the document's folder, so finding it there later proves that the
    // paste brought it over.
    const QString song = mOutside.filePath("tune.aiff");
    writeFile(song, "sound bytes");
    load({soundLeaf("S", song, 5)});
    show();
    const QString withMedia = mOutside.filePath("with.anmobj");
    const QString without = mOutside.filePath("without.anmobj");
    // The last argument decides whether the bytes of the media go into the file. Without them the
    // file only records the path it was used from.
    ASSERT_TRUE(mTimeline->SaveSprite(byName("S"), withMedia, true));
    ASSERT_TRUE(mTimeline->SaveSprite(byName("S"), without, false));
    const Dict saved = platform::archive::unarchiveObjectWithData(readFile(without))->toDict();
    EXPECT_FALSE(saved.count("usedCastFileContents"));
    EXPECT_EQ(platform::dictGet(saved, "usedCastFiles").toArray(), (Array{song}));

    // Without media: copied from the recorded path.
    EXPECT_TRUE(mTimeline->PasteSprite(readFile(without)));
    EXPECT_EQ(readFile(mDocDir.filePath("doc/tune.aiff")), "sound bytes");
    // With media: recreated even when the recorded file is gone.
    QFile::remove(mDocDir.filePath("doc/tune.aiff"));
    // Both copies are now gone, so the bytes found after the next paste can only come from the
    // sprite file itself.
    QFile::remove(song);
    EXPECT_TRUE(mTimeline->PasteSprite(readFile(withMedia)));
    EXPECT_EQ(readFile(mDocDir.filePath("doc/tune.aiff")), "sound bytes");

    // Hostile names write nothing outside the media folder and never the
    // document itself.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("/x"), QStringLiteral(".."),
                                QStringLiteral("Doc.anm"), QStringLiteral("")}) {
        // The sprite refers to doc/x, so the contents given under "../x" and "/x" match the media
        // it uses once the folder part of the name is dropped.
        Dict file{{"itemDict", soundLeaf("H", mDocDir.filePath("doc/x"))},
                  {"usedCastFileContents", Array{Dict{{"fileName", name}, {"contentsData", QByteArray("evil")}}}},
                  {"spriteVersion", 190000}};
        // The result of the paste is left open on purpose; what matters is which files exist and
        // what they hold afterwards.
        mTimeline->PasteSprite(platform::archive::archivedDataWithRootObject(file));
    }
    EXPECT_EQ(readFile(mDocDir.filePath("doc/Doc.anm")), "document");
    // This is where "../x" would end up if the name were joined to the media folder as it stands.
    EXPECT_FALSE(QFile::exists(mDocDir.filePath("x")));
    EXPECT_EQ(readFile(mDocDir.filePath("doc/x")), "evil") << "\"../x\" and \"/x\" land under their plain name";

    // Recorded paths copy only regular files the pasted sprites use.
    QDir(mOutside.path()).mkdir("folder");
    writeFile(mOutside.filePath("secret"), "secret");
    // The sprite uses the path of a directory, and the list also records a file that no sprite
    // uses. The one fails for not being a regular file, the other for not being in use, while the
    // sprite itself is still pasted.
    Dict file{{"itemDict", soundLeaf("F", mOutside.filePath("folder"))},
              {"usedCastFiles", Array{mOutside.filePath("folder"), mOutside.filePath("secret")}},
              {"spriteVersion", 190000}};
    EXPECT_TRUE(mTimeline->PasteSprite(platform::archive::archivedDataWithRootObject(file)));
    EXPECT_FALSE(QFileInfo::exists(mDocDir.filePath("doc/folder")));
    EXPECT_FALSE(QFileInfo::exists(mDocDir.filePath("doc/secret")));
}

TEST_F(TimelineEditTest, TheCameraOfTheFrameIsNoneOneOrSeveral)
{
    auto camera = [](const QString& name, double start, double duration) {
        return Dict{{"kind", 18}, {"name", name}, {"spriteDict", spriteDict(spritetest::kCamera, start, duration)}};
    };
    // C1 covers 0 to 100, C2 covers 50 to 150 and C3 the whole range, but C3 sits in the folder
    // that is switched off next. The plain sprite L is no camera and must not count.
    load({camera("C1", 0, 100), camera("C2", 50, 100), folder("Off", true, {camera("C3", 0, 300)}), leaf("L", 0, 300)});
    byName("Off")->mItem()->SetOnOff(false);
    show();
    platform::ScriptedUiServices ui;
    struct Case {
        int time;
        GVSprites::FirstCamera expected;
    };
    // The result has three forms: a sprite when exactly one camera is found, a marker for several,
    // and an empty state for none. Frame 150 still finds C2, because its end belongs to it here.
    const std::vector<Case> cases{
        {20, byName("C1")},          // one
        {100, GVSprites::MultipleCameras()}, // both ends are inside: 0-100 and 50-150
        {150, byName("C2")},
        {200, std::monostate()},     // only the camera of a switched-off folder
    };
    for (const Case& c : cases) {
        setPlayHead(c.time);
        // An answer is queued only for the case that asks a question. The count of one alert after
        // the loop shows that the other three frames asked none.
        if (std::holds_alternative<GVSprites::MultipleCameras>(c.expected))
            ui.alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn);
        EXPECT_EQ(mTimeline->GetFirstCameraSprite(), c.expected) << c.time;
    }
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, "Multiple Cameras");
    EXPECT_EQ(currentName(), "C2") << "Select Last selects the last candidate";
    // "I'll do" selects nothing.
    clickName("L");
    // Back to the frame with two cameras, after L has been selected; the second button must leave
    // L current although the result still says several.
    setPlayHead(100);
    ui.alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn);
    EXPECT_EQ(mTimeline->GetFirstCameraSprite(), GVSprites::FirstCamera(GVSprites::MultipleCameras()));
    EXPECT_EQ(currentName(), "L");
}

TEST_F(TimelineEditTest, SoundSourcesSkipSwitchedOffItemsInTreeOrder)
{
    auto sound = [](const QString& name) {
        return Dict{{"kind", 1}, {"name", name}, {"spriteDict", spriteDict(spritetest::kSound, 0, 100)}};
    };
    load({sound("S1"), folder("G", true, {sound("S2"), leaf("L")}), folder("Off", false, {sound("S3")}), sound("S4")});
    byName("Off")->mItem()->SetOnOff(false);
    std::vector<QString> names;
    for (const GVSprites::SoundTrackedSprite& e : mTimeline->GetMoviesAndSongsSprites()) {
        // The entry carries the sprite and its sound object side by side; both have to belong
        // together for a caller that uses them as a pair.
        EXPECT_EQ(e.songObj, e.sprite->mCastOfSprite());
        names.push_back(e.sprite->name());
    }
    // S2 comes between S1 and S4 because the tree is walked into a group before the next sibling.
    // S3 is itself on, but its folder is off, and the sprite L has no sound.
    EXPECT_EQ(names, (std::vector<QString>{"S1", "S2", "S4"}));
}

TEST_F(TimelineEditTest, MenuValidationFollowsTheCurrentSpriteModifiersAndExport)
{
    auto item = [](int kind, const QString& cls, const QString& name, double start, double duration) {
        return Dict{{"kind", kind}, {"name", name}, {"spriteDict", spriteDict(cls, start, duration)}};
    };
    // The times decide the paste rows of the table: at frame 10 the play head is inside the song
    // and the camera, which cover 0 to 100, and outside the cube, which begins at 200.
    load({item(1, spritetest::kSound, "Song", 0, 100), item(18, spritetest::kCamera, "Cam", 0, 100),
          leaf("Cube", 200, 50)});
    show();
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true);
    setPlayHead(10);
    struct Case {
        const char* current; // nullptr: none
        unsigned mods;
        int tag;
        bool enabled;
        const char* title; // nullptr: not checked
    };
    const unsigned option = platform::input::AlternateKeyMask;
    const unsigned command = platform::input::CommandKeyMask;
    const std::vector<Case> cases{
        {nullptr, 0, 5001, false, "Edit Sprite"},
        {nullptr, 0, 5004, false, "Lock"},
        {nullptr, 0, 7100, false, nullptr},
        {"Song", 0, 5001, true, "Edit Song"},
        {"Song", 0, 5010, false, nullptr}, // a sound's only channel is never flipped
        {"Cam", 0, 7102, true, "All Eyes and Targets"},
        {"Cube", 0, 7102, true, "All Positions and Rotations"},
        {"Cube", 0, 5001, true, "Edit Sprite Cube"},
        {"Cube", 0, 5010, true, nullptr},
        {"Cube", 0, 7098, true, "Set Key Frame"},
        {"Cube", option, 7098, true, "Delete Key Frame"},
        {"Cube", option | command, 7098, true, "Delete All Key Frames"},
        {"Cube", 0, -153, false, nullptr}, // values copied, play head outside the sprite
        {"Song", 0, -153, true, nullptr},
        {"Cube", 0, 8003, true, nullptr},
    };
    // Pasting frame values needs something copied. With the clipboard filled, the two rows for
    // -153 differ only in where the play head stands relative to the sprite.
    FrameValuesClipboard = Array{1.0};
    for (const Case& c : cases) {
        if (c.current)
            clickName(QString::fromLatin1(c.current));
        else
            mTimeline->SelectSprite(nullptr, false);
        setPlayHead(10); // a click may move the play head to the sprite
        // The modifiers held down change what the key frame item does and therefore its title, so
        // they are set before the item is validated.
        mMain->modifierFlags = c.mods;
        QString title;
        EXPECT_EQ(mTimeline->ValidateMenuTag(c.tag, &title), c.enabled) << c.tag << " " << (c.current ? c.current : "-");
        if (c.title) {
            EXPECT_EQ(title, QString::fromLatin1(c.title)) << c.tag;
        }
    }
    mMain->modifierFlags = 0;
    FrameValuesClipboard.clear();
    // The item 8003 was enabled in the table above, so the layout flag alone turns it off here.
    // The flag is set back at once because the checks after it expect the usual layout.
    gOneWindowLayout = true;
    EXPECT_FALSE(mTimeline->ValidateMenuTag(8003));
    gOneWindowLayout = false;
    // While exporting even the loop and show-selected-only items are off.
    bool checked = false;
    EXPECT_TRUE(mTimeline->ValidateMenuTag(ANMenuTags::kTagShowSelectedSpriteOnly, nullptr, &checked));
    // Stays in force until the end of the test, so checks that need the normal state have to come
    // before this line.
    const ScopedExportRunning exporting;
    for (int tag : {7003, 5005, 5001, 7100})
        EXPECT_FALSE(mTimeline->ValidateMenuTag(tag)) << tag;
    EXPECT_TRUE(mTimeline->ValidateMenuTag(12345)) << "another menu's item is not the timeline's";
}

TEST_F(TimelineEditTest, SpriteLinksNameOnlyLiveSpritesOfThisRun)
{
    load({leaf("A"), leaf("B")});
    show();
    const QByteArray a = mTimeline->SpriteLinkData(byName("A"));
    const QByteArray b = mTimeline->SpriteLinkData(byName("B"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(mTimeline->SpriteFromLinkData(a), byName("A"));
    EXPECT_EQ(mTimeline->SpriteFromLinkData(b), byName("B"));
    EXPECT_EQ(mTimeline->SpriteLinkData(byName("A")), a) << "one serial per sprite";
    // The contents of a valid link, used as the base for altered ones.
    const Dict payload = platform::archive::unarchiveObjectWithData(a)->toDict();
    // Changes one field in a copy of the valid link and archives it again, so a refusal can be put
    // down to that field alone.
    auto forged = [&](const char* key, Value v) {
        Dict d = payload;
        d[QString::fromLatin1(key)] = std::move(v);
        return platform::archive::archivedDataWithRootObject(d);
    };
    // A link names a sprite by process and serial number. The first two cases have one of these
    // wrong; the third is a bare number, the address of a live sprite, which must not be taken as
    // a link although the sprite exists.
    const std::vector<std::pair<const char*, QByteArray>> refused{
        {"another process", forged("processID", static_cast<long long>(QCoreApplication::applicationPid()) + 1)},
        {"unknown serial", forged("spriteSerial", 999999LL)},
        {"an address", platform::archive::archivedDataWithRootObject(
                           Value(static_cast<long long>(reinterpret_cast<std::intptr_t>(byName("A")))))},
        {"garbage", QByteArray("not an archive")},
    };
    for (const auto& [label, data] : refused)
        EXPECT_EQ(mTimeline->SpriteFromLinkData(data), nullptr) << label;
    // A deleted sprite's link dies with it, and undo brings a new sprite
    // that the old link does not name.
    clickName("A");
    mTimeline->DeleteSelectedItems();
    // The lookup has to answer null for a sprite that is gone, without touching the deleted
    // object.
    EXPECT_EQ(mTimeline->SpriteFromLinkData(a), nullptr);
    undo();
    ASSERT_TRUE(byName("A"));
    // The restored A has the old name but is a different object without the old serial, so the
    // link stays dead. B was never deleted, and its link still works after the deletion and the
    // undo.
    EXPECT_EQ(mTimeline->SpriteFromLinkData(a), nullptr);
    EXPECT_EQ(mTimeline->SpriteFromLinkData(b), byName("B"));
}

} // namespace
