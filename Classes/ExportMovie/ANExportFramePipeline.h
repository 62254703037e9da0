// The export's second stage, on a worker thread of its own: each finished
// render is turned upright and scaled to the output size, shown on the
// monitor (delivered on the main thread) and handed to the writer, in
// order, while the main thread renders the next frames and keeps reading
// the user's input. At most `capacity` renders wait. The first write that
// fails stops it: the frames after it are dropped, and the failure is kept
// for the driver, which ends the export.
#pragma once

#include "Classes/ExportMovie/ANExportFramePixels.h"

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ANExportMonitorSink;
class QObject;

// What writing one output frame came to.
struct ANExportWriteResult {
    ANExportWriteResult(int c = 0, QString m = QString(), QString r = QString())
        : code(c), message(std::move(m)), reason(std::move(r))
    {
    }
    int code = 0;    // 0, or the code that stops the export
    QString message; // what the alert says, when the writer can say more than a code
    QString reason;  // why, after the alert's message, when the writer can say
    bool failed() const { return code != 0; }
};

class ANExportFramePipeline {
public:
    // Called on the worker thread, one frame at a time, in index order.
    using Writer = std::function<ANExportWriteResult(const QImage& frame, int index)>;

    // The monitor (may be null) gets every output frame on the thread this
    // is made on, which must run an event loop (or call Finish).
    ANExportFramePipeline(size_t capacity, Writer writer, ANExportMonitorSink* monitor);
    // Ends the worker; renders still waiting are dropped.
    ~ANExportFramePipeline();
    ANExportFramePipeline(const ANExportFramePipeline&) = delete;
    ANExportFramePipeline& operator=(const ANExportFramePipeline&) = delete;

    // Waits at most that long for room; true when a render may be queued.
    bool WaitForRoom(int milliseconds);
    // Queues a render as output frame `index` (waiting for room when
    // there is none). False once a write has failed: nothing is queued.
    bool Push(ANExportRender render, int index);
    // Waits until every queued frame is written, then gives the monitor
    // the frames it has not shown yet. The first failure, if any.
    ANExportWriteResult Finish();
    ANExportWriteResult error() const;
    // Gives the monitor the frames on their way to it now (on the thread
    // the pipeline was made on).
    void DeliverToMonitor();

    // A render buffer the worker is done with, for the next render (empty
    // when none is free): a fresh one for every frame costs more than the
    // frame's drawing on a busy machine.
    std::vector<uint8_t> TakeSpareBuffer();

    size_t capacity() const { return mCapacity; }
    // Frames written so far (the writer answered without failing).
    int framesWritten() const;

private:
    struct Job {
        ANExportRender render;
        int index = 0;
    };
    void run();

    const size_t mCapacity;
    Writer mWriter;
    ANExportMonitorSink* mMonitor = nullptr;
    // Receives the monitor's pictures on the thread the pipeline lives on.
    std::unique_ptr<QObject> mMonitorContext;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Job> mQueue;
    std::vector<std::vector<uint8_t>> mSpareBuffers;
    bool mBusy = false;
    bool mStop = false;
    int mFramesWritten = 0;
    ANExportWriteResult mError;
    std::thread mWorker;
};
