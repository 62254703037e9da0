// A stage background's movie linked to the animation's duration, in the
// launched editor: ticking the options window's link box sets the end time
// the way every other end-time change does, so the score's end marker
// follows and Undo brings the old duration back.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Inspector/ANWindowBackgroundOptions.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/RulerView.h"
#include "Platform/UndoManager.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTest>

namespace {

class BackgroundMovieLinkTest : public filetest::FileCommandsFixture {};

TEST_F(BackgroundMovieLinkTest, TheLinkBoxSetsTheEndTimeAsOneUndoableStepTheScoreShows)
{
    // A movie of 2.5 seconds in the document's folder on the background.
    const QString clip = QFileInfo(mMain->DocumentFile()).absolutePath() + QStringLiteral("/clip.mov");
    mediatest::MovieRecipe recipe;
    recipe.fps = 10;
    recipe.frames = 25;
    QString why;
    ASSERT_TRUE(mediatest::writeMovie(clip, recipe, &why)) << why.toStdString();
    ANBackground* background = mMain->oBackgroundObj();
    ASSERT_NE(background, nullptr);
    background->SetBackgroundTexToPath(clip);
    ASSERT_TRUE(background->IsTextureMovie());

    GVSpritesView* score = mMain->oSpritesObj()->oSpritesView();
    const int before = doc()->mEndTime();
    ASSERT_NE(before, 150);
    ASSERT_EQ(score->gEndMarker()->markerLocation(), before);
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    um->removeAllActions();
    QApplication::processEvents();

    background->OpenOptionWindow();
    auto* window = dynamic_cast<ANWindowBackgroundOptions*>(background->optionsWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCheckBox* link = window->movieLinkDuration;
    ASSERT_TRUE(link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(8, link->height() / 2));
    ASSERT_TRUE(link->isChecked());

    // 2.5 seconds at 60 frames a second.
    EXPECT_EQ(doc()->mEndTime(), 150);
    EXPECT_EQ(score->gEndMarker()->markerLocation(), 150) << "the score's end marker follows";
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Modify Animation Duration"));

    QApplication::processEvents();
    um->undo();
    EXPECT_EQ(doc()->mEndTime(), before);
    EXPECT_EQ(score->gEndMarker()->markerLocation(), before);
    um->redo();
    EXPECT_EQ(doc()->mEndTime(), 150);
    EXPECT_EQ(score->gEndMarker()->markerLocation(), 150);
    window->close();
}

} // namespace
