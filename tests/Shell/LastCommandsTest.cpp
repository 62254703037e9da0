// The stage and help commands chosen from the menus as a user would: Reset
// Current View (with Option, every view), New Stage View, the support page;
// and the text editor kept safe when its document is replaced under it.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UndoManager.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace {

using platform::ANAttributedString;

class LastCommandsTest : public filetest::FileCommandsFixture {
protected:
    static float distanceOf(GVGLView* view) { return view->CameraGetDistance(); }
    void holdOption(bool held)
    {
        mMain->setModifierFlagsQuery([held] { return held ? unsigned(platform::input::AlternateKeyMask) : 0u; });
    }
    QAction* item(int tag) const { return mMain->menuItemWithTag(tag); }
    static int redPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    }
    GVTreeNode* redText()
    {
        platform::TextAttributes red;
        red.foregroundColor = QColor(Qt::red);
        platform::TextFont font;
        font.family = platform::TextFont::defaultFamily();
        font.pointSize = 120;
        red.font = font;
        const ANAttributedString text(QStringLiteral("MMMM"), red);
        return doc()->CreateNewTextWithData(text.RTFDFromRange(text.fullRange()), QStringLiteral("Red"),
                                            QRectF(0, 0, 600, 300));
    }
};

TEST_F(LastCommandsTest, ResetViewResetsTheWorkingViewAndWithOptionAllFour)
{
    holdOption(false);
    mMain->Choose4Views();
    QApplication::processEvents();
    ASSERT_TRUE(gFourViewsLayout);
    std::vector<GVGLView*> views;
    std::vector<float> fresh;
    for (int i = 0; i < 4; ++i) {
        GVGLView* v = mMain->stageView(i);
        ASSERT_NE(v, nullptr) << i;
        // The default view: the sprites view (8) keeps its own record.
        v->CameraSetView(7);
        v->ResetCurrentCamera();
        fresh.push_back(distanceOf(v));
        v->CameraAddDistance(250, false);
        ASSERT_NE(distanceOf(v), fresh.back()) << i;
        views.push_back(v);
    }
    GVGLView* working = mMain->workingView();
    const size_t w = size_t(std::find(views.begin(), views.end(), working) - views.begin());
    ASSERT_LT(w, views.size());

    // The title follows Option in the four-views layout.
    ASSERT_TRUE(mMain->validateMenuItem(item(GVMain::kTagResetView)));
    EXPECT_EQ(item(GVMain::kTagResetView)->text(), "Reset Current View");
    trigger(GVMain::kTagResetView, true);
    for (size_t i = 0; i < views.size(); ++i) {
        if (i == w) {
            EXPECT_FLOAT_EQ(distanceOf(views[i]), fresh[i]);
        } else {
            EXPECT_NE(distanceOf(views[i]), fresh[i]) << "only the working view, " << i;
        }
    }

    holdOption(true);
    ASSERT_TRUE(mMain->validateMenuItem(item(GVMain::kTagResetView)));
    EXPECT_EQ(item(GVMain::kTagResetView)->text(), "Reset 4 Views");
    trigger(GVMain::kTagResetView, true);
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_FLOAT_EQ(distanceOf(views[i]), fresh[i]) << i;
    holdOption(false);
}

TEST_F(LastCommandsTest, NewStageViewIsAWindowDrawnByTheClockAndClosedWithItOrTheDocument)
{
    ASSERT_NE(redText(), nullptr);
    const size_t viewsBefore = doc()->mGLViewsArray().size();
    trigger(8009, true);
    std::vector<QWidget*> windows = mMain->extraStageWindows();
    ASSERT_EQ(windows.size(), 1u);
    QWidget* window = windows.front();
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    auto* view = window->findChild<GVGLView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(doc()->mGLViewsArray().size(), viewsBefore + 1);
    EXPECT_NE(std::find(doc()->mGLViewsArray().begin(), doc()->mGLViewsArray().end(), view),
              doc()->mGLViewsArray().end());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The clock's frame reaches the new view: the red letters show in it.
    view->CameraSetView(7);
    doc()->mAnimationObj()->UpdateScreen();
    QApplication::processEvents();
    EXPECT_GT(redPixels(view->grabFramebuffer()), 200);

    // Closing the window takes the view out of the document's list.
    QPointer<GVGLView> watched(view);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(doc()->mGLViewsArray().size(), viewsBefore);
    EXPECT_TRUE(mMain->extraStageWindows().empty());
    doc()->mAnimationObj()->UpdateScreen();

    // Two more, then the document closes: both go with it.
    trigger(8009, true);
    trigger(8009, true);
    windows = mMain->extraStageWindows();
    ASSERT_EQ(windows.size(), 2u);
    QPointer<QWidget> a(windows[0]), b(windows[1]);
    mUi->expectAlerts(1, platform::UiServices::AlertSecondButtonReturn); // Don't Save
    ASSERT_TRUE(mMain->FileClose());
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(mMain->extraStageWindows().empty());
    for (ANStageView* each : doc()->mGLViewsArray())
        EXPECT_EQ(GVGLView::from(each)->window(), GVGLView::from(doc()->mView())->window());
    // Without a document there is nothing to show in a new one.
    EXPECT_FALSE(mMain->validateMenuItem(item(8009)));
}

