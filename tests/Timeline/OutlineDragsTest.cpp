// Rows dragged within the outline and things dropped onto it, with real
// drag-enter, drag-move and drop events on the outline's viewport; the
// drop position comes from where the event lands (between rows or on one).
// Also the sprite file promised to a file manager.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSpritePromiseMimeData.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utime.h>

using namespace timelinetest;

namespace {

// Turns outline rows, files or copied sprite data into mime data, plays them as drag events at
// points measured from the visible rows, and compares the resulting tree as one line of text.
// Making mime data from rows also fills the timeline's list of dragged nodes, which ties the later
// drop to the outline's own rows; a successful move or outlineDragEnded empties it, so tests that
// run several row drags end each one. The tests at the end leave the outline aside and check how a
// promised sprite file is named, written on request and cleaned up.
const QString kSpriteType = QStringLiteral("application/x-animora-GVSpritePboardType");
const QString kLinkType = QStringLiteral("application/x-animora-GVSpriteLinkPboardType");

class OutlineDragsTest : public TimelineFixture {
protected:
    // Walks depth first, joining names by spaces and putting a group's children in brackets: leaf
    // A beside a group G with G1 and G2 gives A G[G1 G2], and a group without children gives G[].
    // Whether a group is open doesn't show. Null stands for the root.
    QString shape(const GVTreeNode* node = nullptr) const
    {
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
    QRect rowRect(const QString& name) const
    {
        GVSprite* s = byName(name);
        // In viewport coordinates, as the events need them. Qt gives an empty rectangle for a row
        // inside a closed group, so a row used as a target needs its groups open.
        return outline()->visualRect(mTimeline->outlineModel()->indexOf(s->mItem(), GVSpriteTreeModel::ColumnName));
    }
    // Just below the top edge of a row: between it and the row above.
    QPoint above(const QString& name) const { return rowRect(name).topLeft() + QPoint(30, 1); }
    // QRect's bottom is the last pixel line inside the row, so one up is still in this row, close
    // to its lower edge.
    QPoint below(const QString& name) const { return rowRect(name).bottomLeft() + QPoint(30, -1); }
    QPoint onto(const QString& name) const { return rowRect(name).center(); }
    // The data a drag of these rows carries.
    std::unique_ptr<QMimeData> dragOf(const QStringList& names) const
    {
        QModelIndexList indexes;
        for (const QString& n : names)
            indexes << mTimeline->outlineModel()->indexOf(byName(n)->mItem(), GVSpriteTreeModel::ColumnName);
        // The model hands over a new object that the caller owns. The call also records the rows
        // as the timeline's dragged nodes.
        return std::unique_ptr<QMimeData>(mTimeline->outlineModel()->mimeData(indexes));
    }
    // Enter, move and drop at a viewport point; answers whether the drop
    // was taken.
    bool drop(const QMimeData* mime, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* vp = outline()->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &move);
        // The move decides, not the enter, because acceptance depends on the position. A refused
        // move ends with a leave in place of a drop.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(vp, &leave);
            return false;
        }
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &dropEvent);
        QApplication::processEvents();
        return dropEvent.isAccepted();
    }
};

