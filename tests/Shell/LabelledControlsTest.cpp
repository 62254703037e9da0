// Every control of the inspector's pages, the text ruler and the 3D Text
// window, walked as a user walks them in the launched editor under a
// window manager: each control is found by the words beside it (its
// caption, its own title, or an item it lists), numbers are typed key by
// key wherever the keyboard is and confirmed with Return, Tab or a click
// elsewhere, pop-up items are picked by their text from the opened list,
// check boxes and buttons are clicked. Each step checks the value the
// document then holds, the page shown and, for the stage background, what
// the stage and an exported frame draw.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Inspector/ANTextRuler.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorLinksPage.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Text/ANAttributedString.h"
#include "tests/ExportMovie/ExportFakes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <functional>
#include <optional>
#include <set>

using namespace shelltest;
using filetest::FileCommandsFixture;
using platform::ANAttributedString;

namespace {

// Where a control is met: an inspector tab (with the object it is shown
// for), or the ruler of a text window opened from the Objects menu.
enum class Place { StageTab, GeometryTab, SurfacesTab, ObjectTab, Text2D, Text3D };

// What the user does with it.
enum class Gesture {
    TypeReturn, // a number typed into the field beside the caption, then Return
    TypeTab,    // ... then Tab
    TypeLeave,  // ... then a click into the text the ruler edits
    StepUp,     // the Up key in the field
    Pick,       // the pop-up listing the item opened, the item clicked
    Click,      // the check box or button with that title clicked
};

// What a step reads back: the current sprite (the object the row made), or
// the text the window made.
struct Subject {
    GVSprite* sprite = nullptr;
    ANAttributedString text;
};

// A row's object: none, or the one of the row before.
constexpr int kNoObject = 0;
constexpr int kSameObject = -1;

struct Row {
    const char* control; // the caption or title a user reads (for a pop-up, what it is for)
    Place place;
    int objectTag;       // the Objects menu item making the current sprite, kNoObject or kSameObject
    Gesture gesture;
    const char* input;   // what is typed or picked
    // The value the control stands for, as the document holds it.
    std::function<QVariant(const Subject&)> read;
    // What it must hold after the step, from what it held before.
    std::function<QVariant(const QVariant& before)> expected;
    // Further checks after the step (the page shown, pixels drawn).
    std::function<void()> more = {};
};

std::function<QVariant(const QVariant&)> is(QVariant value)
{
    return [value](const QVariant&) { return value; };
}
QVariant toggled(const QVariant& before) { return !before.toBool(); }

int tabOf(Place place)
{
    switch (place) {
    case Place::StageTab: return 0;
    case Place::GeometryTab: return 1;
    case Place::SurfacesTab: return 2;
    case Place::ObjectTab: return 3;
    default: return -1;
    }
}

const char* placeName(Place place)
{
    const char* names[] = {"stage tab", "geometry tab", "surfaces tab", "object tab", "2D text window", "3D Text window"};
    return names[int(place)];
}

bool shown(QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// The field in the row of a caption: the first line edit or spin box to
// the right of a label showing exactly that text, in the label's grid.
QWidget* fieldBeside(QWidget* root, const QString& caption)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text() != caption)
            continue;
        // The label's grid: its parent's layout or one nested in it.
        std::function<QGridLayout*(QLayout*)> holding = [&](QLayout* layout) -> QGridLayout* {
            if (!layout)
                return nullptr;
            if (auto* g = qobject_cast<QGridLayout*>(layout); g && g->indexOf(label) >= 0)
                return g;
            for (int i = 0; i < layout->count(); ++i)
                if (QGridLayout* g = holding(layout->itemAt(i)->layout()))
                    return g;
            return nullptr;
        };
        QGridLayout* grid = holding(label->parentWidget() ? label->parentWidget()->layout() : nullptr);
        if (!grid)
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        for (int c = column + 1; c < grid->columnCount(); ++c) {
            QLayoutItem* item = grid->itemAtPosition(row, c);
            QWidget* w = item ? item->widget() : nullptr;
            if (w && w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)))
                return w;
        }
    }
    return nullptr;
}

// The one shown pop-up that lists an item of that text.
QComboBox* popUpListing(QWidget* root, const QString& item)
{
    QComboBox* found = nullptr;
    for (QComboBox* box : root->findChildren<QComboBox*>())
        if (box->isVisible() && box->findText(item) >= 0) {
            if (found)
                return nullptr;
            found = box;
        }
    return found;
}

