// The sprite library in a launched editor: sprites dragged in from the
// timeline's outline become packages (sprite file, preview picture, kind),
// packages and sprite files dropped from a file manager are copied in,
// items are renamed and deleted through the list, and items dragged out
// land on the stage and the timeline as one new sprite each.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/ANSpriteLibrary.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSpriteArchive.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"
#include "Platform/UndoManager.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

using platform::Array;
using platform::Dict;

// Drives the sprite library inside a launched editor whose timeline holds a small fixed tree and
// whose library works in a scratch folder. A typical test takes the mime data the outline or the
// library's own model would give a drag, sends it to a widget as enter, move and drop events, and
// then compares what the table lists with what lies on disk. SetUp runs the base fixture first,
// because the timeline, the stage view and the library are all reached through its main object.
// Helpers find rows by name, so names in the fixed tree are unique.
class SpriteLibraryTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        // The base comes first: mMain and mScratch, used from here on, belong to it.
        FileCommandsFixture::SetUp();
        GVObjectFactory kinds(nullptr);
        auto named = [&](int tag, const QString& name) {
            Dict d = kinds.MakeKindDict(tag);
            d[QStringLiteral("name")] = name;
            return d;
        };
        Dict inner = kinds.MakeGroupDict();
        inner[QStringLiteral("name")] = QStringLiteral("Inner");
        // Deep ends up two groups down, inside Inner inside Pair, which the preview capture test
        // relies on.
        inner[QStringLiteral("subItems")] = Array{named(ANMenuTags::kTagNewSphere, "Deep")};
        Dict group = kinds.MakeGroupDict();
        group[QStringLiteral("name")] = QStringLiteral("Pair");
        group[QStringLiteral("isItemExpanded")] = true;
        group[QStringLiteral("subItems")] = Array{named(ANMenuTags::kTagNewCube, "Left"), inner};
        Dict empty = kinds.MakeGroupDict();
        empty[QStringLiteral("name")] = QStringLiteral("Empty");
        // The loaded tree is Ball, Pair (Left, Inner (Deep)) and Empty, so there are six nodes
        // below the root. Tests count on these names and on this number.
        ASSERT_TRUE(timeline()->LoadSpritesDict(
            Dict{{"subItems", Array{named(ANMenuTags::kTagNewCube, "Ball"), group, empty}}}));
        timeline()->OpenSpritesWindow();
        mMain->oStageWindow()->show();
        mView = dynamic_cast<GVGLView*>(doc()->mView());
        ASSERT_NE(mView, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView->window()));
        // Drops whatever undo steps loading the tree and opening the windows may have left, so a
        // test starts from an empty stack.
        ANUndo::sharedUndoManager()->removeAllActions();
        mFolder = mScratch.file("Sprites Library");
        ASSERT_TRUE(QDir().mkpath(mFolder));
        // The second argument puts the library in the scratch folder; without it the library works
        // in LibraryFolder().
        mLibrary = std::make_unique<ANSpriteLibrary>(mMain.get(), mFolder);
        ASSERT_TRUE(mLibrary->isValid());
        mLibrary->widget()->resize(500, 300);
        mLibrary->widget()->show();
        // Drops and clicks are aimed at widget coordinates, so the window has to be on screen
        // before any test begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mLibrary->widget()));
    }
    void TearDown() override
    {
        // The library was built from mMain's raw pointer, so it goes before the base fixture takes
        // its own parts down.
        mLibrary.reset();
        FileCommandsFixture::TearDown();
    }

    GVSprites* timeline() const { return mMain->oSpritesObj(); }
    GVTreeNode* row(const QString& name) const
    {
        // Searches depth first and returns the first match in tree order, or null when no node has
        // the name. The root is passed over even if its name fits. It is a std::function because
        // the lambda has to call itself.
        std::function<GVTreeNode*(GVTreeNode*)> find = [&](GVTreeNode* node) -> GVTreeNode* {
            if (node != root() && node->name() == name)
                return node;
            // children() may be null for a node without any, so it is tested before the loop.
            if (const GVTreeNode::Children* children = node->children())
                for (const auto& c : *children)
                    if (GVTreeNode* f = find(c.get()))
                        return f;
            return nullptr;
        };
        return find(root());
    }
    // What the outline hands to a drag of that row.
    std::unique_ptr<QMimeData> dragRow(const QString& name)
    {
        GVSpriteOutlineView* outline = timeline()->oSpritesOutlineView();
        // The outline's drag data is built from its selected rows, so the sprite is selected
        // through the timeline first. The name must exist, since the result of row() is used
        // unchecked.
        timeline()->SelectSprite(row(name)->mSpriteOfItem(), false);
        const QModelIndexList indexes = outline->selectionModel()->selectedIndexes();
        EXPECT_FALSE(indexes.isEmpty()) << name.toStdString();
        // A model's mimeData hands ownership to its caller, hence the unique_ptr.
        return std::unique_ptr<QMimeData>(outline->model()->mimeData(indexes));
    }
    // Enter, move and drop with the pointer over the widget; whether the
    // drop was taken.
    static bool dropOn(QWidget* target, const QMimeData* data, QPoint p = QPoint(-1, -1))
    {
        // The default point (-1, -1) stands for the middle of the widget.
        if (p.x() < 0)
            p = target->rect().center();
        // Moves the real pointer as well, so code that reads QCursor::pos() sees the same spot as
        // the events carry.
        QCursor::setPos(target->mapToGlobal(p));
        QApplication::processEvents();
        const Qt::DropActions actions = Qt::CopyAction;
        // The events are sent directly instead of through QDrag::exec, which would run its own
        // event loop and wait for real mouse input.
        QDragEnterEvent enter(p, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A widget that refuses the enter gets no move or drop, as in a real drag, and the same
        // holds for a refused move below.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(p, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(p), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // The viewport is the target because an item view receives its mouse and drop events there,
    // not on its outer frame.
    QWidget* list() const { return mLibrary->theList()->viewport(); }
    QStringList names() const
    {
        // Keeps the table's own order, so comparing against a list of names also checks the
        // sorting.
        QStringList n;
        for (const ANSpriteLibraryItem& item : mLibrary->gTableArray())
            n << item.spriteName;
        return n;
    }
    // Gives -1 when no item has the name.
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }
    // Every node's name and switch, in tree order.
    QString switches() const
    {
        QStringList parts;
        std::function<void(GVTreeNode*)> walk = [&](GVTreeNode* node) {
            // A node that is on reads "Ball+", one that is off "Pair-", and an x follows when its
            // check box is disabled, as in "Left+x". Since no test name contains a plus, counting
            // '+' counts the nodes that are on.
            if (node != root())
                parts << node->name() + (node->onOff() ? "+" : "-") + (node->checkBoxEnabled() ? "" : "x");
            if (const GVTreeNode::Children* children = node->children())
                for (const auto& c : *children)
                    walk(c.get());
        };
        walk(root());
        return parts.join(' ');
    }
    // A package the way a drop of a timeline row makes it.
    QString addByDrag(const QString& name)
    {
        std::unique_ptr<QMimeData> data = dragRow(name);
        EXPECT_TRUE(dropOn(list(), data.get()));
        // Relies on the drop selecting the new item; its row leads to the package path. With
        // nothing selected the path is empty.
        const int r = mLibrary->SelectedRow();
        return r >= 0 ? mLibrary->gTableArray()[size_t(r)].filePackagePath : QString();
    }

    GVGLView* mView = nullptr;
    QString mFolder;
    std::unique_ptr<ANSpriteLibrary> mLibrary;
};

} // namespace

