/*
 * Passes finished renders from the producing thread to one worker, which scales and writes them,
 * through a bounded queue. Push adds a job, run takes it, and the job's pixel memory comes back to
 * the producer through TakeSpareBuffer. One mutex guards the queue, the flags, the spare buffers,
 * the count and the first error, while one condition variable wakes whoever waits on the queue or
 * the flags. Finish waits until the worker has run dry, then delivers the pictures still posted to
 * the monitor.
 */
#include "Classes/ExportMovie/ANExportFramePipeline.h"

#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Platform/TimingTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <chrono>

ANExportFramePipeline::ANExportFramePipeline(size_t capacity, Writer writer, ANExportMonitorSink* monitor)
    : mCapacity(std::max<size_t>(1, capacity))
    , mWriter(std::move(writer))
    , mMonitor(monitor)
    , mMonitorContext(std::make_unique<QObject>())
{
    // Started last, once the members that run() uses are set up.
    mWorker = std::thread([this] { run(); });
}

ANExportFramePipeline::~ANExportFramePipeline()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set under the lock, so the worker cannot test its condition, miss the notification and
        // sleep on while the join waits. A write already under way is completed first.
        mStop = true;
        mQueue.clear();
    }
    mChanged.notify_all();
    if (mWorker.joinable())
        mWorker.join();
    // Pictures still on their way to the monitor go with their receiver.
    mMonitorContext.reset();
}

void ANExportFramePipeline::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mStop || !mQueue.empty(); });
        if (mStop)
            return;
        Job job = std::move(mQueue.front());
        mQueue.pop_front();
        // Set in the same locked step as the pop, so Finish cannot see an empty queue and an idle
        // worker while this job is in hand.
        mBusy = true;
        mChanged.notify_all(); // room in the queue
        const bool failed = mError.failed();
        lock.unlock();
        ANExportWriteResult result;
        if (!failed) {
            QImage frame;
            {
                const platform::timing::Span span("scale", job.index);
                frame = job.render.ToOutput();
            }
            // The render's memory serves the next render.
            {
                std::lock_guard<std::mutex> spare(mMutex);
                // Tested before adding, so up to capacity + 1 buffers are kept: with a capacity of
                // 2, a list of 0, 1 or 2 still takes one.
                if (mSpareBuffers.size() <= mCapacity)
                    mSpareBuffers.push_back(std::move(job.render.bytes));
            }
            job.render.bytes = {};
            if (!frame.isNull()) {
                if (mMonitor) {
                    ANExportMonitorSink* monitor = mMonitor;
                    QMetaObject::invokeMethod(
                        mMonitorContext.get(), [monitor, frame] { monitor->SetOutputImage(frame); },
                        Qt::QueuedConnection);
                }
                if (mWriter) {
                    const platform::timing::Span span("write", job.index);
                    result = mWriter(frame, job.index);
                }
            }
        }
        lock.lock();
        if (!failed) {
            if (result.failed()) {
                if (!mError.failed())
                    mError = result;
                // Nothing after a failed frame is written.
                mQueue.clear();
            } else {
                ++mFramesWritten;
            }
        }
        mBusy = false;
        mChanged.notify_all();
    }
}

bool ANExportFramePipeline::WaitForRoom(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The condition also ends the wait on a stop or an error, so both are tested again to tell
    // them from room.
    return mChanged.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                             [this] { return mStop || mError.failed() || mQueue.size() < mCapacity; })
           && !mStop && !mError.failed();
}

bool ANExportFramePipeline::Push(ANExportRender render, int index)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mStop || mError.failed() || mQueue.size() < mCapacity; });
    if (mStop || mError.failed())
        return false;
    mQueue.push_back(Job{std::move(render), index});
    lock.unlock();
    // The worker, a waiting producer and Finish share this condition variable, so waking just one
    // thread could wake the wrong one.
    mChanged.notify_all();
    return true;
}

ANExportWriteResult ANExportFramePipeline::Finish()
{
    ANExportWriteResult result;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mStop || (mQueue.empty() && !mBusy); });
        result = mError;
    }
    // Called after the lock is released, because the monitor's code runs inside this call and
    // mMutex is not recursive.
    DeliverToMonitor();
    return result;
}

void ANExportFramePipeline::DeliverToMonitor()
{
    QCoreApplication::sendPostedEvents(mMonitorContext.get(), QEvent::MetaCall);
}

std::vector<uint8_t> ANExportFramePipeline::TakeSpareBuffer()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSpareBuffers.empty())
        return {};
    std::vector<uint8_t> buffer = std::move(mSpareBuffers.back());
    mSpareBuffers.pop_back();
    return buffer;
}

ANExportWriteResult ANExportFramePipeline::error() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mError;
}

int ANExportFramePipeline::framesWritten() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFramesWritten;
}