TEST_F(LastCommandsTest, SupportPageIsOffWithoutAnAddressAndOpensTheQueryWithOne)
{
    ASSERT_TRUE(mMain->supportPage().address().isEmpty()) << "empty unless the build names one";
    EXPECT_FALSE(mMain->validateMenuItem(item(GVMain::kTagSupportPage)));
    mMain->GoToAnimoraSupportPage();
    EXPECT_TRUE(mUi->openedUrls.empty());

    mMain->supportPage().setAddress(QStringLiteral("https://support.example.org/page"));
    trigger(GVMain::kTagSupportPage, true);
    ASSERT_EQ(mUi->openedUrls.size(), 1u);
    EXPECT_EQ(mUi->openedUrls.front().toString(),
              "https://support.example.org/page?sd=animora&ve=190000&tg=105");

    // An address that is no web address goes nowhere.
    mMain->supportPage().setAddress(QStringLiteral("file:///etc/passwd"));
    mMain->GoToAnimoraSupportPage();
    EXPECT_EQ(mUi->openedUrls.size(), 1u);
}

// The editor is modal but not alone: a second editor hands a path over, an
// action object opens a document. The document it edits goes meanwhile;
// the run ends and nothing touches the freed cast (the sanitizer build
// would report it) or registers a step.
TEST_F(LastCommandsTest, DocumentReplacedWhileTheTextEditorIsOpenLeavesNoStep)
{
    // A saved document to open in its place.
    const QString other = saveAsNamed(mScratch.path() + QStringLiteral("/Other"));
    ASSERT_FALSE(other.isEmpty());
    GVTreeNode* item = redText();
    ASSERT_NE(item, nullptr);
    auto* cast = dynamic_cast<GVGLText*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    AN2DTextEditor* editor = mMain->textEditor();
    ASSERT_NE(editor, nullptr);

    for (const bool fromAnotherEditor : {true, false}) {
        SCOPED_TRACE(fromAnotherEditor ? "second editor" : "action object");
        if (!fromAnotherEditor) {
            // Back to a document with a text to edit.
            item = redText();
            ASSERT_NE(item, nullptr);
            cast = dynamic_cast<GVGLText*>(item->mSpriteOfItem()->mCastOfSprite());
        }
        bool windowWasOpen = false;
        mUi->onModal = [&](QDialog* dialog) {
            dialog->show();
            QApplication::processEvents();
            windowWasOpen = dialog->isVisible();
            QTest::keyClick(editor->mTextEditorTextView(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor->mTextEditorTextView(), QStringLiteral("Changed"));
            mUi->expectAlerts(1, platform::UiServices::AlertSecondButtonReturn); // Don't Save
            if (fromAnotherEditor)
                mMain->OpenRequestedByAnotherInstance({other});
            else
                mMain->OpenFileFromSpriteScript(other);
            EXPECT_FALSE(dialog->isVisible()) << "the run ends with its document";
            // Even an OK answered for the window applies nothing.
            mUi->modalAnswers.push_back(1);
        };
        doc()->Edit2DText(cast);
        mUi->onModal = nullptr;
        EXPECT_TRUE(windowWasOpen);
        EXPECT_EQ(mMain->DocumentFile(), other);
        EXPECT_FALSE(um->canUndo()) << um->undoActionName().toStdString();
        EXPECT_FALSE(editor->mTextEditorWindow()->isVisible());
    }
}

} // namespace
