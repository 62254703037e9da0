// The stage background's options window driven by real events: the fill
// pop-up, slider drags with modifiers (also changed without moving), the
// locked pairs, double clicks and Shift double clicks, typing into the
// fields, the steppers, the lock buttons, the space bar and closing.
#include "tests/Objects/BackgroundTestSupport.h"

#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Inspector/ANSliderBackgroundOptions.h"
#include "Classes/Inspector/ANWindowBackgroundOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace bgtest;

namespace {

class BackgroundOptionsWindow : public BackgroundFixture {
protected:
    void SetUp() override
    {
        BackgroundFixture::SetUp();
        ANBackground::Services s = mBackground->services();
        s.makeOptionsView = [this](ANBackground* background) {
            auto window = std::make_unique<ANWindowBackgroundOptions>(background);
            mWindow = window.get();
            return window;
        };
        s.playStopMovie = [this] { ++playToggles; };
        mBackground->setServices(std::move(s));
    }

    // A background with a picture in tile mode, and its window open.
    ANWindowBackgroundOptions* open(Dict extra = {})
    {
        Dict d{{"mapPath", Value(mediaFile("pic.png"))},
               {"mapFillMode", Value(5)},
               {"mapScale", Value("{1, 0.5}")},
               {"mapTileRepeat", Value("{4, 2}")}};
        for (const auto& [k, v] : extra)
            d[k] = v;
        mBackground->SetBackgroundWithDict(d, mDoc.get());
        mBackground->OpenOptionWindow();
        EXPECT_NE(mWindow, nullptr);
        if (mWindow) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(mWindow));
        }
        return mWindow;
    }

    // A horizontal drag of `points` on a slider, with modifiers held
    // throughout. The distance counts from the first drag event, which
    // comes where the press was.
    static void drag(QWidget* slider, int points, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint start(5, 5);
        QTest::mousePress(slider, Qt::LeftButton, modifiers, start);
        QTest::mouseMove(slider, start);
        QTest::mouseMove(slider, start + QPoint(points / 2, 0));
        QTest::mouseMove(slider, start + QPoint(points, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, modifiers, start + QPoint(points, 0));
    }
    // A click on a check box's box.
    static void tick(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    ANWindowBackgroundOptions* mWindow = nullptr;
    int playToggles = 0;
};

} // namespace

TEST_F(BackgroundOptionsWindow, OpeningShowsTheMapAndTheFillPopUpSwitchesTheAreaControls)
{
    ANWindowBackgroundOptions* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->textureSourceKind->text(), QStringLiteral("Image"));
    EXPECT_EQ(w->textureFileName->text(), QStringLiteral("pic.png"));
    EXPECT_EQ(w->fillPopUp->currentData().toInt(), 5);
    EXPECT_TRUE(w->areaSizeX->isEnabled());
    EXPECT_EQ(w->areaSizeX->field()->text(), QStringLiteral("4"));
    EXPECT_EQ(w->areaScaleY->field()->text(), QStringLiteral("0.5"));
    // A picture has no movie controls.
    EXPECT_FALSE(w->movieVolume->isEnabled());
    EXPECT_FALSE(w->movieLoop->isEnabled());
    EXPECT_FALSE(w->movieHRPath->isEnabled());
    EXPECT_EQ(w->lockImageName(110), QStringLiteral("icn_chain_0"));

    // Choosing mode 6 then back through 3 with the keyboard.
    w->fillPopUp->setFocus();
    QTest::keyClick(w->fillPopUp, Qt::Key_Down);
    EXPECT_EQ(mBackground->GetTextureParameter(2003), 6.0f);
    EXPECT_TRUE(w->areaOriginX->isEnabled());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w->fillPopUp, Qt::Key_Up);
    EXPECT_EQ(mBackground->GetTextureParameter(2003), 3.0f);
    for (ANSliderBackgroundOptions* s : {w->areaOriginX, w->areaSizeX, w->areaAngle, w->areaScaleY, w->areaTileGap}) {
        EXPECT_FALSE(s->isEnabled());
        EXPECT_TRUE(s->field()->text().isEmpty());
        EXPECT_FALSE(s->arrow()->isEnabled());
    }
    EXPECT_FALSE(w->gapExternal->isEnabled());
    // The values themselves stay.
    EXPECT_EQ(mBackground->mTexture()->tileRepeat[0], 4.0f);
    QTest::keyClick(w->fillPopUp, Qt::Key_Down);
    QTest::keyClick(w->fillPopUp, Qt::Key_Down);
    EXPECT_TRUE(w->areaSizeX->isEnabled());
    EXPECT_EQ(w->areaSizeX->field()->text(), QStringLiteral("4"));

    // A movie map enables and fills the movie controls.
    mBackground->SetBackgroundTexToPath(mediaFile("clip.mov"));
    EXPECT_TRUE(w->movieVolume->isEnabled());
    EXPECT_EQ(w->movieVolume->field()->text(), QStringLiteral("255"));
    EXPECT_TRUE(w->movieLoop->isChecked());
}

