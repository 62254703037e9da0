// The inspector, the texture options window and the curve editor as a new
// user meets them in the launched editor, under a window manager, with
// real clicks and keys.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorStagePage.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Platform/UndoManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Controls/ANColorWell.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "tests/TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLocale>
#include <QTest>
#include <QWheelEvent>

using namespace shelltest;
using filetest::FileCommandsFixture;

namespace {

class NewUserInspectorTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        ASSERT_TRUE(mManager.running()) << "openbox did not take the test display";
        ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
    }
    void TearDown() override
    {
        if (ANTexturesOptions* options = mMain->mTexturesOptionsObj())
            options->CloseTexturesOptionsWindow();
        FileCommandsFixture::TearDown();
    }
    GVInspector* inspector() const { return mMain->mInspectorObj(); }
    // Objects > Sphere, then the inspector's tab of that index, both with
    // the mouse.
    GVSprite* newSphereOnTab(int tab)
    {
        trigger(ANMenuTags::kTagNewSphere, true);
        settle();
        GVSprite* sphere = inspector()->currentSprite();
        if (!sphere)
            return nullptr;
        QAbstractButton* button = inspector()->tabSelectorBtn()->button(tab);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return inspector()->SelectedTabViewTag() == tab ? sphere : nullptr;
    }

    testsupport::ScopedWindowManager mManager;
    RoutingFilter mFilter;
};

// ----- the texture wells of the surfaces tab

TEST_F(NewUserInspectorTest, ADoubleClickOnATextureWellOpensTheOptionsWindowOnThatSlot)
{
    ASSERT_NE(newSphereOnTab(2), nullptr);
    for (int slot : {0, 1}) {
        ANTextureWell* well = slot == 0 ? inspector()->GetOutletImageFieldForFace(0)
                                        : inspector()->GetOutletMovieFieldForFace(0);
        ASSERT_NE(well, nullptr);
        ASSERT_TRUE(well->isVisible());
        // The second time the window is already open and comes back to the
        // front from behind the stage.
        if (slot == 1) {
            ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
        }
        QTest::mouseDClick(well, Qt::LeftButton, {}, well->rect().center());
        ANTexturesOptions* options = mMain->mTexturesOptionsObj();
        ASSERT_NE(options, nullptr);
        QWidget* window = options->texturesOptionsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << slot;
        settle();
        // The window edits face 0 and the slot of the well, whose well in
        // the window holds the focus.
        EXPECT_EQ(options->mFaceInEdiding(), 0) << slot;
        EXPECT_EQ(options->mTextureInEditing(), slot) << slot;
        ANTexOptRowController* row = options->rowController(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), row->well(slot)) << slot;
    }
}

// The tallest run of pixels of that colour down the middle of a widget as
// it is drawn.
int tallestRunOf(QWidget* w, const QColor& colour)
{
    const QImage shown = w->grab().toImage();
    int best = 0, run = 0;
    for (int y = 0; y < shown.height(); ++y) {
        run = shown.pixelColor(shown.width() / 2, y) == colour ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST_F(NewUserInspectorTest, TheSurfaceRowsShowTheirColourNameAndWhatTheirWellsTake)
{
    ASSERT_NE(newSphereOnTab(2), nullptr);
    const auto& rows = inspector()->surfaces()->SurfaceRowControllers();
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        // The colour fills a well a finger can hit, framed so that white
        // shows on the light row.
        ANColorWell* well = row->textureRowColorWell();
        for (const QColor& colour : {QColor(Qt::white), QColor(200, 30, 30)}) {
            well->setColor(colour);
            EXPECT_GE(tallestRunOf(well, colour), 14) << row->row();
        }
        const QImage shown = well->grab().toImage();
        int darkAboveFill = 0;
        for (int y = 0; y < shown.height() / 2; ++y)
            if (qGray(shown.pixel(shown.width() / 2, y)) < 100)
                ++darkAboveFill;
        EXPECT_GE(darkAboveFill, 1) << "the well's frame";
        // The face's name is shown whole.
        QLabel* name = row->textureRowSurfaceName();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width())
            << name->text().toStdString();
        // Each texture well says what it takes.
        for (int slot : {0, 1}) {
            ANTextureWell* texture = slot ? row->textureRowMovieWell() : row->textureRowImageWell();
            EXPECT_TRUE(texture->toolTip().contains(QStringLiteral("Drop a picture or a movie"))) << slot;
            EXPECT_TRUE(texture->toolTip().contains(QStringLiteral("Double-click"))) << slot;
        }
        // A material bar too narrow for its caption shows it cut short with
        // an ellipsis and tells it whole in its tooltip.
        ANSlider* reflection = row->textureRowReflectionSlider();
        reflection->grab();
        if (reflection->fontMetrics().horizontalAdvance(reflection->text()) > reflection->width()) {
            EXPECT_EQ(reflection->toolTip(), reflection->text());
        }
    }
}