TEST_F(OutlineDragsTest, RowsMoveWhereTheIndicatorShowsAsOneUndoStep)
{
    load({leaf("A"), leaf("B"), leaf("C"), leaf("D"), folder("G", true, {leaf("G1"), leaf("G2")})});
    show();
    struct Case {
        QStringList dragged;
        // A function, since the rows have to be measured just before the drop, with the tree back
        // in its starting shape.
        std::function<QPoint()> at;
        QString expected;
    };
    // For A below C the gap is index 3 of A B C D G; once A is out, the same gap is index 2, which
    // gives B C A D G.
    const std::vector<Case> cases{
        // Down within the parent: the index is corrected for the removed row.
        {{"A"}, [&] { return below("C"); }, "B C A D G[G1 G2]"},
        {{"D"}, [&] { return above("A"); }, "D A B C G[G1 G2]"},
        // Into a group, between its children; two rows keep their order.
        {{"A", "C"}, [&] { return above("G2"); }, "B D G[G1 A C G2]"},
        // A group and its own child move as the group.
        {{"G", "G1"}, [&] { return above("A"); }, "G[G1 G2] A B C D"},
    };
    const QString original = shape();
    for (const Case& c : cases) {
        mTimeline->SelectSprite(byName(c.dragged.front()), false);
        const auto mime = dragOf(c.dragged);
        ASSERT_TRUE(mime);
        EXPECT_TRUE(drop(mime.get(), c.at())) << c.expected.toStdString();
        EXPECT_EQ(shape(), c.expected);
        EXPECT_EQ(um->undoActionName(), "Hierarchical Change");
        EXPECT_EQ(currentName(), c.dragged.front()) << "the selection is kept";
        EXPECT_TRUE(mTimeline->mDraggedNodes().empty());
        undo();
        EXPECT_EQ(shape(), original);
        redo();
        EXPECT_EQ(shape(), c.expected);
        undo();
        mTimeline->outlineDragEnded();
    }
}

TEST_F(OutlineDragsTest, DropsIntoTheDraggedSubtreeOrOntoARowAreRefused)
{
    load({leaf("A"), folder("G", true, {leaf("G1"), folder("H", true, {leaf("H1")})}), leaf("Z")});
    show();
    const QString original = shape();
    struct Case {
        const char* what;
        QStringList dragged;
        std::function<QPoint()> at;
    };
    // Dropping above H1 makes H the new parent. H isn't G itself but lies inside it, so comparing
    // the target with the dragged node alone would miss the loop. Z and G both refuse a drop on
    // the row itself, though G can hold children.
    const std::vector<Case> cases{
        {"into its own child", {"G"}, [&] { return above("G1"); }},
        {"into a grandchild group", {"G"}, [&] { return above("H1"); }},
        {"onto a leaf", {"A"}, [&] { return onto("Z"); }},
        {"onto a group", {"A"}, [&] { return onto("G"); }},
    };
    for (const Case& c : cases) {
        um->removeAllActions();
        const auto mime = dragOf(c.dragged);
        EXPECT_FALSE(drop(mime.get(), c.at())) << c.what;
        EXPECT_EQ(shape(), original) << c.what;
        EXPECT_FALSE(um->canUndo()) << c.what;
        // No move happened, so the remembered rows are cleared here before the next case.
        mTimeline->outlineDragEnded();
    }
}

TEST_F(OutlineDragsTest, TheDragCarriesALinkToItsFirstRowAndForgetsRowsThatGo)
{
    load({leaf("A"), leaf("B")});
    show();
    // B comes first here though it lies below A: the order of the list, not of the outline, picks
    // the row the link names.
    const auto mime = dragOf({"B", "A"});
    ASSERT_TRUE(mime->hasFormat(kSpriteType));
    EXPECT_EQ(mTimeline->SpriteFromLinkData(mime->data(kLinkType)), byName("B"));
    ASSERT_EQ(mTimeline->mDraggedNodes().size(), 2u);
    // A dragged row deleted during the drag is no longer remembered.
    mTimeline->DeleteItem(byName("B")->mItem());
    ASSERT_EQ(mTimeline->mDraggedNodes().size(), 1u);
    EXPECT_EQ(mTimeline->mDraggedNodes().front()->name(), "A");
    mTimeline->outlineDragEnded();
    EXPECT_TRUE(mTimeline->mDraggedNodes().empty());
}

