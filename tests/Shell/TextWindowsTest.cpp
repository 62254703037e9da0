// The text windows driven as a user would: the Objects menu opens the text
// editor or the 3D text dialog, text is typed into the window, OK or
// Cancel is clicked, and the new object (or the edited text) lands in the
// timeline as one undo step and on the stage.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANEditorColorWell.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Inspector/ANTextRuler.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Tags.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace {

using platform::ANAttributedString;

class TextWindowsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        filetest::FileCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        mEditor = mMain->textEditor();
        ASSERT_NE(mEditor, nullptr);
        um = ANUndo::sharedUndoManager();
        ASSERT_NE(um, nullptr);
    }

    // Every item these tests choose is on when they choose it.
    void trigger(int tag) { FileCommandsFixture::trigger(tag, true); }
    // The modal window is shown, the script runs on it with real events,
    // and the window's own result is the answer of the modal run.
    void onModal(std::function<void(QDialog*)> script)
    {
        mUi->onModal = [this, script](QDialog* dialog) {
            dialog->show();
            QApplication::processEvents();
            dialog->setResult(-100);
            script(dialog);
            mUi->modalAnswers.push_back(dialog->isVisible() ? 0 : dialog->result());
        };
    }
    // Replaces the whole text by typing.
    static void typeText(QWidget* view, const QString& text)
    {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view, text);
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The text colour of the whole text, through the ruler's colour panel.
    void colourAll(const QColor& color)
    {
        QTest::keyClick(mEditor->mTextEditorTextView(), Qt::Key_A, Qt::ControlModifier);
        mEditor->textRuler()->OpenColorPanel();
        mEditor->textRuler()->colorPanel()->setCurrentColor(color);
    }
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

    AN2DTextEditor* mEditor = nullptr;
    platform::UndoManager* um = nullptr;
};