TEST_F(BackgroundOptionsWindow, DraggingAScaleKeepsTheLockedPairInProportion)
{
    ANWindowBackgroundOptions* w = open();
    ASSERT_NE(w, nullptr);
    // 0.01 per point: 100 points from 1 to 2; the locked y follows from
    // 0.5 to 1.
    drag(w->areaScaleX, 100);
    EXPECT_NEAR(mBackground->GetTextureParameter(2020), 2.0f, 1e-5f);
    EXPECT_NEAR(mBackground->GetTextureParameter(2021), 1.0f, 1e-5f);
    EXPECT_EQ(w->areaScaleY->field()->text(), QStringLiteral("1"));
    // A click on the lock opens it (and shows the open chain); y stays.
    QTest::mouseClick(w->scaleLock, Qt::LeftButton);
    EXPECT_FALSE(mBackground->mScaleLock());
    EXPECT_EQ(w->lockImageName(111), QStringLiteral("icn_chain_1"));
    drag(w->areaScaleX, -50);
    EXPECT_NEAR(mBackground->GetTextureParameter(2020), 1.5f, 1e-5f);
    EXPECT_NEAR(mBackground->GetTextureParameter(2021), 1.0f, 1e-5f);
    QTest::mouseClick(w->scaleLock, Qt::LeftButton);
    EXPECT_TRUE(mBackground->mScaleLock());
    EXPECT_EQ(w->lockImageName(111), QStringLiteral("icn_chain_0"));

    // A repeat that starts at 0 has no ratio: its partner stays.
    mBackground->SetTextureParameter(2006, 0.0f);
    drag(w->areaSizeX, 100);
    EXPECT_NEAR(mBackground->GetTextureParameter(2006), 1.0f, 1e-5f);
    EXPECT_NEAR(mBackground->GetTextureParameter(2007), 2.0f, 1e-5f);
}

TEST_F(BackgroundOptionsWindow, ModifiersChangeTheStepEvenWithoutMoving)
{
    ANWindowBackgroundOptions* w = open();
    ASSERT_NE(w, nullptr);
    ANSliderBackgroundOptions* angle = w->areaAngle; // 1 degree per point
    const QPoint start(5, 5);
    QTest::mousePress(angle, Qt::LeftButton, {}, start);
    QTest::mouseMove(angle, start);
    QTest::mouseMove(angle, start + QPoint(12, 0));
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2015), 12.0f);
    // Control (ten times) pressed and released at the same place.
    QTest::keyPress(angle, Qt::Key_Meta, Qt::MetaModifier);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2015), 120.0f);
    QTest::keyRelease(angle, Qt::Key_Meta, Qt::NoModifier);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2015), 12.0f);
    // Option: a tenth.
    QTest::keyPress(angle, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_NEAR(mBackground->GetTextureParameter(2015), 1.2f, 1e-5f);
    QTest::mouseRelease(angle, Qt::LeftButton, Qt::AltModifier, start + QPoint(12, 0));
    EXPECT_FALSE(angle->isDragging());
    // Dragging the gap past its end stays at 1.
    drag(w->areaTileGap, 3000);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2018), 1.0f);
    EXPECT_EQ(w->areaTileGap->field()->text(), QStringLiteral("1"));
}

TEST_F(BackgroundOptionsWindow, DoubleClicksResetAndShiftResetsTheWholeArea)
{
    ANWindowBackgroundOptions* w = open(Dict{{"mapRect", Value("{{0.3, 0.4}, {1, 1}}")}, {"mapAngle", Value(33.0)}});
    ASSERT_NE(w, nullptr);
    QTest::mouseDClick(w->areaSizeX, Qt::LeftButton);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 1.0f);
    QTest::mouseDClick(w->areaAngle, Qt::LeftButton);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2015), 0.0f);
    // With the repetitions lock open, Shift resets origin and repeats.
    QTest::mouseClick(w->repetitionsLock, Qt::LeftButton);
    ASSERT_FALSE(mBackground->mRepetitionsLock());
    mBackground->SetTextureParameter(2006, 3.0f);
    mBackground->SetTextureParameter(2007, 5.0f);
    QTest::mouseDClick(w->areaOriginY, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2004), 0.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2005), 0.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 1.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2007), 1.0f);
    EXPECT_EQ(w->areaOriginX->field()->text(), QStringLiteral("0"));
    // Shift on a slider outside the area resets only itself.
    mBackground->SetTextureParameter(2021, 3.0f);
    QTest::mouseDClick(w->areaScaleY, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2021), 1.0f);
}

