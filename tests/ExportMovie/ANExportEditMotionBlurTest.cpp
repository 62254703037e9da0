// The motion-blur editor under Xvfb: the preview blended from sub-frames,
// the count and the frame shown, and the curve editor driven with real
// mouse events.
#include "Classes/ExportMovie/ANExportEditMotionBlur.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/ExportMovie/ANExportSettingsPanel.h"
#include "Classes/ExportMovie/GVExportMovieField.h"
#include "Classes/ExportMovie/MotionBlurView.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sub-frames as solid grey pictures: frame f is grey 10 x f (mod 250), so
// a blend can be worked out by hand.
class SolidFrames : public ANMotionBlurFrames {
public:
    float resampled = 1.0f; // the timeline's scale now
    std::vector<std::pair<float, bool>> resamples;
    int playHead = 0;
    QSize size{40, 30};
    void ResampleForExportingMovie(float factor, bool back) override
    {
        resamples.push_back({factor, back});
        resampled *= factor;
    }
    void SetPlayHead(int frame) override { playHead = frame; }
    static int grey(int frame) { return (frame * 10) % 250; }
    QImage GetCurrentImageFrame() override
    {
        QImage i(size, QImage::Format_ARGB32_Premultiplied);
        i.fill(QColor(grey(playHead), grey(playHead), grey(playHead)));
        return i;
    }
};

ANMotionBlurEditInput input(int count, float fps = 30.0f, int playHead = 10, int endTime = 600)
{
    ANMotionBlurEditInput in;
    in.exportFPS = fps;
    in.motionBlurFrames = count;
    in.outSize = QSize(40, 30);
    in.oldPlayBackTime = playHead;
    in.oldEndTime = endTime;
    return in;
}

// A press, moves and a release on the curve editor at curve coordinates.
void drag(MotionBlurView* view, QPointF from, QPointF to, Qt::KeyboardModifiers mods = {})
{
    const QPoint a = view->toWidget(from).toPoint();
    const QPoint b = view->toWidget(to).toPoint();
    QTest::mousePress(view, Qt::LeftButton, mods, a);
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, a + (b - a) * i / 4, view->mapToGlobal(a + (b - a) * i / 4),
                         Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, mods, b);
}

} // namespace

TEST(ANExportEditMotionBlur, OpensResampledAndBlendsTheShownFrame)
{
    SolidFrames frames;
    {
        ANExportEditMotionBlur editor(input(8), &frames);
        // 8 sub-frames at 30 fps: the timeline is stretched by 4.
        EXPECT_FLOAT_EQ(editor.mResampleFactor(), 4.0f);
        ASSERT_NE(ExportMode::Resampling(), nullptr);
        EXPECT_FLOAT_EQ(ExportMode::Resampling()->resampleFactor(), 4.0f);
        EXPECT_FLOAT_EQ(frames.resampled, 4.0f);
        // Frame 10 is made of resampled frames 40..47.
        ASSERT_EQ(editor.subFrameImages().size(), 8u);
        EXPECT_EQ(QColor(editor.subFrameImages()[0].pixel(0, 0)).red(), SolidFrames::grey(40));
        EXPECT_EQ(QColor(editor.subFrameImages()[7].pixel(0, 0)).red(), SolidFrames::grey(47));
        // The preview is the weighted sum of the sub-frames, to rounding.
        const std::vector<double>& w = editor.mWeights();
        ASSERT_EQ(w.size(), 8u);
        double expected = 0.0;
        for (int i = 0; i < 8; ++i)
            expected += w[size_t(i)] * SolidFrames::grey(40 + i);
        EXPECT_NEAR(QColor(editor.previewImage().pixel(20, 15)).red(), expected, 1.0);
        EXPECT_EQ(frames.playHead, 40);

        // The grid numbers one column per sub-frame.
        const std::vector<double> columns = editor.mBezierView()->gridColumns();
        EXPECT_EQ(columns.size(), 15u); // 8 numbered, 7 between
        EXPECT_DOUBLE_EQ(columns.front(), 0.5);
        EXPECT_DOUBLE_EQ(columns.back(), 400.5);

        // Another frame from the slider.
        editor.oShowFrameSlider->setValue(20);
        EXPECT_EQ(QColor(editor.subFrameImages()[0].pixel(0, 0)).red(), SolidFrames::grey(80));
        // Another count from the pop-up resamples again.
        editor.setMMotionBlurFrames(2);
        EXPECT_FLOAT_EQ(frames.resampled, 1.0f);
        EXPECT_EQ(editor.subFrameImages().size(), 2u);
        EXPECT_EQ(editor.mWeights(), (std::vector<double>{0.5, 0.5}));
    }
    // Closing resamples back.
    EXPECT_NEAR(frames.resampled, 1.0f, 1e-6);
}