// The one shown button with that title.
QAbstractButton* buttonTitled(QWidget* root, const QString& title)
{
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == title) {
            if (found)
                return nullptr;
            found = b;
        }
    return found;
}

// Keys typed one by one wherever the keyboard is, as a person types.
void typeAtFocus(const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, c.toLatin1());
    }
}

void keyAtFocus(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
    QApplication::processEvents();
}

// A click where a check box takes it (its box), elsewhere in the middle.
void clickButton(QAbstractButton* b)
{
    QPoint at = b->rect().center();
    if (auto* box = qobject_cast<QCheckBox*>(b)) {
        QStyleOptionButton option;
        option.initFrom(box);
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    QTest::mouseClick(b, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// Opens the pop-up with a click and clicks the item of that text in its
// list. A release too soon after the opening press is taken by the list
// for the end of that press, so the click is given again until the list
// closes.
void pickItem(QComboBox* box, const QString& item)
{
    ASSERT_TRUE(shown(box));
    const int index = box->findText(item);
    ASSERT_GE(index, 0);
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); })) << "the list did not open";
    const QRect rect = list->visualRect(box->model()->index(index, box->modelColumn()));
    ASSERT_TRUE(rect.isValid());
    QTest::mouseMove(list->viewport(), rect.center());
    EXPECT_TRUE(waitFor([&] {
        if (list->isVisible())
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        return !list->isVisible();
    })) << "the list stayed open";
    QApplication::processEvents();
}

