// The Preferences window driven with real mouse and key events.
#include "Classes/Shell/GVPreferencesWindow.h"
#include "tests/Platform/UI/GrabSupport.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/GVPreferences.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Tags.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

using platform::Dict;
using platform::Value;

namespace {

// Each test gets its own controller, window and counters, but the previews land in gSelectionColor
// and gWireframeLineWidth, which are globals, and the preferences file is on disk. SetUp therefore
// puts all of these into a known state, and TearDown removes the file and the player flavour
// again. Tests open the window, operate its controls, then compare three places: the globals for
// previews, the dictionary for stored values, and the counters for who was told.
class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setPlayer(false);
        // Goes before the read, so values saved by an earlier test cannot be loaded.
        QFile::remove(platform::paths::preferencesFile());
        prefs.setModifierFlagsQuery([] { return 0u; });
        prefs.ReadPreferencesAnimora();
        prefs.setSpriteRulerUnitsHandler([this](int units) { rulerUnitsTold.push_back(units); });
        // Written after the read, so these values win over whatever it loaded. importFileMode
        // starts at 1 because OK stores 0, which lets the tests tell OK from a cancel.
        Dict& d = prefs.mPrefDict();
        d["genScrollSpriteDuringPlayback"] = true;
        d["genSpritesRulerUnits"] = 1;
        d["genSelectionColorStr"] = AnimoraAdditions::RGBAString(QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f));
        d["genWireframeLineWidth"] = 2.5;
        d["expSave2DTextAsImage"] = false;
        d["expSaveQuickLookPreview"] = true;
        d["metadataOn"] = true;
        d["updatesFrequency"] = 3;
        d["updatesLastCheckDate"] = QDateTime(QDate(2026, 3, 9), QTime(12, 0));
        d["importFileMode"] = 1;
        // The globals match the dictionary from the start; the cancel test expects exactly these
        // values back after a preview.
        AnimoraAdditions::SetFloat4(QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f), gSelectionColor);
        gWireframeLineWidth = 2.5f;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("PreferencesChanged"), [this](const platform::Notification&) { ++changes; });
        window = std::make_unique<GVPreferencesWindow>(&prefs);
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        window.reset();
        QFile::remove(platform::paths::preferencesFile());
        platform::setPlayer(false);
    }
    // A failed ASSERT in this helper, as in click and showTab, leaves only the helper; the calling
    // test carries on.
    void open()
    {
        window->OpenPreferencesWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void click(QWidget* w)
    {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        // Check boxes and radio buttons take clicks on their box and title
        // only, not on the rest of their row.
        const bool boxed = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, boxed ? QPoint(8, w->height() / 2) : w->rect().center());
    }
    // The name must equal the button's object name, since findChild returns null when nothing
    // matches and click uses the pointer at once.
    QToolButton* stepper(const char* name) const
    {
        return window->genWireframeLineWidthStepper->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Reads the controller's dictionary and not the controls, so it shows what has really been
    // stored.
    const Value& pref(const char* key) const { return platform::dictGet(prefs.mPrefDict(), QString::fromLatin1(key)); }
    // Controls on another tab are not visible, and click insists on visibility, so a test switches
    // tabs before using them.
    void showTab(int i)
    {
        QTabBar* bar = window->oPreferencesTabView->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        ASSERT_EQ(window->oPreferencesTabView->currentIndex(), i);
    }

    // Declared before the window, which holds a pointer to it, so it is destroyed after the
    // window.
    GVPreferences prefs;
    std::unique_ptr<GVPreferencesWindow> window;
    // Keeps every call in order, so a test can check how often the handler ran as well as the
    // value.
    std::vector<int> rulerUnitsTold;
    int changes = 0;
};

} // namespace

TEST_F(PreferencesWindowTest, OpeningLoadsEveryControlFromTheDictionary)
{
    open();
    EXPECT_TRUE(window->genScrollSpriteDuringPlaybackCheckBox->isChecked());
    EXPECT_EQ(window->genSpritesRulerUnits->checkedId(), 1);
    EXPECT_EQ(window->selectionColorWellColor().rgba(), QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f).rgba());
    EXPECT_EQ(window->genWireframeLineWidth->text(), "2.5");
    // The stepper holds a value of its own beside the text field, and both must start from the
    // stored width.
    EXPECT_DOUBLE_EQ(window->wireframeLineWidthStepperValue(), 2.5);
    EXPECT_FALSE(window->oExpSave2DTextAsImageCheckBox->isChecked());
    EXPECT_TRUE(window->oExpSaveQuickLookPreview->isChecked());
    EXPECT_TRUE(window->oExpSaveMetadata->isChecked());
    EXPECT_EQ(window->updatesFrequencyCheckPopUp->currentData().toInt(), 3);
    EXPECT_EQ(window->updatesLastCheckDateField->text(), "03/09/26");
    // Each entry's data equals its index, 0 to 6, so the stored frequency 3 selects the fourth
    // entry.
    ASSERT_EQ(window->updatesFrequencyCheckPopUp->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(window->updatesFrequencyCheckPopUp->itemData(i).toInt(), i);
    EXPECT_TRUE(window->isActiveWindow() || window->isVisible());

    testsupport::grabTo(window.get(), "preferences-general");
    showTab(1);
    testsupport::grabTo(window.get(), "preferences-export");
    showTab(2);
    testsupport::grabTo(window.get(), "preferences-updates");
}

