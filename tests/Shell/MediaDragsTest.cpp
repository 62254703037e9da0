// Drags out of the media panels made of real mouse events in a launched
// editor: a picture dragged out of the browser's grid and a sprite library
// item dragged out of the list, each dropped on the stage and on the
// timeline's score. Qt's own drag runs (QDrag and its event loop) between
// the press on the source and the release over the target; each drop adds
// one sprite in one undo step.
#include "tests/Platform/UI/RealDragSupport.h"
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/ANSpriteLibrary.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Platform/UndoManager.h"

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

using platform::Array;
using platform::Dict;

class MediaDragsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        GVObjectFactory kinds(nullptr);
        Dict ball = kinds.MakeKindDict(ANMenuTags::kTagNewCube);
        ball[QStringLiteral("name")] = QStringLiteral("Ball");
        ASSERT_TRUE(timeline()->LoadSpritesDict(Dict{{"subItems", Array{ball}}}));
        timeline()->OpenSpritesWindow();
        mMain->oStageWindow()->show();
        mView = dynamic_cast<GVGLView*>(doc()->mView());
        ASSERT_NE(mView, nullptr);

        mFolder = mScratch.file("Sprites Library");
        ASSERT_TRUE(QDir().mkpath(mFolder));
        mLibrary = std::make_unique<ANSpriteLibrary>(mMain.get(), mFolder);
        ASSERT_TRUE(mLibrary->isValid());
        mBrowser = std::make_unique<ANBrowser>(mMain->mANUtilObj(), mMain->mGVUtilObj());
        const QString pictures = mScratch.file("pictures");
        ASSERT_TRUE(QDir().mkpath(pictures));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(pictures + "/picture.png"));
        mBrowser->ScanCurrFolder(pictures);
        ASSERT_EQ(mBrowser->mCurrFileList().size(), 1);

        // Side by side, none over another: the drag finds its target
        // through the X server, by what lies under the pointer.
        QWidget* stage = mMain->oStageWindow();
        QWidget* score = timeline()->oSpritesWindow();
        stage->move(0, 0);
        QApplication::processEvents();
        score->move(0, stage->frameGeometry().bottom() + 20);
        const int right = std::max(stage->frameGeometry().right(), score->frameGeometry().right()) + 20;
        mBrowser->widget()->setGeometry(right, 40, 260, 400);
        mLibrary->widget()->setGeometry(right, 480, 260, 300);
        for (QWidget* w : {stage, score, mBrowser->widget(), mLibrary->widget()}) {
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_TRUE(screen.contains(mBrowser->widget()->frameGeometry()));
        ASSERT_TRUE(screen.contains(mLibrary->widget()->frameGeometry()));
        shelltest::settle();

        // The library's item, made as a timeline row's drop makes it.
        ASSERT_FALSE(mLibrary->AddSprite(row("Ball")->mSpriteOfItem()).isEmpty());
        timeline()->DeselectAllSprites();
        ANUndo::sharedUndoManager()->removeAllActions();
    }
    void TearDown() override
    {
        mBrowser.reset();
        mLibrary.reset();
        FileCommandsFixture::TearDown();
    }

    GVSprites* timeline() const { return mMain->oSpritesObj(); }
    GVTreeNode* row(const QString& name) const
    {
        if (const GVTreeNode::Children* children = root()->children())
            for (const auto& c : *children)
                if (c->name() == name)
                    return c.get();
        return nullptr;
    }
    size_t spriteCount() const { return timeline()->SpritesDescendentOfItem(root()).size(); }

    struct Target {
        const char* name;
        QWidget* widget;
        QPoint at;
    };
    // The stage near the corner of its part on screen, away from the cube
    // in its middle (a picture dropped on the current object's face would
    // become its texture), and the score below its rows.
    std::vector<Target> targets() const
    {
        GVSpritesView* score = timeline()->oSpritesView();
        const QPoint corner = mView->visibleRegion().boundingRect().topLeft() + QPoint(12, 12);
        return {{"stage", mView, corner},
                {"timeline", score->viewport(),
                 QPoint(score->viewport()->width() / 2, score->viewport()->height() - 6)}};
    }
    // Drags from the source point to each target in turn: one sprite more
    // in one undo step, which undo and redo take back and bring again.
    void dragToEachTarget(QWidget* source, const std::function<QPoint()>& from)
    {
        platform::UndoManager* um = ANUndo::sharedUndoManager();
        for (const Target& t : targets()) {
            SCOPED_TRACE(t.name);
            const size_t before = spriteCount();
            const int steps = um->undoCount();
            ASSERT_EQ(QApplication::widgetAt(t.widget->mapToGlobal(t.at)), t.widget);
            const testsupport::RealDrag drag = testsupport::realDrag(source, from(), t.widget, t.at);
            ASSERT_TRUE(drag.started);
            ASSERT_TRUE(drag.entered);
            ASSERT_TRUE(drag.dropped);
            shelltest::settle();
            EXPECT_EQ(spriteCount(), before + 1);
            EXPECT_EQ(um->undoCount(), steps + 1);
            um->undo();
            EXPECT_EQ(spriteCount(), before);
            um->redo();
            EXPECT_EQ(spriteCount(), before + 1);
            timeline()->DeselectAllSprites();
        }
    }

    GVGLView* mView = nullptr;
    QString mFolder;
    std::unique_ptr<ANSpriteLibrary> mLibrary;
    std::unique_ptr<ANBrowser> mBrowser;
};

} // namespace

TEST_F(MediaDragsTest, APictureDraggedOutOfTheGridAddsOneSprite)
{
    ANBrowserTableView* grid = mBrowser->oImageList();
    const size_t before = spriteCount();
    dragToEachTarget(grid->viewport(), [&] { return grid->visualRect(mBrowser->index(0, 0)).center(); });
    // The two new sprites show the dragged picture.
    EXPECT_EQ(spriteCount(), before + 2);
    int pictures = 0;
    for (GVSprite* s : timeline()->SpritesDescendentOfItem(root()))
        pictures += s->name() == QStringLiteral("picture");
    EXPECT_EQ(pictures, 2);
}

TEST_F(MediaDragsTest, ALibraryItemDraggedOntoTheStageOrTheTimelineAddsItsSpriteOnce)
{
    ANSpriteLibraryTableView* list = mLibrary->theList();
    ASSERT_EQ(mLibrary->gTableArray().size(), 1u);
    dragToEachTarget(list->viewport(), [&] {
        return list->visualRect(mLibrary->index(0, ANSpriteLibrary::kNameColumn)).center();
    });
    int balls = 0;
    for (GVSprite* s : timeline()->SpritesDescendentOfItem(root()))
        balls += s->name() == QStringLiteral("Ball");
    EXPECT_EQ(balls, 3);
}