TEST_F(TextWindowsTest, NewTextFromTheMenuIsTypedAppliedSelectedDrawnAndUndone)
{
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    const int redBefore = redPixels(view->GetCurrentImageFrame());
    const std::vector<GVTreeNode*> before = children();
    mMain->setMSelector(5);
    onModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "New 2D Text");
        ANTextEditorTextView* text = mEditor->mTextEditorTextView();
        EXPECT_EQ(text->attributedString().string(), "Write Your Text Here");
        EXPECT_EQ(text->textCursor().selectedText(), "Write Your Text Here") << "all selected";
        typeText(text, QStringLiteral("Hello"));
        colourAll(Qt::red);
        click(mEditor->mTextEditorTextOkBtn());
    });
    trigger(ANMenuTags::kTagNew2DText);
    EXPECT_EQ(mUi->modalWindows.back(), "mTextEditorWindow");
    EXPECT_FALSE(mEditor->mTextEditorWindow()->isVisible());
    GVTreeNode* item = added(before);
    ASSERT_NE(item, nullptr);
    GVSprite* sprite = item->mSpriteOfItem();
    ASSERT_NE(sprite, nullptr);
    auto* cast = dynamic_cast<GVGLText*>(sprite->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(sprite->name(), "Hello");
    const ANAttributedString string = cast->GetString();
    EXPECT_EQ(string.string(), "Hello");
    EXPECT_EQ(string.attributesAtIndex(0).effectiveForegroundColor().rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(string.attributesAtIndex(0).effectiveFont().pointSize, 48.0);
    EXPECT_EQ(gSpritesSelectedSprite, sprite);
    EXPECT_EQ(mMain->mSelector(), 0);
    // The box is where the text view lies over the stage view.
    const QSize textSize = mEditor->mTextEditorTextView()->size();
    const QSize stageSize = view->size();
    EXPECT_EQ(sprite->GetTimeParameter(6), float(std::min(textSize.width(), stageSize.width())));
    EXPECT_EQ(sprite->GetTimeParameter(7), float(std::min(textSize.height(), stageSize.height())));
    // The stage shows the red letters.
    EXPECT_GT(redPixels(view->GetCurrentImageFrame()), redBefore + 200);

    ASSERT_TRUE(um->canUndo());
    um->undo();
    EXPECT_EQ(added(before), nullptr);
    EXPECT_EQ(root()->numberOfChildren(), int(before.size()));
    um->redo();
    GVTreeNode* again = added(before);
    ASSERT_NE(again, nullptr);
    auto* redone = dynamic_cast<GVGLText*>(again->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->GetString().string(), "Hello");
}

// The WCAG contrast ratio of two opaque colours.
double contrast(QColor a, QColor b)
{
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(TextWindowsTest, TypedTextIsReadableOverANewDocumentsStage)
{
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    // What the editor shows behind the text: its own white at the stored
    // opacity over the stage.
    const QColor stage = view->GetCurrentImageFrame().pixelColor(2, 2);
    const double alpha = mEditor->m2DTextEditorWindowTransparency();
    const QColor behind = QColor::fromRgbF(float(alpha + (1 - alpha) * stage.redF()),
                                           float(alpha + (1 - alpha) * stage.greenF()),
                                           float(alpha + (1 - alpha) * stage.blueF()));
    std::vector<QColor> typed;
    onModal([&](QDialog*) {
        ANTextEditorTextView* text = mEditor->mTextEditorTextView();
        // Typed over the selected starting text, then into an emptied view.
        typeText(text, QStringLiteral("Hello"));
        typed.push_back(text->attributedString().attributesAtIndex(0).effectiveForegroundColor());
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::keyClicks(text, QStringLiteral("World"));
        typed.push_back(text->attributedString().attributesAtIndex(0).effectiveForegroundColor());
        click(mEditor->mTextEditorTextOkBtn());
    });
    trigger(ANMenuTags::kTagNew2DText);
    ASSERT_EQ(typed.size(), 2u);
    for (const QColor& c : typed)
        EXPECT_GE(contrast(c, behind), 7.0) << c.name().toStdString() << " over " << behind.name().toStdString();
    // The new object keeps the colour it was typed in.
    ASSERT_NE(gSpritesSelectedSprite, nullptr);
    auto* cast = dynamic_cast<GVGLText*>(gSpritesSelectedSprite->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetString().attributesAtIndex(0).effectiveForegroundColor().rgb(), typed.back().rgb());
}

TEST_F(TextWindowsTest, CancelAndClosingAddNothing)
{
    const std::vector<GVTreeNode*> before = children();
    const bool couldUndo = um->canUndo();
    onModal([&](QDialog*) {
        typeText(mEditor->mTextEditorTextView(), QStringLiteral("Dropped"));
        click(mEditor->mTextEditorTextCancelBtn());
    });
    trigger(ANMenuTags::kTagNew2DText);
    EXPECT_EQ(root()->numberOfChildren(), int(before.size()));
    // Escape and the window's close check end the run as Cancel does.
    onModal([&](QDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    trigger(ANMenuTags::kTagNew2DText);
    onModal([&](QDialog* dialog) { mEditor->CheckIfCloseTextEditorWindow(dialog); });
    trigger(ANMenuTags::kTagNew2DText);
    onModal([&](QDialog*) { mEditor->CloseTextEditorWindow(); });
    trigger(ANMenuTags::kTagNew2DText);
    onModal([&](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    trigger(ANMenuTags::kTagNew3DText);
    EXPECT_EQ(root()->numberOfChildren(), int(before.size()));
    EXPECT_EQ(um->canUndo(), couldUndo);
    EXPECT_EQ(mUi->alerts.size(), 0u);
}

TEST_F(TextWindowsTest, ASavedDocumentListsItsTextsInItsMetadata)
{
    const auto metadataOf = [](const QString& path) {
        const std::optional<platform::Value> file = platform::plist::readFile(path);
        return file && file->isDict() ? platform::dictGet(file->toDict(), QStringLiteral("metadata")).toDict()
                                      : platform::Dict();
    };
    // Nothing to list: no entry.
    EXPECT_FALSE(metadataOf(GVMain::UntitledFilePath()).contains(QStringLiteral("alltextcontent")));

    onModal([&](QDialog*) {
        ANTextEditorTextView* text = mEditor->mTextEditorTextView();
        typeText(text, QStringLiteral("a"));
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("b"));
        click(mEditor->mTextEditorTextOkBtn());
    });
    trigger(ANMenuTags::kTagNew2DText);
    trigger(ANMenuTags::kTagNewCube);
    onModal([&](QDialog* dialog) {
        ANTextEditorTextView* text = mMain->text3DTextView();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("c\td"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("text3DOkButton")));
    });
    trigger(ANMenuTags::kTagNew3DText);
    ASSERT_EQ(root()->numberOfChildren(), 3);

    // Blanks collapse to one space, the texts follow the tree's order and
    // the cube has no text.
    const QString path = saveAsNamed(mScratch.file(QStringLiteral("Words")));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(platform::dictGet(metadataOf(path), QStringLiteral("alltextcontent")).toString(), QStringLiteral("a b c d"));
}

TEST_F(TextWindowsTest, EditingATextIsOneUndoStepAndCancelChangesNothing)
{
    GVTreeNode* item = doc()->CreateNewTextWithData(ANAttributedString(QStringLiteral("Hello")).RTFDFromRange({0, 5}),
                                                    QStringLiteral("Greeting"), QRectF(0, 0, 400, 150));
    ASSERT_NE(item, nullptr);
    QApplication::processEvents();
    auto* cast = dynamic_cast<GVGLText*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    ASSERT_TRUE(cast->canDraw());

    // Cancel: the text, the history and the drawing come back as they were.
    const bool couldRedo = um->canRedo();
    const QString undoName = um->undoActionName();
    onModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Edit 2D Text \"Greeting \"");
        EXPECT_FALSE(cast->canDraw()) << "hidden while edited";
        EXPECT_EQ(mEditor->mTextEditorTextView()->attributedString().string(), "Hello");
        typeText(mEditor->mTextEditorTextView(), QStringLiteral("Nope"));
        click(mEditor->mTextEditorTextCancelBtn());
    });
    doc()->Edit2DText(cast);
    EXPECT_EQ(cast->GetString().string(), "Hello");
    EXPECT_TRUE(cast->canDraw());
    EXPECT_EQ(um->undoActionName(), undoName);
    EXPECT_EQ(um->canRedo(), couldRedo);

    onModal([&](QDialog*) {
        typeText(mEditor->mTextEditorTextView(), QStringLiteral("World"));
        click(mEditor->mTextEditorTextOkBtn());
    });
    doc()->Edit2DText(cast);
    QApplication::processEvents();
    EXPECT_EQ(cast->GetString().string(), "World");
    EXPECT_TRUE(cast->canDraw());
    EXPECT_EQ(um->undoActionName(), "Edit 2D Text \"Greeting \"");
    um->undo();
    EXPECT_EQ(cast->GetString().string(), "Hello");
    um->redo();
    EXPECT_EQ(cast->GetString().string(), "World");
}

// Sprite > Edit Sprite on a selected text object, and (for the flat ones,
// drawn as a filled box so the middle of the view is a sure hit) a double
// click on it in the stage view, open its own window; a single press
// opens nothing.
class TextEditOpeningTest : public TextWindowsTest {
protected:
    void check(GVTreeNode* item, const QString& window, bool onStage)
    {
        GVGLView* view = mMain->workingView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(item, nullptr);
        QApplication::processEvents();
        GVSprite* sprite = item->mSpriteOfItem();
        ASSERT_NE(sprite, nullptr);
        std::vector<QString> opened;
        onModal([&](QDialog* dialog) {
            opened.push_back(dialog->objectName());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        mMain->oSpritesObj()->SelectSprite(sprite, false);
        trigger(ANMenuTags::kTagEditSprite);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], window);
        if (!onStage)
            return;
        const QPoint middle(view->width() / 2, view->height() / 2);
        // The clicks' times are set, not waited for: a loaded machine may
        // take longer than the double-click interval to handle one click.
        ANUtilities* utilities = mMain->mANUtilObj();
        ASSERT_NE(utilities, nullptr);
        double now = 1000.0;
        utilities->setClock([&now] { return now; });
        struct RestoreClock {
            ANUtilities* u;
            ~RestoreClock() { u->setClock({}); }
        } restore{utilities};
        QTest::mouseClick(view, Qt::LeftButton, {}, middle);
        QApplication::processEvents();
        EXPECT_EQ(opened.size(), 1u) << "a single press";
        now += ANUtilities::kDoubleClickInterval / 2;
        QTest::mouseClick(view, Qt::LeftButton, {}, middle);
        QApplication::processEvents();
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1], window);
    }
};

