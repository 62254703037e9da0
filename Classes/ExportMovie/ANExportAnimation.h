// Runs one export from start to end once its settings are chosen: takes
// the stage out of the user's hands, records the sound volumes (movies),
// resamples the timeline, starts the driver, and when the export ends
// (its last frame, a cancel, a failure) puts everything back, once and
// in order, and writes the movie with its sound.
#pragma once

#include "Classes/Document/ExportGlobals.h"
#include "Classes/ExportMovie/ANExportFrameExporter.h"
#include "Classes/ExportMovie/ANExportManager.h"
#include "Classes/ExportMovie/ANExportSound.h"
#include "Classes/ExportMovie/ExportSettings.h"

#include <QElapsedTimer>
#include <QString>

#include <future>
#include <memory>
#include <optional>
#include <vector>

class ANAnimation;
class ANExportExporterToPict;
class ANExportManager;
class ANExportMonitorSink;
class ANExportRenderer;
class GVGLView;
class GVSprite;
class GVSprites;
class QObject;
class QTimer;

// What the export needs of the program around it.
class ANExportHost {
public:
    virtual ~ANExportHost() = default;
    virtual GVSprites* exportTimeline() const = 0;
    virtual ANAnimation* exportClock() const = 0;
    // The document's main stage view, which renders the frames.
    virtual GVGLView* exportStageView() const = 0;
    // Hides the stage window and switches the four-views and one-window
    // layouts off, remembering them; RestoreStage puts them back.
    virtual void TakeStage() = 0;
    virtual void RestoreStage() = 0;
    // The stage background's movie sound, when it has one.
    virtual std::optional<ANExportBackgroundSound> BackgroundSoundtrack() const = 0;
    // The export monitor, or null.
    virtual ANExportMonitorSink* exportMonitor() const { return nullptr; }
    // A failure the user is told: its title and message, and after them
    // why, when the writer can say (empty otherwise).
    virtual void ExportAlert(const QString& title, const QString& message, const QString& reason) = 0;
    // The export has ended and restored everything; called last, from the
    // event loop, so the host may release the controller.
    virtual void ExportEnded() {}
};

class ANExportAnimation {
public:
    explicit ANExportAnimation(ANExportHost& host);
    // Ends a running export first.
    ~ANExportAnimation();
    ANExportAnimation(const ANExportAnimation&) = delete;
    ANExportAnimation& operator=(const ANExportAnimation&) = delete;

    // Starts an export. The settings give the kind, the output size, the
    // range (exportFromFrameAbs .. exportToFrameAbs), the rate, the
    // sub-frames and their weights, and the movie or picture fields; the
    // render size, the timing and the resampled range are worked out here.
    // False when it could not start (pictures that cannot be written, a
    // size the renderer cannot draw): the alert was shown and everything
    // is restored already. Takes the stage at once and starts opening a
    // movie's file beside the preparations (a movie that cannot be
    // written ends the export with its alert before the first frame); the
    // rest follows from the event loop once the monitor is on the screen,
    // saying what it prepares: the offscreen framebuffers and the
    // document's preparation, then for a movie with sound sources the
    // recording of their volumes (a slice of frames at a time, with its
    // progress), then the frames.
    bool Run(const ExportSettings& settings);
    // Ends the export (also the observer of "CancelExport"): restores the
    // timeline, the counter, the stage and the play head, and writes the
    // movie. Runs once; later calls do nothing. The movie's last frames
    // and its file are written on a thread while the stage is given back
    // and the event loop runs on (isSaving); the host hears ExportEnded
    // once the file is written, or its failure told.
    void CancelExport();

    bool isRunning() const { return mStarted && !mEnded; }
    // Ended, with the movie's file still being written.
    bool isSaving() const { return mSavingFile; }
    // What follows from the event loop once the file is written: waits for
    // it, tells its failure, and queues the host's ExportEnded.
    void EndSaving();
    // The sound volumes are being recorded (no frame made yet).
    bool isRecordingVolumes() const { return bool(mVolumeTimer); }
    bool hasEnded() const { return mEnded; }
    // The code of the failure the alert showed, 0 when none.
    int errorCode() const { return mErrorCode; }
    const ExportSettings& settings() const { return mSettings; }
    ANExportManager* exportManager() const { return mExportManager.get(); }
    // The renderer frames come from (a test may put its own first).
    void setRenderer(std::unique_ptr<ANExportRenderer> renderer);

    // The alert texts of a failed export.
    static QString ErrorTitle(int exportKind);
    static QString ErrorMessage(int exportKind, int code);
    // Why a movie could not be written, after the message of its code: its
    // path and the writer's reason (empty without one).
    static QString MovieErrorReason(const QString& moviePath, const QString& reason);

    // Sound frames recorded in one slice of the event loop, at most this
    // long (the last frame of a slice may end later).
    static constexpr int kVolumeSliceMs = 30;
    // How long the preparation waits for the monitor to be on the screen.
    static constexpr int kMonitorWaitMs = 300;

private:
    bool Fail(int code, const QString& message = QString(), const QString& reason = QString());
    bool PrepareRenderSize();
    bool CreateFBO();
    bool CreateWriter();
    // The movie's exporter, once opened (CreateWriter starts it): false
    // after failing the export when it could not be.
    bool TakeExporter();
    void Prepare();
    void StartRecordingVolumes();
    void RecordVolumesSlice();
    bool StartFrames();
    // At the document's own rate nothing is resampled (one sub-frame);
    // otherwise the timeline is stretched by sub-frames x rate / 60. Sets
    // the export's factor and its resampled range.
    void ResampleSpritesIfNeeded();
    // The frames' writers end; a movie's file is then still being written
    // until FinishSaving.
    int FinishWriters(QString* message, QString* reason);
    int FinishSaving(QString* reason);
    void Report(int code, const QString& message, const QString& reason);

    ANExportHost& mHost;
    ExportSettings mSettings;
    std::unique_ptr<QObject> mContext; // ends queued calls with the controller
    std::unique_ptr<ANExportRenderer> mRenderer;
    std::unique_ptr<ANExportManager> mExportManager;
    std::unique_ptr<ANExportFrameExporter> mExporter;
    // The movie's exporter being opened beside the preparations.
    ANExportFrameExporter::Pending mPendingExporter;
    std::unique_ptr<ANExportExporterToPict> mExporterToPict;
    // The frame buffers, made while the document is prepared.
    std::future<ANExportFrameReader::Buffers> mPreparedBuffers;
    ANExportManager::FrameWriter mWriter;
    QElapsedTimer mPrepareWait;
    // The recording of the sound volumes, a slice per tick.
    std::unique_ptr<QTimer> mVolumeTimer;
    int mVolumeFrame = 0;
    int mVolumeLast = 0;
    std::vector<ANExportSoundSource> mSoundSources;
    std::optional<ANExportBackgroundSound> mBackgroundSound;
    GVSprite* mOldCurrentSprite = nullptr;
    std::vector<GVSprite*> mOldSelection;
    int mOldPlayBackTime = 0;
    bool mStarted = false;
    bool mEnded = false;
    bool mEndQueued = false;
    bool mSavingFile = false;
    bool mIsResampling = false;
    bool mFBOCreated = false;
    bool mStageTaken = false;
    bool mStatusSet = false;
    bool mVolumeArraysSet = false;
    bool mObserving = false;
    int mErrorCode = 0;
    // Running from the start to the end (the editing commands stay off,
    // the frames drawn meanwhile draw for the file).
    ExportMode mMode;
};