TEST_F(OutlineDragsTest, DroppedFilesGoBetweenRowsLastFileFirst)
{
    load({leaf("A"), leaf("B")});
    show();
    testsupport::ScratchDir dir;
    QList<QUrl> urls;
    for (const char* n : {"one.png", "two.png", "three.png"}) {
        testsupport::writeFile(dir.file(QString::fromLatin1(n)), "x");
        urls << QUrl::fromLocalFile(dir.file(QString::fromLatin1(n)));
    }
    std::vector<QPointF> points;
    // Stands in for the real importer and adds one leaf per file, named after the file. It runs
    // during the drop, while DropParentItem and DropChildIndex hold the place; both are reset
    // afterwards.
    view()->setFileImporter([&](const QStringList& paths, QPointF point) {
        points.push_back(point);
        EXPECT_NE(DropParentItem, nullptr) << "the place is set for the import";
        for (const QString& p : paths)
            mTimeline->AddNewDataToSelection(leaf(QFileInfo(p).baseName()));
        return true;
    });
    QMimeData files;
    files.setUrls(urls);
    EXPECT_FALSE(drop(&files, onto("A"))) << "onto a row";
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(drop(&files, above("B")));
    // The same order that inserting each file in turn at index 1 gives: A one B, then A two one B,
    // then A three two one B.
    EXPECT_EQ(shape(), "A three two one B");
    EXPECT_EQ(DropParentItem, nullptr);
    EXPECT_EQ(DropChildIndex, -1);
    ASSERT_EQ(points.size(), 1u);
    // The x of the point carries a flag, not a position: 0 for a plain drop, -1 with Alt held.
    EXPECT_EQ(points[0].x(), 0.0);
    // With Option the importer is asked for revolved outlines.
    EXPECT_TRUE(drop(&files, above("A"), Qt::AltModifier));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x(), -1.0);
}

TEST_F(OutlineDragsTest, SpriteDataFromElsewhereIsPastedAtThePlace)
{
    load({leaf("A", 0, 100), leaf("B", 0, 100)});
    show();
    mTimeline->SelectSprite(byName("A"), false);
    QMimeData data;
    data.setData(kSpriteType, mTimeline->CopySprite());
    // With rows still remembered, the drop could count as a move within the outline; with none,
    // the data is all it has to go on.
    mTimeline->outlineDragEnded();
    ASSERT_TRUE(mTimeline->mDraggedNodes().empty());
    EXPECT_TRUE(drop(&data, below("B")));
    EXPECT_EQ(shape(), "A B A");
    QMimeData empty;
    empty.setData(kSpriteType, QByteArray());
    EXPECT_FALSE(drop(&empty, below("B"))) << "no rows of its own and no data";
}