TEST_F(TextEditOpeningTest, TwoDText)
{
    check(doc()->CreateNewTextWithData(ANAttributedString(QStringLiteral("Hello")).RTFDFromRange({0, 5}),
                                       QStringLiteral("Greeting"), QRectF(0, 0, 400, 150)),
          QStringLiteral("mTextEditorWindow"), true);
}

TEST_F(TextEditOpeningTest, Counter)
{
    check(doc()->New2DCounter(), QStringLiteral("mTextEditorWindow"), true);
}

TEST_F(TextEditOpeningTest, ThreeDText)
{
    check(doc()->New3DTextWithAttributedString(ANAttributedString(QStringLiteral("Hi"))),
          QStringLiteral("text3DWindow"), false);
}

TEST_F(TextWindowsTest, StrokeControlsSetAndRemoveTheOutlineOfTheSelection)
{
    ANTextEditorTextView* text = mEditor->mTextEditorTextView();
    text->setAttributedString(ANAttributedString(QStringLiteral("Outline")));
    text->selectAll();
    mEditor->oStrokeColorWell()->setColor(Qt::blue);
    mEditor->oTextEditorStrokeWidthSlider()->setValue(3);
    ANAttributedString s = text->attributedString();
    EXPECT_EQ(s.attributesAtIndex(0).strokeWidth, -3.0);
    EXPECT_EQ(s.attributesAtIndex(6).strokeWidth, -3.0);
    ASSERT_TRUE(s.attributesAtIndex(0).strokeColor.has_value());
    EXPECT_EQ(s.attributesAtIndex(0).strokeColor->rgb(), QColor(Qt::blue).rgb());

    // Moving the selection moves the controls to the stroke found there.
    mEditor->oTextEditorStrokeWidthSlider()->blockSignals(true);
    mEditor->oTextEditorStrokeWidthSlider()->setValue(0);
    mEditor->oTextEditorStrokeWidthSlider()->blockSignals(false);
    QTextCursor c = text->textCursor();
    c.setPosition(2);
    text->setTextCursor(c);
    EXPECT_EQ(mEditor->oTextEditorStrokeWidthSlider()->value(), 3);

    // The colour panel drives the active well, not the text.
    text->selectAll();
    mEditor->oStrokeColorWell()->activate(true);
    mEditor->textRuler()->colorPanel()->setCurrentColor(Qt::green);
    s = text->attributedString();
    EXPECT_EQ(s.attributesAtIndex(0).strokeColor->rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(s.attributesAtIndex(0).effectiveForegroundColor().rgb(), QColor(Qt::black).rgb());
    mEditor->oStrokeColorWell()->deactivate();

    // Width 0 removes any outline from the selection only.
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    mEditor->oTextEditorStrokeWidthSlider()->setValue(0);
    s = text->attributedString();
    EXPECT_EQ(s.attributesAtIndex(0).strokeWidth, 0.0);
    EXPECT_FALSE(s.attributesAtIndex(0).strokeColor.has_value());
    EXPECT_EQ(s.attributesAtIndex(5).strokeWidth, -3.0);
}

TEST_F(TextWindowsTest, TransparencyIsClampedShownAndKeptInThePreferences)
{
    QSlider* slider = mEditor->o2DTextEditorWindowTransparency();
    const struct {
        int slider;
        float value;
    } cases[] = {{0, 0.05f}, {40, 0.4f}, {100, 1.0f}};
    for (const auto& c : cases) {
        slider->setValue(c.slider);
        EXPECT_FLOAT_EQ(mEditor->m2DTextEditorWindowTransparency(), c.value) << c.slider;
        EXPECT_FLOAT_EQ(mEditor->mTextEditorTextView()->backgroundAlpha(), c.value) << c.slider;
    }
    mEditor->SetTransparency2DTextEditorWindow(7.0f);
    EXPECT_FLOAT_EQ(mEditor->m2DTextEditorWindowTransparency(), 1.0f);
    mEditor->setM2DTextEditorWindowTransparency(0.3f);
    EXPECT_EQ(slider->value(), 30);
    mMain->oPrefObj()->SavePreferences();
    EXPECT_FLOAT_EQ(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("m2DTextEditorWindowTransparency"))
                        .floatValue(),
                    0.3f);
}

