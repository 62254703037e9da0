// A row dragged from the timeline's outline and dropped onto the stage, in
// a launched editor: the drag's own data (as the outline view makes it)
// goes through real drag events to the stage view, whose drop reads the
// promised sprite file and imports it through the document controller as
// a copy of the dragged sprite, one undo step.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpritePromiseMimeData.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/UndoManager.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeView>
#include <QTest>

#include <memory>

namespace {

using platform::Array;
using platform::Dict;

class RowDropOnStageTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        GVObjectFactory kinds(nullptr);
        auto named = [&](int tag, const QString& name, int start) {
            Dict d = kinds.MakeKindDict(tag);
            d[QStringLiteral("name")] = name;
            Dict sprite = platform::dictGet(d, QStringLiteral("spriteDict")).toDict();
            sprite[QStringLiteral("start")] = start;
            d[QStringLiteral("spriteDict")] = sprite;
            return d;
        };
        Dict group = kinds.MakeGroupDict();
        group[QStringLiteral("name")] = QStringLiteral("Pair");
        group[QStringLiteral("isItemExpanded")] = true;
        group[QStringLiteral("subItems")] = Array{named(4003, "Left", 100), named(4004, "Right", 130)};
        ASSERT_TRUE(timeline()->LoadSpritesDict(Dict{{"subItems", Array{named(4003, "Box", 100), group}}}));
        timeline()->OpenSpritesWindow();
        mMain->oStageWindow()->show();
        mView = dynamic_cast<GVGLView*>(doc()->mView());
        ASSERT_NE(mView, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView->window()));
        ANUndo::sharedUndoManager()->removeAllActions();
    }
    void TearDown() override
    {
        for (const QString& folder : mDragFolders)
            QDir(folder).removeRecursively();
        FileCommandsFixture::TearDown();
    }

    GVSprites* timeline() const { return mMain->oSpritesObj(); }
    GVTreeNode* root() const { return timeline()->mRootNode(); }
    GVTreeNode* row(const QString& name) const
    {
        for (GVSprite* s : timeline()->SpritesDescendentOfItem(root()))
            if (s->name() == name)
                return s->mItem();
        return nullptr;
    }
    // Selects the row in the outline as a click would and answers the data
    // the outline view hands to its drag.
    std::unique_ptr<QMimeData> dragRow(const QString& name)
    {
        GVSpriteOutlineView* outline = timeline()->oSpritesOutlineView();
        timeline()->SelectSprite(row(name)->mSpriteOfItem(), false);
        const QModelIndexList indexes = outline->selectionModel()->selectedIndexes();
        EXPECT_FALSE(indexes.isEmpty()) << name.toStdString();
        return std::unique_ptr<QMimeData>(outline->model()->mimeData(indexes));
    }
    // Enter, move and drop on the widget with the pointer over it, as in
    // a real drag; whether the drop was taken.
    static bool dropOn(QWidget* target, QMimeData* data)
    {
        const QPoint p = target->rect().center();
        QCursor::setPos(target->mapToGlobal(p));
        QApplication::processEvents();
        const Qt::DropActions actions = Qt::CopyAction;
        QDragEnterEvent enter(p, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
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
    // The outline's rows, depth marked with brackets, with their starts.
    QString shape(const GVTreeNode* node = nullptr) const
    {
        if (!node)
            node = root();
        QStringList parts;
        if (const GVTreeNode::Children* children = node->children())
            for (const auto& c : *children) {
                QString s = c->name() + QLatin1Char('@') + QString::number(c->mSpriteOfItem()->start());
                if (c->isGroup())
                    s += QLatin1Char('[') + shape(c.get()) + QLatin1Char(']');
                parts << s;
            }
        return parts.join(QLatin1Char(' '));
    }
    void rememberFolderOf(const QMimeData* data)
    {
        if (auto* promise = qobject_cast<const GVSpritePromiseMimeData*>(data);
            promise && !promise->promisedPath().isEmpty())
            mDragFolders << QFileInfo(promise->promisedPath()).absolutePath();
    }

    GVGLView* mView = nullptr;
    QStringList mDragFolders;
};

} // namespace