TEST_F(SpriteLibraryTest, TheFirstStartCopiesTheStarterFolderAndListsItsPackages)
{
    const QString folder = ANSpriteLibrary::LibraryFolder();
    // This test uses the default library folder, not the scratch one. It is removed here so that
    // the constructor meets a first start, and again after the checks.
    QDir(folder).removeRecursively();
    EXPECT_TRUE(folder.endsWith("/Animora/Animora_1/Sprites Library")) << folder.toStdString();
    ANSpriteLibrary library(mMain.get());
    ASSERT_TRUE(library.isValid());
    const QString starter = QDir(platform::resourcesPath()).filePath("Sprites Library");
    const QStringList shipped = QDir(starter).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_FALSE(shipped.isEmpty());
    // The whole starter folder must arrive, including entries that are not packages, while the
    // list below is held only against the .anmslo ones.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), shipped);
    QStringList listed;
    for (const ANSpriteLibraryItem& item : library.gTableArray()) {
        // spriteName comes without the suffix, so it is put back to compare with folder names.
        listed << item.spriteName + ".anmslo";
        // Every shipped item is readable by the importers' reader.
        GVSpriteArchive archive;
        EXPECT_EQ(GVSpriteArchive::Read(testsupport::readFile(item.filePackagePath + "/sprite.anmobj"), archive),
                  GVSpriteArchive::Error::None);
    }
    // Sorted so that only the set of names is compared, not the table's order.
    listed.sort();
    QStringList packages = shipped.filter(QRegularExpression("\\.anmslo$"));
    EXPECT_EQ(listed, packages);
    QDir(folder).removeRecursively();

    // A library folder that cannot be made: no library.
    ASSERT_TRUE(testsupport::writeFile(mScratch.file("file"), "x"));
    // The parent in this path is a regular file, so no folder can be created below it.
    ANSpriteLibrary refused(mMain.get(), mScratch.file("file/Sprites Library"));
    EXPECT_FALSE(refused.isValid());
}