TEST_F(PreferencesWindowTest, OkStoresTheControlsAndTellsEveryone)
{
    open();
    click(window->genScrollSpriteDuringPlaybackCheckBox);
    click(window->genSpritesRulerUnits->button(0));
    // Two steps up from 2.5, previewed on the stage at once.
    click(stepper("stepUp"));
    // Each step adds 0.1: 2.5, 2.6, 2.7.
    click(stepper("stepUp"));
    EXPECT_EQ(window->genWireframeLineWidth->text(), "2.7");
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 2.7f);
    // The well opens the colour panel; its colour is previewed too.
    click(window->genSelectionColorWell);
    ASSERT_NE(window->colorPanel(), nullptr);
    EXPECT_TRUE(window->colorPanel()->isVisible());
    window->colorPanel()->setCurrentColor(QColor::fromRgbF(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(gSelectionColor[0], 1.0f);
    EXPECT_FLOAT_EQ(gSelectionColor[1], 0.0f);
    // The tolerance leaves room for alpha held in eight bits, where a half becomes 128/255, about
    // 0.502.
    EXPECT_NEAR(gSelectionColor[3], 0.5f, 0.01f);
    EXPECT_EQ(window->selectionColorWellColor().red(), 255);
    showTab(1);
    click(window->oExpSave2DTextAsImageCheckBox);
    click(window->oExpSaveMetadata);
    showTab(2);
    window->updatesFrequencyCheckPopUp->setFocus();
    QTest::keyClick(window->updatesFrequencyCheckPopUp, Qt::Key_Down);
    EXPECT_EQ(window->updatesFrequencyCheckPopUp->currentData().toInt(), 4);
    // Previews change the globals without posting PreferencesChanged; the single notification
    // comes with OK.
    EXPECT_EQ(changes, 0);

    click(window->oOKButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->colorPanel()->isVisible());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(pref("genScrollSpriteDuringPlayback").boolValue());
    EXPECT_EQ(pref("genSpritesRulerUnits").intValue(), 0);
    // Comparing the whole list also proves that the handler ran just once, not for the click and
    // again for OK.
    EXPECT_EQ(rulerUnitsTold, std::vector<int>{0});
    EXPECT_NEAR(pref("genWireframeLineWidth").doubleValue(), 2.7, 1e-6);
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 2.7f);
    const QColor stored = AnimoraAdditions::RGBAColorFromString(pref("genSelectionColorStr").stringValue());
    EXPECT_NEAR(stored.redF(), 1.0, 1e-3);
    EXPECT_NEAR(stored.blueF(), 0.0, 1e-3);
    EXPECT_NEAR(stored.alphaF(), 0.5, 0.01);
    EXPECT_TRUE(pref("expSave2DTextAsImage").boolValue());
    EXPECT_TRUE(pref("expSaveQuickLookPreview").boolValue());
    EXPECT_FALSE(pref("metadataOn").boolValue());
    EXPECT_EQ(pref("updatesFrequency").intValue(), 4);
    // No control was touched for this one: OK itself turns the 1 from SetUp into 0.
    EXPECT_EQ(pref("importFileMode").intValue(), 0);
}

