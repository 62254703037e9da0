// The inspector's path page (SVG import, handle and node buttons), text
// page (alignment, colour, edit) and stage tab (size, TV safe area,
// background, antialias, volume, media animation). Each control is driven
// with real clicks, keys and typed text, and the document is compared
// after do, undo and redo.
#include "tests/Inspector/InspectorTestSupport.h"
#include "Classes/Inspector/GVBackgroundImageView.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorPathTextPage.h"
#include "Classes/Inspector/GVInspectorTabView.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANObjectFactorySink.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/StageCastClasses.h"
#include "Platform/UI/UiServices.h"
#include "tests/Document/TestObjectFactory.h"
#include "tests/Objects/BackgroundTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QStyleOptionButton>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using namespace timelinetest;

namespace {

// Records the text objects handed to the text editor.
class EditRecordingFactory : public modeltest::NullObjectFactory {
public:
    // Keeps the pointer without owning it. The list is not cleared between calls, so its size
    // counts the edits of a whole test and its order is the order of the requests.
    void Edit2DText(GVGLObject* cast) override { edited.push_back(cast); }
    std::vector<GVGLObject*> edited;
};

// Adds a background owned by the test, scripted answers for panels and alerts, and a temporary
// folder to the inspector fixture. The main object gets only the background's raw pointer, so
// SetUp and TearDown have to register and remove it within the background's lifetime.
class InspectorPages : public inspectortest::InspectorFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the background is constructed with mMain and then
        // registered on it.
        InspectorFixture::SetUp();
        mBackground = std::make_unique<ANBackground>(mMain.get());
        mMain->setOBackgroundObj(mBackground.get());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // to write its files through an unusable folder.
        ASSERT_TRUE(mDir.isValid());
    }
    void TearDown() override
    {
        // An answer still queued means that a panel or alert the test had scripted did not ask for
        // it. ADD_FAILURE only records this, so the cleanup below still runs to its end.
        if (mUi.openPanelAnswers.size() || mUi.alertAnswers.size()) {
            ADD_FAILURE() << "scripted answers left over";
        }
        // Objects of the tree tell the inspector as they go.
        mMain->setMInspectorObj(nullptr);
        // The inspector goes while the background it was shown still exists. The background is
        // then unregistered from mMain before it is destroyed, and the base teardown comes last
        // because mMain is used up to that point.
        mInspector.reset();
        mMain->setOBackgroundObj(nullptr);
        mBackground.reset();
        InspectorFixture::TearDown();
    }
    // Builds the dictionary of a new object of the given menu tag. The factory is a temporary made
    // with a null argument, used only for this dictionary. The name key is then overwritten, so
    // that byName can find the sprite after a load.
    static Dict made(int menuTag, const QString& name)
    {
        Dict d = GVObjectFactory(nullptr).MakeKindDict(menuTag);
        d[QStringLiteral("name")] = name;
        return d;
    }
    // Builds a text object's dictionary from the factory's counter text in a 200 x 50 rectangle.
    // The name goes to the factory and is set again under its key, so finding the sprite by name
    // does not depend on what the factory makes of it.
    static Dict text(const QString& name)
    {
        Dict d = GVObjectFactory(nullptr).MakeTextDict(GVObjectFactory::CounterTextData(), name, QRectF(0, 0, 200, 50));
        d[QStringLiteral("name")] = name;
        return d;
    }
    // Gives a button a real left click and refuses a missing or disabled one. The ASSERT macros
    // return from this helper only: the failure is recorded, but the calling test continues with
    // its next line.
    static void click(QAbstractButton* b, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        reveal(b);
        // A check box takes clicks on its box and title only.
        QPoint at = b->rect().center();
        // A check box can be stretched by its layout far beyond its title, so its centre may lie
        // on empty space where a click does nothing. The style is asked for the indicator's
        // rectangle and the click goes to the middle of that.
        if (auto* box = qobject_cast<QCheckBox*>(b)) {
            QStyleOptionButton option;
            option.initFrom(box);
            at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
        }
        QTest::mouseClick(b, Qt::LeftButton, modifiers, at);
        // Lets queued events run, so that the caller compares the state after the click has taken
        // its full effect.
        QApplication::processEvents();
    }
    // Replaces a field's text by typing and ends the edit with Return.
    static void type(QLineEdit* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        reveal(field);
        field->setFocus();
        // Selecting everything first makes the typed characters replace the old text. Without it,
        // typing 800 into a field that holds 640 would add to the digits already there.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The pop-up opened with a click and the item of that text clicked in
    // its list (given again while the list takes a release that follows
    // the opening press too soon for the end of that press).
    static void pick(QComboBox* box, const QString& item)
    {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        reveal(box);
        // findText compares the whole title, case included, so a renamed item fails here with its
        // title in the message instead of another item being chosen.
        const int index = box->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(testsupport::waitFor([&] { return list->isVisible(); }));
        // Taken only once the list is visible, when its items have been laid out. The rectangle is
        // in the viewport's coordinates, which is why the mouse events go to the viewport and not
        // to the list itself.
        const QRect rect = list->visualRect(box->model()->index(index, box->modelColumn()));
        QTest::mouseMove(list->viewport(), rect.center());
        // The condition acts as well as tests: each poll clicks the item if the list is still open
        // and then reports whether it has closed. Once it is closed no further click is sent.
        ASSERT_TRUE(testsupport::waitFor([&] {
            if (list->isVisible())
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            return !list->isVisible();
        }));
        QApplication::processEvents();
    }
    // One Down key in a pop-up: the next item is chosen.
    static void next(QComboBox* box)
    {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        reveal(box);
        // The key goes to the closed box, where moving to the next item counts as a choice by the
        // user. Setting the index from code would not send the activated signal that goes with
        // such a choice.
        QTest::keyClick(box, Qt::Key_Down);
        QApplication::processEvents();
    }
    // Clicks the well and returns the dialog that its colour panel then has. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value, so the result can
    // be null and callers assert on it before using it.
    QColorDialog* openDialog(ANColorWell* well)
    {
        click(well);
        QColorDialog* dialog = well->colorPanel()->existingDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // Writes a file into the temporary folder and returns its path. The QFile is closed, and so
    // flushed, when it goes out of scope, which makes the contents complete before the caller
    // hands the path on.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = mDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The nodes only (the undo form also keeps the node selection).
    static Value nodesOf(GVGLPath* path)
    {
        // Asking for this one key lets a test call SelectNode or the node buttons between two
        // snapshots and still compare them as equal.
        return platform::dictGet(path->GetUndoCastDictWithKeys({QStringLiteral("mPathsArray")}),
                                 QStringLiteral("mPathsArray"));
    }
    // Snapshot of the text alone, for comparing before and after a step. Other changes to the
    // sprite do not disturb the comparison.
    static Dict textOf(GVSprite* s) { return s->mCastOfSprite()->GetUndoCastDictWithKeys({QStringLiteral("textData")}); }
    // A path sprite, selected and shown on the object tab.
    GVGLPath* loadPath()
    {
        // Loading, selecting and finding go in this order, since byName needs the loaded sprites.
        // The undo stack is emptied afterwards, so that the first step a test finds on it comes
        // from the test's own action.
        load(Array{made(ANMenuTags::kTagNewPath, "P")});
        GVSprite* p = byName("P");
        auto* path = p ? dynamic_cast<GVGLPath*>(p->mCastOfSprite()) : nullptr;
        EXPECT_NE(path, nullptr);
        select({p});
        um->removeAllActions();
        showPalette(3);
        return path;
    }

    // A square of 80 whose top side is one curve, drawn in a 100 x 100
    // canvas: the outline reads flipped (y = 100 - y) and centred.
    static QByteArray squareSVG()
    {
        // With the centre at (50, 50), a point (x, y) becomes (x - 50, 50 - y): the start (10, 10)
        // gives (-40, 40) and the control point (30, 0) gives (-20, 50). The path data has no
        // closing Z, so the path stays open; the handle test relies on node 0 having no incoming
        // segment.
        return QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n"
                                 "  <path d=\"M 10 10 C 30 0 70 0 90 10 L 90 90 L 10 90\"/>\n"
                                 "</svg>\n");
    }

    // Gives mMain under its test host type, whose records, such as textWindows and animateMedia,
    // show what the inspector asked of the application.
    modeltest::TestDocumentHost* host() const { return mMain.get(); }

    // Answers are queued here before the action that opens a panel or alert, and the requests made
    // are recorded in openPanels and alerts for the checks.
    platform::ScriptedUiServices mUi;
    // Owned here; mMain and the inspector are only given raw pointers to it, which is what fixes
    // the order of steps in TearDown.
    std::unique_ptr<ANBackground> mBackground;
    // Qt removes the folder with its files when this member is destroyed, so tests need no cleanup
    // for what they write.
    QTemporaryDir mDir;
};

