#include "Classes/Shell/GVMainExport.h"

#include "Classes/ExportMovie/ANExportEditMotionBlur.h"
#include "Classes/ExportMovie/ANExportMonitor.h"
#include "Classes/ExportMovie/ANExportSettingsPanel.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Localization.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/TimingTrace.h"
#include "Platform/UI/UiServices.h"

#include <QFileInfo>
#include <QWindow>

#include <cmath>

GVMainExport::GVMainExport(GVMain& main) : mMain(main) {}

GVMainExport::~GVMainExport()
{
    // An export still running is ended while everything it points at lives.
    mAnimation.reset();
}

bool GVMainExport::Run(const ExportSettings& settings)
{
    if (mAnimation && mAnimation->isRunning())
        return false;
    // The last export's file first, its failure told before another starts.
    if (mAnimation && mAnimation->isSaving())
        mAnimation->EndSaving();
    mAnimation = std::make_unique<ANExportAnimation>(*this);
    if (!mMonitor) {
        // The monitor shows the frames while the stage window is hidden.
        const platform::timing::Span span("monitor", 0);
        mOwnMonitor = std::make_unique<ANExportMonitor>(settings);
        mOwnMonitor->OpenWindow();
    }
    const bool started = mAnimation->Run(settings);
    if (!started && mOwnMonitor) {
        mOwnMonitor->CloseWindow();
        mOwnMonitor.reset();
    }
    return started;
}

ANExportMonitorSink* GVMainExport::exportMonitor() const
{
    return mMonitor ? mMonitor : mOwnMonitor.get();
}

namespace {

class GVMainMotionBlurFrames : public ANMotionBlurFrames {
public:
    explicit GVMainMotionBlurFrames(GVMainExport& e) : mExport(e) {}
    void ResampleForExportingMovie(float factor, bool resampleBack) override
    {
        if (GVSprites* timeline = mExport.exportTimeline())
            timeline->ResampleForExportingMovie(factor, resampleBack);
    }
    void SetPlayHead(int frame) override
    {
        if (ANAnimation* clock = mExport.exportClock())
            clock->setMPlayBackTime(frame);
    }
    QImage GetCurrentImageFrame() override
    {
        GVGLView* view = mExport.exportStageView();
        return view ? view->GetCurrentImageFrame() : QImage();
    }

private:
    GVMainExport& mExport;
};

} // namespace

ANMotionBlurFrames* GVMainExport::motionBlurFrames()
{
    if (!mBlurFrames)
        mBlurFrames = std::make_unique<GVMainMotionBlurFrames>(*this);
    return mBlurFrames.get();
}

GVSprites* GVMainExport::exportTimeline() const { return mMain.oSpritesObj(); }

ANAnimation* GVMainExport::exportClock() const
{
    return mMain.mDocObj() ? mMain.mDocObj()->mAnimationObj() : nullptr;
}

GVGLView* GVMainExport::exportStageView() const { return mMain.renderingView(); }

void GVMainExport::StepAsideForPanel()
{
    if (mAside)
        return;
    mAside = true;
    GVStageWindow* w = mMain.oStageWindow();
    ANAnimation* clock = exportClock();
    mStageWasVisible = w && w->isVisible();
    mClockWasRendering = clock && clock->mRenderTimer();
    if (mStageWasVisible)
        mStageWindowGeometry = w->geometry();
    if (clock)
        clock->ReleaseRender();
    if (w)
        w->hide();
}

void GVMainExport::PanelEnded()
{
    // A running export keeps the stage until it ends.
    if (mAnimation && mAnimation->isRunning())
        return;
    ComeBack();
}

void GVMainExport::ComeBack()
{
    if (!mAside)
        return;
    mAside = false;
    if (GVStageWindow* w = mMain.oStageWindow(); w && mStageWasVisible) {
        KeepPlace();
        w->show();
        // Sized again in case the layouts changed it while it was hidden.
        if (mStageWindowGeometry.isValid())
            w->setGeometry(mStageWindowGeometry);
    }
    mStageWindowGeometry = QRect();
    if (ANAnimation* clock = exportClock(); clock && mClockWasRendering)
        clock->InitRender();
    mStageWasVisible = mClockWasRendering = false;
}

void GVMainExport::KeepPlace()
{
    GVStageWindow* w = mMain.oStageWindow();
    if (!w || !mStageWindowGeometry.isValid())
        return;
    // A window manager places a window that is shown again anew, unless its
    // place was chosen: the hidden window is given its old frame, and its
    // place is marked as chosen even when it has not changed (the widget
    // would not pass an unchanged frame on), so it is mapped right there.
    w->setGeometry(mStageWindowGeometry);
    if (QWindow* handle = w->windowHandle())
        handle->setGeometry(mStageWindowGeometry);
}

void GVMainExport::TakeStage()
{
    GVStageWindow* w = mMain.oStageWindow();
    if (!mAside) {
        // An export started without the panel.
        mAside = true;
        mStageWasVisible = w && w->isVisible();
        mClockWasRendering = exportClock() && exportClock()->mRenderTimer();
        if (mStageWasVisible)
            mStageWindowGeometry = w->geometry();
    }
    mWas4Views = gFourViewsLayout;
    mWasStageWindowGrouped = gOneWindowLayout;
    // One stage view at the stage's own size renders the frames.
    if (mWas4Views)
        mMain.Choose4Views(nullptr);
    if (mWasStageWindowGrouped)
        mMain.ChooseOneWindow(nullptr);
    // The monitor shows the frames instead (after the layouts, which may
    // show the window again).
    if (w)
        w->hide();
}