TEST_F(TextWindowsTest, KindsWithoutAnObjectBeepOrMakeNothing)
{
    const std::vector<GVTreeNode*> before = children();
    const size_t windows = mUi->modalWindows.size();
    const int beeps = mUi->beeps;
    EXPECT_EQ(mEditor->Open2DTextEditorWindowWithCast(nullptr, 1), nullptr);
    EXPECT_EQ(mUi->beeps, beeps + 1);
    EXPECT_EQ(mUi->modalWindows.size(), windows) << "no window for kind 1";
    // OK on a new counter makes nothing.
    onModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "New 2D Counter");
        typeText(mEditor->mTextEditorTextView(), QStringLiteral("[00]"));
        click(mEditor->mTextEditorTextOkBtn());
    });
    EXPECT_EQ(mEditor->Open2DTextEditorWindowWithCast(nullptr, AN2DTextEditor::kCounterKind), nullptr);
    EXPECT_EQ(root()->numberOfChildren(), int(before.size()));
    // The morphing text makes nothing and asks nothing.
    mMain->NewObjectOfTag(4019);
    EXPECT_EQ(root()->numberOfChildren(), int(before.size()));
    EXPECT_EQ(mUi->beeps, beeps + 1);
}

TEST_F(TextWindowsTest, CounterTextIsCheckedBeforeItIsApplied)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Cannot set an empty string."},
        {"no brackets", "The [ is missed"},
        {"[00", "The ] is missed"},
        {"]00[", "The ] must go after the ["},
        {"[]", "You must enter a value between the brackets. E.g. [123] or [12.00]"},
        {"[.]", "You must enter a value between the brackets. E.g. [123] or [12.00]"},
        {"a.b [0]", "You must enter a value between the brackets. E.g. [123] or [12.00]"},
        {"[0]", ""},
        {"The [00.00] is dynamic", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AN2DTextEditor::CounterTextError(QString::fromUtf8(c.text)), QString::fromUtf8(c.error)) << c.text;

    // Through the window: a refused text keeps it open, then OK applies.
    trigger(ANMenuTags::kTagNew2DCounter);
    ASSERT_NE(gSpritesSelectedSprite, nullptr);
    auto* counter = dynamic_cast<GVGL2DCounter*>(gSpritesSelectedSprite->mCastOfSprite());
    ASSERT_NE(counter, nullptr);
    const QString original = counter->GetString().string();
    mUi->expectAlerts(1);
    onModal([&](QDialog* dialog) {
        typeText(mEditor->mTextEditorTextView(), QStringLiteral("Score"));
        click(mEditor->mTextEditorTextOkBtn());
        EXPECT_TRUE(dialog->isVisible()) << "refused text keeps the editor open";
        QTest::keyClicks(mEditor->mTextEditorTextView(), QStringLiteral(" [000]"));
        click(mEditor->mTextEditorTextOkBtn());
    });
    mMain->Edit2DCounter(counter);
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, "Counter:");
    EXPECT_EQ(mUi->alerts[0].message, "The [ is missed");
    EXPECT_EQ(counter->GetString().string(), "Score [000]");
    EXPECT_TRUE(counter->canDraw());
    um->undo();
    EXPECT_EQ(counter->GetString().string(), original);
    um->redo();
    EXPECT_EQ(counter->GetString().string(), "Score [000]");
}