// ---- path page ------------------------------------------------------------------------------

TEST_F(InspectorPages, SVGImportReplacesTheNodesAsOneStep)
{
    GVGLPath* path = loadPath();
    const Value before = nodesOf(path);
    // The answer has to be queued before the click, because the button opens the panel while the
    // click is being handled.
    mUi.openPanelAnswers.push_back({writeFile(QStringLiteral("square.svg"), squareSVG())});
    click(mInspector->pathTextPage()->pathImportSVGBtn());
    ASSERT_EQ(mUi.openPanels.size(), 1u);
    EXPECT_TRUE(mUi.openPanels[0].allowedExtensions.contains(QStringLiteral("svg")));

    // Four anchors, the drawing's centre (50, 50) at the origin, y flipped.
    ASSERT_EQ(path->mTotPaths(), 1);
    // Read through this reference before the undo and redo further down, since those set the
    // path's nodes again.
    const auto& nodes = path->mBezierPath()[0].nodes;
    ASSERT_EQ(nodes.size(), 4u);
    // The corners of the drawing after the shift and flip. For example, (90, 90) becomes (90 - 50,
    // 50 - 90) = (40, -40), the third node.
    const float expected[4][2] = {{-40, 40}, {40, 40}, {40, -40}, {-40, -40}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(nodes[i].po[0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(nodes[i].po[1], expected[i][1]) << i;
    }
    // The curve's control points are the first node's handles.
    EXPECT_FLOAT_EQ(nodes[0].c1[0], -20);
    // The first control point (30, 0) becomes (-20, 50) and is c1 of node 0; the second, (70, 0),
    // has x = 20 and is c2 of the same node. A node thus keeps both control points of the segment
    // that leaves it, which the handle buttons build on.
    EXPECT_FLOAT_EQ(nodes[0].c1[1], 50);
    EXPECT_FLOAT_EQ(nodes[0].c2[0], 20);
    // The step is named after the file without its extension: square.svg gives "Import Path
    // square".
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Import Path square"));

    const Value after = nodesOf(path);
    // Makes sure that the import changed something; otherwise the comparisons after undo and redo
    // would hold trivially.
    EXPECT_NE(after, before);
    undo();
    EXPECT_EQ(nodesOf(path), before);
    redo();
    EXPECT_EQ(nodesOf(path), after);
}

TEST_F(InspectorPages, ABrokenSVGGivesAnAlertAndChangesNothing)
{
    GVGLPath* path = loadPath();
    const Value before = nodesOf(path);
    // Each file fails in a different way: XML that breaks off inside a number pair, no shape at
    // all, a text element but no path, a path with a move and no segment, and bytes that are not
    // XML. The binary one states its length of 4 because its first byte is zero, which would
    // otherwise end the array at once.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"truncated.svg", QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M 0 0 L 10")},
        {"empty.svg", QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>")},
        {"text.svg", QByteArrayLiteral("<svg width=\"10\" height=\"10\"><text x=\"1\" y=\"1\">A</text></svg>")},
        {"point.svg", QByteArrayLiteral("<svg width=\"10\" height=\"10\"><path d=\"M 1 1\"/></svg>")},
        {"binary.svg", QByteArray("\x00\x01\x02\xff", 4)},
    };
    for (const auto& f : files) {
        const QString file = writeFile(QString::fromLatin1(f.name), f.bytes);
        mUi.openPanelAnswers.push_back({file});
        // One alert is announced per file. The recorded alerts add up over the loop, so the count
        // taken just before the click is what the check below compares against.
        mUi.expectAlerts(1);
        const size_t alerts = mUi.alerts.size();
        click(mInspector->pathTextPage()->pathImportSVGBtn());
        ASSERT_EQ(mUi.alerts.size(), alerts + 1) << f.name;
        // The title has to name the file, so the user can tell which import failed.
        EXPECT_TRUE(mUi.alerts.back().title.contains(QString::fromLatin1(f.name))) << f.name;
        EXPECT_EQ(nodesOf(path), before) << f.name;
        EXPECT_FALSE(um->canUndo()) << f.name;
        // Registration has to be on again however the import ends. If a failed one left it off,
        // later edits would be made without any undo step.
        EXPECT_TRUE(um->isUndoRegistrationEnabled()) << f.name;
    }
    // A missing file, chosen before it went.
    mUi.expectAlerts(1);
    // Only the path is formed; no file is created under it. The import is called directly, because
    // a panel answer is not needed to reach the failure, and false tells the caller that nothing
    // was read.
    EXPECT_FALSE(mInspector->pathTextPage()->ImportSVGPathFile(mDir.filePath(QStringLiteral("gone.svg"))));
    EXPECT_EQ(nodesOf(path), before);
    // Cancelling the panel does nothing at all.
    click(mInspector->pathTextPage()->pathImportSVGBtn());
    // No panel answer was queued for this last click, and the scripted services treat that as
    // Cancel.
    EXPECT_FALSE(um->canUndo());
}

TEST_F(InspectorPages, HandleButtonsCollapseAsOneStepAndNodeButtonsOnlySelect)
{
    GVGLPath* path = loadPath();
    ASSERT_TRUE(mInspector->pathTextPage()->ImportSVGPathFile(writeFile(QStringLiteral("square.svg"), squareSVG())));
    // Takes the import off the stack, so that the first undo below reverses the collapse and not
    // the import.
    um->removeAllActions();
    mInspector->EnableOutlets();
    // Returns a copy of the node as it is at the moment of the call, so the same lambda can be
    // used after each click, undo and redo without holding on to replaced nodes.
    auto node = [path](int i) { return path->mBezierPath()[0].nodes[size_t(i)]; };

    // The incoming handle of node 1 is the second control point of the
    // curve, kept by node 0.
    path->SelectNode(1, 0, 0);
    const Value before = nodesOf(path);
    // Button 2 is for the incoming handle and button 1 for the outgoing one. Here c2 of node 0
    // moves from (20, 50) to (40, 40), the position of node 1, so the change lands in a different
    // node from the selected one.
    click(mInspector->pathTextPage()->PathZeroOutButton(2));
    EXPECT_FLOAT_EQ(node(0).c2[0], node(1).po[0]);
    EXPECT_FLOAT_EQ(node(0).c2[1], node(1).po[1]);
    EXPECT_FLOAT_EQ(node(0).c1[0], -20); // the other handle stays
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Collapse Handle"));
    const Value collapsed = nodesOf(path);
    undo();
    EXPECT_EQ(nodesOf(path), before);
    redo();
    EXPECT_EQ(nodesOf(path), collapsed);

    // Option: both handles of node 0 (it has no incoming one: the path is
    // open), so only its outgoing handle moves.
    undo();
    path->SelectNode(0, 0, 0);
    // Node 0's c1 goes from (-20, 50) to (-40, 40), the node itself. The undo just before has
    // restored the imported nodes, so the undo after this click can again be compared with the
    // same snapshot.
    click(mInspector->pathTextPage()->PathZeroOutButton(1), Qt::AltModifier);
    EXPECT_FLOAT_EQ(node(0).c1[0], node(0).po[0]);
    EXPECT_FLOAT_EQ(node(0).c1[1], node(0).po[1]);
    // The plural follows from the Option key, although only one handle had anywhere to move.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Collapse Handles"));
    undo();
    EXPECT_EQ(nodesOf(path), before);

    // A handle that is already on its node: no step.
    path->SelectNode(2, 0, 0);
    // Clears the undone step as well, so that canUndo speaks for the next click alone.
    um->removeAllActions();
    // The segment leaving node 2 is the straight line to (10, 90), so its outgoing handle already
    // lies on the node and there is nothing to collapse.
    click(mInspector->pathTextPage()->PathZeroOutButton(1));
    EXPECT_FALSE(um->canUndo());

    // The node buttons walk the nodes and wrap; no step, no change.
    click(mInspector->pathTextPage()->PathNodeStepButton(1));
    // Counting starts at node 2 of the four nodes: one step forward gives 3, the next wraps to 0,
    // and one step back from 0 wraps to 3.
    EXPECT_EQ(path->mSelectedNodeIndex(), 3);
    click(mInspector->pathTextPage()->PathNodeStepButton(1));
    EXPECT_EQ(path->mSelectedNodeIndex(), 0);
    click(mInspector->pathTextPage()->PathNodeStepButton(-1));
    EXPECT_EQ(path->mSelectedNodeIndex(), 3);
    EXPECT_EQ(nodesOf(path), before);
    EXPECT_FALSE(um->canUndo());
}

TEST_F(InspectorPages, PathAndTextButtonsFollowTheSelection)
{
    // One sprite for each page and a sphere that belongs to neither, so each group of controls is
    // seen both on and off.
    load(Array{made(ANMenuTags::kTagNewPath, "P"), text(QStringLiteral("T")), made(ANMenuTags::kTagNewSphere, "S")});
    // The last two columns are the expected states of the path and the text controls. A lock
    // overrides the kind: a locked path or text has its controls off just as the sphere does.
    const struct {
        const char* name;
        bool locked;
        bool path;
        bool text;
    } cases[] = {{"P", false, true, false}, {"T", false, false, true}, {"S", false, false, false},
                 {"P", true, false, false}, {"T", true, false, false}};
    for (const auto& c : cases) {
        GVSprite* s = byName(QString::fromLatin1(c.name));
        // The lock is set before the selection, so the controls are judged for a sprite that is
        // already locked when it is selected.
        s->SetLocked(c.locked);
        select({s});
        EXPECT_EQ(mInspector->pathTextPage()->pathImportSVGBtn()->isEnabled(), c.path) << c.name << c.locked;
        EXPECT_EQ(mInspector->pathTextPage()->TextAlignButton(2)->isEnabled(), c.text) << c.name << c.locked;
        EXPECT_EQ(mInspector->pathTextPage()->textEditBtn()->isEnabled(), c.text) << c.name << c.locked;
        EXPECT_EQ(mInspector->pathTextPage()->textForeColorWell()->isEnabled(), c.text) << c.name << c.locked;
        // Unlocks the sprite again, so that no case leaves its lock behind for the ones after it.
        s->SetLocked(false);
    }
    select({});
    EXPECT_FALSE(mInspector->pathTextPage()->pathImportSVGBtn()->isEnabled());
    EXPECT_FALSE(mInspector->pathTextPage()->TextAlignButton(0)->isEnabled());
}

// ---- text page ------------------------------------------------------------------------------

TEST_F(InspectorPages, TextAlignmentAndColourAreOneStepEach)
{
    load(Array{text(QStringLiteral("T1")), text(QStringLiteral("T2"))});
    GVSprite* t1 = byName("T1");
    GVSprite* t2 = byName("T2");
    // Two texts are selected, so that each click has to change both and still make a single step.
    select({t1, t2});
    um->removeAllActions();
    showPalette(3);
    // Reads the string from the cast at each call, so it shows the text as it is after the latest
    // click, undo or redo.
    auto string = [](GVSprite* s) { return dynamic_cast<GVGLText*>(s->mCastOfSprite())->GetString(); };
    const Dict before1 = textOf(t1);
    const Dict before2 = textOf(t2);

    // The order matters. Neighbouring rows differ, so each click after the first has something to
    // change, and Center comes just before Left because the checks after the loop undo the left
    // alignment and expect the centred text.
    const struct {
        int tag;
        platform::TextAlignment alignment;
        const char* name;
    } alignments[] = {{1, platform::TextAlignment::Right, "Align Text to Right"},
                      {3, platform::TextAlignment::Justified, "Justify Text"},
                      {2, platform::TextAlignment::Center, "Align Text to Center"},
                      {0, platform::TextAlignment::Left, "Align Text to Left"}};
    for (const auto& a : alignments) {
        const Dict start = textOf(t1);
        click(mInspector->pathTextPage()->TextAlignButton(a.tag));
        // Looks at the last character of both texts, so an alignment applied only to the beginning
        // would be noticed.
        for (GVSprite* s : {t1, t2})
            EXPECT_EQ(string(s).paragraphAlignmentAtIndex(string(s).length() - 1), a.alignment) << a.name;
        EXPECT_EQ(um->undoActionName(), QString::fromLatin1(a.name));
        const Dict done = textOf(t1);
        undo();
        EXPECT_EQ(textOf(t1), start) << a.name;
        redo();
        EXPECT_EQ(textOf(t1), done) << a.name;
    }
    // The alignment they have already: no step, so undo takes back the
    // left one, to the centred text before it.
    const Dict left = textOf(t1);
    // Had this click registered an empty step, the undo below would take only that one back and
    // the text would still be aligned left instead of centred.
    click(mInspector->pathTextPage()->TextAlignButton(0));
    EXPECT_EQ(textOf(t1), left);
    undo();
    EXPECT_EQ(string(t1).paragraphAlignmentAtIndex(0), platform::TextAlignment::Center);
    redo();
    EXPECT_EQ(textOf(t1), left);

    // Colour from the well's dialog, on both texts.
    QColorDialog* dialog = openDialog(mInspector->pathTextPage()->textForeColorWell());
    ASSERT_NE(dialog, nullptr);
    // Taken with the dialog already open and no colour chosen yet, so it also shows that the undo
    // leads back to the state just before the choice.
    const Dict uncoloured = textOf(t2);
    // The dialog signals a new current colour while it stays open, without OK being pressed. The
    // text is therefore expected to change at once, and undo and redo are tried with the dialog
    // still there.
    dialog->setCurrentColor(QColor(200, 20, 10));
    QApplication::processEvents();
    for (GVSprite* s : {t1, t2}) {
        const platform::ANAttributedString str = string(s);
        ASSERT_FALSE(str.isEmpty());
        // rgb() reduces both colours to their 8-bit channels and leaves out transparency. The
        // first and last characters are checked, so the colour must have reached both ends of the
        // text.
        EXPECT_EQ(str.attributesAtIndex(0).effectiveForegroundColor().rgb(), QColor(200, 20, 10).rgb());
        EXPECT_EQ(str.attributesAtIndex(str.length() - 1).effectiveForegroundColor().rgb(), QColor(200, 20, 10).rgb());
    }
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Change Font Color"));
    const Dict coloured = textOf(t2);
    undo();
    EXPECT_EQ(textOf(t2), uncoloured);
    redo();
    EXPECT_EQ(textOf(t2), coloured);
    dialog->close();

    // Back to where both started.
    while (um->canUndo())
        undo();
    // Five steps are undone by now, four alignments and the colour. The second text matters here,
    // since the undo checks of the alignment loop compared only the first.
    EXPECT_EQ(textOf(t1), before1);
    EXPECT_EQ(textOf(t2), before2);
}

TEST_F(InspectorPages, EditOpensTheTextEditorOnTheCurrentText)
{
    EditRecordingFactory factory;
    // The document is given a pointer to a local object, so it is set back to null at the end of
    // the test, before the factory goes out of scope.
    mDoc->setMObjectFactory(&factory);
    load(Array{text(QStringLiteral("T")), made(ANMenuTags::kTagNew2DCounter, "C")});
    select({byName("T")});
    showPalette(3);
    click(mInspector->pathTextPage()->textEditBtn());
    ASSERT_EQ(factory.edited.size(), 1u);
    EXPECT_EQ(factory.edited[0], byName("T")->mCastOfSprite());
    // A counter opens the counter's editor, as a double click does.
    GVSprite* counter = byName("C");
    ASSERT_NE(counter, nullptr);
    select({counter});
    ASSERT_EQ(mInspector->CurrentSpriteKind(), 19);
    // The action is called directly. For a counter the request arrives in the host's textWindows,
    // and the factory's list stays at the one entry from the text.
    mInspector->ChooseEdit2DText();
    ASSERT_EQ(host()->textWindows.size(), 1u);
    EXPECT_EQ(host()->textWindows[0].first, counter->mCastOfSprite());
    EXPECT_EQ(factory.edited.size(), 1u);
    // Other kinds open nothing.
    load(Array{made(ANMenuTags::kTagNewSphere, "S")});
    select({byName("S")});
    // A sphere has the edit button off, so a click could not get here. The direct call shows that
    // the action checks the kind of object by itself, and both counts stay as they were.
    mInspector->ChooseEdit2DText();
    EXPECT_EQ(factory.edited.size(), 1u);
    EXPECT_EQ(host()->textWindows.size(), 1u);
    mDoc->setMObjectFactory(nullptr);
}

// ---- stage tab ------------------------------------------------------------------------------

TEST_F(InspectorPages, StageSizeIsTypedOrChosenAndUndone)
{
    mDoc->setMDocStageSize(QSizeF(640, 480));
    // Makes the page take over the stage size just set, along with the background; the width check
    // below relies on this.
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    showPalette(0);
    EXPECT_EQ(mInspector->stagePage()->stageWidthField()->text(), QStringLiteral("640"));
    um->removeAllActions();

    // Values below 1 are raised to 1, so 0 gives a width of 1 and -5 a height of 1. The other
    // dimension keeps its value. Each row counts from 640 x 480, which the last undo of the loop
    // restores.
    const struct {
        QLineEdit* field;
        const char* typed;
        QSizeF size;
    } cases[] = {{mInspector->stagePage()->stageWidthField(), "800", {800, 480}},
                 {mInspector->stagePage()->stageWidthField(), "0", {1, 480}},
                 {mInspector->stagePage()->stageHeightField(), "-5", {640, 1}},
                 {mInspector->stagePage()->stageHeightField(), "300", {640, 300}}};
    for (const auto& c : cases) {
        type(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(mDoc->mDocStageSize(), c.size) << c.typed;
        // The fields have to show the corrected size and not the text that was typed: after "0"
        // the width field reads 1.
        EXPECT_EQ(mInspector->stagePage()->stageSizeFields(), c.size) << c.typed;
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Stage Size"));
        undo();
        EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(640, 480)) << c.typed;
        EXPECT_EQ(mInspector->stagePage()->stageWidthField()->text(), QStringLiteral("640")) << c.typed;
        EXPECT_EQ(mInspector->stagePage()->stageHeightField()->text(), QStringLiteral("480")) << c.typed;
        redo();
        EXPECT_EQ(mDoc->mDocStageSize(), c.size) << c.typed;
        // The redo has just been checked; this second undo returns to 640 x 480, the start that
        // the next row expects.
        undo();
    }
    // The same size again is no step.
    um->removeAllActions();
    type(mInspector->stagePage()->stageWidthField(), QStringLiteral("640"));
    EXPECT_FALSE(um->canUndo());

    // The first preset, from the pop-up.
    next(mInspector->stagePage()->stageSizePopUp());
    // A preset sets width and height together, and one step holds both, so the single undo below
    // brings back 640 and 480 at once.
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(320, 240));
    EXPECT_EQ(mInspector->stagePage()->stageWidthField()->text(), QStringLiteral("320"));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Stage Size"));
    undo();
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(640, 480));
    redo();
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(320, 240));
    // A title without three words does nothing.
    mInspector->ChooseBackgroundSizePopUp(QStringLiteral("640x480"));
    // "640x480" is a single word, so no width and height are found in it. The size stays at the
    // preset's 320 x 240, which differs from the title and so would show a wrong reading.
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(320, 240));
}