void GVMainExport::RestoreStage()
{
    // The layouts it was in first (they show and size the window their
    // own way: it is mapped at its place), then the window as it was,
    // drawn at once.
    if (mStageWasVisible)
        KeepPlace();
    if (mWas4Views && !gFourViewsLayout)
        mMain.Choose4Views(nullptr);
    if (mWasStageWindowGrouped && !gOneWindowLayout)
        mMain.ChooseOneWindow(nullptr);
    mWas4Views = mWasStageWindowGrouped = false;
    ComeBack();
    mMain.RedisplayStageWindows();
}

std::optional<ANExportBackgroundSound> GVMainExport::BackgroundSoundtrack() const
{
    return mMain.GetBackgroundSoundtrack();
}

void GVMainExport::ExportAlert(const QString& title, const QString& message, const QString& reason)
{
    platform::runAlert(title, message, {platform::localized("OK")}, platform::AlertRequest::Warning, reason);
}

void GVMainExport::ExportEnded()
{
    // The controller goes once it has called this and returned.
    if (mAnimation && mAnimation->hasEnded()) {
        mAnimation.reset();
        if (mOwnMonitor) {
            mOwnMonitor->CloseWindow();
            mOwnMonitor.reset();
        }
    }
}

// ---------------------------------------------------------------------------
// The application controller's export commands

ANExportPanelContext GVMain::ExportPanelContext()
{
    ANExportPanelContext c;
    if (GVPreferences* prefs = oPrefObj()) {
        c.prefs = &prefs->mPrefDict();
        c.savePreferences = [prefs] { prefs->SavePreferences(); };
    }
    // As the stage window names it: a document never saved has only the
    // work folder's temporary file behind it.
    if (m_isDocumentOpen)
        c.documentName = m_isDocumentSaved ? QFileInfo(DocumentFile()).completeBaseName()
                                           : platform::localized("Untitled");
    c.endTime = mDocObj() ? mDocObj()->mEndTime() : 0;
    c.playHead = mDocObj() && mDocObj()->mAnimationObj() ? mDocObj()->mAnimationObj()->mPlayBackTime() : 0;
    c.stageSize = documentStageSize();
    if (mOwned) {
        if (!mOwned->exportRun)
            mOwned->exportRun = std::make_unique<GVMainExport>(*this);
        c.motionBlurFrames = mOwned->exportRun->motionBlurFrames();
    }
    return c;
}

bool GVMain::RunExport(const ExportSettings& settings)
{
    if (platform::isPlayer() || !mOwned || !m_mDocObj || ExportRunning())
        return false;
    if (!mOwned->exportRun)
        mOwned->exportRun = std::make_unique<GVMainExport>(*this);
    return mOwned->exportRun->Run(settings);
}

void GVMain::setExportMonitor(ANExportMonitorSink* monitor)
{
    if (!mOwned)
        return;
    if (!mOwned->exportRun)
        mOwned->exportRun = std::make_unique<GVMainExport>(*this);
    mOwned->exportRun->setMonitor(monitor);
}

ANExportAnimation* GVMain::exportAnimation() const
{
    return mOwned && mOwned->exportRun ? mOwned->exportRun->animation() : nullptr;
}

void GVMain::ExportMovie(QObject*)
{
    if (platform::isPlayer() || !m_isDocumentOpen || ExportRunning())
        return;
    ANExportSettingsPanel panel(0, ExportPanelContext());
    panel.ExportMovieReadPreferences();
    panel.ExportMovieSetOutlets();
    GVMainExport* run = mOwned ? mOwned->exportRun.get() : nullptr;
    if (run)
        run->StepAsideForPanel();
    const QString path = panel.ExportMovieDisplayDialog();
    if (!path.isEmpty())
        RunExport(panel.ExportMovieGetOutlets(path));
    if (run)
        run->PanelEnded();
}

void GVMain::ExportPicture(QObject*)
{
    if (platform::isPlayer() || !m_isDocumentOpen || ExportRunning())
        return;
    ANExportSettingsPanel panel(1, ExportPanelContext());
    panel.ExportPictureReadPreferences();
    GVMainExport* run = mOwned ? mOwned->exportRun.get() : nullptr;
    if (run)
        run->StepAsideForPanel();
    const QString path = panel.ExportPictureDisplayDialog();
    if (!path.isEmpty())
        RunExport(panel.ExportPictureGetOutlets(path));
    if (run)
        run->PanelEnded();
}

std::optional<ANExportBackgroundSound> GVMain::GetBackgroundSoundtrack() const
{
    if (!m_oBackgroundObj || !m_oBackgroundObj->IsTextureMovie())
        return std::nullopt;
    const auto* movie = dynamic_cast<const GVGLTexMovie*>(m_oBackgroundObj->MovieObj());
    if (!movie || !movie->mMovie())
        return std::nullopt;
    ANExportBackgroundSound sound;
    sound.path = movie->mMovieURL().toLocalFile();
    sound.startAt = movie->mStartAt();
    sound.movieVolume = m_oBackgroundObj->GetTextureParameter(ANBackground::kMovieVolume);
    if (sound.path.isEmpty() || std::trunc(sound.movieVolume) < 1.0f)
        return std::nullopt;
    return sound;
}