TEST_F(BackgroundOptionsWindow, TypingInAFieldWritesTheValueInItsUnits)
{
    ANWindowBackgroundOptions* w = open();
    ASSERT_NE(w, nullptr);
    typeInto(w->areaOriginX->field(), QStringLiteral("50"));
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2004), 0.5f);
    EXPECT_FALSE(w->areaOriginX->field()->isEditing());
    // Out of range: clamped by the slider before it is applied.
    typeInto(w->areaTileGap->field(), QStringLiteral("7"));
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2018), 1.0f);
    EXPECT_EQ(w->areaTileGap->field()->text(), QStringLiteral("1"));
    // With the repetitions locked, typing a repeat moves its partner.
    typeInto(w->areaSizeY->field(), QStringLiteral("4"));
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2007), 4.0f);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 8.0f);
    // Escape ends the edit as well.
    QLineEdit* field = w->areaAngle->field();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("45"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2015), 45.0f);
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(BackgroundOptionsWindow, SteppersStepByTheirTagAndNeverCountAsADoubleClick)
{
    ANWindowBackgroundOptions* w = open();
    ASSERT_NE(w, nullptr);
    ANDragValueStepper* gap = w->areaTileGap->arrow();
    QTest::mouseClick(gap->upButton(), Qt::LeftButton);
    EXPECT_NEAR(mBackground->GetTextureParameter(2018), 0.01f, 1e-6f);
    QTest::mouseClick(gap->upButton(), Qt::LeftButton, Qt::MetaModifier);
    EXPECT_NEAR(mBackground->GetTextureParameter(2018), 0.11f, 1e-6f);
    QTest::mouseClick(gap->downButton(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_NEAR(mBackground->GetTextureParameter(2018), 0.109f, 1e-6f);
    EXPECT_EQ(w->areaTileGap->field()->text(), QStringLiteral("0.109"));
    // Fast clicks on a repeat's stepper step twice, never reset to 1.
    ANDragValueStepper* repeat = w->areaSizeX->arrow();
    QTest::mouseClick(repeat->upButton(), Qt::LeftButton);
    QTest::mouseDClick(repeat->upButton(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2006), 6.0f);
    // The locked partner follows the stepper too (2 / 4 of it).
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2007), 3.0f);
    // Scales wrap at their ends; the gap is clamped at 0.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(gap->downButton(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(mBackground->GetTextureParameter(2018), 0.0f);
    EXPECT_TRUE(w->areaScaleX->arrow()->valueWraps());
    EXPECT_FALSE(gap->valueWraps());
}

TEST_F(BackgroundOptionsWindow, CheckBoxesSpaceBarAndTheHighResolutionPathOnClose)
{
    ANWindowBackgroundOptions* w = open(Dict{{"mapPath", Value(mediaFile("clip.mov"))}});
    ASSERT_NE(w, nullptr);
    tick(w->movieLoop);
    EXPECT_EQ(mBackground->GetTextureParameter(2011), 0.0f);
    EXPECT_FALSE(movies["clip.mov"]->autoRepeat);
    tick(w->gapExternal);
    EXPECT_EQ(mBackground->GetTextureParameter(2019), 0.0f);

    // The space bar toggles play-back, not while exporting.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(playToggles, 1);
    exporting = true;
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(playToggles, 1);
    exporting = false;
    QTest::keyClick(w, Qt::Key_X);
    EXPECT_EQ(playToggles, 1);

    // A typed high-resolution path takes effect when the window closes.
    w->movieHRPath->setFocus();
    QTest::keyClicks(w->movieHRPath, QStringLiteral("big.mov"));
    EXPECT_TRUE(mBackground->mTexture()->hrMoviePath.isEmpty());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(mBackground->mTexture()->hrMoviePath, QStringLiteral("big.mov"));
    // Opening again shows it.
    mBackground->OpenOptionWindow();
    EXPECT_EQ(w->movieHRPath->text(), QStringLiteral("big.mov"));
}
