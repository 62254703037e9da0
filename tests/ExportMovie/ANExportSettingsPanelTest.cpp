// The export panels' accessory views under Xvfb: what the user types into
// them, the checks before the save panel may close, and the preferences
// that remember the settings.
#include "Classes/ExportMovie/ANExportSettingsPanel.h"
#include "tests/Platform/UI/GrabSupport.h"

#include "Classes/ExportMovie/GVExportMovieField.h"
#include "Classes/ExportMovie/GVSavePanel.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Paths.h"
#include "Platform/UI/UiServices.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using platform::Dict;

namespace {

// Drives the settings panel against a preferences dictionary, a temporary folder and scripted
// alerts. gtest builds a new fixture for each test, so stored keys, alerts and counts start
// afresh. The panels are locals of the test bodies and go before these members, which matters
// because the context hands them a pointer to prefs and a callback on the fixture.
class ExportPanelTest : public ::testing::Test {
protected:
    // Builds a new context per call but points it at the same prefs and the same plist path, so a
    // second panel made in a test reads back what the first one stored.
    ANExportPanelContext context()
    {
        ANExportPanelContext c;
        c.prefs = &prefs;
        // Saving is counted instead of done, which lets a test tell a change in the dictionary
        // from a request to write it out.
        c.savePreferences = [this] { ++saves; };
        c.documentName = QStringLiteral("Walk Cycle");
        // The animation's last frame at 60 frames a second, 4530 / 60 = 75.5 s. It is the upper
        // bound for range checks and the end that unusable stored ranges fall back to.
        c.endTime = 4530;
        c.playHead = 17;
        c.stageSize = QSizeF(640, 480);
        // A plist inside the temporary folder keeps the compression settings away from the real
        // preferences of whoever runs the tests.
        c.compressionPreferencesPath = dir.filePath(QStringLiteral("prefs.plist"));
        return c;
    }
    // Replaces a field's text as a user would: select all, type.
    static void type(QLineEdit* field, const QString& text)
    {
        // Real key events make a line edit emit textEdited, which setText does not. The Backspace
        // removes the selection first, so an empty text leaves the field empty.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    static void click(QButtonGroup* group, int id)
    {
        QAbstractButton* b = group->button(id);
        // The click lands near the left edge at mid-height, on the radio indicator. A button
        // stretched wider than its label may not react to a click in its middle.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // Titles in the order the alerts came up. Comparing the whole vector checks their number along
    // with their text, so an extra alert fails the test too.
    std::vector<QString> alertTitles() const
    {
        std::vector<QString> t;
        for (const platform::AlertRequest& a : ui.alerts)
            t.push_back(a.title);
        return t;
    }

    QTemporaryDir dir;
    Dict prefs;
    int saves = 0;
    // Records alerts, beeps and save panel requests and plays back scripted answers, so no modal
    // window waits for a user.
    platform::ScriptedUiServices ui;
};

// Takes the panel over, shows its accessory view, waits until it is on screen so it can take
// clicks and keys, and hands the panel back. The wait uses EXPECT because gtest's ASSERT macros
// return without a value and do not compile in a function that returns one.
std::unique_ptr<ANExportSettingsPanel> shown(std::unique_ptr<ANExportSettingsPanel> p)
{
    p->accessoryView()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(p->accessoryView()));
    return p;
}

} // namespace

// Changes one field per step and leaves the others as the earlier steps left them, so the table
// works only in its order: width, height, first frame, last frame, and the rate at the very end.
TEST_F(ExportPanelTest, MovieChecksInOrderAndKeepThePanelOpen)
{
    auto panel = shown(std::make_unique<ANExportSettingsPanel>(0, context()));
    panel->ExportMovieReadPreferences();
    panel->ExportMovieSetOutlets();
    // Button 2 is the from-to choice. Under all frames the two range fields are disabled and could
    // not be typed into.
    click(panel->exportMovieAllOrFromRadio, 2);
    ASSERT_TRUE(panel->exportMovieFromField->isEnabled());

    struct Step {
        const char* field;
        const char* text;
        const char* alert; // null: accepted
    };
    // In a signed 16-bit number 40000 would become 40000 - 65536 = -25536. Width 320 still brings
    // an alert because the height is 0 at that point. The last frame 5000 lies past the end 4530,
    // and 50 lies before the first frame 100 accepted earlier.
    const Step steps[] = {
        {"exportMovieWidthField", "0", "Set Width:"},
        {"exportMovieWidthField", "40000", "Set Width:"}, // would wrap in 16 bits
        {"exportMovieWidthField", "320", "Set Height:"},  // height typed next
        {"exportMovieHeightField", "abc", "Set Height:"},
        {"exportMovieHeightField", "40000", "Set Height:"},
        {"exportMovieHeightField", "240", nullptr},
        {"exportMovieFromField", "-1", "Frame range:"},
        {"exportMovieFromField", "100", nullptr},
        {"exportMovieToField", "5000", "Frame range:"},
        {"exportMovieToField", "50", "Frame range:"},
        {"exportMovieToField", "200", nullptr},
    };
    // Height 0 first, so that width is the first to be refused.
    type(panel->exportMovieHeightField, QStringLiteral("0"));
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " = " + s.text);
        // The table names fields by text, so this relies on their object names being the same as
        // the panel's member names.
        auto* field = panel->accessoryView()->findChild<QLineEdit*>(QLatin1String(s.field));
        ASSERT_NE(field, nullptr);
        type(field, QLatin1String(s.text));
        // Accepted rows are not checked on the spot. They show in the next refusal: after height
        // 240 the alert must be about the frame range, which it could not be if the height were
        // still refused.
        if (s.alert) {
            // A refused value does not pass because a later one is fine.
            ui.expectAlerts(1);
            EXPECT_FALSE(panel->ExportMovieCheckUserInput());
            ASSERT_FALSE(ui.alerts.empty());
            EXPECT_EQ(ui.alerts.back().title, QLatin1String(s.alert));
            // Emptied so that the next step's alert is its own, and so that the check after the
            // loop can demand that there is none.
            ui.alerts.clear();
            // The refusal itself corrects a last frame past the end. The texts are wrapped for the
            // comparison because two plain char pointers would be compared by address.
            if (QLatin1String(s.text) == QLatin1String("5000")) {
                EXPECT_EQ(panel->exportMovieToField->text(), QStringLiteral("4530")) << "set to the end";
            }
        }
    }
    // What the table leaves behind, 320 x 240 and frames 100 to 200, passes without an alert.
    EXPECT_TRUE(panel->ExportMovieCheckUserInput());
    EXPECT_TRUE(ui.alerts.empty());
    // The beeps are counted over the whole table, so this asks for at least one and does not say
    // which entry made it.
    EXPECT_GT(ui.beeps, 0);

    // A rate of 0 from the compression settings is refused last.
    ANCompressionSettings zero = panel->compression();
    // The other values have just passed, so the alert that follows can come from the rate alone.
    zero.frameRate = 0;
    panel->setCompression(zero);
    ui.expectAlerts(1);
    EXPECT_FALSE(panel->ExportMovieCheckUserInput());
    EXPECT_EQ(ui.alerts.back().title, QStringLiteral("Frames per second:"));
}