TEST_F(OutlineDragsTest, ThePromisedSpriteFileIsNamedSafelyAndNeverOverwrites)
{
    load({leaf("A"), leaf("../x"), leaf(" ")});
    show();
    testsupport::ScratchDir dir;
    // A folder inside the scratch directory, so that a name such as ../x taken literally would
    // land where a later check looks for x.anmobj.
    const QString folder = dir.file(QStringLiteral("drop"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString sprite;
        QString file;
    };
    // The order matters: the second A finds A.anmobj already there and gets the suffix _1. A blank
    // name falls back to SpriteObject.
    const std::vector<Case> cases{
        {"A", "A.anmobj"}, {"A", "A_1.anmobj"}, {"../x", "_x.anmobj"}, {" ", "SpriteObject.anmobj"}};
    for (const Case& c : cases) {
        mTimeline->SelectSprite(byName(c.sprite), false);
        const QString path = mTimeline->WritePromisedSpriteFile(folder, false);
        EXPECT_EQ(path, QDir(folder).filePath(c.file)) << c.sprite.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile());
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << "nothing outside the folder";
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.anmobj"))));
    // The file reads back as a sprite.
    QFile f(QDir(folder).filePath("A.anmobj"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    mTimeline->SelectSprite(nullptr, false);
    ASSERT_NE(mTimeline->PasteSprite(f.readAll()), nullptr);
    EXPECT_EQ(mTimeline->mRootNode()->numberOfChildren(), 4);
    mTimeline->SelectSprite(nullptr, false);
    EXPECT_TRUE(mTimeline->WritePromisedSpriteFile(folder, false).isEmpty()) << "no current sprite";
}

TEST(SpritePromiseMimeData, WritesThePromiseOnceWhenAFileListIsAsked)
{
    testsupport::ScratchDir dir;
    int writes = 0;
    QString folderUsed;
    // The writer gets a folder and returns the path of the file it wrote there; an empty path
    // means failure and leaves the URL list empty.
    GVSpritePromiseMimeData promise([&](const QString& folder) {
        ++writes;
        folderUsed = folder;
        const QString path = QDir(folder).filePath("S.anmobj");
        testsupport::writeFile(path, "data");
        return path;
    });
    EXPECT_TRUE(promise.hasUrls());
    EXPECT_EQ(writes, 0) << "nothing is written before a target asks";
    const QList<QUrl> urls = promise.urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_TRUE(QFileInfo(urls[0].toLocalFile()).isFile());
    EXPECT_EQ(promise.urls(), urls);
    EXPECT_EQ(writes, 1);
    EXPECT_NE(folderUsed, QDir::tempPath()) << "a folder of the drag's own";
    QDir(folderUsed).removeRecursively();

    GVSpritePromiseMimeData failing([](const QString&) { return QString(); });
    EXPECT_TRUE(failing.urls().isEmpty());
    GVSpritePromiseMimeData none(nullptr);
    EXPECT_FALSE(none.hasUrls());
}

// Only this user's promise folders older than the limit go; anything else
// in the temporary folder stays, a link to a folder included.
TEST(SpritePromiseMimeData, StaleFoldersOfPromisesAreRemoved)
{
    testsupport::ScratchDir dir;
    const QDir temp(dir.path());
    const QString prefix = GVSpritePromiseMimeData::FolderPrefix();
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    auto makeFolder = [&](const QString& name, bool aged) {
        ASSERT_TRUE(temp.mkpath(name + "/inner"));
        testsupport::writeFile(temp.filePath(name + "/inner/S.anmobj"), "data");
        if (aged) {
            // Set last, as creating the inner folder would renew the outer one's time. The
            // contents stay new, so it is the outer folder's own time that makes it stale.
            const utimbuf times{static_cast<time_t>(old.toSecsSinceEpoch()), static_cast<time_t>(old.toSecsSinceEpoch())};
            ASSERT_EQ(::utime(QFile::encodeName(temp.filePath(name)).constData(), &times), 0);
        }
    };
    makeFolder(prefix + "aaaaaa", true);
    makeFolder(prefix + "bbbbbb", false);
    makeFolder("other-aaaaaa", true);
    // A link named like a promise, to a folder that must survive.
    makeFolder("target", true);
    // The target is aged, so a cleanup that followed the link would find an old folder under a
    // matching name.
    ASSERT_TRUE(QFile::link(temp.filePath("target"), temp.filePath(prefix + "link")));
    testsupport::writeFile(temp.filePath(prefix + "file"), "not a folder");

    EXPECT_EQ(GVSpritePromiseMimeData::RemoveStaleFolders(temp.path(), QDateTime::currentDateTime().addDays(-1)), 1);
    EXPECT_FALSE(temp.exists(prefix + "aaaaaa"));
    for (const QString& kept : {prefix + "bbbbbb/inner/S.anmobj", QString("other-aaaaaa/inner/S.anmobj"),
                                QString("target/inner/S.anmobj"), prefix + "file"})
        EXPECT_TRUE(QFileInfo::exists(temp.filePath(kept))) << qPrintable(kept);
    // Asks about the link itself; an existence check would follow it to the target.
    EXPECT_TRUE(QFileInfo(temp.filePath(prefix + "link")).isSymLink());
    EXPECT_EQ(GVSpritePromiseMimeData::RemoveStaleFolders(temp.path(), QDateTime::currentDateTime().addDays(-1)), 0);
}

} // namespace