TEST_F(InspectorPages, TVSafeAreaSwitchAndSizeAreSteps)
{
    mDoc->setMStageTVOn(false);
    mDoc->setMStageTVSize(QSizeF(514, 386));
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    showPalette(0);
    um->removeAllActions();
    click(mInspector->stagePage()->stageShowTVSafeArea());
    EXPECT_TRUE(mDoc->mStageTVOn());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Show TV Safe Area"));
    undo();
    EXPECT_FALSE(mDoc->mStageTVOn());
    // Undo has to reach the check box as well as the document's flag, or the page would show a
    // state the document no longer has.
    EXPECT_FALSE(mInspector->stagePage()->stageShowTVSafeArea()->isChecked());
    redo();
    EXPECT_TRUE(mDoc->mStageTVOn());
    EXPECT_TRUE(mInspector->stagePage()->stageShowTVSafeArea()->isChecked());

    type(mInspector->stagePage()->stageTVSafeAreaWidthField(), QStringLiteral("500.7"));
    // The fraction is cut off and not rounded: 500.7 gives 500, where rounding would give 501. The
    // height keeps its 386.
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(500, 386));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set TV Safe Area Size"));
    undo();
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(514, 386));
    EXPECT_EQ(mInspector->stagePage()->stageTVSafeAreaWidthField()->text(), QStringLiteral("514"));
    redo();
    EXPECT_EQ(mDoc->mStageTVSize(), QSizeF(500, 386));

    // The document's flag shows in the box.
    mInspector->SetShowTVSafeArea(false);
    // The flag was on after the earlier redo, so both checks see a real change from on to off.
    EXPECT_FALSE(mInspector->stagePage()->stageShowTVSafeArea()->isChecked());
    EXPECT_FALSE(mDoc->mStageTVOn());
}

