// The insert/delete frames window from the Animation menu: its refusals
// stay in the window, and what it confirms reaches the timeline as one
// undo step.
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

using namespace shelltest;

namespace {

platform::Dict group(const QString& name, double start, double duration)
{
    platform::Dict dict = GVObjectFactory(nullptr).MakeGroupDict();
    dict[QStringLiteral("name")] = name;
    platform::Dict sprite = dict[QStringLiteral("spriteDict")].toDict();
    sprite[QStringLiteral("start")] = start;
    sprite[QStringLiteral("duration")] = duration;
    dict[QStringLiteral("spriteDict")] = sprite;
    return dict;
}

class InsertFramesWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        GVSprites* timeline = mMain->oSpritesObj();
        ASSERT_TRUE(timeline->LoadSpritesDict(platform::Dict{
            {"subItems", platform::Array{group("A", 20, 50), group("B", 60, 30)}}}));
        mMain->mDocObj()->setMEndTime(600);
        mMain->mDocObj()->mAnimationObj()->setMPlayBackTime(50);
    }
    std::pair<int, int> span(int index) const
    {
        GVSprite* s = mMain->oSpritesObj()->mRootNode()->childAtIndex(index)->mSpriteOfItem();
        return {static_cast<int>(s->start()), static_cast<int>(s->duration())};
    }
};

TEST_F(InsertFramesWindowTest, RefusalsStayOpenAndDeletionIsOneUndoStep)
{
    platform::ScriptedUiServices ui;
    ui.expectAlerts(2);
    std::vector<int> answers;
    ui.onModal = [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Delete Frames");
        EXPECT_EQ(mMain->insertFramesField()->text(), "100") << "the first use shows 100";
        mMain->insertFramesField()->setText("0");
        answers.push_back(mMain->InsertDeleteFramesApply(1));
        mMain->insertFramesField()->setText("1000");
        answers.push_back(mMain->InsertDeleteFramesApply(1));
        EXPECT_EQ(mMain->insertFramesField()->text(), "550") << "the field takes the maximum";
        mMain->insertFramesField()->setText("10");
        mMain->insertFramesChangeDuration()->setChecked(true);
        answers.push_back(mMain->InsertDeleteFramesApply(1));
    };
    ui.modalAnswers.push_back(1);
    QAction* item = mMain->menuItemWithTag(ANMenuTags::kTagDeleteFrames);
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_EQ(answers, (std::vector<int>{-1, -1, 1}));
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_EQ(ui.alerts[0].title, "Delete Frames:");
    EXPECT_EQ(ui.alerts[0].message, "Please insert a positive number of frames.");
    EXPECT_EQ(ui.alerts[1].message, "You can delete max 550 frames from this time point.");
    EXPECT_EQ(span(0), std::make_pair(20, 40));
    EXPECT_EQ(span(1), std::make_pair(50, 30));
    EXPECT_EQ(mMain->mDocObj()->mEndTime(), 590);

    QApplication::processEvents();
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    ASSERT_TRUE(um);
    EXPECT_EQ(um->undoActionName(), "Delete Frames");
    um->undo();
    EXPECT_EQ(span(0), std::make_pair(20, 50));
    EXPECT_EQ(span(1), std::make_pair(60, 30));
    EXPECT_EQ(mMain->mDocObj()->mEndTime(), 600) << "the end time is in the same step";
    QApplication::processEvents();
    um->redo();
    EXPECT_EQ(span(1), std::make_pair(50, 30));
    EXPECT_EQ(mMain->mDocObj()->mEndTime(), 590);
}

} // namespace