TEST_F(TextWindowsTest, ThreeDTextDialogRefusesEmptyTextMakesAndEditsTexts)
{
    const std::vector<GVTreeNode*> before = children();
    mUi->expectAlerts(1);
    onModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "3D Text");
        ANTextEditorTextView* text = mMain->text3DTextView();
        const ANAttributedString start = text->attributedString();
        EXPECT_EQ(start.string(), "Animora");
        EXPECT_EQ(start.attributesAtIndex(0).effectiveFont().pointSize, 140.0);
        EXPECT_EQ(start.attributesAtIndex(0).effectiveForegroundColor().rgb(), QColor(Qt::black).rgb());
        EXPECT_EQ(text->textCursor().selectedText(), "Animora");
        QTest::keyClick(text, Qt::Key_Delete);
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("text3DOkButton"));
        click(ok);
        EXPECT_TRUE(dialog->isVisible()) << "an empty text keeps the dialog open";
        QTest::keyClicks(text, QStringLiteral("Hi"));
        click(ok);
    });
    trigger(ANMenuTags::kTagNew3DText);
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, "3D Text:");
    EXPECT_EQ(mUi->alerts[0].message, "Cannot set an empty string.");
    GVTreeNode* item = added(before);
    ASSERT_NE(item, nullptr);
    auto* cast = dynamic_cast<GVGL3DText*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetString().string(), "Hi");
    EXPECT_EQ(gSpritesSelectedSprite, item->mSpriteOfItem());
    EXPECT_EQ(item->mSpriteOfItem()->name(), "Hi");

    // Editing: one undo step that brings the text and the width back.
    const float width = item->mSpriteOfItem()->GetTimeParameter(6);
    onModal([&](QDialog* dialog) {
        EXPECT_EQ(mMain->text3DTextView()->attributedString().string(), "Hi");
        QTest::keyClick(mMain->text3DTextView(), Qt::Key_End);
        QTest::keyClicks(mMain->text3DTextView(), QStringLiteral("Hi"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("text3DOkButton")));
    });
    EXPECT_EQ(mMain->New3DText(cast), nullptr);
    EXPECT_EQ(cast->GetString().string(), "HiHi");
    EXPECT_GT(item->mSpriteOfItem()->GetTimeParameter(6), width * 1.5f);
    EXPECT_EQ(um->undoActionName(), "Edit 3DText");
    um->undo();
    EXPECT_EQ(cast->GetString().string(), "Hi");
    EXPECT_NEAR(item->mSpriteOfItem()->GetTimeParameter(6), width, width * 1e-4f);
    um->undo();
    EXPECT_EQ(added(before), nullptr) << "the new text goes with the next undo";
}