TEST_F(InspectorPages, BackgroundColourModeWellsAndAngleAreSteps)
{
    // The starting mode, colour and angle are set on the background before it is shown to the
    // page, so they make no steps the test would have to undo.
    mBackground->SetColorFillMode(ANBackground::kColorNone);
    mBackground->SetColorComponents({0, 0, 0, 1}, 0);
    mBackground->SetColorAngle(0);
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    showPalette(0);
    um->removeAllActions();
    QComboBox* mode = mInspector->stagePage()->backgroundColorPopUp();
    QStackedWidget* pages = mInspector->stagePage()->backgroundColorTabView();
    ANColorWell* single = mInspector->stagePage()->BackgroundColorWell(0);
    ANColorWell* from = mInspector->stagePage()->BackgroundColorWell(1);
    EXPECT_EQ(mode->currentText(), QStringLiteral("No Color"));
    // A widget on a page of the stack that is not in front counts as not visible, so isVisible
    // tells which page shows without relying on page numbers.
    EXPECT_FALSE(single->isVisible());
    EXPECT_FALSE(from->isVisible());

    // None to one colour: its page, with its well, shows.
    pick(mode, QStringLiteral("Single Color"));
    EXPECT_EQ(mBackground->mColorFillMode(), ANBackground::kColorUnique);
    // Each well sits directly on its mode's page, so its parent is the page that should be in
    // front.
    EXPECT_EQ(pages->currentWidget(), single->parentWidget());
    EXPECT_TRUE(single->isVisible());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Background Color Mode"));
    undo();
    EXPECT_EQ(mBackground->mColorFillMode(), ANBackground::kColorNone);
    EXPECT_EQ(mode->currentText(), QStringLiteral("No Color"));
    EXPECT_FALSE(single->isVisible());
    redo();
    EXPECT_EQ(mBackground->mColorFillMode(), ANBackground::kColorUnique);
    EXPECT_EQ(mode->currentText(), QStringLiteral("Single Color"));

    // The single colour from its well.
    QColorDialog* dialog = openDialog(mInspector->stagePage()->BackgroundColorWell(0));
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(255, 0, 0));
    QApplication::processEvents();
    // The dialog's 0 to 255 channels arrive as floats from 0 to 1: 255 becomes 1, with alpha 1.
    EXPECT_EQ(mBackground->mColor(0), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Background Color"));
    undo();
    EXPECT_EQ(mBackground->mColor(0), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(mInspector->stagePage()->BackgroundColorWell(0)->color().rgb(), QColor(0, 0, 0).rgb());
    redo();
    EXPECT_EQ(mBackground->mColor(0), (std::array<float, 4>{1, 0, 0, 1}));
    dialog->close();

    // Gradient: the angle by key on the slider and typed in its field.
    pick(mode, QStringLiteral("Gradient"));
    EXPECT_EQ(mBackground->mColorFillMode(), ANBackground::kColorGradient);
    EXPECT_EQ(pages->currentWidget(), from->parentWidget());
    EXPECT_TRUE(from->isVisible());
    EXPECT_FALSE(single->isVisible());
    QSlider* angle = mInspector->stagePage()->backgroundColorAngleSlider();
    reveal(angle);
    angle->setFocus();
    // Page Up raises the slider by its page step. The size of that step is not fixed here; only a
    // value above zero is expected, and the field must show its whole part.
    QTest::keyClick(angle, Qt::Key_PageUp);
    QApplication::processEvents();
    const float stepped = mBackground->mColorAngle();
    EXPECT_GT(stepped, 0.0f);
    EXPECT_EQ(mInspector->stagePage()->backgroundColorAngleField()->text(), QString::number(int(stepped)));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Background Gradient Angle"));
    type(mInspector->stagePage()->backgroundColorAngleField(), QStringLiteral("45"));
    EXPECT_EQ(mBackground->mColorAngle(), 45.0f);
    EXPECT_EQ(angle->value(), 45);
    // The key press and the typed 45 are separate steps: the first undo leads to the stepped
    // angle, the second to 0, and it takes two redos to be back at 45.
    undo();
    EXPECT_EQ(mBackground->mColorAngle(), stepped);
    EXPECT_EQ(angle->value(), int(stepped));
    undo();
    EXPECT_EQ(mBackground->mColorAngle(), 0.0f);
    redo();
    redo();
    EXPECT_EQ(mBackground->mColorAngle(), 45.0f);

    // A background changed elsewhere shows when the document says so.
    mBackground->SetColorFillMode(ANBackground::kColorUnique);
    mBackground->SetColorComponents({0, 1, 0, 1}, 0);
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    EXPECT_EQ(mode->currentText(), QStringLiteral("Single Color"));
    EXPECT_TRUE(single->isVisible());
    EXPECT_EQ(mInspector->stagePage()->BackgroundColorWell(0)->color().rgb(), QColor(0, 255, 0).rgb());
    // Without a picture its controls are off.
    EXPECT_FALSE(mInspector->stagePage()->backgroundImagePopUp()->isEnabled());
    EXPECT_FALSE(mInspector->stagePage()->backgroundTexOptionBtn()->isEnabled());
}

TEST_F(InspectorPages, BackgroundPictureFillIsAStepAndItsControlsNeedAPicture)
{
    // Stand-in pictures from the document's registry, a recording options
    // window.
    GVGLManager::TextureFactories factories;
    factories.image = [](int, const QString& path) -> std::unique_ptr<GVGLTexImage> {
        return QFile::exists(path) ? std::make_unique<bgtest::FakePicture>(path, 320, 240) : nullptr;
    };
    mDoc->setTextureFactories(std::move(factories));
    bgtest::RecordingOptionsView* view = nullptr;
    // The current services are copied, two of them replaced and the whole set put back, which
    // leaves the others as they were.
    ANBackground::Services services = mBackground->services();
    services.whichFileKind = [](const QString& path) { return path.endsWith(QLatin1String(".png")) ? 1 : 0; };
    // Ownership of the window passes to the background, and the test keeps only a raw pointer.
    // That pointer is still read after the picture has gone, so it relies on the window being
    // hidden then and not destroyed.
    services.makeOptionsView = [&view](ANBackground*) {
        auto made = std::make_unique<bgtest::RecordingOptionsView>();
        view = made.get();
        return made;
    };
    mBackground->setServices(std::move(services));
    const QString picture = writeFile(QStringLiteral("pic.png"), QByteArrayLiteral("x"));
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(picture)}, {"mapFillMode", Value(5)}}, mDoc.get());
    ASSERT_TRUE(mBackground->IsTexture());
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    showPalette(0);
    um->removeAllActions();

    QComboBox* fill = mInspector->stagePage()->backgroundImagePopUp();
    EXPECT_TRUE(fill->isEnabled());
    EXPECT_TRUE(mInspector->stagePage()->backgroundTexOptionBtn()->isEnabled());
    EXPECT_EQ(fill->currentData().toInt(), 5);
    // The fill modes 5 and 6 are neighbours in the pop-up, so one Down key changes the mode that
    // the dictionary set.
    next(fill);
    EXPECT_EQ(mBackground->mTexture()->fillMode, 6);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Background Picture Fill"));
    undo();
    EXPECT_EQ(mBackground->mTexture()->fillMode, 5);
    EXPECT_EQ(fill->currentData().toInt(), 5);
    redo();
    EXPECT_EQ(mBackground->mTexture()->fillMode, 6);

    // The options button opens the background's window; a background
    // without its picture closes it and turns the controls off.
    click(mInspector->stagePage()->backgroundTexOptionBtn());
    // The pointer is filled in by the factory function above, so a null here means that the button
    // did not ask for a window.
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsVisible());
    mBackground->SetBackgroundTexToPath(QString());
    ASSERT_FALSE(mBackground->IsTexture());
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    EXPECT_FALSE(view->IsVisible());
    EXPECT_FALSE(fill->isEnabled());
    EXPECT_FALSE(mInspector->stagePage()->backgroundTexOptionBtn()->isEnabled());
}

