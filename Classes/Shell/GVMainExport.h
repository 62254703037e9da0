// The application controller's side of an export: what the export needs
// of the stage window, its layouts and the document, and the controller
// of the export that runs.
#pragma once

#include "Classes/ExportMovie/ANExportAnimation.h"

#include <QRect>

#include <memory>

class ANExportMonitor;
class ANMotionBlurFrames;
class GVMain;

class GVMainExport : public ANExportHost {
public:
    explicit GVMainExport(GVMain& main);
    ~GVMainExport() override;

    // Starts an export; false when it could not start (alerted, restored).
    bool Run(const ExportSettings& settings);
    ANExportAnimation* animation() const { return mAnimation.get(); }
    // Where the frames and the progress of the next exports are shown.
    void setMonitor(ANExportMonitorSink* monitor) { mMonitor = monitor; }
    // The monitor set, else the window this controller opened for the export.
    ANExportMonitorSink* exportMonitor() const override;
    ANExportMonitor* ownMonitor() const { return mOwnMonitor.get(); }

    // What the motion-blur editor previews: this document's timeline,
    // clock and drawing view.
    ANMotionBlurFrames* motionBlurFrames();

    GVSprites* exportTimeline() const override;
    ANAnimation* exportClock() const override;
    GVGLView* exportStageView() const override;
    // While the export's save panel is up the stage window is hidden and
    // the clock's render timer stopped. PanelEnded, once the panel has been
    // answered, gives both back unless an export took them over (it gives
    // them back when it ends).
    void StepAsideForPanel();
    void PanelEnded();

    void TakeStage() override;
    void RestoreStage() override;
    std::optional<ANExportBackgroundSound> BackgroundSoundtrack() const override;
    void ExportAlert(const QString& title, const QString& message, const QString& reason) override;
    void ExportEnded() override;

private:
    GVMain& mMain;
    std::unique_ptr<ANExportAnimation> mAnimation;
    ANExportMonitorSink* mMonitor = nullptr;
    std::unique_ptr<ANExportMonitor> mOwnMonitor;
    std::unique_ptr<ANMotionBlurFrames> mBlurFrames;
    void ComeBack();
    void KeepPlace();

    QRect mStageWindowGeometry;
    // The stage window and the clock are set aside (by the panel or the
    // export); how they were before.
    bool mAside = false;
    bool mStageWasVisible = false;
    bool mClockWasRendering = false;
    bool mWas4Views = false;
    bool mWasStageWindowGrouped = false;
};