TEST_F(ExportPanelTest, PictureChecksCountFiles)
{
    auto panel = shown(std::make_unique<ANExportSettingsPanel>(1, context()));
    panel->ExportPictureReadPreferences();
    click(panel->exportPictureAllOrFromRadio, 2);
    auto* rates = panel->exportPictureFramesPerSecondPopUp;
    rates->setCurrentIndex(rates->findText(QStringLiteral("30")));
    // Setting the index in code does not emit activated, the pop-up's signal for a user's choice,
    // so the handler is called directly.
    panel->ExportPictureChooseFramesPerSecondPopUp();
    type(panel->exportPictureFromField, QStringLiteral("0"));
    type(panel->exportPictureToField, QStringLiteral("59"));
    // Both ends count: 0 to 59 is 60 frames, and 60 x 30 / 60 gives 30 files.
    EXPECT_EQ(panel->exportPictureTotFramesField->text(), QStringLiteral("Files to export: 30"));
    EXPECT_TRUE(panel->ExportPictureCheckUserInput());

    // The count is what the export writes: the range's seconds times the
    // rate, whole pictures only; a range shorter than one picture is
    // refused below.
    struct Case {
        const char* rate;
        int from, to, files;
    };
    // The count is rounded down. At 25 a second, 0 to 10 is 11 frames and 11 x 25 / 60 = 4.58
    // gives 4; at 29.97, 60 frames give 29.97 and so 29; at 12, 3 to 40 is 38 frames, 7.6 and so
    // 7.
    for (const Case c : {Case{"25", 0, 10, 4}, Case{"60", 4, 4, 1}, Case{"29.97", 0, 59, 29},
                         Case{"12", 3, 40, 7}, Case{"60", 2, 9, 8}, Case{"23.98", 0, 100, 40}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps " << c.from << "-" << c.to);
        rates->setCurrentIndex(rates->findText(QLatin1String(c.rate)));
        panel->ExportPictureChooseFramesPerSecondPopUp();
        type(panel->exportPictureFromField, QString::number(c.from));
        type(panel->exportPictureToField, QString::number(c.to));
        EXPECT_EQ(panel->exportPictureTotFramesField->text(), QStringLiteral("Files to export: %1").arg(c.files));
        EXPECT_TRUE(panel->ExportPictureCheckUserInput());
    }
    EXPECT_TRUE(ui.alerts.empty());

    // Shorter than one picture: 0 files, refused, the panel stays open.
    for (const Case c : {Case{"1", 0, 0, 0}, Case{"30", 4, 4, 0}, Case{"12", 3, 6, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps " << c.from << "-" << c.to);
        rates->setCurrentIndex(rates->findText(QLatin1String(c.rate)));
        panel->ExportPictureChooseFramesPerSecondPopUp();
        type(panel->exportPictureFromField, QString::number(c.from));
        type(panel->exportPictureToField, QString::number(c.to));
        // At 30 a second the single frame 4 makes 0.5 of a picture, and at 12 the four frames 3 to
        // 6 make 0.8; both round down to 0.
        EXPECT_EQ(panel->exportPictureTotFramesField->text(), QStringLiteral("Files to export: 0"));
        // Cleared in each round so that the size check below counts this case's alert alone.
        ui.alerts.clear();
        ui.expectAlerts(1);
        EXPECT_FALSE(panel->ExportPictureCheckUserInput());
        ASSERT_EQ(ui.alerts.size(), 1u);
        EXPECT_EQ(ui.alerts.back().title, QStringLiteral("Files to export:"));
        EXPECT_EQ(ui.alerts.back().message, QStringLiteral("Cannot export 0 files."));
    }

    // The frame under the play head is one picture at any rate.
    ui.alerts.clear();
    // Button 0 is the current frame: the field takes the play head's 17 and is locked. The rate is
    // still 12 from the last case, where one frame would round down to 0 files, so this choice
    // cannot be using the range's arithmetic.
    click(panel->exportPictureAllOrFromRadio, 0);
    EXPECT_EQ(panel->exportPictureFromField->text(), QStringLiteral("17"));
    EXPECT_FALSE(panel->exportPictureFromField->isEnabled());
    EXPECT_EQ(panel->exportPictureTotFramesField->text(), QStringLiteral("Files to export: 1"));
    EXPECT_TRUE(panel->ExportPictureCheckUserInput());
    testsupport::grabTo(panel->accessoryView(), "export-pictures-accessory");
    const ExportSettings s = panel->ExportPictureGetOutlets(dir.filePath(QStringLiteral("Still")));
    EXPECT_EQ(s.exportFromFrameAbs, 17);
    // The panel's own range has to agree with the settings it has just handed out.
    EXPECT_EQ(panel->mFromFrame(), 17);
    EXPECT_EQ(panel->mToFrame(), 17);
    EXPECT_EQ(s.exportToFrameAbs, 17);
}

TEST_F(ExportPanelTest, LabelsFollowTyping)
{
    auto panel = shown(std::make_unique<ANExportSettingsPanel>(0, context()));
    panel->ExportMovieReadPreferences();
    panel->ExportMovieSetOutlets();
    // All frames: 0 to the end time 4530, 75.5 s.
    EXPECT_EQ(panel->exportMovieDurationLabel->text(), QStringLiteral("Duration: 01:15.50 mm:ss"));
    EXPECT_FALSE(panel->exportMovieFromField->isEnabled());
    // Going over to the from-to choice unlocks the fields that were disabled a line earlier.
    click(panel->exportMovieAllOrFromRadio, 2);
    type(panel->exportMovieFromField, QStringLiteral("30"));
    type(panel->exportMovieToField, QStringLiteral("105"));
    // The duration is the distance between the ends, (105 - 30) / 60 = 1.25 s. It does not count
    // both end frames as the picture panel's file count does.
    EXPECT_EQ(panel->exportMovieDurationLabel->text(), QStringLiteral("Duration: 00:01.25 mm:ss"));

    // Keep proportions of the 640x480 stage.
    QTest::mouseClick(panel->exportMovieKeepProportionsCheckBox, Qt::LeftButton,{},
                      QPoint(5, panel->exportMovieKeepProportionsCheckBox->height() / 2));
    // Stops here if the click missed the box, since the sizes below would then fail for a reason
    // that has nothing to do with proportions.
    ASSERT_TRUE(panel->exportMovieKeepProportionsCheckBox->isChecked());
    // The field being typed into leads and the other follows: 320 x 480 / 640 = 240, and in the
    // other direction 600 x 640 / 480 = 800.
    type(panel->exportMovieWidthField, QStringLiteral("320"));
    EXPECT_EQ(panel->exportMovieHeightField->text(), QStringLiteral("240"));
    type(panel->exportMovieHeightField, QStringLiteral("600"));
    EXPECT_EQ(panel->exportMovieWidthField->text(), QStringLiteral("800"));

    // The default compression runs at the preference's 60: no sub-frames.
    EXPECT_EQ(panel->exportMovieFramesPerSecondField->text(), QStringLiteral("60"));
    EXPECT_FALSE(panel->exportMovieMotionBlurFramesPopUp->isEnabled());
    EXPECT_FALSE(panel->exportMovieMotionBlurEditBtn->isEnabled());
    EXPECT_EQ(panel->exportMovieCompressionCodecField->text(), QStringLiteral("H.264"));
    EXPECT_EQ(panel->exportMovieCompressionQualityField->text(), QStringLiteral("Lossless"));
    ANCompressionSettings thirty = panel->compression();
    // The rate is held in 16.16 fixed point, so 30 frames a second is 30 x 65536. Below the
    // animation's 60 there are frames to blend, and the sub-frame pop-up becomes available.
    thirty.frameRate = 30 * 65536;
    panel->setCompression(thirty);
    EXPECT_TRUE(panel->exportMovieMotionBlurFramesPopUp->isEnabled());
    testsupport::grabTo(panel->accessoryView(), "export-movie-accessory");
}

TEST_F(ExportPanelTest, KeepProportionsWithAStageSideOfZeroLeavesTheOtherField)
{
    ANExportPanelContext c = context();
    // With no height there is no usable ratio: the height would come out as 300 x 0 / 640 = 0, and
    // the width would need a division by zero.
    c.stageSize = QSizeF(640, 0);
    auto panel = shown(std::make_unique<ANExportSettingsPanel>(1, c));
    panel->ExportPictureReadPreferences();
    panel->exportPictureKeepProportionsCheckBox->setChecked(true);
    // Read before typing, so the test does not depend on which default height the panel starts
    // with.
    const QString height = panel->exportPictureHeightField->text();
    type(panel->exportPictureWidthField, QStringLiteral("300"));
    EXPECT_EQ(panel->exportPictureHeightField->text(), height);
    type(panel->exportPictureHeightField, QStringLiteral("100"));
    EXPECT_EQ(panel->exportPictureWidthField->text(), QStringLiteral("300"));
}

TEST_F(ExportPanelTest, PreferencesRoundTrip)
{
    // The keys are filled in before the panel exists, as an earlier session would have left them.
    // The values are picked to be told apart from the context's, such as 200 x 100 against the 640
    // x 480 stage.
    prefs[QStringLiteral("exportFrameWidth")] = 200;
    prefs[QStringLiteral("exportFrameHeight")] = 100;
    prefs[QStringLiteral("exportFrameWhichFrames")] = 2;
    prefs[QStringLiteral("exportFrameFromFrame")] = 10;
    prefs[QStringLiteral("exportFrameToFrame")] = 70;
    prefs[QStringLiteral("exportFrameFPS")] = 29.97;
    prefs[QStringLiteral("exportFrameMotionBlurFrames")] = 4;
    prefs[QStringLiteral("exportFrameFormat")] = QStringLiteral("PNG");
    // A level curve gives the sub-frames equal weight, which makes the expected weights easy to
    // work out: 1 / 4 = 0.25 for each of four.
    platform::BezierPath flat;
    flat.moveToPoint({0, 50});
    flat.lineToPoint({400, 50});
    prefs[QStringLiteral("exportFrameMotionBlurBezier")] = MBBezier(flat).toArchive();

    auto panel = std::make_unique<ANExportSettingsPanel>(1, context());
    panel->ExportPictureReadPreferences();
    EXPECT_EQ(panel->exportPictureWidthField->text(), QStringLiteral("200"));
    EXPECT_EQ(panel->exportPictureAllOrFromRadio->checkedId(), 2);
    EXPECT_EQ(panel->exportPictureFromField->text(), QStringLiteral("10"));
    EXPECT_EQ(panel->exportPictureToField->text(), QStringLiteral("70"));
    EXPECT_EQ(panel->exportPictureFramesPerSecondPopUp->currentText(), QStringLiteral("29.97"));
    EXPECT_EQ(panel->exportPictureMotionBlurFramesPopUp->currentData().toInt(), 4);
    EXPECT_EQ(panel->exportPicturePopUpFormat->currentText(), QStringLiteral("PNG"));
    EXPECT_EQ(panel->mMotionBlurBezier(), MBBezier(flat));

    const QString stem = dir.filePath(QStringLiteral("Shot"));
    const ExportSettings s = panel->ExportPictureGetOutlets(stem);
    EXPECT_EQ(s.movieSize, QSize(200, 100));
    EXPECT_EQ(s.motionBlurFrames, 4);
    EXPECT_EQ(s.weights, (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(s.extension, QStringLiteral(".png"));
    EXPECT_EQ(s.osFileType, platform::fourCharCode("PNGf"));
    EXPECT_EQ(s.maxCifreInCounter, 2);
    // The video rate 29.97 is 30000 / 1001, so in units of 1/30000 s a frame lasts a whole 1001
    // units.
    EXPECT_EQ(s.timeScale, 30000);
    EXPECT_EQ(s.baseFileName, stem);
    // Reading the outlets also stores values: the folder part of the chosen name goes into the
    // preferences.
    EXPECT_EQ(prefs[QStringLiteral("exportFrameLastFolderChosen")].toString(), dir.path());

    // A second panel reads back what the first stored.
    const Dict stored = prefs;
    // Reads and stores again from the same dictionary. Comparing the whole of it with the copy
    // catches a value that drifts on the way through as well as a key that is added or lost.
    auto again = std::make_unique<ANExportSettingsPanel>(1, context());
    again->ExportPictureReadPreferences();
    again->ExportPictureGetOutlets(stem);
    EXPECT_EQ(prefs, stored);
    EXPECT_EQ(saves, 0) << "pictures do not write the file";
}

TEST_F(ExportPanelTest, UnusableStoredRangesAndCurve)
{
    struct Case {
        const char* name;
        double from, to;
        int expectFrom, expectTo;
    };
    // A last frame past the end is just cut to 4530 and the first one kept. A negative frame or a
    // reversed range makes both numbers unusable, and the whole animation 0 to 4530 takes their
    // place.
    const Case cases[] = {
        {"negative last frame", 10, -5, 0, 4530},
        {"negative first frame", -3, 100, 0, 4530},
        {"last beyond the end", 10, 9000, 10, 4530},
        {"first after last", 300, 200, 0, 4530},
        {"fine", 5, 50, 5, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The from-to choice, under which the stored frames are the ones in use.
        prefs[QStringLiteral("exportMovieWhichFrames")] = 2;
        prefs[QStringLiteral("exportMovieFromFrame")] = c.from;
        prefs[QStringLiteral("exportMovieToFrame")] = c.to;
        ANExportSettingsPanel panel(0, context());
        panel.ExportMovieReadPreferences();
        panel.ExportMovieSetOutlets();
        EXPECT_EQ(panel.exportMovieFromField->intValue(), c.expectFrom);
        EXPECT_EQ(panel.exportMovieToField->intValue(), c.expectTo);
    }
    // A missing curve is logged and the default one is used.
    prefs.erase(QStringLiteral("exportMovieMotionBlurBezier"));
    // Two sub-frames, so the default curve must yield two weights that add up to 1.
    prefs[QStringLiteral("exportMovieMotionBlurFrames")] = 2;
    QTest::ignoreMessage(QtWarningMsg, "Can't find the exportMovieMotionBlurBezier preferences object.");
    ANExportSettingsPanel panel(0, context());
    panel.ExportMovieReadPreferences();
    EXPECT_EQ(panel.mMotionBlurBezier(), MBBezier::DefaultMBBezier());
    // The weights are worked out from the fallback curve while the preferences are read, so a
    // missing curve does not leave them empty.
    EXPECT_EQ(panel.mWeights(), (std::vector<double>{0.5, 0.5}));
}

// Numbers past the int range are clamped while they are still doubles (a
// cast of one would be undefined): the fields show the nearest int and
// the panel's checks refuse them as usual.
TEST_F(ExportPanelTest, StoredNumbersPastTheIntRangeAreClampedFirst)
{
    // Far beyond the largest int, 2147483647, and used with both signs to reach both limits.
    const double huge = 1e30;
    prefs[QStringLiteral("exportMovieWidth")] = huge;
    prefs[QStringLiteral("exportMovieHeight")] = -huge;
    prefs[QStringLiteral("exportMovieWhichFrames")] = huge;
    prefs[QStringLiteral("exportMovieMotionBlurFrames")] = huge;
    prefs[QStringLiteral("exportMovieFromFrame")] = huge;
    prefs[QStringLiteral("exportMovieToFrame")] = huge;
    prefs[QStringLiteral("exportMovieFPS")] = 1e300;
    ANExportPanelContext c = context();
    c.stageSize = QSizeF(huge, 1);
    ANExportSettingsPanel panel(0, c);
    panel.ExportMovieReadPreferences();
    panel.ExportMovieSetOutlets();
    EXPECT_EQ(panel.exportMovieWidthField->intValue(), std::numeric_limits<int>::max());
    EXPECT_EQ(panel.exportMovieHeightField->intValue(), std::numeric_limits<int>::min());
    EXPECT_EQ(panel.exportMovieAllOrFromRadio->checkedId(), 1) << "no such choice: all frames";
    // The stored number is brought down to 256, and the pop-up and the panel's own value have to
    // agree on it.
    EXPECT_EQ(panel.exportMovieMotionBlurFramesPopUp->currentData().toInt(), 256);
    EXPECT_EQ(panel.mMotionBlurFrames(), 256);
    // The stored 1e300 does not fit a float, whose largest value is about 3.4e38, and must not
    // turn into infinity.
    EXPECT_TRUE(std::isfinite(panel.mExportFPS()));
    // The range falls back to the whole animation.
    QTest::mouseClick(panel.exportMovieAllOrFromRadio->button(2), Qt::LeftButton, {}, QPoint(6, 6));
    // The accessory view is not shown in this test, so the choice is also given to the panel
    // directly and does not hang on the click.
    panel.ExportMovieChooseRadio(2);
    EXPECT_EQ(panel.exportMovieFromField->intValue(), 0);
    EXPECT_EQ(panel.exportMovieToField->intValue(), 4530);
    // Keeping the proportions of a stage 1e30 wide gives the nearest int.
    panel.exportMovieKeepProportionsCheckBox->setChecked(true);
    panel.exportMovieHeightField->setText(QStringLiteral("10"));
    // setText does not count as typing, so the panel is told which field changed. Height 10 on a
    // stage 1e30 wide and 1 high asks for a width of 1e31, which is cut to the largest int.
    panel.ExportMovieSetFrameSizeValueFromField(panel.exportMovieHeightField);
    EXPECT_EQ(panel.exportMovieWidthField->intValue(), std::numeric_limits<int>::max());
    ui.expectAlerts(1);
    EXPECT_FALSE(panel.ExportMovieCheckUserInput());
    // The oversized width is refused first, and the check stops there with a single alert.
    EXPECT_EQ(alertTitles(), std::vector<QString>{QStringLiteral("Set Width:")});
}

TEST_F(ExportPanelTest, CompressionDialogFromTheSettingsButton)
{
    auto panel = shown(std::make_unique<ANExportSettingsPanel>(0, context()));
    panel->ExportMovieReadPreferences();
    panel->ExportMovieSetOutlets();
    // Stands in for running the modal dialog: it sets the controls as a user would and returns the
    // dialog's result code.
    panel->setCompressionDialogRunner([](ANCompressionDialog* d) {
        d->qualityPopUp()->setCurrentIndex(d->qualityPopUp()->findText(QStringLiteral("Normal")));
        d->rateField()->setText(QStringLiteral("25"));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(panel->exportMovieCompressionSettingsBtn, Qt::LeftButton);
    EXPECT_EQ(panel->exportMovieCompressionQualityField->text(), QStringLiteral("Normal"));
    EXPECT_EQ(panel->exportMovieFramesPerSecondField->text(), QStringLiteral("25"));
    EXPECT_TRUE(panel->exportMovieMotionBlurFramesPopUp->isEnabled());
    // Kept for the next export.
    const std::optional<ANCompressionSettings> stored =
        ANCompressionSettings::ReadFromPreferences(60, dir.filePath(QStringLiteral("prefs.plist")));
    // Accepting the dialog has written the settings to the plist, with Normal quality stored as
    // 512.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->spatialQuality, 512);
    EXPECT_DOUBLE_EQ(stored->framesPerSecond(), 25.0);
    // A panel made afresh takes 25 from that plist in place of the default 60.
    ANExportSettingsPanel next(0, context());
    next.ExportMovieReadPreferences();
    EXPECT_FLOAT_EQ(next.mExportFPS(), 25.0f);

    // Cancel changes nothing.
    panel->setCompressionDialogRunner([](ANCompressionDialog* d) {
        d->rateField()->setText(QStringLiteral("12"));
        // The 12 exists only in the dialog's field; with a rejected result the panel does not take
        // it over.
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(panel->exportMovieCompressionSettingsBtn, Qt::LeftButton);
    EXPECT_FLOAT_EQ(panel->mExportFPS(), 25.0f);
}

TEST_F(ExportPanelTest, ScriptedPanelStaysOpenUntilTheValuesPass)
{
    ANExportSettingsPanel panel(0, context());
    panel.ExportMovieReadPreferences();
    panel.ExportMovieSetOutlets();
    int attempt = 0;
    // Called for each attempt to close the panel. The first enters width 0 and is refused, the
    // second enters 128 and passes.
    ui.onPanelAccessory = [&](QWidget* accessory) {
        auto* width = accessory->findChild<QLineEdit*>(QStringLiteral("exportMovieWidthField"));
        ASSERT_NE(width, nullptr);
        width->setText(attempt++ == 0 ? QStringLiteral("0") : QStringLiteral("128"));
    };
    ui.expectAlerts(1);
    // Each attempt uses up one answer: a.mov goes with the refused one, so b.mov is the path
    // returned.
    ui.savePanelAnswers = {dir.filePath(QStringLiteral("a.mov")), dir.filePath(QStringLiteral("b.mov"))};
    EXPECT_EQ(panel.ExportMovieDisplayDialog(), dir.filePath(QStringLiteral("b.mov")));
    EXPECT_EQ(ui.savePanelRefusals, 1);
    EXPECT_EQ(alertTitles(), std::vector<QString>{QStringLiteral("Set Width:")});
    const platform::SavePanelRequest& r = ui.savePanels.back();
    EXPECT_EQ(r.title, QStringLiteral("Export Movie"));
    // The suggested name is the document's name followed by the kind of export and the extension.
    EXPECT_EQ(r.fileName, QStringLiteral("Walk Cycle Movie.mov"));
    EXPECT_EQ(r.requiredExtension, QStringLiteral("mov"));
    // The preferences start out empty here, so there is no earlier folder to open in.
    EXPECT_EQ(r.directory, platform::paths::desktopFolder());
}

TEST_F(ExportPanelTest, RealSavePanelRefusesToCloseOnBadValues)
{
    ANExportSettingsPanel panel(0, context());
    panel.ExportMovieReadPreferences();
    panel.ExportMovieSetOutlets();
    platform::SavePanelRequest r = panel.MakeSavePanelRequest();
    // makePanel returns a bare pointer that the test must delete. The dialog is declared after the
    // panel it consults and is therefore destroyed first.
    std::unique_ptr<platform::SavePanelDialog> dialog(r.makePanel(nullptr));
    // The title has to be the request's own, because the dialog goes by it when deciding whether
    // its OK may close it, as the end of this test shows.
    dialog->setWindowTitle(r.title);
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("clip.mov"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    panel.exportMovieWidthField->setText(QStringLiteral("0"));
    ui.expectAlerts(1);
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible()) << "refused: the panel stays open";
    // The result is still 0, the value from before any finish, so the dialog was not closed and
    // shown again.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(alertTitles(), std::vector<QString>{QStringLiteral("Set Width:")});
    panel.exportMovieWidthField->setText(QStringLiteral("64"));
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    // The cast holds because the movie request makes a GVSavePanel; mFileName belongs to that
    // class and not to the platform's dialog.
    EXPECT_TRUE(static_cast<GVSavePanel*>(dialog.get())->mFileName().endsWith(QStringLiteral("clip.mov")));
    // Its geometry is kept for the next one.
    EXPECT_TRUE(prefs[QStringLiteral("exportMovieSavePanel")].isData());

    // A panel of another title never closes through its OK.
    GVSavePanel other(&panel);
    // This dialog uses the same settings panel, whose width is now a valid 64, so the title is
    // what keeps it open.
    other.setWindowTitle(QStringLiteral("Save"));
    other.show();
    other.accept();
    EXPECT_TRUE(other.isVisible());
}

// Each tag of the Format pop-up names its files' extension and the type
// the picture writer knows; a tag no format has writes TIFF.
TEST(ExportPanelFormats, EachTagGivesItsExtensionAndTypeAndAnyOtherTiff)
{
    // The type array has room for four letters and the closing null. The last two rows try a tag
    // below and a tag above the known ones.
    const struct {
        int tag;
        const char* extension;
        const char type[5];
    } cases[] = {{0, ".bmp", "BMPf"}, {1, ".gif", "GIFf"}, {2, ".jpg", "JPEG"}, {3, ".png", "PNGf"},
                 {4, ".tif", "TIFF"}, {-1, ".tif", "TIFF"}, {99, ".tif", "TIFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Declared inside the loop, so a tag that set nothing could not pass on the values of the
        // case before it.
        QString extension;
        uint32_t type = 0;
        ANExportSettingsPanel::GetExtension(c.tag, &extension, &type);
        EXPECT_EQ(extension.toStdString(), c.extension);
        EXPECT_EQ(type, platform::fourCharCode(c.type));
    }
}