// A picture file dropped on the background well becomes the background's
// map; while there is one, Tab and Shift-Tab go to the duration and stage
// height fields and Delete takes it away. Two files or a sound are refused.
TEST_F(InspectorPages, BackgroundWellTakesADroppedPictureAndDeleteTakesItAway)
{
    GVGLManager::TextureFactories factories;
    factories.image = [](int, const QString& path) -> std::unique_ptr<GVGLTexImage> {
        return QFile::exists(path) ? std::make_unique<bgtest::FakePicture>(path, 320, 240) : nullptr;
    };
    mDoc->setTextureFactories(std::move(factories));
    ANBackground::Services services = mBackground->services();
    // The .tiff ending is accepted too, because the picture pasted at the end of the test is
    // written as PastedGraphic.tiff. The .wav gets 0, which makes the well refuse it.
    services.whichFileKind = [](const QString& path) {
        return path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".tiff")) ? 1 : 0;
    };
    bgtest::RecordingOptionsView* optionsView = nullptr;
    services.makeOptionsView = [&optionsView](ANBackground*) {
        auto made = std::make_unique<bgtest::RecordingOptionsView>();
        optionsView = made.get();
        return made;
    };
    mBackground->setServices(std::move(services));
    // A document's background, as a document loads it: no map yet.
    mBackground->SetBackgroundWithDict(Dict{}, mDoc.get());
    // Real image files are written this time, because the well's own pixmap is checked and that
    // needs data which can be decoded.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = mDir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(image.save(picture));
    const QString other = mDir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(image.save(other));
    const QString sound = writeFile(QStringLiteral("tune.wav"), QByteArrayLiteral("RIFF"));
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    showPalette(0);
    QWidget* palette = mInspector->inspectorWindow();
    palette->activateWindow();
    // Keyboard focus takes effect only in an active window, and most of the checks below are about
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(palette));
    GVBackgroundImageView* well = mInspector->stagePage()->backgroundImageWell();
    reveal(well);

    // Without a map the well swallows the keys: Delete goes nowhere.
    well->setFocus();
    // Sent by hand because the test needs the event afterwards: its accepted flag tells whether
    // the well kept the key or let it pass on to its parent.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(well, &del);
    EXPECT_TRUE(del.isAccepted());
    EXPECT_FALSE(mBackground->IsTexture());

    // Plays a drag that enters the well and is then dropped, and returns whether the drop was
    // taken. The highlight has to be on between the two events and off afterwards. The data is
    // local and must outlive both events, which only point to it.
    const auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.push_back(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QPoint at = well->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &enter);
        // Qt's drag events start out ignored, so this is true only if the well took the drag. A
        // refused drag ends here, as no drop follows in a real one either.
        if (!enter.isAccepted())
            return false;
        EXPECT_TRUE(well->highlight());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &dropped);
        QApplication::processEvents();
        EXPECT_FALSE(well->highlight());
        return dropped.isAccepted();
    };
    EXPECT_FALSE(drop({picture, other}));
    EXPECT_FALSE(drop({sound}));
    EXPECT_FALSE(mBackground->IsTexture());
    EXPECT_FALSE(well->highlight());

    ASSERT_TRUE(drop({picture}));
    ASSERT_TRUE(mBackground->IsTexture());
    EXPECT_EQ(QFileInfo(mBackground->mTexture()->mapPath).fileName(), QStringLiteral("pic.png"));
    EXPECT_FALSE(well->pixmap().isNull());
    EXPECT_TRUE(mInspector->stagePage()->backgroundImagePopUp()->isEnabled());
    // The drop also gives the well the focus, so that Tab and Delete work on it straight away.
    EXPECT_EQ(palette->focusWidget(), well);

    // A double click opens the background's options.
    QTest::mouseDClick(well, Qt::LeftButton, {}, well->rect().center());
    ASSERT_NE(optionsView, nullptr);
    EXPECT_TRUE(optionsView->IsVisible());
    EXPECT_EQ(palette->focusWidget(), well);

    // Tab and Shift-Tab leave the well for its neighbours.
    QTest::keyClick(well, Qt::Key_Tab);
    EXPECT_EQ(palette->focusWidget(), mInspector->stagePage()->animationDurationSlider()->field());
    // Tab has moved the focus to the duration field, so the well needs it back before the other
    // direction is tried.
    well->setFocus();
    QTest::keyClick(well, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(palette->focusWidget(), mInspector->stagePage()->stageHeightField());

    // Delete takes the map away and the well lets the focus go.
    QTest::mouseClick(well, Qt::LeftButton, {}, well->rect().center());
    ASSERT_EQ(palette->focusWidget(), well);
    QTest::keyClick(well, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_FALSE(mBackground->IsTexture());
    EXPECT_TRUE(well->pixmap().isNull());
    EXPECT_FALSE(mInspector->stagePage()->backgroundImagePopUp()->isEnabled());
    // With its map gone the well would swallow keys again, as the first part of the test shows, so
    // it must not keep the focus.
    EXPECT_NE(palette->focusWidget(), well);

    // A picture pasted into the well is written into the document's folder
    // and becomes the map.
    GVUtilities utilities;
    mMain->setMGVUtilObj(&utilities);
    // The document's path decides where the pasted picture goes: with show.anm in the temporary
    // folder, PastedGraphic.tiff is expected beside it. The document itself is not written.
    mMain->SetDocumentState(mDir.filePath(QStringLiteral("show.anm")), true);
    QApplication::clipboard()->setImage(image);
    well->setFocus();
    QTest::keyClick(well, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(mDir.filePath(QStringLiteral("PastedGraphic.tiff"))));
    EXPECT_TRUE(mBackground->IsTexture());
    EXPECT_EQ(QFileInfo(mBackground->mTexture()->mapPath).fileName(), QStringLiteral("PastedGraphic.tiff"));
    // utilities is local and ends with the test body, before TearDown runs, so mMain must not keep
    // the pointer.
    mMain->setMGVUtilObj(nullptr);
}

// A click beside the controls, on the page or on the colour mode's page,
// ends the editing of a field: the half-typed value is written.
TEST_F(InspectorPages, AClickBesideTheControlsCommitsAHalfTypedField)
{
    mDoc->setMDocStageSize(QSizeF(640, 480));
    mBackground->SetColorFillMode(ANBackground::kColorGradient);
    mBackground->SetColorAngle(0);
    mInspector->SetStageBackgroundOutlets(mBackground.get());
    showPalette(0);
    QWidget* palette = mInspector->inspectorWindow();
    palette->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(palette));
    um->removeAllActions();
    GVInspectorStagePage* page = mInspector->stagePage();
    // Each row names the field being edited, the view clicked beside it, the step expected and the
    // widget that has the focus afterwards, with null for none.
    const struct {
        QLineEdit* field;
        QWidget* beside;
        const char* undoName;
        QWidget* focusAfter;
    } cases[] = {
        // The pages take the focus.
        {page->stageWidthField(), mInspector->inspectorTabView(), "Set Stage Size", mInspector->inspectorTabView()},
        // The colour mode's pages only end the editing.
        {page->backgroundColorAngleField(), page->backgroundColorTabView(), "Set Background Gradient Angle", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undoName);
        reveal(c.field);
        c.field->setFocus();
        QTest::keyClick(c.field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(c.field, QStringLiteral("30"));
        // No Return has been typed and the field is still being edited, so the value can only be
        // written by the click that follows.
        ASSERT_TRUE(c.field->hasFocus());
        // A click on a point of the view that no control covers, sent to
        // the widget under it (a bare page or a label, which pass it on).
        QWidget* target = nullptr;
        // The search goes over the view from (1, 1) in steps of two pixels and stops at the first
        // point with no child, a bare QWidget or a label. Class names are compared exactly, so a
        // control derived from one of these does not count as free space.
        QPoint spot;
        for (int y = 1; y < c.beside->height() && !target; y += 2)
            for (int x = 1; x < c.beside->width() && !target; x += 2) {
                QWidget* w = c.beside->childAt(x, y);
                const QByteArray kind = w ? QByteArray(w->metaObject()->className()) : QByteArray();
                if (!w || kind == "QWidget" || kind == "QLabel") {
                    target = w ? w : c.beside;
                    // The point was found in the coordinates of the outer view; the click needs it
                    // in those of the widget that receives it.
                    spot = target->mapFrom(c.beside, QPoint(x, y));
                }
            }
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, spot);
        QApplication::processEvents();
        EXPECT_FALSE(c.field->hasFocus());
        EXPECT_EQ(palette->focusWidget(), c.focusAfter);
        EXPECT_EQ(um->undoActionName(), QString::fromLatin1(c.undoName));
    }
    // Both fields were given 30. Checking after the loop also shows that the second edit left the
    // stage width alone.
    EXPECT_EQ(mDoc->mDocStageSize(), QSizeF(30, 480));
    EXPECT_EQ(mBackground->mColorAngle(), 30.0f);
}

