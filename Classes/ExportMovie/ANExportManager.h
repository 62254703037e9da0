// Runs an export once the stage and the timeline are prepared: one tick
// of a 0 ms precise timer renders one resampled frame and, on the last
// sub-frame of an output frame, hands the frame to the writer, until the
// play head passes the last frame. The timer is an ordinary Qt timer, so
// ticks go on inside modal loops (alerts, the monitor's stop question).
// The end, a cancel and a failed write all post "CancelExport", which makes
// the export's controller end and restore everything.
#pragma once

#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Classes/ExportMovie/ExportSettings.h"

#include <QImage>

#include <functional>
#include <memory>

class QTimer;

class ANExportManager {
public:
    // The play head of the document's clock, in resampled frames.
    struct PlayHead {
        std::function<int()> get;
        std::function<void(int)> set;
    };
    // Writes one output frame under its index: 0, or an error code that
    // stops the export (a full disk). Pictures that cannot be written are
    // only logged by their writer, which answers 0.
    using FrameWriter = std::function<int(const QImage& frame, int index)>;

    // Starts the timer at once.
    ANExportManager(const ExportSettings& settings, std::unique_ptr<ANExportFrameReader> reader, FrameWriter writer,
                    PlayHead playHead);
    ~ANExportManager();
    ANExportManager(const ANExportManager&) = delete;
    ANExportManager& operator=(const ANExportManager&) = delete;

    void StartExport();
    // One tick (also callable directly).
    void ExportOneFrame();
    // Stops the timer; no tick runs afterwards.
    void EndExport();
    bool isRunning() const;

    // The index the next output frame gets: 0 for movies, exportFromFrameAbs
    // for pictures.
    int mCurrentMovieFrame() const { return m_mCurrentMovieFrame; }
    // The code of the write that stopped the export, 0 when none did.
    int errorCode() const { return mErrorCode; }
    // Ticks run so far.
    int ticks() const { return mTicks; }

private:
    std::unique_ptr<ANExportFrameReader> mReader;
    FrameWriter mWriter;
    PlayHead mPlayHead;
    std::unique_ptr<QTimer> mTimer;
    int mExportToFrame = 0;
    int m_mCurrentMovieFrame = 0;
    int mErrorCode = 0;
    int mTicks = 0;
};