// ----- the stage tab's duration

TEST_F(NewUserInspectorTest, TheDocumentDurationIsTypedIntoTheStageTabWithNothingSelected)
{
    struct Case {
        const char* name;
        int units; // the timeline's: 0 frames, 1 seconds
        const char* typed;
        int endTime;
    };
    const Case cases[] = {
        {"frames", 0, "300", 300},
        {"seconds", 1, "2.5", 150},
        {"seconds, a fraction of a frame dropped", 1, "1.999", 119},
    };
    QTest::mouseClick(inspector()->tabSelectorBtn()->button(0), Qt::LeftButton);
    settle();
    ASSERT_EQ(inspector()->currentSprite(), nullptr);
    ANSlider* duration = inspector()->stagePage()->animationDurationSlider();
    ASSERT_NE(duration, nullptr);
    ANDragValueField* field = duration->field();
    ASSERT_TRUE(field->isVisible());
    for (const Case& c : cases) {
        mMain->oSpritesObj()->SetSpriteRulerUnits(c.units);
        ASSERT_TRUE(field->isEnabled()) << c.name;
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(doc()->mEndTime(), c.endTime) << c.name;
        // The field shows the duration back in the timeline's units.
        EXPECT_EQ(field->text(), c.units ? QString::asprintf("%.2f", c.endTime / 60.0) : QString::number(c.endTime))
            << c.name;
    }
    // A typed duration is a step of its own.
    mMain->oSpritesObj()->SetSpriteRulerUnits(0);
    trigger(ANMenuTags::kTagUndo);
    EXPECT_EQ(doc()->mEndTime(), 150);
}

TEST_F(NewUserInspectorTest, TheDurationSliderDragsWithNothingSelected)
{
    QTest::mouseClick(inspector()->tabSelectorBtn()->button(0), Qt::LeftButton);
    settle();
    ANSlider* duration = inspector()->stagePage()->animationDurationSlider();
    const int before = doc()->mEndTime();
    const QPoint start(duration->width() / 2, duration->height() / 2);
    QTest::mousePress(duration, Qt::LeftButton, {}, start);
    // The drag counts from its first move.
    QTest::mouseMove(duration, start + QPoint(2, 0));
    QTest::mouseMove(duration, start + QPoint(14, 0));
    QTest::mouseRelease(duration, Qt::LeftButton, {}, start + QPoint(14, 0));
    settle();
    EXPECT_EQ(doc()->mEndTime(), before + 12);
}

// ----- the key-frame buttons beside the fields

// Whether the button shows the filled (on) picture: its centre pixel, as
// drawn on screen, is the picture's fill rather than the background.
bool showsFilledKey(ANKeyFrameButton* button)
{
    const QImage shown = button->grab().toImage();
    const QColor centre = shown.pixelColor(shown.rect().center());
    return centre.red() > 200 && centre.green() > 120 && centre.blue() < 80;
}

TEST_F(NewUserInspectorTest, AKeyAddedFromTheInspectorFillsItsButton)
{
    ASSERT_NE(newSphereOnTab(1), nullptr);
    auto* x = dynamic_cast<ANSlider*>(inspector()->channelRows()->ParameterControl(0));
    ASSERT_NE(x, nullptr);
    ANKeyFrameButton* button = x->kf();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    EXPECT_FALSE(showsFilledKey(button));
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(ANUndo::sharedUndoManager()->undoActionName(), QStringLiteral("Add Key Frame"));
    EXPECT_TRUE(button->isOn());
    EXPECT_TRUE(showsFilledKey(button));
    // The score marks the keyed frame.
    EXPECT_EQ(mMain->oSpritesObj()->oSpritesView()->gKeyFramesMarkers().size(), 1u);
    // Y has no key: its button stays empty.
    auto* y = dynamic_cast<ANSlider*>(inspector()->channelRows()->ParameterControl(1));
    EXPECT_FALSE(showsFilledKey(y->kf()));
    ANKeyFrameButton* position = inspector()->channelRows()->KeyFrameGroupButton(0);
    ASSERT_NE(position, nullptr);
    EXPECT_FALSE(showsFilledKey(position));

    // The position group's button keys x, y and z: all four buttons fill.
    QTest::mouseClick(position, Qt::LeftButton);
    settle();
    for (int c = 0; c <= 2; ++c)
        EXPECT_TRUE(showsFilledKey(dynamic_cast<ANSlider*>(inspector()->channelRows()->ParameterControl(c))->kf())) << c;
    EXPECT_TRUE(showsFilledKey(position));

    // Undone, the buttons show the keys that are left.
    trigger(ANMenuTags::kTagUndo);
    settle();
    EXPECT_TRUE(showsFilledKey(x->kf()));
    EXPECT_FALSE(showsFilledKey(y->kf()));
    EXPECT_FALSE(showsFilledKey(position));
}