// A single picture or movie file dragged over the pages brings the surfaces
// tab forward, where it can be dropped on a face's well; the stage tab, the
// surfaces tab and the file browser keep their page. The pages take no drop.
TEST_F(InspectorPages, ASinglePictureDraggedOverThePagesBringsTheSurfacesTabForward)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString picture = mDir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(image.save(picture));
    const QString other = mDir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(image.save(other));
    const QString sound = writeFile(QStringLiteral("tune.wav"), QByteArrayLiteral("RIFF"));
    // Each row gives the tab shown, the files dragged and the tab expected after it. From 5 or 1
    // one picture leads to 2, while two pictures or a sound leave 5 in front, and 0 and 8 stay
    // even for one picture.
    const struct {
        int shown;
        QStringList files;
        int after;
    } cases[] = {{5, {picture}, 2},        {1, {picture}, 2}, {5, {picture, other}, 5},
                 {5, {sound}, 5},          {0, {picture}, 0}, {8, {picture}, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " " << c.files.join(QLatin1Char(' ')).toStdString());
        // Sets the starting tab anew for each row, since the row before may have changed it.
        showPalette(c.shown);
        ASSERT_EQ(mInspector->SelectedTabViewTag(), c.shown);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : c.files)
            urls.push_back(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        GVInspectorTabView* pages = mInspector->inspectorTabView();
        // The drag enters the page shown, which passes it to the pages.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pages->currentWidget(), &enter);
        QApplication::processEvents();
        // The tab changes although the drag is refused: bringing the surfaces forward is a side
        // effect, and the pages do not offer themselves as a place to drop.
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_EQ(mInspector->SelectedTabViewTag(), c.after);
        EXPECT_EQ(pages->currentIndex(), c.after);
    }
}