// A family typed into the ruler's family field, key by key wherever the
// keyboard's focus is (as a person types), is applied once it is
// confirmed; until then the keys stay in the field, so the selected text
// is neither replaced by the rest of the name nor closed by its Return.
TEST_F(TextWindowsTest, AFamilyTypedIntoTheRulerKeepsTheTextAndTheWindow)
{
    const auto typeAtFocus = [](const QString& keys) {
        for (const QChar c : keys) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, c.toLatin1());
        }
    };
    struct Case {
        const char* window;
        std::function<void()> open;
        std::function<ANTextEditorTextView*()> view;
    };
    const Case cases[] = {
        {"2D text", [&] { trigger(ANMenuTags::kTagNew2DText); }, [&] { return mEditor->mTextEditorTextView(); }},
        {"3D text", [&] { trigger(ANMenuTags::kTagNew3DText); }, [&] { return mMain->text3DTextView(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool ran = false;
        onModal([&](QDialog* dialog) {
            ran = true;
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            ANTextEditorTextView* view = c.view();
            typeText(view, QStringLiteral("Quiz"));
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QFontComboBox* family = view->window()->findChild<ANTextRuler*>()->fontFamily();
            QTest::mouseDClick(family->lineEdit(), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(QApplication::focusWidget() == family || family->isAncestorOf(QApplication::focusWidget()));
            family->lineEdit()->selectAll();
            typeAtFocus(QStringLiteral("Monospace"));
            EXPECT_EQ(view->attributedString().string(), "Quiz") << "the name's keys went into the text";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible()) << "the family's Return closed the window";
            EXPECT_EQ(view->attributedString().string(), "Quiz");
            EXPECT_EQ(view->attributedString().attributesAtIndex(0).effectiveFont().family, "Monospace");
            EXPECT_EQ(QApplication::focusWidget(), view) << "typing goes on in the text";
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        c.open();
        EXPECT_TRUE(ran);
    }
}

// The stage window's text commands act on every selected text at once,
// one undo step each: alignment on the 2D text (every paragraph) but not
// the 3D one, colour and font on both, nothing on the cube; a command that
// changes nothing, or comes without a current sprite, adds no step.
TEST_F(TextWindowsTest, TheStageWindowsTextCommandsChangeTheSelectedTextsInOneStep)
{
    GVStageWindow* window = mMain->oStageWindow();
    GVSprites* sprites = mMain->oSpritesObj();
    GVGLView* view = mMain->workingView();
    ASSERT_TRUE(window && sprites && view);
    const std::vector<GVTreeNode*> before = children();
    onModal([&](QDialog*) {
        ANTextEditorTextView* text = mEditor->mTextEditorTextView();
        typeText(text, QStringLiteral("Top"));
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("Bottom"));
        click(mEditor->mTextEditorTextOkBtn());
    });
    trigger(ANMenuTags::kTagNew2DText);
    GVTreeNode* node2D = added(before);
    onModal([&](QDialog* dialog) {
        typeText(mMain->text3DTextView(), QStringLiteral("Solid"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("text3DOkButton")));
    });
    trigger(ANMenuTags::kTagNew3DText);
    const std::vector<GVTreeNode*> with2D = [&] {
        std::vector<GVTreeNode*> v = before;
        v.push_back(node2D);
        return v;
    }();
    GVTreeNode* node3D = added(with2D);
    trigger(ANMenuTags::kTagNewCube);
    ASSERT_TRUE(node2D && node3D);
    GVSprite* s2D = node2D->mSpriteOfItem();
    GVSprite* s3D = node3D->mSpriteOfItem();
    auto* text = dynamic_cast<GVGLText*>(s2D->mCastOfSprite());
    auto* solid = dynamic_cast<GVGL3DText*>(s3D->mCastOfSprite());
    ASSERT_TRUE(text && solid);
    ASSERT_EQ(text->GetString().string(), QStringLiteral("Top\nBottom"));
    const ANAttributedString text0 = text->GetString(), solid0 = solid->GetString();
    // The three made last are selected; the cube is the current sprite.
    sprites->SelectSprite(nullptr, false);
    for (GVTreeNode* node : children())
        if (std::find(before.begin(), before.end(), node) == before.end()) {
            sprites->SelectSprite(node->mSpriteOfItem(), true);
            // The cube stands aside, so the stage shows the texts.
            if (node != node2D && node != node3D)
                node->mSpriteOfItem()->SetTimeParameter(0, 5000.0f);
        }
    ASSERT_NE(gSpritesSelectedSprite, nullptr);
    QApplication::processEvents();
    um->removeAllActions();

    // New texts are centred: to the right.
    ASSERT_EQ(text0.paragraphAlignmentAtIndex(0), platform::TextAlignment::Center);
    QPushButton right;
    platform::setTag(&right, 1);
    window->ChangeTextAlignment(&right);
    QApplication::processEvents(); // the step closes with the event that sent the command
    for (qsizetype i : {qsizetype(0), text->GetString().length() - 1})
        EXPECT_EQ(text->GetString().paragraphAlignmentAtIndex(i), platform::TextAlignment::Right) << i;
    EXPECT_EQ(solid->GetString(), solid0) << "3D text takes no alignment";
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Align Text to Right"));
    window->ChangeTextAlignment(&right);
    QApplication::processEvents();
    um->undo();
    EXPECT_EQ(text->GetString(), text0) << "the second, changing nothing, added no step";
    EXPECT_FALSE(um->canUndo());
    um->redo();

    const int redBefore = redPixels(view->GetCurrentImageFrame());
    QObject red;
    red.setProperty("color", QColor(Qt::red));
    window->ChangeTextForeColor(&red);
    QApplication::processEvents();
    for (const ANAttributedString& string : {text->GetString(), solid->GetString()}) {
        EXPECT_EQ(string.attributesAtIndex(0).effectiveForegroundColor(), QColor(Qt::red));
        EXPECT_EQ(string.attributesAtIndex(string.length() - 1).effectiveForegroundColor(), QColor(Qt::red));
    }
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Change Font Color"));
    EXPECT_GT(redPixels(view->GetCurrentImageFrame()), redBefore + 200) << "the stage draws the red texts";

    QFont font(QStringLiteral("URW Bookman [urw]"));
    font.setPointSizeF(30.5);
    font.setBold(true);
    window->changeFont(font);
    QApplication::processEvents();
    for (const ANAttributedString& string : {text->GetString(), solid->GetString()}) {
        const platform::TextFont got = string.attributesAtIndex(string.length() - 1).effectiveFont();
        // The panel's "Family [foundry]": the family, the foundry beside it.
        EXPECT_EQ(got, (platform::TextFont{QStringLiteral("URW Bookman"), 30.5, true, false, QStringLiteral("urw")}));
    }
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Font URW Bookman - 30 pt."));

    // Three steps, taken back one by one to the texts as they were made.
    um->undo();
    um->undo();
    um->undo();
    EXPECT_EQ(text->GetString(), text0);
    EXPECT_EQ(solid->GetString(), solid0);
    EXPECT_FALSE(um->canUndo());

    // Without a current sprite nothing changes.
    sprites->SelectSprite(nullptr, false);
    ASSERT_EQ(gSpritesSelectedSprite, nullptr);
    window->ChangeTextForeColor(&red);
    window->ChangeTextAlignment(&right);
    QApplication::processEvents();
    EXPECT_EQ(text->GetString(), text0);
    EXPECT_FALSE(um->canUndo());
}

// Text in a family the font menu lists with its foundry ("URW Bookman
// [urw]", pasted from a word processor as "URW Bookman") or in a generic
// family chosen in the ruler's menu is drawn on the stage and outlined in
// that family, not in the font that stands in for a missing one; editing
// the text again, the ruler shows the family.
class TextFamiliesTest : public TextWindowsTest {
protected:
    enum class Way { Pasted, ChosenInTheRuler };
    struct Case {
        const char* family;
        Way way;
        bool drawsAsTheStandIn; // the generic sans-serif family is the system font
        const char* kept = nullptr; // the family the text keeps, when not the one chosen
    };

    void SetUp() override
    {
        TextWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("URW Bookman [urw]")))
            << "the tests' fonts (tests/fixtures/fonts.conf, fonts-urw-base35) list URW Bookman with its foundry";
    }

    // "Quiz" in the family, in red at 60 points, pasted over the whole
    // text; a family chosen in the ruler is chosen after the paste.
    static void setText(ANTextEditorTextView* view, const Case& c)
    {
        const QString pasted = c.way == Way::Pasted ? QString::fromUtf8(c.family) : QStringLiteral("No Such Family 42");
        auto* mime = new QMimeData;
        mime->setHtml(QStringLiteral("<span style=\"font-family:'%1'; font-size:60pt; color:#e00000\">Quiz</span>")
                          .arg(pasted));
        QApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(view->attributedString().string(), "Quiz");
        if (c.way != Way::ChosenInTheRuler)
            return;
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        // Typed into the family menu's field, as its list offers it.
        QLineEdit* field = rulerOf(view)->fontFamily()->lineEdit();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.family));
        QTest::keyClick(field, Qt::Key_Return);
    }
    static ANTextRuler* rulerOf(QWidget* view) { return view->window()->findChild<ANTextRuler*>(); }
    // The family the ruler shows for a text opened again for editing
    // (all of it selected), then the window closed with Escape.
    static QString shownFamily(QDialog* dialog, ANTextEditorTextView* view)
    {
        const QString shown = rulerOf(view)->fontFamily()->currentText();
        QTest::keyClick(dialog, Qt::Key_Escape);
        return shown;
    }
    static bool showsFamily(const QString& shown, const QString& family)
    {
        return shown == family || shown.startsWith(family + QStringLiteral(" ["));
    }
    static int differingPixels(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 96;
            }
        return n;
    }

    struct Drawn {
        QImage stage;      // the stage with the new 2D text
        QString family2D;  // the family the 2D text keeps
        QString shown2D;   // what the ruler shows editing it again
        std::vector<GVGL3DText::CapOutline> outlines;
        QString family3D;
        QString shown3D;
    };
    // A new 2D text and a new 3D text set as the case says, made through
    // the Objects menu's windows; both undone after.
    Drawn draw(const Case& c)
    {
        Drawn d;
        const std::vector<GVTreeNode*> before = children();
        onModal([&](QDialog*) {
            setText(mEditor->mTextEditorTextView(), c);
            click(mEditor->mTextEditorTextOkBtn());
        });
        trigger(ANMenuTags::kTagNew2DText);
        GVTreeNode* item = added(before);
        auto* text = item ? dynamic_cast<GVGLText*>(item->mSpriteOfItem()->mCastOfSprite()) : nullptr;
        if (!text) {
            ADD_FAILURE() << c.family << ": no 2D text";
            return d;
        }
        d.stage = mMain->workingView()->GetCurrentImageFrame();
        d.family2D = text->GetString().attributesAtIndex(0).effectiveFont().family;
        onModal([&](QDialog* dialog) { d.shown2D = shownFamily(dialog, mEditor->mTextEditorTextView()); });
        doc()->Edit2DText(text);
        um->undo();

        onModal([&](QDialog* dialog) {
            setText(mMain->text3DTextView(), c);
            click(dialog->findChild<QPushButton*>(QStringLiteral("text3DOkButton")));
        });
        trigger(ANMenuTags::kTagNew3DText);
        item = added(before);
        auto* solid = item ? dynamic_cast<GVGL3DText*>(item->mSpriteOfItem()->mCastOfSprite()) : nullptr;
        if (!solid) {
            ADD_FAILURE() << c.family << ": no 3D text";
            return d;
        }
        d.outlines = solid->mVertexArray();
        d.family3D = solid->GetString().attributesAtIndex(0).effectiveFont().family;
        onModal([&](QDialog* dialog) { d.shown3D = shownFamily(dialog, mMain->text3DTextView()); });
        mMain->New3DText(solid);
        um->undo();
        EXPECT_EQ(children().size(), before.size());
        return d;
    }
};