// How far apart two colours are, channel by channel.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class LabelledControlsTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(mManager.running()) << "openbox did not take the test display";
        ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
        ASSERT_TRUE(mDir.isValid());
        mMain->setExportMonitor(&mMonitor);
        um = ANUndo::sharedUndoManager();
    }
    void TearDown() override
    {
        mMain->setExportMonitor(nullptr);
        FileCommandsFixture::TearDown();
    }

    GVInspector* inspector() const { return mMain->mInspectorObj(); }
    ANBackground* background() const { return mMain->oBackgroundObj(); }

    // The modal window is shown and active, the script runs on it with
    // real events, and the window's own result is the answer of its run.
    void onModal(std::function<void(QDialog*)> script)
    {
        mUi->onModal = [this, script](QDialog* dialog) {
            dialog->show();
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            dialog->setResult(-100);
            script(dialog);
            mUi->modalAnswers.push_back(dialog->isVisible() ? 0 : dialog->result());
        };
    }
    static QPushButton* okButtonOf(QDialog* dialog)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("OK"))
                return b;
        return nullptr;
    }
    // The text window the row names, its text view.
    ANTextEditorTextView* textViewOf(Place place) const
    {
        return place == Place::Text2D ? mMain->textEditor()->mTextEditorTextView() : mMain->text3DTextView();
    }
    // A new object from the Objects menu, its window (when it has one)
    // confirmed with OK as it opens.
    GVSprite* makeObject(int tag)
    {
        if (tag == ANMenuTags::kTagNew2DText || tag == ANMenuTags::kTagNew3DText)
            onModal([](QDialog* dialog) { QTest::mouseClick(okButtonOf(dialog), Qt::LeftButton); });
        const std::vector<GVTreeNode*> before = children();
        GVSprite* made = newObject(tag);
        mUi->onModal = {};
        GVTreeNode* item = added(before);
        return item && item->mSpriteOfItem() == made ? made : nullptr;
    }
    void showTab(int tab)
    {
        QAbstractButton* button = inspector()->tabSelectorBtn()->button(tab);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_EQ(inspector()->SelectedTabViewTag(), tab);
    }
    // Scrolls the inspector's pages so that the control shows, as a user
    // scrolls to it.
    static void reveal(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w);
                break;
            }
        QApplication::processEvents();
    }

    // The gesture of a row on the controls under `root`. `leaveTo` is where
    // a click leaves a field.
    void perform(const Row& row, QWidget* root, QWidget* leaveTo)
    {
        const QString control = QString::fromUtf8(row.control);
        const QString input = QString::fromUtf8(row.input);
        switch (row.gesture) {
        case Gesture::TypeReturn:
        case Gesture::TypeTab:
        case Gesture::TypeLeave:
        case Gesture::StepUp: {
            QWidget* field = fieldBeside(root, control);
            if (!field && (row.place == Place::Text2D || row.place == Place::Text3D)) {
                // The ruler's fields carry no caption: the family field and
                // the size field, which reads in points.
                auto* ruler = root->findChild<ANTextRuler*>();
                field = control == QLatin1String("family") ? static_cast<QWidget*>(ruler->fontFamily())
                                                          : static_cast<QWidget*>(ruler->fontSize());
            }
            ASSERT_TRUE(shown(field)) << "no field beside the caption";
            reveal(field);
            auto* box = qobject_cast<QComboBox*>(field);
            QWidget* target = box && box->lineEdit() ? box->lineEdit() : field;
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
            QApplication::processEvents();
            ASSERT_TRUE(QApplication::focusWidget() && (QApplication::focusWidget() == field
                                                        || field->isAncestorOf(QApplication::focusWidget())))
                << "a click does not put the keyboard in the field";
            if (row.gesture == Gesture::StepUp) {
                keyAtFocus(Qt::Key_Up);
                return;
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            typeAtFocus(input);
            if (row.gesture == Gesture::TypeReturn)
                keyAtFocus(Qt::Key_Return);
            else if (row.gesture == Gesture::TypeTab)
                keyAtFocus(Qt::Key_Tab);
            else
                QTest::mouseClick(leaveTo, Qt::LeftButton, {}, QPoint(leaveTo->width() - 4, leaveTo->height() - 4));
            QApplication::processEvents();
            return;
        }
        case Gesture::Pick: {
            QComboBox* box = popUpListing(root, input);
            ASSERT_NE(box, nullptr) << "no one pop-up lists the item";
            reveal(box);
            pickItem(box, input);
            return;
        }
        case Gesture::Click: {
            QAbstractButton* button = buttonTitled(root, control);
            ASSERT_TRUE(shown(button)) << "no button of that title";
            reveal(button);
            clickButton(button);
            return;
        }
        }
    }

    static void expectValue(const QVariant& got, const QVariant& wanted)
    {
        EXPECT_EQ(got, wanted) << "the document holds " << got.toString().toStdString() << " ("
                               << got.typeName() << "), not " << wanted.toString().toStdString();
    }

    // A row on an inspector tab: its object made (or the selection
    // emptied), its tab chosen with a click, the gesture on that page.
    void walkInspectorRow(const Row& row)
    {
        GVSprite* sprite = nullptr;
        if (row.objectTag == kSameObject) {
            sprite = mLastObject;
            ASSERT_NE(sprite, nullptr);
        } else if (row.objectTag != kNoObject) {
            sprite = mLastObject = makeObject(row.objectTag);
            ASSERT_NE(sprite, nullptr);
        } else {
            mMain->oSpritesObj()->SelectSprite(nullptr, false);
            settle();
        }
        ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
        showTab(tabOf(row.place));
        QWidget* page = inspector()->inspectorTabView()->currentWidget();
        const QVariant before = row.read(Subject{sprite, {}});
        perform(row, page, nullptr);
        settle();
        expectValue(row.read(Subject{sprite, {}}), row.expected(before));
        EXPECT_EQ(inspector()->SelectedTabViewTag(), tabOf(row.place)) << "the page shown changed";
        EXPECT_EQ(inspector()->currentSprite(), sprite);
        if (row.more)
            row.more();
    }

    // A row on the ruler of a text window: "Quiz" typed over the starting
    // text and selected, the gesture, then OK; the text the window made
    // holds the value.
    void walkRulerRow(const Row& row)
    {
        const std::vector<GVTreeNode*> before = children();
        QVariant start;
        bool ran = false;
        onModal([&](QDialog* dialog) {
            ran = true;
            ANTextEditorTextView* view = textViewOf(row.place);
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(view, QStringLiteral("Quiz"));
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            ASSERT_EQ(QApplication::focusWidget(), view);
            start = row.read(Subject{nullptr, view->attributedString()});
            perform(row, view->window(), view->viewport());
            EXPECT_TRUE(dialog->isVisible()) << "the step closed the window";
            EXPECT_EQ(view->attributedString().string(), QStringLiteral("Quiz")) << "keys went into the text";
            // A click into the text to leave a field moves its cursor.
            if (row.gesture != Gesture::TypeLeave) {
                EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("Quiz")) << "the selection was lost";
            }
            // Return and a pick hand the keyboard back to the text; Tab
            // and the arrows keep it where the user put it.
            if (row.gesture == Gesture::TypeReturn || row.gesture == Gesture::Click) {
                EXPECT_EQ(QApplication::focusWidget(), view) << "typing does not go on in the text";
            } else if (row.gesture == Gesture::StepUp) {
                EXPECT_NE(QApplication::focusWidget(), view) << "the arrows took the keyboard from the field";
            }
            QTest::mouseClick(okButtonOf(dialog), Qt::LeftButton);
        });
        trigger(row.place == Place::Text2D ? ANMenuTags::kTagNew2DText : ANMenuTags::kTagNew3DText, true);
        mUi->onModal = {};
        ASSERT_TRUE(ran);
        GVTreeNode* item = added(before);
        ASSERT_NE(item, nullptr) << "OK made no text";
        GVGLObject* cast = item->mSpriteOfItem()->mCastOfSprite();
        ANAttributedString made;
        if (auto* text = dynamic_cast<GVGLText*>(cast))
            made = text->GetString();
        else if (auto* solid = dynamic_cast<GVGL3DText*>(cast))
            made = solid->GetString();
        ASSERT_EQ(made.string(), QStringLiteral("Quiz"));
        expectValue(row.read(Subject{nullptr, made}), row.expected(start));
        if (row.more)
            row.more();
    }

    // The stage as drawn, and a frame exported through File > Export
    // Pictures at the play head.
    QImage stage() { return drawnStageIn(mMain->workingView()); }
    QImage exportedFrame()
    {
        platform::Dict& prefs = mMain->oPrefObj()->mPrefDict();
        prefs[QStringLiteral("exportFrameWidth")] = 64;
        prefs[QStringLiteral("exportFrameHeight")] = 40;
        prefs[QStringLiteral("exportFrameWhichFrames")] = 0; // the frame under the play head
        prefs[QStringLiteral("exportFrameFPS")] = 60.0;
        prefs[QStringLiteral("exportFrameFormat")] = QStringLiteral("PNG");
        const QString stem = mDir.filePath(QStringLiteral("Frame%1").arg(++mExports));
        mUi->savePanelAnswers.push_back(stem);
        mMain->ExportPicture();
        EXPECT_TRUE(waitForEnd());
        const QStringList written =
            QDir(mDir.path()).entryList({QFileInfo(stem).fileName() + QStringLiteral("_*.png")}, QDir::Files);
        EXPECT_EQ(written.size(), 1) << written.join(QLatin1Char(' ')).toStdString();
        return written.isEmpty() ? QImage() : QImage(mDir.filePath(written.first()));
    }
    // The colour at a fraction of the picture's width and height.
    static QColor at(const QImage& image, double fx, double fy)
    {
        return image.pixelColor(std::clamp(int(fx * image.width()), 0, image.width() - 1),
                                std::clamp(int(fy * image.height()), 0, image.height() - 1));
    }
    // The background's pages: which of its captions are shown.
    QStringList backgroundCaptionsShown() const
    {
        QStringList out;
        QWidget* page = inspector()->inspectorTabView()->widget(0);
        for (const char* caption : {"Color", "From", "To", "Angle"})
            for (QLabel* label : page->findChildren<QLabel*>())
                if (label->text() == QLatin1String(caption) && label->isVisible())
                    out << QString::fromLatin1(caption);
        return out;
    }

    testsupport::ScopedWindowManager mManager;
    RoutingFilter mFilter;
    exporttest::FakeMonitor mMonitor;
    QTemporaryDir mDir;
    int mExports = 0;
    GVSprite* mLastObject = nullptr;
    platform::UndoManager* um = nullptr;
};