// The inspector's orderings: controls by tag, sprites by a parameter's
// current value (equal values compare equal).
TEST_F(InspectorPages, OrderingsCompareControlsByTagAndSpritesByValue)
{
    load(Array{made(ANMenuTags::kTagNewCube, "A"), made(ANMenuTags::kTagNewCube, "B")});
    GVSprite* a = byName("A");
    GVSprite* b = byName("B");
    ASSERT_TRUE(a && b);
    // Parameter 0 differs, 10 against 20, so the order gives -1 and, with the sprites swapped, 1.
    // Parameter 1 is 5 on both and gives 0.
    a->SetTimeParameter(0, 10.0f);
    b->SetTimeParameter(0, 20.0f);
    a->SetTimeParameter(1, 5.0f);
    b->SetTimeParameter(1, 5.0f);
    EXPECT_EQ(CompareSpritesByParameterValue(a, b, 0), -1);
    EXPECT_EQ(CompareSpritesByParameterValue(b, a, 0), 1);
    EXPECT_EQ(CompareSpritesByParameterValue(a, b, 1), 0);

    showPalette(1);
    ANParameterControl* low = mInspector->channelRows()->ParameterControl(0);
    ANParameterControl* high = mInspector->channelRows()->ParameterControl(1);
    ASSERT_TRUE(low && high);
    // The signs expected below depend on this: -1 for (low, high) is right only if the first
    // control has the smaller tag.
    ASSERT_LT(low->parameterTag(), high->parameterTag());
    EXPECT_EQ(CompareControlsByTag(low, high), -1);
    EXPECT_EQ(CompareControlsByTag(high, low), 1);
    EXPECT_EQ(CompareControlsByTag(low, low), 0);
}

