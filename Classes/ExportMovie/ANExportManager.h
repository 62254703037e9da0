// Runs an export once the stage and the timeline are prepared: one tick
// of a 0 ms precise timer renders one resampled frame and, on the last
// sub-frame of an output frame, hands the render to the frame pipeline,
// which scales and writes it on a worker thread, until the play head
// passes the last frame. The timer is an ordinary Qt timer, so ticks go on
// inside modal loops (alerts, the monitor's stop question), and a tick
// never waits long for the pipeline: while it is full the tick gives the
// event loop back and the next one tries again.
// The end, a cancel and a failed write all post "CancelExport", which makes
// the export's controller end and restore everything.
#pragma once

#include "Classes/ExportMovie/ANExportFramePipeline.h"
#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Classes/ExportMovie/ExportSettings.h"

#include <QImage>

#include <functional>
#include <memory>

class ExportMode;
class QTimer;

class ANExportManager {
public:
    // The play head of the document's clock, in resampled frames.
    struct PlayHead {
        std::function<int()> get;
        std::function<void(int)> set;
    };
    // Writes one output frame under its index, on the pipeline's worker
    // thread: a failure (a full disk) stops the export.
    using FrameWriter = ANExportFramePipeline::Writer;
    // Renders waiting for the worker at most.
    static constexpr size_t kPipelineFrames = 2;
    // How long a tick waits for room before it gives the event loop back.
    static constexpr int kRoomWaitMs = 10;

    // Starts the timer at once. Each tick renders the frame of `mode`'s
    // counter and moves the counter on (the export's mode, which outlives
    // the driver).
    ANExportManager(const ExportSettings& settings, std::unique_ptr<ANExportFrameReader> reader, FrameWriter writer,
                    PlayHead playHead, ExportMode& mode);
    ~ANExportManager();
    ANExportManager(const ANExportManager&) = delete;
    ANExportManager& operator=(const ANExportManager&) = delete;

    void StartExport();
    // One tick (also callable directly).
    void ExportOneFrame();
    // Stops the timer; no tick runs afterwards.
    void EndExport();
    bool isRunning() const;
    // Waits until the frames handed over are written (the movie writer
    // may still hold some); the failure that stopped the export, if any.
    ANExportWriteResult FinishWrites();
    // The monitor takes the frames on their way to it and draws what is
    // due: for the renderer's wait (ANExportRenderer::SetWhileDrawing).
    void DrawMonitorWhileRendering();

    // The index the next output frame gets: 0 for movies, exportFromFrameAbs
    // for pictures.
    int mCurrentMovieFrame() const { return m_mCurrentMovieFrame; }
    // The code of the write that stopped the export, 0 when none did.
    int errorCode() const { return mError.code; }
    const ANExportWriteResult& writeError() const { return mError; }
    // Ticks that rendered a frame or ended the export (not those that only
    // waited for the pipeline).
    int ticks() const { return mTicks; }
    // Whether the play head passed the last frame (rather than a stop).
    bool reachedEnd() const { return mReachedEnd; }
    int framesWritten() const { return mPipeline ? mPipeline->framesWritten() : 0; }

private:
    void Stop(const ANExportWriteResult& error);

    std::unique_ptr<ANExportFrameReader> mReader;
    PlayHead mPlayHead;
    ExportMode& mMode;
    std::unique_ptr<ANExportFramePipeline> mPipeline;
    std::unique_ptr<QTimer> mTimer;
    int mExportToFrame = 0;
    int m_mCurrentMovieFrame = 0;
    ANExportWriteResult mError;
    int mTicks = 0;
    bool mReachedEnd = false;
};