// ----- the numbers of the fields

TEST_F(NewUserInspectorTest, EveryFieldShowsItsValueFromItsFirstDigit)
{
    GVSprite* sphere = newSphereOnTab(1);
    ASSERT_NE(sphere, nullptr);
    const std::pair<int, double> typed[] = {{0, 12.73176}, {1, -1234.5678}, {2, 0.000123}, {3, -98.7654}, {9, 7.5}};
    for (const auto& [channel, value] : typed) {
        auto* slider = dynamic_cast<ANSlider*>(inspector()->channelRows()->ParameterControl(channel));
        ASSERT_NE(slider, nullptr);
        ANDragValueField* field = slider->field();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, QLocale::c().toString(value, 'g', 9));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        ASSERT_NEAR(sphere->GetTimeParameter(channel), value, 1e-3) << channel;
    }
    // As the inspector shows them after a refresh: every number fits its
    // field and reads as the value.
    inspector()->EnableOutlets();
    settle();
    for (const auto& [channel, value] : typed) {
        ANDragValueField* field = dynamic_cast<ANSlider*>(inspector()->channelRows()->ParameterControl(channel))->field();
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->textRoom()) << channel;
        EXPECT_NEAR(QLocale::c().toDouble(field->text()), value, std::max(0.005, std::fabs(value) * 0.001))
            << channel << " shows " << field->text().toStdString();
    }
    // A number of four whole digits keeps two decimals.
    EXPECT_EQ(dynamic_cast<ANSlider*>(inspector()->channelRows()->ParameterControl(1))->field()->text(), QStringLiteral("-1234.57"));
}

// ----- the curve editor

// Types the value into the field of the channel's row and clicks its
// key-frame button: a key at the play head holding that value.
void keyFromTheInspector(GVInspector* inspector, int channel, const QString& value)
{
    auto* slider = dynamic_cast<ANSlider*>(inspector->channelRows()->ParameterControl(channel));
    ASSERT_NE(slider, nullptr);
    ANDragValueField* field = slider->field();
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, value);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    QTest::mouseClick(slider->kf(), Qt::LeftButton);
    settle();
}

TEST_F(NewUserInspectorTest, TheCurveEditorOpensOnTheKeysOfTheSelectionAndItsWheelScrolls)
{
    GVSprite* sphere = newSphereOnTab(1);
    ASSERT_NE(sphere, nullptr);
    keyFromTheInspector(inspector(), 0, QStringLiteral("150"));
    ASSERT_NE(sphere->mParams()->mDynamicParameters(0), nullptr);

    trigger(ANMenuTags::kTagCurveEditorWindow, true);
    auto* beziers = mMain->mBeziersObj();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(beziers->beziersWindow()));
    settle();
    GVBezierView* view = beziers->oBeziersView();
    QRectF band = view->visibleCanvasRect();
    EXPECT_TRUE(band.top() < 150.0 && band.bottom() > 150.0) << band.top() << " " << band.bottom();
    EXPECT_NEAR(band.center().y(), 150.0, 1.0);
    // The play head (frame 0 of the sphere) is in sight.
    EXPECT_LE(band.left(), 0.0);

    // A sphere keyed far below: selecting it brings its key into the band;
    // selecting the first again brings its own back.
    GVSprite* low = newSphereOnTab(1);
    ASSERT_NE(low, nullptr);
    keyFromTheInspector(inspector(), 1, QStringLiteral("-2500"));
    band = view->visibleCanvasRect();
    EXPECT_NEAR(band.center().y(), -2500.0, 1.0);
    mMain->oSpritesObj()->SelectSprite(sphere, false);
    settle();
    EXPECT_NEAR(view->visibleCanvasRect().center().y(), 150.0, 1.0);

    // An edit of the shown sprite leaves the band where it is.
    view->centreOnValue(40.0);
    keyFromTheInspector(inspector(), 2, QStringLiteral("900"));
    EXPECT_NEAR(view->visibleCanvasRect().center().y(), 40.0, 1.0);

    // One notch of the wheel moves the band by several grid rows.
    const double before = view->visibleCanvasRect().center().y();
    const QPointF at = view->viewport()->rect().center();
    QWheelEvent notch(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &notch);
    settle();
    const double moved = before - view->visibleCanvasRect().center().y();
    EXPECT_GE(moved, 40.0 / view->CurveZoom());
    EXPECT_LE(moved, 100.0 / view->CurveZoom());
}

} // namespace