TEST_F(InspectorPages, AntialiasVolumeAndMediaControlsAreSettingsWithoutSteps)
{
    // These settings are globals shared by the whole test program, so their values are kept and
    // put back at the end for the tests that follow.
    const bool savedOn = gAntialiasOn;
    const int savedSamples = gAntialiasSamples;
    const float savedVolume = gMasterVolume;
    // A limit of 8 samples leaves the choices up to 8 enabled. The pop-up and the global both
    // start at 2, so that one Down key later has a known result, 4.
    mInspector->EnableAntialiasPopUpMenuItems(8);
    mInspector->SetAntialiasPopUp(2);
    gAntialiasSamples = 2;
    mInspector->SetAntialiasCheck(true);
    mInspector->SetMasterVolumeSlider(100);
    mInspector->SetAnimateMediaCheck(false);
    showPalette(0);
    um->removeAllActions();

    QAbstractButton* box = mInspector->stagePage()->antialiasCheckBox();
    QComboBox* samples = mInspector->stagePage()->antialiasPopUpMenu();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(samples->isEnabled());
    click(box);
    EXPECT_FALSE(gAntialiasOn);
    // The box, the global and the inspector's getter have to agree, and the sample pop-up is
    // enabled only while antialiasing is on.
    EXPECT_FALSE(mInspector->GetAntialiasCheck());
    EXPECT_FALSE(samples->isEnabled());
    click(box);
    EXPECT_TRUE(gAntialiasOn);
    next(samples);
    EXPECT_EQ(gAntialiasSamples, 4);
    // The choice is written into the preferences as well as the global.
    EXPECT_EQ(platform::dictGet(mPrefs->mPrefDict(), QStringLiteral("antialiasSamples")).intValue(), 4);

    // A renderer of at most 4 samples: 6 and 8 are off; none at all turns
    // antialiasing off with both controls.
    mInspector->EnableAntialiasPopUpMenuItems(4);
    // The enabled state belongs to the items of the standard model, so the model is needed to read
    // it; the combo box as a whole stays enabled.
    auto* model = qobject_cast<QStandardItemModel*>(samples->model());
    ASSERT_NE(model, nullptr);
    for (int i = 0; i < samples->count(); ++i)
        EXPECT_EQ(model->item(i)->isEnabled(), samples->itemData(i).toInt() <= 4) << i;
    mInspector->EnableAntialiasPopUpMenuItems(1);
    EXPECT_FALSE(gAntialiasOn);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(samples->isEnabled());

    // Volume by key on the slider.
    QSlider* volume = mInspector->stagePage()->stageMasterVolumeSlider();
    EXPECT_EQ(volume->value(), 100);
    reveal(volume);
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Right);
    // One Right key adds a single step, so 100 becomes 101. The slider's range therefore has to go
    // beyond 100.
    EXPECT_EQ(gMasterVolume, 101.0f);
    EXPECT_EQ(mInspector->stagePage()->masterVolumeSlider(), 101.0f);

    // Media animation reaches the application controller.
    click(mInspector->stagePage()->animateMediaCheckBox());
    EXPECT_TRUE(host()->animateMedia);
    EXPECT_TRUE(mInspector->stagePage()->animateMediaCheck());
    click(mInspector->stagePage()->animateMediaCheckBox());
    EXPECT_FALSE(host()->animateMedia);

    // Pending events are run first, so that a step registered late would still be seen by the
    // check that there is none.
    QApplication::processEvents();
    EXPECT_FALSE(um->canUndo());
    gAntialiasOn = savedOn;
    gAntialiasSamples = savedSamples;
    gMasterVolume = savedVolume;
}

} // namespace