const QColor kSingle(40, 200, 60);
const QColor kFrom(230, 30, 30);
const QColor kTo(30, 30, 230);

TEST_F(LabelledControlsTest, EveryControlDoesWhatItsLabelSays)
{
    using Tags = ANMenuTags;
    // The background's colours, told apart in the pixels.
    background()->SetColor(kSingle, 0);
    background()->SetColor(kFrom, 1);
    background()->SetColor(kTo, 2);
    inspector()->SetStageBackgroundOutlets(background());
    // A new document shows what it holds: one colour.
    ASSERT_EQ(background()->mColorFillMode(), ANBackground::kColorUnique);
    EXPECT_EQ(inspector()->stagePage()->backgroundColorPopUp()->currentText(), QStringLiteral("Single Color"));

    GVGLManager* d = doc();
    ANBackground* bg = background();
    const auto fillMode = [bg](const Subject&) { return QVariant(bg->mColorFillMode()); };
    const auto channel = [](int code) {
        return [code](const Subject& s) { return QVariant(double(s.sprite->GetTimeParameter(code))); };
    };
    const auto cast = [](const Subject& s) { return s.sprite->mCastOfSprite(); };
    const auto firstChar = [](const Subject& s) { return s.text.attributesAtIndex(0); };
    const auto pointSize = [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().pointSize); };

    // What the stage and an exported frame draw for each background choice.
    QComboBox* fillPopUp = inspector()->stagePage()->backgroundColorPopUp();
    const auto drawsSingle = [this, fillPopUp] {
        EXPECT_EQ(fillPopUp->currentText(), QStringLiteral("Single Color"));
        EXPECT_EQ(backgroundCaptionsShown(), QStringList{QStringLiteral("Color")});
        for (const QImage& image : {stage(), exportedFrame()}) {
            ASSERT_FALSE(image.isNull());
            EXPECT_LE(distance(at(image, 0.05, 0.05), kSingle), 8);
            EXPECT_LE(distance(at(image, 0.95, 0.95), kSingle), 8);
        }
    };
    const auto drawsGradient = [this, fillPopUp](bool across) {
        EXPECT_EQ(fillPopUp->currentText(), QStringLiteral("Gradient"));
        EXPECT_EQ(backgroundCaptionsShown(), (QStringList{"From", "To", "Angle"}));
        for (const QImage& image : {stage(), exportedFrame()}) {
            ASSERT_FALSE(image.isNull());
            // At 0 degrees the first colour runs along the top; turned by
            // 90, along the right side.
            const QColor first = across ? at(image, 0.98, 0.5) : at(image, 0.5, 0.02);
            const QColor second = across ? at(image, 0.02, 0.5) : at(image, 0.5, 0.98);
            EXPECT_LE(distance(first, kFrom), 30) << first.name().toStdString();
            EXPECT_LE(distance(second, kTo), 30) << second.name().toStdString();
        }
    };
    const auto drawsNothing = [this, fillPopUp] {
        EXPECT_EQ(fillPopUp->currentText(), QStringLiteral("No Color"));
        EXPECT_TRUE(backgroundCaptionsShown().isEmpty());
        // The stage shows the checkerboard of a transparent background: two
        // light greys, none of the colours.
        const QImage shownStage = stage();
        std::set<QRgb> seen;
        for (int y = 2; y < shownStage.height() - 2; y += 3)
            for (int x = 2; x < shownStage.width() - 2; x += 3)
                seen.insert(shownStage.pixel(x, y) & 0xffffff);
        EXPECT_GE(seen.size(), 2u);
        for (QRgb rgb : seen)
            EXPECT_GT(qGray(rgb), 120) << QColor(rgb).name().toStdString();
        // The exported frame is left clear.
        const QImage frame = exportedFrame().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(frame.isNull());
        for (const auto& [fx, fy] : {std::pair{0.05, 0.05}, {0.5, 0.5}, {0.95, 0.95}})
            EXPECT_EQ(qAlpha(frame.pixel(int(fx * frame.width()), int(fy * frame.height()))), 0) << fx << "," << fy;
    };

    const Row rows[] = {
        // ---- the stage tab, nothing selected
        {"Width", Place::StageTab, kNoObject, Gesture::TypeReturn, "800",
         [d](const Subject&) { return QVariant(d->mDocStageSize().width()); }, is(800.0)},
        {"Height", Place::StageTab, kNoObject, Gesture::TypeTab, "500",
         [d](const Subject&) { return QVariant(d->mDocStageSize().height()); }, is(500.0)},
        {"TV Safe Area Width", Place::StageTab, kNoObject, Gesture::TypeReturn, "400",
         [d](const Subject&) { return QVariant(d->mStageTVSize().width()); }, is(400.0)},
        {"TV Safe Area Height", Place::StageTab, kNoObject, Gesture::TypeTab, "300",
         [d](const Subject&) { return QVariant(d->mStageTVSize().height()); }, is(300.0)},
        {"Duration", Place::StageTab, kNoObject, Gesture::TypeReturn, "240",
         [d](const Subject&) { return QVariant(d->mEndTime()); }, is(240)},
        {"Size", Place::StageTab, kNoObject, Gesture::Pick, "640 x 480",
         [d](const Subject&) { return QVariant(d->mDocStageSize()); }, is(QSizeF(640, 480))},
        {"Show TV Safe Area", Place::StageTab, kNoObject, Gesture::Click, "",
         [d](const Subject&) { return QVariant(d->mStageTVOn()); }, toggled},
        {"Background", Place::StageTab, kNoObject, Gesture::Pick, "Gradient", fillMode, is(int(ANBackground::kColorGradient)),
         [&] { drawsGradient(false); }},
        {"Angle", Place::StageTab, kNoObject, Gesture::TypeReturn, "90",
         [bg](const Subject&) { return QVariant(double(bg->mColorAngle())); }, is(90.0), [&] { drawsGradient(true); }},
        {"Background", Place::StageTab, kNoObject, Gesture::Pick, "No Color", fillMode, is(int(ANBackground::kColorNone)),
         drawsNothing},
        {"Background", Place::StageTab, kNoObject, Gesture::Pick, "Single Color", fillMode,
         is(int(ANBackground::kColorUnique)), drawsSingle},
        {"Antialias", Place::StageTab, kNoObject, Gesture::Pick, "4 Samples",
         [](const Subject&) { return QVariant(gAntialiasSamples); }, is(4)},
        {"Antialias", Place::StageTab, kNoObject, Gesture::Click, "", [](const Subject&) { return QVariant(gAntialiasOn); },
         toggled},
        {"Animate Media While Editing", Place::StageTab, kNoObject, Gesture::Click, "",
         [this](const Subject&) { return QVariant(mMain->mAnimateMediaOn()); }, toggled},

        // ---- the geometry tab
        {"Position X", Place::GeometryTab, Tags::kTagNewCube, Gesture::TypeReturn, "12", channel(0), is(12.0)},
        {"Rotation Z", Place::GeometryTab, Tags::kTagNewCube, Gesture::TypeTab, "45", channel(5), is(45.0)},
        {"Size X", Place::GeometryTab, Tags::kTagNewCube, Gesture::TypeReturn, "300", channel(6), is(300.0)},
        {"Fade", Place::GeometryTab, Tags::kTagNewCube, Gesture::TypeTab, "50", channel(15), is(50.0)},
        {"Start", Place::GeometryTab, Tags::kTagNewCube, Gesture::TypeReturn, "10", channel(1101), is(10.0)},
        {"Distance", Place::GeometryTab, Tags::kTagNewCamera, Gesture::TypeTab, "500", channel(7001), is(500.0)},
        {"Orthographic", Place::GeometryTab, kSameObject, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(dynamic_cast<GVGLCamera*>(cast(s))->GetOrtho()); }, toggled},
        {"Depth Test", Place::GeometryTab, kSameObject, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->GetDepth()); }, toggled},
        {"Clear Depth Buffer", Place::GeometryTab, kSameObject, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(dynamic_cast<GVGLCamera*>(cast(s))->GetClearDepthBuffer()); },
         toggled},
        {"Light Source X", Place::GeometryTab, Tags::kTagNewLight, Gesture::TypeReturn, "-250", channel(25),
         is(-250.0)},
        {"Kind", Place::GeometryTab, kSameObject, Gesture::Pick, "Spot", channel(5001), is(2.0)},
        {"Light Angle", Place::GeometryTab, kSameObject, Gesture::TypeReturn, "30", channel(31), is(30.0)},

        // ---- the surfaces tab's rendering switches
        {"Depth Test", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->GetDepth()); }, toggled},
        {"Smooth Surface", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->GetSmoothSurface()); }, toggled},
        {"Internal Faces", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [](const Subject& s) { return QVariant(s.sprite->GetShowInternalFaces()); }, toggled},
        {"Receive Lights", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->GetReceiveLights()); }, toggled},
        {"Wire Frame", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->mWireFrame()); }, toggled},
        {"Invert Normals", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->mInvertNormals()); }, toggled},
        {"Mirror", Place::SurfacesTab, Tags::kTagNewSphere, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(cast(s)->mMirror()); }, toggled},
        {"Slices", Place::SurfacesTab, kSameObject, Gesture::TypeReturn, "32",
         [](const Subject& s) { return QVariant(s.sprite->GetSlices()); }, is(32)},
        {"Radius", Place::SurfacesTab, Tags::kTagNewCube, Gesture::TypeTab, "20",
         [](const Subject& s) { return QVariant(double(s.sprite->GetRadius())); }, is(20.0)},

        // ---- the object tab
        {"Sphere Start H Angle", Place::ObjectTab, Tags::kTagNewSphere, Gesture::TypeReturn, "30", channel(46), is(30.0)},
        {"Scrolling", Place::ObjectTab, Tags::kTagNew2DText, Gesture::Pick, "Left", channel(1400), is(2.0)},
        {"Scrolling Speed", Place::ObjectTab, kSameObject, Gesture::TypeReturn, "3", channel(1401), is(3.0)},
        {"Right", Place::ObjectTab, kSameObject, Gesture::Click, "",
         [cast](const Subject& s) {
             return QVariant(int(dynamic_cast<GVGLText*>(cast(s))->GetString().paragraphAlignmentAtIndex(0)));
         },
         is(int(platform::TextAlignment::Right))},
        {"Value", Place::ObjectTab, Tags::kTagNew2DCounter, Gesture::Pick, "Minutes (Playback)", channel(1403),
         is(-4.0)},
        {"Path Position", Place::ObjectTab, Tags::kTagNewPath, Gesture::TypeReturn, "25", channel(69), is(25.0)},
        {"Closed", Place::ObjectTab, kSameObject, Gesture::Click, "",
         [cast](const Subject& s) { return QVariant(dynamic_cast<GVGLPath*>(cast(s))->mPathClosed()); }, toggled},
        {"Profile", Place::ObjectTab, kSameObject, Gesture::Pick, "Pipe",
         [cast](const Subject& s) { return QVariant(dynamic_cast<GVGLPath*>(cast(s))->GetPathProfile()); }, is(2)},
        {"Look Ahead", Place::ObjectTab, Tags::kTagNew3DText, Gesture::Pick, "X",
         [cast](const Subject& s) { return QVariant(cast(s)->mLookAhead()); }, is(0)},
        {"Loop Mode", Place::ObjectTab, Tags::kTagNew3DText, Gesture::Pick, "Ping-Pong",
         [cast](const Subject& s) { return QVariant(cast(s)->mLinkedSpriteLoopMode()); }, is(2)},

        // ---- the text ruler of the 2D text window and of the 3D Text window
        {"size", Place::Text2D, kNoObject, Gesture::TypeReturn, "72", pointSize, is(72.0)},
        {"size", Place::Text2D, kNoObject, Gesture::TypeTab, "36", pointSize, is(36.0)},
        {"size", Place::Text2D, kNoObject, Gesture::TypeLeave, "20", pointSize, is(20.0)},
        {"size", Place::Text2D, kNoObject, Gesture::StepUp, "", pointSize,
         [](const QVariant& before) { return QVariant(before.toDouble() + 1); }},
        {"family", Place::Text2D, kNoObject, Gesture::TypeTab, "Monospace",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().family); }, is("Monospace")},
        {"B", Place::Text2D, kNoObject, Gesture::Click, "",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().bold); }, toggled},
        {"I", Place::Text2D, kNoObject, Gesture::Click, "",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().italic); }, toggled},
        {"U", Place::Text2D, kNoObject, Gesture::Click, "",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).underline); }, toggled},
        {"Right", Place::Text2D, kNoObject, Gesture::Click, "",
         [](const Subject& s) { return QVariant(int(s.text.paragraphAlignmentAtIndex(0))); },
         is(int(platform::TextAlignment::Right))},
        {"size", Place::Text3D, kNoObject, Gesture::TypeReturn, "72", pointSize, is(72.0)},
        {"size", Place::Text3D, kNoObject, Gesture::TypeTab, "36", pointSize, is(36.0)},
        {"size", Place::Text3D, kNoObject, Gesture::TypeLeave, "20", pointSize, is(20.0)},
        {"size", Place::Text3D, kNoObject, Gesture::StepUp, "", pointSize,
         [](const QVariant& before) { return QVariant(before.toDouble() + 1); }},
        {"family", Place::Text3D, kNoObject, Gesture::TypeLeave, "Monospace",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().family); }, is("Monospace")},
        {"B", Place::Text3D, kNoObject, Gesture::Click, "",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().bold); }, toggled},
        {"I", Place::Text3D, kNoObject, Gesture::Click, "",
         [firstChar](const Subject& s) { return QVariant(firstChar(s).effectiveFont().italic); }, toggled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << placeName(row.place) << ": " << row.control << " " << row.input);
        if (row.place == Place::Text2D || row.place == Place::Text3D)
            walkRulerRow(row);
        else
            walkInspectorRow(row);
    }
}

} // namespace