TEST_F(TextFamiliesTest, FamiliesWithAFoundryAndGenericFamiliesAreDrawnInThemAndShownInTheRuler)
{
    const Drawn standIn = draw({"No Such Family 42", Way::Pasted, true});
    ASSERT_FALSE(standIn.stage.isNull());
    ASSERT_FALSE(standIn.outlines.empty());
    const Case cases[] = {
        {"URW Bookman", Way::Pasted, false},
        // As the menu lists it: the text keeps the family without the
        // foundry, which other machines and programs name otherwise.
        {"URW Bookman [urw]", Way::ChosenInTheRuler, false, "URW Bookman"},
        {"Serif", Way::ChosenInTheRuler, false},
        {"Monospace", Way::ChosenInTheRuler, false},
        {"Sans Serif", Way::ChosenInTheRuler, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const QString family = QString::fromUtf8(c.kept ? c.kept : c.family);
        const Drawn d = draw(c);
        EXPECT_EQ(d.family2D, family);
        EXPECT_EQ(d.family3D, family);
        EXPECT_TRUE(showsFamily(d.shown2D, family)) << d.shown2D.toStdString();
        EXPECT_TRUE(showsFamily(d.shown3D, family)) << d.shown3D.toStdString();
        if (c.drawsAsTheStandIn)
            continue;
        EXPECT_GT(differingPixels(d.stage, standIn.stage), 200) << "2D text drawn in the stand-in font";
        EXPECT_TRUE(d.outlines != standIn.outlines) << "3D text outlined in the stand-in font";
    }
}

// P052 comes in two foundries that draw apart (their hinting differs;
// their outlines are the same, so the 3D text cannot tell them). Chosen in
// the ruler with each, the text keeps the family, draws on the stage in
// the foundry chosen, as the editor showed it, and shows that choice in
// the ruler when edited again.
TEST_F(TextFamiliesTest, AFamilyOfTwoFoundriesIsDrawnInTheOneChosen)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("P052 [UKWN]")));
    const Drawn urw = draw({"P052 [urw]", Way::ChosenInTheRuler, false});
    const Drawn ukwn = draw({"P052 [UKWN]", Way::ChosenInTheRuler, false});
    ASSERT_FALSE(urw.stage.isNull());
    ASSERT_FALSE(ukwn.stage.isNull());
    for (const Drawn* d : {&urw, &ukwn}) {
        EXPECT_EQ(d->family2D.toStdString(), "P052");
        EXPECT_EQ(d->family3D.toStdString(), "P052");
    }
    EXPECT_EQ(urw.shown2D.toStdString(), "P052 [urw]");
    EXPECT_EQ(urw.shown3D.toStdString(), "P052 [urw]");
    EXPECT_EQ(ukwn.shown2D.toStdString(), "P052 [UKWN]");
    EXPECT_EQ(ukwn.shown3D.toStdString(), "P052 [UKWN]");
    // Scaled onto the stage, about thirty pixels of the letters differ
    // plainly; one foundry for both differs in none.
    EXPECT_GT(differingPixels(urw.stage, ukwn.stage), 10) << "both foundries drawn alike on the stage";
}

} // namespace

