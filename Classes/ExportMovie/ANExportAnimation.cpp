#include "Classes/ExportMovie/ANExportAnimation.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/ExportMovie/ANExportExporterToPict.h"
#include "Classes/ExportMovie/ANExportFrameExporter.h"
#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Classes/ExportMovie/ANExportManager.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/TimingTrace.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

constexpr GLenum kExportMaxRenderbufferSize = 0x84E8;
constexpr float kExportAnimationFramesPerSecond = 60.0f;

} // namespace

ANExportAnimation::ANExportAnimation(ANExportHost& host)
    : mHost(host)
    , mContext(std::make_unique<QObject>())
{
}

ANExportAnimation::~ANExportAnimation()
{
    if (mStarted && !mEnded)
        CancelExport();
    if (mSavingFile) {
        // Gone while the file was written (the document closed, the
        // program quit): it is finished here, and no alert can be shown.
        mSavingFile = false;
        QString reason;
        if (FinishSaving(&reason) != 0)
            qWarning().noquote() << "ANExportAnimation: the movie was not written:" << reason;
    }
    // Its worker writes through the writers: it goes first.
    mExportManager.reset();
    if (mObserving)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ANExportAnimation::setRenderer(std::unique_ptr<ANExportRenderer> renderer) { mRenderer = std::move(renderer); }

QString ANExportAnimation::ErrorTitle(int exportKind)
{
    return exportKind == 1 ? platform::localized("Export Pictures Error:") : platform::localized("Export Movie Error:");
}

QString ANExportAnimation::ErrorMessage(int exportKind, int code)
{
    if (exportKind == 1)
        return platform::localized("Cannot export to a series of pictures because an error %1 occurred.").arg(code);
    const QString message = platform::localized("Cannot export to a movie because an error %1 occurred.").arg(code);
    if (code == platform::movieerror::kFileBusy)
        return platform::localized("%1 The movie file is currently open by another application.").arg(message);
    return message;
}

QString ANExportAnimation::MovieErrorReason(const QString& moviePath, const QString& reason)
{
    if (reason.isEmpty())
        return QString();
    return platform::localized("The movie \"%1\" could not be written: %2.")
        .arg(QDir::toNativeSeparators(moviePath), reason);
}

bool ANExportAnimation::Fail(int code, const QString& message, const QString& reason)
{
    mErrorCode = code;
    mHost.ExportAlert(ErrorTitle(mSettings.mExportToMedia),
                      message.isEmpty() ? ErrorMessage(mSettings.mExportToMedia, code) : message, reason);
    CancelExport();
    return false;
}

bool ANExportAnimation::PrepareRenderSize()
{
    GVGLView* view = mHost.exportStageView();
    if (!view)
        return false;
    const platform::gl::ScopedContext self = view->SetSelfContext();
    if (!self.isValid())
        return false;
    ExportRenderLimits limits;
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(kExportMaxRenderbufferSize, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    limits.maxRenderbufferSize = renderbuffer;
    limits.maxViewportWidth = viewport[0];
    limits.maxViewportHeight = viewport[1];
    const std::optional<QSize> render = MakeInputRenderSize(mSettings.movieSize, limits);
    if (!render) {
        qWarning("ANExportAnimation: an output of %dx%d is beyond what the renderer can draw",
                 mSettings.movieSize.width(), mSettings.movieSize.height());
        return false;
    }
    mSettings.renderSize = *render;
    // The render buffers and the frames' buffers are made beside the
    // document's preparation and the sound volumes' recording; the frames
    // start with them.
    view->PrepareFBOBuffers(*render);
    mPreparedBuffers = ANExportFrameReader::PrepareBuffers(*render, 2 + ANExportManager::kPipelineFrames);
    return true;
}

bool ANExportAnimation::CreateFBO()
{
    GVGLView* view = mHost.exportStageView();
    if (!view)
        return false;
    const QSize render = mSettings.renderSize;
    platform::Dict request{
        {QStringLiteral("fboSize"), platform::Value(QStringLiteral("{%1, %2}").arg(render.width()).arg(render.height()))},
        {QStringLiteral("mViewportTiled"), platform::Value(false)},
        {QStringLiteral("mTileScaleX"), platform::Value(0.0)},
        {QStringLiteral("mTileScaleY"), platform::Value(0.0)}};
    view->CreateFBO(request);
    mFBOCreated = platform::dictGet(request, QStringLiteral("fboDone")).boolValue();
    // Without multisampling the view still renders offscreen at the size.
    return view->hasExportFBO();
}

void ANExportAnimation::StartRecordingVolumes()
{
    GVSprites* timeline = mHost.exportTimeline();
    // Only sprites that make sound keep volumes: without any, there is
    // nothing to record (the background's sound has its own volume).
    if (!timeline || timeline->GetMoviesAndSongsSprites().empty()) {
        StartFrames();
        return;
    }
    // Every frame of the range, the last included: a sound's envelope ends
    // at the last frame it was heard on. The sound lasts as long as the
    // pictures, which may reach a little past toAbs (the last frame is
    // shown for 60 / rate frames): those frames get their volumes too, or
    // the sound would fade there.
    const int frames = ExportOutputFrameCount(mSettings.exportFromFrameAbs, mSettings.exportToFrameAbs,
                                              mSettings.exportFPS);
    mVolumeFrame = mSettings.exportFromFrameAbs;
    mVolumeLast = std::max(mSettings.exportToFrameAbs,
                           ExportSoundEndFrame(mSettings.exportFromFrameAbs, frames, mSettings.exportFPS) - 1);
    if (ANExportMonitorSink* monitor = mHost.exportMonitor())
        monitor->ShowPreparation(platform::localized("Recording the sound volumes"), 0,
                                 mVolumeLast - mVolumeFrame + 1);
    // A slice at a time, so the monitor shows its progress and the user's
    // input is read all along.
    mVolumeTimer = std::make_unique<QTimer>();
    mVolumeTimer->setInterval(0);
    QObject::connect(mVolumeTimer.get(), &QTimer::timeout, mContext.get(), [this] { RecordVolumesSlice(); });
    mVolumeTimer->start();
}

void ANExportAnimation::RecordVolumesSlice()
{
    ANAnimation* clock = mHost.exportClock();
    GVGLView* view = mHost.exportStageView();
    if (!clock || !view || mEnded)
        return;
    const platform::timing::Span span("volumes", mVolumeFrame);
    QElapsedTimer slice;
    slice.start();
    while (mVolumeFrame <= mVolumeLast && slice.elapsed() < kVolumeSliceMs) {
        clock->setMPlayBackTime(mVolumeFrame);
        mMode.setFrameCounter(mVolumeFrame);
        view->DrawFrameRecordingVolumes();
        ++mVolumeFrame;
    }
    const int total = mVolumeLast - mSettings.exportFromFrameAbs + 1;
    if (ANExportMonitorSink* monitor = mHost.exportMonitor())
        monitor->ShowPreparation(platform::localized("Recording the sound volumes"),
                                 mVolumeFrame - mSettings.exportFromFrameAbs, total);
    if (mVolumeFrame <= mVolumeLast)
        return;
    // Deleted later: this runs inside the timer's own tick.
    mVolumeTimer->stop();
    mVolumeTimer.release()->deleteLater();
    StartFrames();
}

void ANExportAnimation::ResampleSpritesIfNeeded()
{
    float factor = 1.0f;
    if (mSettings.exportFPS == kExportAnimationFramesPerSecond) {
        // The document's own rate: one sub-frame, nothing resampled.
        mSettings.motionBlurFrames = 1;
        mSettings.weights.clear();
        mIsResampling = false;
    } else {
        factor = float(mSettings.motionBlurFrames) * mSettings.exportFPS / kExportAnimationFramesPerSecond;
        mIsResampling = true;
        ANAnimation* clock = mHost.exportClock();
        // Past the resampled end while the sprites stretch, as playback
        // would never stop there.
        if (clock && clock->mEndTimePtr())
            clock->setMPlayBackTime(int(std::trunc(*clock->mEndTimePtr() * factor)) + 100);
        if (GVSprites* timeline = mHost.exportTimeline())
            timeline->ResampleForExportingMovie(factor, false);
    }
    mMode.setResampleFactor(factor);
    mSettings.resampleFactor = factor;
    // The last resampled frame ends the last output frame's group: the
    // end of the range resampled on its own would cut that group short and
    // lose the frame.
    const ExportResampledRange range =
        ExportResampledRangeOf(mSettings.exportFromFrameAbs, mSettings.exportToFrameAbs, mSettings.exportFPS,
                               mSettings.motionBlurFrames, factor);
    mSettings.exportFromFrame = range.from;
    mSettings.exportToFrame = range.to;
}

bool ANExportAnimation::Run(const ExportSettings& settings)
{
    if (mStarted)
        return false;
    mStarted = true;
    mSettings = settings;
    ANAnimation* clock = mHost.exportClock();
    if (!mHost.exportTimeline() || !clock || !mHost.exportStageView())
        return Fail(-50);
    mOldPlayBackTime = clock->mPlayBackTime();
    mOldCurrentSprite = CurrentSprite;
    mOldSelection = SelectedSprites;
    const ExportTiming timing = SetTimeScaleAndSampleDuration(mSettings.exportFPS);
    mSettings.timeScale = timing.timeScale;
    mSettings.sampleDuration = timing.sampleDuration;
    mSettings.exactSampleDuration = timing.exactSampleDuration;
    mSettings.motionBlurFrames = std::clamp(mSettings.motionBlurFrames, 1, 256);
    if (mSettings.motionBlurFrames > 1 && mSettings.weights.size() != size_t(mSettings.motionBlurFrames))
        mSettings.weights.assign(size_t(mSettings.motionBlurFrames), 1.0 / mSettings.motionBlurFrames);
    if (mSettings.exportToFrameAbs < mSettings.exportFromFrameAbs || !(mSettings.exportFPS > 0.0f))
        return Fail(-50);

    {
        const platform::timing::Span span("take stage", 0);
        mHost.TakeStage();
    }
    mStageTaken = true;
    // The movie's encoder is opened, and the buffers of the frames are
    // made, beside the rest of the preparations; a target that cannot be
    // written is told before any frame is drawn.
    if (!CreateWriter())
        return false;
    if (!PrepareRenderSize())
        return Fail(-108);

    platform::NotificationCenter::defaultCenter().addObserver(
        this, ANNotificationNames::CancelExport, [this](const platform::Notification&) {
            // The driver and the recording stop at once; the rest waits for
            // the tick that posted it to return.
            if (mExportManager)
                mExportManager->EndExport();
            if (mVolumeTimer)
                mVolumeTimer->stop();
            if (mEndQueued || mEnded)
                return;
            mEndQueued = true;
            QTimer::singleShot(0, mContext.get(), [this] { CancelExport(); });
        });
    mObserving = true;

    // The editing commands stay off from here to the end.
    mMode.Begin();
    // The offscreen framebuffers and the document's preparation take a
    // moment: the monitor says so first, and they follow from the event
    // loop once it is on the screen.
    if (ANExportMonitorSink* monitor = mHost.exportMonitor())
        monitor->ShowPreparation(platform::localized("Preparing the export"), 0, 0);
    mPrepareWait.start();
    QTimer::singleShot(0, mContext.get(), [this] { Prepare(); });
    return true;
}

void ANExportAnimation::Prepare()
{
    if (mEnded)
        return;
    ANExportMonitorSink* monitor = mHost.exportMonitor();
    if (monitor && !monitor->IsOnScreen() && mPrepareWait.elapsed() < kMonitorWaitMs) {
        QTimer::singleShot(10, mContext.get(), [this] { Prepare(); });
        return;
    }
    const platform::timing::Span span("prepare", 0);
    GVSprites* timeline = mHost.exportTimeline();
    if (!timeline) {
        Fail(-50);
        return;
    }
    {
        // The textures' filtering is raised in the stage view's context.
        GVGLView* view = mHost.exportStageView();
        const platform::gl::ScopedContext self =
            view ? view->SetSelfContext() : platform::gl::ScopedContext(nullptr, nullptr);
        timeline->SetStatusExportMovie(true);
    }
    mStatusSet = true;
    if (mSettings.mExportToMedia == 0) {
        timeline->SetVolumeArrayForExportingMovie(true);
        mVolumeArraysSet = true;
        StartRecordingVolumes();
    } else {
        StartFrames();
    }
}

bool ANExportAnimation::CreateWriter()
{
    if (mSettings.mExportToMedia == 0) {
        mPendingExporter = ANExportFrameExporter::CreateAhead(mSettings);
        return true;
    }
    mExporterToPict = ANExportExporterToPict::Create(mSettings);
    if (!mExporterToPict)
        return Fail(-50);
    ANExportExporterToPict* pictures = mExporterToPict.get();
    mWriter = [pictures](const QImage& frame, int index) {
        // The first picture that cannot be written stops the series: the
        // ones before it stay.
        QString reason;
        if (pictures->exportFrame(frame, index, &reason))
            return ANExportWriteResult();
        const QString file = QDir::toNativeSeparators(pictures->GetFileName(index));
        qWarning().noquote() << "ANExportExporterToPict: cannot write" << file << "-" << reason;
        return ANExportWriteResult(ANExportExporterToPict::kSaveFailed,
                                   platform::localized("The picture \"%1\" could not be written: %2").arg(file, reason));
    };
    return true;
}

bool ANExportAnimation::TakeExporter()
{
    if (!mPendingExporter.valid())
        return true;
    platform::MovieWriteError error;
    {
        const platform::timing::Span span("wait for the writer", 0);
        mExporter = mPendingExporter.take(&error);
    }
    if (!mExporter) {
        const int code = error.code ? error.code : EIO;
        return Fail(code, QString(), MovieErrorReason(mSettings.moviePath, error.reason));
    }
    ANExportFrameExporter* exporter = mExporter.get();
    mWriter = [exporter, path = mSettings.moviePath](const QImage& frame, int index) {
        const int code = exporter->exportFrame(frame, index);
        if (code == 0)
            return ANExportWriteResult();
        return ANExportWriteResult(code, QString(), MovieErrorReason(path, exporter->error().reason));
    };
    return true;
}

bool ANExportAnimation::StartFrames()
{
    const platform::timing::Span span("start frames", 0);
    GVSprites* timeline = mHost.exportTimeline();
    ANAnimation* clock = mHost.exportClock();
    if (!timeline || !clock)
        return Fail(-50);
    if (!TakeExporter())
        return false;
    {
        const platform::timing::Span fbo("fbo", 0);
        if (!CreateFBO())
            return Fail(-108);
    }
    clock->setMPlayBackTime(mOldPlayBackTime);
    if (mSettings.mExportToMedia == 0) {
        mSoundSources = ANExportSound::SourcesOf(timeline->GetMoviesAndSongsSprites());
        mBackgroundSound = mHost.BackgroundSoundtrack();
    }
    ResampleSpritesIfNeeded();
    if (mExporter && (!mSoundSources.empty() || mBackgroundSound)) {
        // The sound of the whole range is mixed and encoded beside the
        // frames; an export stopped early mixes its shorter sound at the end.
        const int frames = ExportOutputFrameCount(mSettings.exportFromFrameAbs, mSettings.exportToFrameAbs,
                                                  mSettings.exportFPS);
        const int endAbs = ExportSoundEndFrame(mSettings.exportFromFrameAbs, frames, mSettings.exportFPS);
        mExporter->PrepareSound(endAbs, [sources = mSoundSources, background = mBackgroundSound,
                                         from = mSettings.exportFromFrameAbs, endAbs] {
            return ANExportSound::AddSoundTracksWithDict(sources, background, from, endAbs);
        });
    }
    mMode.Begin();
    mMode.setFrameCounter(mSettings.exportFromFrame);
    clock->setMPlayBackTime(mSettings.exportFromFrame);

    if (!mRenderer)
        mRenderer = std::make_unique<ANExportStageRenderer>(mHost.exportStageView());
    int code = 0;
    ANExportFrameReader::Buffers buffers;
    if (mPreparedBuffers.valid()) {
        const platform::timing::Span span("frame buffers", 0);
        buffers = mPreparedBuffers.get();
    }
    auto reader =
        ANExportFrameReader::Create(mSettings, mRenderer.get(), mHost.exportMonitor(), &code, std::move(buffers));
    if (!reader)
        return Fail(code ? code : -108);
    ANExportManager::PlayHead playHead;
    playHead.get = [clock] { return clock->mPlayBackTime(); };
    playHead.set = [clock](int t) { clock->setMPlayBackTime(t); };
    mExportManager = std::make_unique<ANExportManager>(mSettings, std::move(reader), mWriter, playHead, mMode);
    // The monitor is drawn while the renderer's threads draw a frame, not
    // between frames, when the frames wait for it.
    mRenderer->SetWhileDrawing([manager = mExportManager.get()] { manager->DrawMonitorWhileRendering(); });
    return true;
}

int ANExportAnimation::FinishWriters(QString* message, QString* reason)
{
    ANExportWriteResult written;
    bool stopped = true; // by the user, before the play head passed the end
    int outputFrames = 0;
    if (mRenderer)
        mRenderer->SetWhileDrawing({});
    if (mExportManager) {
        const platform::timing::Span span("last writes", 0);
        written = mExportManager->FinishWrites();
        stopped = !mExportManager->reachedEnd();
        outputFrames = mExportManager->mCurrentMovieFrame();
    }
    mExportManager.reset();
    mExporterToPict.reset();
    *message = written.message;
    *reason = written.reason;
    if (!mExporter)
        return written.code;
    if (written.failed()) {
        mExporter.reset(); // the temporaries go with it
        return written.code;
    }
    // Stopped before a frame reached the movie: nothing is left behind and
    // nothing needs saying.
    if (stopped && mExporter->flushFrames() && mExporter->framesWritten() == 0) {
        mExporter.reset();
        return 0;
    }
    // The sound lasts as long as the pictures, counted from the first frame.
    const int endAbs = ExportSoundEndFrame(mSettings.exportFromFrameAbs, outputFrames, mSettings.exportFPS);
    std::vector<float> sound;
    if (std::optional<std::vector<float>> ahead = mExporter->TakePreparedSound(endAbs)) {
        sound = std::move(*ahead);
    } else {
        const platform::timing::Span span("mix", 0);
        sound = ANExportSound::AddSoundTracksWithDict(mSoundSources, mBackgroundSound, mSettings.exportFromFrameAbs, endAbs);
    }
    // The encoder's last frames and the file are written on a thread of
    // their own while the stage is given back; the end follows from the
    // event loop once it is written (EndSaving).
    mSavingFile = true;
    QObject* context = mContext.get();
    mExporter->StartSavingMovie(std::move(sound), mHost.exportMonitor(), [this, context] {
        QMetaObject::invokeMethod(context, [this] { EndSaving(); }, Qt::QueuedConnection);
    });
    return 0;
}

int ANExportAnimation::FinishSaving(QString* reason)
{
    if (!mExporter)
        return 0;
    platform::MovieWriteError failure;
    const int code = mExporter->FinishSavingMovie(mHost.exportMonitor(), &failure);
    mExporter.reset();
    if (code != 0)
        *reason = MovieErrorReason(mSettings.moviePath, failure.reason);
    return code;
}

void ANExportAnimation::CancelExport()
{
    if (mEnded || !mStarted)
        return;
    mEnded = true;
    if (mObserving) {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        mObserving = false;
    }
    if (mExportManager)
        mExportManager->EndExport();
    mVolumeTimer.reset();
    // Buffers made for frames never drawn go now (once made), and so does
    // a movie opened for them (its temporary with it).
    mPreparedBuffers = {};
    mPendingExporter = {};
    GVSprites* timeline = mHost.exportTimeline();
    ANAnimation* clock = mHost.exportClock();
    GVGLView* view = mHost.exportStageView();
    if (mIsResampling && timeline)
        timeline->ResampleForExportingMovie(1.0f / mSettings.resampleFactor, true);
    mIsResampling = false;
    mMode.setResampleFactor(1.0);
    QString message;
    QString reason;
    int code = FinishWriters(&message, &reason);
    mMode.End();
    {
        const platform::timing::Span span("restore", 0);
        // The export's framebuffers go, and the textures' filtering comes
        // back, in the stage view's context.
        const platform::gl::ScopedContext self =
            view ? view->SetSelfContext() : platform::gl::ScopedContext(nullptr, nullptr);
        if (view && (view->hasExportFBO() || view->hasPreparedFBOBuffers()) && self.isValid())
            view->ReleaseFBO();
        mFBOCreated = false;
        if (clock)
            clock->setMPlayBackTime(mOldPlayBackTime);
        if (mStageTaken)
            mHost.RestoreStage();
        mStageTaken = false;
        if (timeline && mStatusSet) {
            timeline->SetStatusExportMovie(false);
            if (mVolumeArraysSet)
                timeline->SetVolumeArrayForExportingMovie(false);
            // The export cleared the selection; the user gets it back.
            timeline->SelectSprites(mOldSelection, false);
            if (mOldCurrentSprite && CurrentSprite != mOldCurrentSprite)
                timeline->SelectSprite(mOldCurrentSprite, true);
        }
        mStatusSet = mVolumeArraysSet = false;
    }
    if (code == 0 && mSavingFile)
        return;
    Report(code, message, reason);
}

void ANExportAnimation::EndSaving()
{
    if (!mSavingFile)
        return;
    mSavingFile = false;
    QString reason;
    const int code = FinishSaving(&reason);
    Report(code, QString(), reason);
}

void ANExportAnimation::Report(int code, const QString& message, const QString& reason)
{
    if (code != 0 && mErrorCode == 0) {
        mErrorCode = code;
        mHost.ExportAlert(ErrorTitle(mSettings.mExportToMedia),
                          message.isEmpty() ? ErrorMessage(mSettings.mExportToMedia, code) : message, reason);
    }
    QTimer::singleShot(0, mContext.get(), [this] { mHost.ExportEnded(); });
}