TEST_F(SpriteLibraryTest, ADraggedSpriteBecomesAPackageBesideOneOfItsName)
{
    // Takes the name Ball before the sprite is dragged in. The library is then built anew, because
    // the one from SetUp was made while the folder was still empty.
    ASSERT_TRUE(QDir().mkpath(mFolder + "/Ball.anmslo"));
    mLibrary = std::make_unique<ANSpriteLibrary>(mMain.get(), mFolder);
    mLibrary->widget()->show();
    // The stage of the preview: 504 x 156.
    doc()->SetStageWindowSize(QSizeF(504, 156));
    // Document, window and view all get the same size, so the grabbed frame is exactly 504 x 156
    // and the numbers below hold.
    mMain->oStageWindow()->setContentSize(QSize(504, 156));
    mView->setFixedSize(504, 156);
    EXPECT_TRUE(shelltest::waitFor([&] { return mView->size() == QSize(504, 156); }, 3000))
        << mView->width() << " x " << mView->height();
    // Painted and settled before the grab, so the frame shows the view at its new size.
    mView->repaint();
    shelltest::settle();
    const QImage frame = mView->GetCurrentImageFrame();
    ASSERT_EQ(frame.size(), QSize(504, 156));
    // Compared at the end: making the preview during the drag must leave the timeline's switches
    // as they were.
    const QString before = switches();

    const QString package = addByDrag("Ball");
    EXPECT_EQ(QFileInfo(package).fileName(), "Ball_1.anmslo");
    // The empty folder made above counts as an item too, even though it holds no sprite file.
    EXPECT_EQ(names(), QStringList({"Ball", "Ball_1"}));
    EXPECT_EQ(mLibrary->gTableArray()[1].spriteKind, 4);
    // The kind is kept twice, as a number in the table and as text in the package; the two must
    // agree.
    EXPECT_EQ(testsupport::readFile(package + "/spriteKind.txt"), QByteArray("4"));

    GVSpriteArchive archive;
    ASSERT_EQ(GVSpriteArchive::Read(testsupport::readFile(package + "/sprite.anmobj"), archive),
              GVSpriteArchive::Error::None);
    EXPECT_EQ(archive.version, 190000);
    ASSERT_EQ(archive.items.size(), 1u);

    QImageReader reader(package + "/preview.tiff");
    EXPECT_EQ(reader.format(), "tiff");
    // 1 is LZW in the TIFF writer's compression numbering.
    const QImage preview = reader.read();
    ASSERT_FALSE(preview.isNull()) << reader.errorString().toStdString();
    // The 504 x 156 frame is halved to 252 x 78 while the preview stays 156 high. That leaves 156
    // - 78 = 78 rows, 39 above and 39 below, so the picture fills rows 39 to 116. The rows 38 and
    // 117 tested for white are the ones right next to it.
    EXPECT_EQ(preview.size(), QSize(252, 156));
    // A TIFF begins with II for little-endian or MM for big-endian data; the bytes on disk are
    // checked besides the decoder's word.
    const QByteArray header = testsupport::readFile(package + "/preview.tiff");
    EXPECT_TRUE(header.startsWith("II*") || header.startsWith("MM"));
    // White above and below the 252 x 78 picture at (0, 39).
    for (int y : {0, 20, 38, 117, 140, 155})
        for (int x : {0, 126, 251})
            EXPECT_EQ(preview.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    // The comparison picture is made from the frame grabbed before the drag, without alpha, so the
    // channels can be compared directly.
    const QImage expected = frame.convertToFormat(QImage::Format_RGB32)
                                .scaled(252, 78, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (QPoint p : {QPoint(5, 40), QPoint(126, 78), QPoint(240, 115)}) {
        const QRgb got = preview.pixel(p);
        // Subtracting 39 turns a preview row into a picture row: the point at y 78 is compared
        // with row 39, half way down.
        const QRgb want = expected.pixel(p.x(), p.y() - 39);
        // The tolerance of 24 per channel leaves room for a different resampling of the same
        // frame.
        EXPECT_NEAR(qRed(got), qRed(want), 24) << p.x() << "," << p.y();
        EXPECT_NEAR(qGreen(got), qGreen(want), 24) << p.x() << "," << p.y();
    }
    // The new item is selected and its preview shown.
    EXPECT_EQ(mLibrary->SelectedRow(), 1);
    EXPECT_FALSE(mLibrary->previewImageView()->pixmap().isNull());
    EXPECT_EQ(switches(), before);
}

TEST_F(SpriteLibraryTest, ThePreviewCapturePutsEverySwitchAndSelectionBack)
{
    // The dragged sprite lies in a folder that is off, beside an empty
    // folder that is off and a sprite that is on and selected.
    row("Pair")->SetOnOff(false);
    row("Inner")->SetOnOff(false);
    row("Empty")->SetOnOff(false);
    timeline()->SelectSprite(row("Ball")->mSpriteOfItem(), false);
    const QString before = switches();
    // Of the six nodes Pair, Inner and Empty are off, which leaves Ball, Left and Deep on.
    // Switching a folder off does not change its children's own switches.
    ASSERT_EQ(before.count('+'), 3) << before.toStdString();

    // Deep is on but lies under two folders that are off. A capture that turned those on, or
    // turned Ball off, without putting them back would show in the switches string.
    const QImage preview = mLibrary->GetSpriteImagePreview(row("Deep")->mSpriteOfItem());
    EXPECT_FALSE(preview.isNull());
    EXPECT_EQ(switches(), before);
    EXPECT_TRUE(row("Ball")->mSpriteOfItem()->isSelected());
    EXPECT_FALSE(row("Deep")->mSpriteOfItem()->isSelected());
}

TEST_F(SpriteLibraryTest, SpriteNamesThatAreNoFileNamesMakePlainPackages)
{
    struct Case {
        QString sprite;
        QString package;
    };
    // A slash becomes an underscore and other dots stay, so "../x" gives ".._x". A name of nothing
    // but two dots becomes two underscores, and an empty one gets a fixed name.
    const Case cases[] = {{"a/b", "a_b"}, {"../x", ".._x"}, {"", "SpriteObject"}, {"..", "__"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite.toStdString());
        EXPECT_EQ(ANSpriteLibrary::PackageNameForSprite(c.sprite), c.package);
    }
    GVSprite* ball = row("Ball")->mSpriteOfItem();
    ball->SetSpriteName("../Out");
    const QString package = mLibrary->AddSprite(ball);
    EXPECT_EQ(package, mFolder + "/.._Out.anmslo");
    // The library folder lies directly in the scratch folder, so this is where "../Out" would land
    // if the name were used as a path.
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Out.anmslo")));
}

TEST_F(SpriteLibraryTest, RenamingTypesAPlainNameOrChangesNothing)
{
    addByDrag("Ball");
    addByDrag("Left");
    ASSERT_EQ(names(), QStringList({"Ball", "Left"}));
    // What the list's name editor hands over when the typing ends.
    auto rename = [&](int r, const QString& text) {
        mLibrary->setData(mLibrary->index(r, ANSpriteLibrary::kNameColumn), text, Qt::EditRole);
        QApplication::processEvents();
    };
    // Lists the library folder's parent, where a rename to "../x" would leave its trace.
    const QStringList outside = QDir(mScratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // "Ball" is taken by the other row; the rest hold a separator or are dot names. Renaming
    // refuses these, whereas adding a sprite turns such a name into a usable one.
    for (const QString& refused : {QString("Ball"), QString("../x"), QString("a/b"), QString(".."), QString(".")}) {
        SCOPED_TRACE(refused.toStdString());
        rename(rowOf("Left"), refused);
        EXPECT_EQ(names(), QStringList({"Ball", "Left"}));
        EXPECT_TRUE(QFileInfo(mFolder + "/Left.anmslo").isDir());
        EXPECT_EQ(QDir(mFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"Ball.anmslo", "Left.anmslo"}));
        EXPECT_EQ(QDir(mScratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
    }
    rename(rowOf("Left"), "Cube One");
    EXPECT_EQ(names(), QStringList({"Ball", "Cube One"}));
    // The item's path has to follow the renamed folder, since later actions on the item start from
    // it.
    EXPECT_EQ(mLibrary->gTableArray()[1].filePackagePath, mFolder + "/Cube One.anmslo");
    EXPECT_TRUE(QFileInfo(mFolder + "/Cube One.anmslo/sprite.anmobj").isFile());
}

TEST_F(SpriteLibraryTest, TheNameTypedIntoTheListsEditorRenamesOrIsRefused)
{
    addByDrag("Ball");
    addByDrag("Left");
    ASSERT_EQ(names(), QStringList({"Ball", "Left"}));
    ANSpriteLibraryTableView* view = mLibrary->theList();
    // Key events and the editor need an active window and a focused list.
    view->window()->activateWindow();
    view->setFocus();
    const QStringList outside = QDir(mScratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    enum class Open { DoubleClick, EditKey };
    struct Case {
        QString typed;
        Open open;
        QStringList names; // the list afterwards
    };
    // The cases run one after another on the same list. The accepted name comes last, because it
    // changes what row 1 is called.
    const Case cases[] = {
        {"../x", Open::DoubleClick, {"Ball", "Left"}},
        {"a/b", Open::EditKey, {"Ball", "Left"}},
        {"Ball", Open::DoubleClick, {"Ball", "Left"}},
        {"Cube One", Open::EditKey, {"Ball", "Cube One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The second row throughout: a rename does not sort the list.
        const int r = 1;
        const QString old = names().at(r);
        const QPoint at = view->visualRect(mLibrary->index(r, ANSpriteLibrary::kNameColumn)).center();
        // A click selects the row; a second click's double click, or the
        // edit key, opens the name's editor.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (c.open == Open::DoubleClick) {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::keyClick(view, Qt::Key_F2);
        }
        // A closed editor can linger as a hidden child until its deferred deletion, so only a
        // visible one counts.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), old);
        // Selects the old text, so that the typing replaces it instead of adding to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, c.typed);
        EXPECT_EQ(editor->text(), c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // The editor is closed, taken or not.
        for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
            EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(names(), c.names);
        QStringList packages;
        for (const QString& n : c.names)
            packages << n + ".anmslo";
        // After a refusal the folder still has its old names; after the last case Left.anmslo is
        // gone and Cube One.anmslo stands in its place.
        EXPECT_EQ(QDir(mFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), packages);
        // The list shows what the folder holds; nothing was made outside.
        EXPECT_EQ(mLibrary->index(r, ANSpriteLibrary::kNameColumn).data().toString(), c.names.at(r));
        EXPECT_EQ(QDir(mScratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
    }
    EXPECT_TRUE(QFileInfo(mFolder + "/Cube One.anmslo/sprite.anmobj").isFile());
    EXPECT_EQ(mLibrary->gTableArray()[1].filePackagePath, mFolder + "/Cube One.anmslo");
}

TEST_F(SpriteLibraryTest, DeleteAsksAndRemovesTheSelectedPackages)
{
    addByDrag("Ball");
    addByDrag("Left");
    // Dragging in Left selected it, so Ball has to be selected explicitly to be the one deleted.
    mLibrary->SelectRow(rowOf("Ball"));
    mLibrary->theList()->setFocus();
    // Cancel keeps everything.
    mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn);
    // The answer is queued before the key press because the question is asked and answered while
    // keyClick runs. Backspace here and Delete below both lead to it.
    QTest::keyClick(mLibrary->theList(), Qt::Key_Backspace);
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, "Deletions of Sprite Library Objects");
    EXPECT_EQ(mUi->alerts[0].buttons, QStringList({"Delete", "Cancel"}));
    EXPECT_EQ(names(), QStringList({"Ball", "Left"}));
    // Answers follow the order of the buttons, so the first one is Delete.
    mUi->alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn);
    QTest::keyClick(mLibrary->theList(), Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList({"Left"}));
    EXPECT_FALSE(QFileInfo::exists(mFolder + "/Ball.anmslo"));
    EXPECT_TRUE(QFileInfo(mFolder + "/Left.anmslo").isDir());
    // Up on the first row and down on the last change nothing.
    mLibrary->SelectRow(0);
    // Only Left remains, so row 0 is both the first and the last row and one item serves for both
    // directions.
    QTest::keyClick(mLibrary->theList(), Qt::Key_Up);
    EXPECT_EQ(mLibrary->SelectedRow(), 0);
    QTest::keyClick(mLibrary->theList(), Qt::Key_Down);
    EXPECT_EQ(mLibrary->SelectedRow(), 0);
}

TEST_F(SpriteLibraryTest, AThreeFileDropAddsWhatItCanSortsAndSelectsTheLast)
{
    // A package from outside with a link inside, a sprite file and a text.
    const QString ball = addByDrag("Ball");
    const QString outside = mScratch.file("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // Zed starts as a copy of a real package, so it can be accepted; the link added next is the
    // only thing in it that must not be carried over.
    ASSERT_TRUE(ANSpriteLibrary::CopyPlainItem(ball, outside + "/Zed.anmslo"));
    ASSERT_TRUE(QFile::link("/etc/passwd", outside + "/Zed.anmslo/link"));
    ASSERT_TRUE(QFile::copy(ball + "/sprite.anmobj", outside + "/Apple.anmobj"));
    ASSERT_TRUE(testsupport::writeFile(outside + "/notes.txt", "text"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(outside + "/Zed.anmslo"), QUrl::fromLocalFile(outside + "/Apple.anmobj"),
                  QUrl::fromLocalFile(outside + "/notes.txt")});
    // One usable file is enough for the drop to be taken; the text is passed over.
    EXPECT_TRUE(dropOn(list(), &data));
    EXPECT_EQ(names(), QStringList({"Apple", "Ball", "Zed"}));
    // The files arrive as Zed, Apple, notes. Apple is the last one that could be added, and
    // sorting puts it first, so the selection is row 0 and not the bottom of the list.
    EXPECT_EQ(mLibrary->SelectedRow(), 0);
    // A bare sprite file is wrapped: Apple.anmobj becomes the package Apple.anmslo with the file
    // inside as sprite.anmobj.
    EXPECT_TRUE(QFileInfo(mFolder + "/Apple.anmslo/sprite.anmobj").isFile());
    EXPECT_TRUE(QFileInfo(mFolder + "/Zed.anmslo/sprite.anmobj").isFile());
    EXPECT_EQ(mLibrary->gTableArray()[2].spriteKind, 4);
    // exists() follows a link and would call a dangling one missing, so isSymLink() is asked as
    // well.
    EXPECT_FALSE(QFileInfo(mFolder + "/Zed.anmslo/link").exists() ||
                 QFileInfo(mFolder + "/Zed.anmslo/link").isSymLink());

    // Only a text: refused, nothing added; the same package again: refused.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(outside + "/notes.txt")});
    EXPECT_FALSE(dropOn(list(), &text));
    QMimeData again;
    again.setUrls({QUrl::fromLocalFile(outside + "/Zed.anmslo")});
    // A dropped package whose name is taken is refused, unlike a sprite dragged from the timeline,
    // which becomes Ball_1.
    EXPECT_FALSE(dropOn(list(), &again));
    EXPECT_EQ(names(), QStringList({"Apple", "Ball", "Zed"}));
}

TEST_F(SpriteLibraryTest, AFailedSpriteWriteLeavesNoPackage)
{
    {
        // The player writes no sprite files.
        platform::ScopedPlayerFlavour player(true);
        // An empty path is how AddSprite reports failure. The player flavour ends with the
        // enclosing braces, before the folder is inspected.
        EXPECT_TRUE(mLibrary->AddSprite(row("Ball")->mSpriteOfItem()).isEmpty());
    }
    // Neither a half-made package folder nor a row in the table may stay behind.
    EXPECT_TRUE(QDir(mFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(SpriteLibraryTest, DragsOutCarryThePackageFoldersAndCopyIntoAFolder)
{
    const QString ball = addByDrag("Ball");
    const QString left = addByDrag("Left");
    QItemSelectionModel* selection = mLibrary->theList()->selectionModel();
    // The first call clears the selection left by the drags, the second adds to it. Selecting by
    // rows can give several indexes for one item, yet each package must appear once in the URLs.
    selection->select(mLibrary->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(mLibrary->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMimeData> data(mLibrary->mimeData(selection->selectedIndexes()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(ball), QUrl::fromLocalFile(left)}));
    EXPECT_EQ(mLibrary->supportedDragActions(), Qt::CopyAction);

    // A file manager's folder that holds one of them already.
    const QString destination = mScratch.file("dest");
    ASSERT_TRUE(QDir().mkpath(destination + "/Ball.anmslo"));
    // Ball.anmslo is already there, so the copy becomes Ball_1.anmslo, while Left keeps its name.
    // The returned names are those actually used at the destination.
    EXPECT_EQ(mLibrary->theList()->namesOfPromisedFilesDroppedAtDestination(destination),
              QStringList({"Ball_1.anmslo", "Left.anmslo"}));
    EXPECT_TRUE(QFileInfo(destination + "/Ball_1.anmslo/sprite.anmobj").isFile());
}

TEST_F(SpriteLibraryTest, AnItemDroppedOnTheStageOrTheTimelineAddsItsSpriteOnce)
{
    addByDrag("Ball");
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    um->removeAllActions();
    // Counts sprites at all depths below the root, so it does not matter where in the tree a drop
    // puts the new one.
    auto count = [&] { return timeline()->SpritesDescendentOfItem(root()).size(); };
    struct Target {
        const char* name;
        QWidget* widget;
        QPoint at;
    };
    GVSpritesView* score = timeline()->oSpritesView();
    // The timeline point is centred and four pixels above the lower edge of the viewport.
    const Target targets[] = {
        {"stage", mView, mView->rect().center()},
        {"timeline", score->viewport(), QPoint(score->viewport()->width() / 2, score->viewport()->height() - 4)},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        // Taken anew for each target, because the redo at the end of a round leaves the sprite in
        // place.
        const size_t before = count();
        const int steps = um->undoCount();
        std::unique_ptr<QMimeData> data(mLibrary->mimeData({mLibrary->index(0, 0)}));
        ASSERT_TRUE(data);
        ASSERT_TRUE(dropOn(t.widget, data.get(), t.at));
        shelltest::settle();
        EXPECT_EQ(count(), before + 1);
        // One drop has to be a single undo step, so that one undo removes the sprite and one redo
        // brings it back.
        EXPECT_EQ(um->undoCount(), steps + 1);
        um->undo();
        EXPECT_EQ(count(), before);
        um->redo();
        EXPECT_EQ(count(), before + 1);
    }
}