TEST_F(PreferencesWindowTest, TypedWidthIsTakenAndAnUnusableOneKeepsTheStepper)
{
    struct Case {
        const char* typed;
        double stored;
    };
    // "0" and "" are not drawable widths: the stepper's 2.6 is stored.
    const Case cases[] = {{"4.25", 4.25}, {"0", 2.6}, {"", 2.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The window and controller are reused, so the width is reset for each case. Otherwise the
        // 4.25 stored by the first case would make the next step give 4.35 instead of 2.6.
        prefs.mPrefDict()["genWireframeLineWidth"] = 2.5;
        open();
        // Moves the stepper to 2.6, away from the stored 2.5, so falling back to the stepper can
        // be told from keeping the old preference.
        click(stepper("stepUp"));
        window->genWireframeLineWidth->selectAll();
        // Empties the field so the typed text replaces the number; for the "" case nothing more is
        // typed and it stays empty.
        QTest::keyClick(window->genWireframeLineWidth, Qt::Key_Backspace);
        QTest::keyClicks(window->genWireframeLineWidth, QString::fromLatin1(c.typed));
        click(window->oOKButton);
        EXPECT_NEAR(pref("genWireframeLineWidth").doubleValue(), c.stored, 1e-6);
        EXPECT_NEAR(gWireframeLineWidth, c.stored, 1e-6);
    }
}

TEST_F(PreferencesWindowTest, CancelEscapeAndClosingPutThePreviewsBack)
{
    const std::vector<std::pair<const char*, std::function<void(GVPreferencesWindow*)>>> ways = {
        {"Cancel button", [](GVPreferencesWindow* w) { QTest::mouseClick(w->oCancelButton, Qt::LeftButton); }},
        {"Escape", [](GVPreferencesWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"window closed", [](GVPreferencesWindow* w) { w->close(); }},
    };
    // Dismissing posts one notification as well, so the running total goes 1, 2, 3 over the three
    // ways.
    int expectedChanges = 0;
    for (const auto& [name, dismiss] : ways) {
        SCOPED_TRACE(name);
        open();
        click(stepper("stepDown"));
        EXPECT_FLOAT_EQ(gWireframeLineWidth, 2.4f);
        click(window->genSelectionColorWell);
        window->colorPanel()->setCurrentColor(Qt::green);
        // Green is (0, 1, 0), so these two components differ from the starting 0.5 and 1 and prove
        // that the preview took effect.
        EXPECT_FLOAT_EQ(gSelectionColor[1], 1.0f);
        EXPECT_FLOAT_EQ(gSelectionColor[2], 0.0f);
        // The check box has no preview to undo; its change must simply never reach the dictionary.
        click(window->genScrollSpriteDuringPlaybackCheckBox);

        dismiss(window.get());
        ++expectedChanges;
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(changes, expectedChanges);
        EXPECT_FLOAT_EQ(gWireframeLineWidth, 2.5f);
        EXPECT_FLOAT_EQ(gSelectionColor[0], 0.0f);
        EXPECT_NEAR(gSelectionColor[1], 0.5f, 0.01f);
        EXPECT_FLOAT_EQ(gSelectionColor[2], 1.0f);
        EXPECT_TRUE(pref("genScrollSpriteDuringPlayback").boolValue());
        EXPECT_DOUBLE_EQ(pref("genWireframeLineWidth").doubleValue(), 2.5);
        // Still 1, where OK would have stored 0.
        EXPECT_EQ(pref("importFileMode").intValue(), 1);
    }
}

TEST_F(PreferencesWindowTest, StoredTabIsClampedAndTheShownTabIsSaved)
{
    // Set before opening, which is when the index is applied. With three tabs the last valid index
    // is 2, so 7 becomes 2.
    prefs.mPrefDict()["preferencesSelectedTabViewIndex"] = 7;
    ASSERT_EQ(window->oPreferencesTabView->count(), 3);
    open();
    EXPECT_EQ(window->oPreferencesTabView->currentIndex(), 2);

    showTab(1);
    // Saving with the window open first takes the shown tab, 1, into the dictionary and then
    // writes the file, where the preferences sit under their own "AnimoraPreferences" key.
    ASSERT_TRUE(prefs.SavePreferences());
    EXPECT_EQ(pref("preferencesSelectedTabViewIndex").intValue(), 1);
    const std::optional<Value> file = platform::plist::readFile(platform::paths::preferencesFile());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(platform::dictGet(platform::dictGet(file->toDict(), "AnimoraPreferences").toDict(),
                                "preferencesSelectedTabViewIndex")
                  .intValue(),
              1);
}

// The window exists from SetUp but was never opened, so its tab view has not been given the stored
// index and a save must not take the index from there.
TEST_F(PreferencesWindowTest, SavingBeforeTheWindowWasShownKeepsTheStoredTab)
{
    prefs.mPrefDict()["preferencesSelectedTabViewIndex"] = 2;
    ASSERT_TRUE(prefs.SavePreferences());
    EXPECT_EQ(pref("preferencesSelectedTabViewIndex").intValue(), 2);
}

TEST_F(PreferencesWindowTest, ThePlayerHasNoPreferencesWindow)
{
    // The window was built under the editor flavour, so the refusal has to come from the check
    // made on opening.
    platform::setPlayer(true);
    window->OpenPreferencesWindow();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PreferencesWindowTest, TheControllersOwnCommandsReachTheWindowWhileItExists)
{
    prefs.OpenPreferencesWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QObject okSender;
    // The sender's tag picks the action: with 1 the controller's command acts like the OK button,
    // closing the window, storing 0 for importFileMode and notifying once.
    platform::setTag(&okSender, 1);
    prefs.PreferencesApply(&okSender);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(prefs.mPrefDict()["importFileMode"].intValue(), 0);

    // Without the window the controller applies its stored values itself.
    window.reset();
    // With no window left, opening must be harmless; together with the apply that follows it
    // raises the count by one, from 1 to 2.
    prefs.OpenPreferencesWindow(nullptr);
    prefs.PreferencesApply(&okSender);
    EXPECT_EQ(changes, 2);
}