TEST_F(RowDropOnStageTest, ADroppedRowBecomesACopyOfItsSpriteAtThePlayHeadWithUndo)
{
    const QString before = shape();
    ASSERT_EQ(before, "Box@100 Pair@0[Left@100 Right@130]");
    struct Case {
        QString dragged;
        QString copy; // the pasted item as the shape shows it
        size_t added; // sprites
        QString undoName;
    };
    const Case cases[] = {
        {"Box", "Box@25", 1, "Add Box.anmobj"},
        // A group comes with its rows, their offsets kept.
        {"Pair", "Pair@25[Left@125 Right@155]", 3, "Add Pair.anmobj"},
    };
    const size_t sprites = timeline()->SpritesDescendentOfItem(root()).size();
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged.toStdString());
        std::unique_ptr<QMimeData> data = dragRow(c.dragged);
        ASSERT_TRUE(data);
        // Selecting the row put the play head at its start; the copy goes
        // where the play head is at the drop.
        doc()->mAnimationObj()->setMPlayBackTime(25);
        ASSERT_TRUE(dropOn(mView, data.get()));
        rememberFolderOf(data.get());

        // The promised file was written for the drop, in the drag's folder.
        auto* promise = qobject_cast<GVSpritePromiseMimeData*>(data.get());
        ASSERT_NE(promise, nullptr);
        EXPECT_EQ(QFileInfo(promise->promisedPath()).fileName(), c.dragged + ".anmobj");

        const QString after = shape();
        EXPECT_TRUE(after.contains(c.copy)) << after.toStdString();
        EXPECT_EQ(timeline()->SpritesDescendentOfItem(root()).size(), sprites + c.added);
        // The copy is the new selection, the source is untouched.
        GVSprite* current = gSpritesSelectedSprite;
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->name(), c.dragged);
        EXPECT_EQ(current->start(), 25);
        EXPECT_NE(current->mItem(), row(c.dragged));
        EXPECT_EQ(um->undoActionName(), c.undoName);

        um->undo();
        EXPECT_EQ(shape(), before);
        um->redo();
        EXPECT_EQ(shape(), after);
        um->undo();
        EXPECT_EQ(shape(), before);
    }
}

TEST_F(RowDropOnStageTest, TheScoreRefusesARowAndTheStageStillGetsItsFile)
{
    // Passing over the score first (which takes files only) must neither
    // write the file nor spoil the promise for the stage.
    std::unique_ptr<QMimeData> data = dragRow("Box");
    auto* promise = qobject_cast<GVSpritePromiseMimeData*>(data.get());
    ASSERT_NE(promise, nullptr);
    GVSpritesView* score = timeline()->oSpritesView();
    EXPECT_FALSE(dropOn(score->viewport(), data.get()));
    EXPECT_TRUE(promise->promisedPath().isEmpty()) << "nothing written for a refused drop";
    EXPECT_EQ(root()->numberOfChildren(), 2);

    ASSERT_TRUE(dropOn(mView, data.get()));
    rememberFolderOf(data.get());
    EXPECT_EQ(root()->numberOfChildren(), 3);
    EXPECT_TRUE(QFileInfo(promise->promisedPath()).isFile());

    // Without a current sprite nothing is promised, so the stage has no
    // file to take and the tree stays as it is.
    timeline()->SelectSprite(nullptr, false);
    std::unique_ptr<QMimeData> none(timeline()->outlineViewWriteItems({row("Box")}));
    ASSERT_TRUE(none);
    EXPECT_FALSE(dropOn(mView, none.get()));
    EXPECT_EQ(root()->numberOfChildren(), 3);
}