namespace {

// Drags a vertical scroll bar's handle to one end, as a user drags it.
void dragScrollBarTo(QScrollBar* bar, bool bottom)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const QPoint handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    const QPoint end(handle.x(), bottom ? bar->height() + 40 : -40);
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(bar, handle + (end - handle) * step / 8);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
    QApplication::processEvents();
}

// Whether a widget is drawn whole where the user can see it: inside its
// window and not cut off by a scroll area around it.
bool inReach(QWidget* w)
{
    return w->isVisible() && w->visibleRegion().boundingRect() == w->rect();
}

} // namespace

// A 3D text's object page shows what a 3D text has there (the position
// link every kind shares, with its offset), asks for no more height than
// that, and works through its own widgets; however the pages are
// scrolled, the tab buttons stay in reach and the pages follow them.
TEST_F(LabelledControlsTest, TheThreeDTextPageShowsItsLinkAndTheTabButtonsStayInReach)
{
    GVSprite* text = makeObject(ANMenuTags::kTagNew3DText);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->mSpriteKind(), 10);
    showTab(3);
    QWidget* page = inspector()->inspectorTabView()->currentWidget();
    QScrollArea* area = nullptr;
    for (QWidget* p = page->parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea*>(p);
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->viewport()->height(), 250) << "the pane is too short to tell";

    // Nothing past its own controls: no scroll range, every caption shown
    // is the link's, and each control is in reach without scrolling.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "a page-long scroll range under a short page";
    QStringList captions;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            captions << label->text();
    EXPECT_EQ(captions, (QStringList{"Position Link", "Link Offset"}));
    QComboBox* side = popUpListing(page, QStringLiteral("Off"));
    QComboBox* loop = popUpListing(page, QStringLiteral("No Loop"));
    QWidget* offset = fieldBeside(page, QStringLiteral("Link Offset"));
    ASSERT_TRUE(side && loop && offset);
    QLineEdit* linked = nullptr;
    for (QLineEdit* field : page->findChildren<QLineEdit*>())
        if (field->isVisible() && field->isReadOnly())
            linked = field;
    ASSERT_NE(linked, nullptr) << "no field shows the linked sprite";
    for (QWidget* w : {static_cast<QWidget*>(side), static_cast<QWidget*>(loop), offset, static_cast<QWidget*>(linked)})
        EXPECT_TRUE(inReach(w)) << w->metaObject()->className();
    // The offset counts along a path the text follows: none yet.
    EXPECT_FALSE(offset->isEnabled());

    // The page's pop-ups set the text's link as they say.
    pickItem(side, QStringLiteral("-Y"));
    EXPECT_EQ(text->mCastOfSprite()->mLookAhead(), 3); // Off, X, -X, Y, -Y: -1 to 3
    pickItem(loop, QStringLiteral("Ping-Pong"));
    EXPECT_EQ(text->mCastOfSprite()->mLinkedSpriteLoopMode(), 2);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Link Sprite Loop Mode"));

    // A page taller than a short window scrolls under the tab buttons,
    // which stay in reach at either end and still change the page.
    QWidget* window = mMain->oStageWindow();
    window->resize(window->width(), 420);
    ASSERT_TRUE(waitFor([&] { return window->height() <= 440; }));
    showTab(0);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; })) << "the stage tab fits a short window";
    for (bool bottom : {true, false}) {
        SCOPED_TRACE(bottom ? "scrolled to the bottom" : "scrolled to the top");
        dragScrollBarTo(bar, bottom);
        EXPECT_EQ(bar->value(), bottom ? bar->maximum() : 0);
        for (int tab = 0; tab < GVInspector::kInspectorTabCount; ++tab)
            EXPECT_TRUE(inReach(inspector()->tabSelectorBtn()->button(tab))) << "tab button " << tab;
        EXPECT_TRUE(inReach(inspector()->inspectorSpriteName()));
        showTab(3);
        EXPECT_EQ(inspector()->inspectorTabView()->currentWidget(), page);
        EXPECT_TRUE(inReach(side)) << "the 3D text's page does not show";
        showTab(0);
    }

    // Another sprite's page replaces it whole.
    GVSprite* sphere = makeObject(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    showTab(3);
    QWidget* sphereRow = fieldBeside(page, QStringLiteral("Sphere Start H Angle"));
    ASSERT_NE(sphereRow, nullptr);
    EXPECT_TRUE(sphereRow->isEnabled());
    mMain->oSpritesObj()->SelectSprite(text, false);
    settle();
    EXPECT_EQ(fieldBeside(page, QStringLiteral("Sphere Start H Angle")), nullptr) << "the sphere's rows stayed";
    EXPECT_EQ(side->currentText(), QStringLiteral("-Y"));
}