TEST(ANExportEditMotionBlur, ShortAnimationsEnd)
{
    struct Case {
        const char* name;
        int panelCount, chosen, playHead, endTime;
        int count;       // sub-frames afterwards
        size_t images;   // blended, 0 for a single frame shown as it is
        int firstFrame;  // resampled frame of the first image
    };
    const Case cases[] = {
        // Past the end: steps back to end there (frames 1196..1199 of 1200).
        {"steps back", 4, 4, 599, 600, 4, 4, 1196},
        // Not even the panel's count fits: as many as there are (8 of 8 x 1).
        {"clamped", 16, 16, 0, 1, 16, 8, 0},
        // The chosen count does not fit: back to the panel's, which has one frame.
        {"panel's count", 2, 16, 0, 1, 2, 0, 0},
        // No frame at all: the single frame 0.
        {"single", 16, 16, 0, 0, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidFrames frames;
        ANExportEditMotionBlur editor(input(c.panelCount, 30.0f, c.playHead, c.endTime), &frames);
        editor.setMMotionBlurFrames(c.chosen);
        EXPECT_EQ(editor.mMotionBlurFrames(), c.count);
        ASSERT_EQ(editor.subFrameImages().size(), c.images);
        if (c.images > 0) {
            EXPECT_EQ(QColor(editor.subFrameImages()[0].pixel(0, 0)).red(), SolidFrames::grey(c.firstFrame));
        }
        EXPECT_FALSE(editor.previewImage().isNull());
    }
}

TEST(ANExportEditMotionBlur, OneSubFrameHasOneColumnAndNoPreview)
{
    SolidFrames frames;
    ANExportEditMotionBlur editor(input(1), &frames);
    EXPECT_EQ(editor.mBezierView()->gridColumns(), (std::vector<double>{0.5}));
    EXPECT_TRUE(editor.subFrameImages().empty());
    EXPECT_TRUE(editor.mWeights().empty());
}

TEST(ANExportEditMotionBlur, DraggingPointsAndHandles)
{
    SolidFrames frames;
    ANExportEditMotionBlur editor(input(8), &frames);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    MotionBlurView* view = editor.mBezierView();
    const std::vector<double> before = editor.mWeights();
    // The points shown are the curve's own, made for this editor.
    EXPECT_EQ(editor.mMotionBlurBezier().mMotionBlurEdit(), &editor);
    ASSERT_EQ(editor.mMotionBlurBezier().mSpots().size(), 3u);
    EXPECT_EQ(&view->spots(), &editor.mMotionBlurBezier().mSpots());

    // The middle point (element 1, at 200, 200) dragged past the top stops at 400.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget({200, 200}).toPoint());
    ASSERT_TRUE(view->spots()[1].mSelected);
    EXPECT_EQ(editor.oCoordsField->text(), QStringLiteral("x: 200 y: 200"));
    drag(view, {200, 200}, {200, 520});
    EXPECT_EQ(view->spots()[1].mSpotOrigin, QPointF(200, 400));
    EXPECT_EQ(editor.mMotionBlurBezier().element(1).points[2], QPointF(200, 400)) << "the curve moved with its point";
    // And below the bottom at 0; the handles move with it.
    const QPointF h1 = view->handlePoint(*view->handleOf(1, 1));
    drag(view, {200, 400}, {200, -60});
    EXPECT_EQ(view->spots()[1].mSpotOrigin.y(), 0.0);
    EXPECT_EQ(view->handlePoint(*view->handleOf(1, 1)).y(), h1.y() - 400);
    // The preview's weights follow the curve at the end of each drag.
    EXPECT_NE(editor.mWeights(), before);

    // Command moves in steps of 5.
    drag(view, {200, 0}, {233, 47}, Qt::ControlModifier);
    EXPECT_EQ(view->spots()[1].mSpotOrigin, QPointF(230, 45));

    // A handle drag sets the other handle opposite, at its length from the click.
    const QPointF p = view->spots()[1].mSpotOrigin;
    const auto handle1 = *view->handleOf(1, 1);
    const auto handle2 = *view->handleOf(1, 2);
    const double l0 = QLineF(p, view->handlePoint(handle2)).length();
    const QPointF from = view->handlePoint(handle1);
    drag(view, from, p + QPointF(-60, 60));
    const QPointF moved = view->handlePoint(handle1);
    const QPointF other = view->handlePoint(handle2);
    EXPECT_NEAR(QLineF(p, other).length(), l0, 0.5);
    const double a1 = std::atan2(moved.y() - p.y(), moved.x() - p.x());
    const double a2 = std::atan2(other.y() - p.y(), other.x() - p.x());
    EXPECT_NEAR(std::remainder(a2 - a1 - M_PI, 2 * M_PI), 0.0, 0.02);

    // A click on the empty surface deselects.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget({390, 380}).toPoint());
    EXPECT_FALSE(view->spots()[1].mSelected);
    EXPECT_TRUE(editor.oCoordsField->text().isEmpty());

    const QString dir = qEnvironmentVariable("ANIMORA_GRAB_DIR");
    if (!dir.isEmpty())
        editor.grab().save(dir + QStringLiteral("/motion-blur-editor.png"));
}

TEST(ANExportEditMotionBlur, CancelKeepsAndApplySetsThePanelsCurveAndCount)
{
    QTemporaryDir dir;
    platform::Dict prefs;
    SolidFrames frames;
    ANExportPanelContext c;
    c.prefs = &prefs;
    c.endTime = 600;
    c.playHead = 10;
    c.stageSize = QSizeF(640, 480);
    c.compressionPreferencesPath = dir.filePath(QStringLiteral("prefs.plist"));
    c.motionBlurFrames = &frames;
    prefs[QStringLiteral("exportFrameFPS")] = 30.0;
    prefs[QStringLiteral("exportFrameMotionBlurFrames")] = 4;
    ANExportSettingsPanel panel(1, c);
    panel.ExportPictureReadPreferences();
    ASSERT_TRUE(panel.exportPictureMotionBlurEditBtn->isEnabled());
    const MBBezier curve = panel.mMotionBlurBezier();

    platform::ScriptedUiServices ui;
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        ui.onModal = [&](QDialog* d) {
            auto* editor = dynamic_cast<ANExportEditMotionBlur*>(d);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->mMotionBlurFrames(), 4);
            editor->setMMotionBlurFrames(6);
            editor->mBezierView()->DragSpotAndHandlesTo(1, QPointF(200, 300), 0, 0);
        };
        ui.modalAnswers.push_back(answer);
        QTest::mouseClick(panel.exportPictureMotionBlurEditBtn, Qt::LeftButton);
        EXPECT_NEAR(frames.resampled, 1.0f, 1e-6) << "resampled back";
        EXPECT_EQ(frames.playHead, 10);
        EXPECT_EQ(ExportMode::Resampling(), nullptr);
        if (answer == 0) {
            EXPECT_EQ(panel.mMotionBlurBezier(), curve);
            EXPECT_EQ(panel.exportPictureMotionBlurFramesPopUp->currentData().toInt(), 4);
        } else {
            EXPECT_NE(panel.mMotionBlurBezier(), curve);
            EXPECT_EQ(MotionBlurView::GetSpotPoint(panel.mMotionBlurBezier(), 1), QPointF(200, 300));
            EXPECT_EQ(panel.exportPictureMotionBlurFramesPopUp->currentData().toInt(), 6);
            EXPECT_EQ(panel.mMotionBlurFrames(), 6);
            EXPECT_EQ(panel.mWeights().size(), 6u);
        }
    }
}

TEST(ANExportEditMotionBlur, MixIsTheWeightedSum)
{
    std::vector<QImage> images;
    for (int v : {200, 100, 40}) {
        QImage i(8, 8, QImage::Format_ARGB32_Premultiplied);
        i.fill(QColor(v, v / 2, 0));
        images.push_back(i);
    }
    const std::vector<double> w = {0.25, 0.5, 0.25};
    const QImage mixed = ANExportEditMotionBlur::MixImages(images, w);
    EXPECT_NEAR(QColor(mixed.pixel(3, 3)).red(), 0.25 * 200 + 0.5 * 100 + 0.25 * 40, 1.0);
    EXPECT_NEAR(QColor(mixed.pixel(3, 3)).green(), 0.25 * 100 + 0.5 * 50 + 0.25 * 20, 1.0);
    EXPECT_NEAR(qAlpha(mixed.pixel(3, 3)), 255, 1.0);
}
