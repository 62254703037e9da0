#include "Classes/ExportMovie/ANExportManager.h"

#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/NotificationCenter.h"
#include "Platform/TimingTrace.h"

#include <QTimer>

ANExportManager::ANExportManager(const ExportSettings& settings, std::unique_ptr<ANExportFrameReader> reader,
                                 FrameWriter writer, PlayHead playHead, ExportMode& mode)
    : mReader(std::move(reader))
    , mPlayHead(std::move(playHead))
    , mMode(mode)
    , mExportToFrame(settings.exportToFrame)
    , m_mCurrentMovieFrame(settings.mExportToMedia == 1 ? settings.exportFromFrameAbs : 0)
{
    mPipeline = std::make_unique<ANExportFramePipeline>(kPipelineFrames, std::move(writer),
                                                        mReader ? mReader->monitor() : nullptr);
    // A frame in the reader's hands, the queue's and the worker's.
    if (mReader)
        mReader->ReserveBuffers(kPipelineFrames + 1);
    StartExport();
}

ANExportManager::~ANExportManager()
{
    EndExport();
    // The worker goes before the reader whose monitor it shows frames on.
    mPipeline.reset();
}

void ANExportManager::StartExport()
{
    EndExport();
    mTimer = std::make_unique<QTimer>();
    mTimer->setTimerType(Qt::PreciseTimer);
    mTimer->setInterval(0);
    QObject::connect(mTimer.get(), &QTimer::timeout, [this] { ExportOneFrame(); });
    mTimer->start();
}

void ANExportManager::EndExport()
{
    if (!mTimer)
        return;
    mTimer->stop();
    // Deleted later: EndExport may run inside this timer's own tick.
    mTimer.release()->deleteLater();
}

bool ANExportManager::isRunning() const { return bool(mTimer); }

void ANExportManager::Stop(const ANExportWriteResult& error)
{
    if (error.failed() && !mError.failed())
        mError = error;
    EndExport();
    platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::CancelExport);
}

ANExportWriteResult ANExportManager::FinishWrites()
{
    if (mPipeline) {
        const ANExportWriteResult result = mPipeline->Finish();
        if (result.failed() && !mError.failed())
            mError = result;
    }
    return mError;
}

void ANExportManager::DrawMonitorWhileRendering()
{
    ANExportMonitorSink* monitor = mReader ? mReader->monitor() : nullptr;
    if (!monitor || !mPipeline)
        return;
    const platform::timing::Span span("monitor while drawing", 0);
    mPipeline->DeliverToMonitor();
    monitor->DrawWhileRendering();
}

void ANExportManager::ExportOneFrame()
{
    if (!mTimer || !mReader)
        return;
    // A frame the worker could not write ends the export.
    if (const ANExportWriteResult failure = mPipeline->error(); failure.failed()) {
        ++mTicks;
        Stop(failure);
        return;
    }
    const int t = mPlayHead.get ? mPlayHead.get() : 0;
    if (t > mExportToFrame) {
        ++mTicks;
        mReachedEnd = true;
        Stop(ANExportWriteResult());
        return;
    }
    // No room yet: the event loop gets its turn, the next tick tries again.
    {
        const platform::timing::Span span("room", t);
        if (!mPipeline->WaitForRoom(kRoomWaitMs))
            return;
    }
    const platform::timing::Span span("tick", t);
    ++mTicks;
    for (std::vector<uint8_t> spare = mPipeline->TakeSpareBuffer(); !spare.empty();
         spare = mPipeline->TakeSpareBuffer())
        mReader->RecycleBuffer(std::move(spare));
    ANExportFrameReader::RenderResult result;
    {
        const platform::timing::Span render("render", t);
        result = mReader->ReadRender(mMode.frameCounter());
    }
    if (result.frameDone) {
        // A frame that could not be rendered keeps its index, so the frames
        // after it keep their times against the sound.
        const int index = m_mCurrentMovieFrame++;
        if (!result.render.isNull() && !mPipeline->Push(std::move(result.render), index)) {
            Stop(mPipeline->error());
            return;
        }
    }
    // A cancel posted while the frame was made ends here.
    if (!mTimer)
        return;
    if (mPlayHead.set)
        mPlayHead.set(t + 1);
    if (t + 1 <= mExportToFrame)
        mMode.setFrameCounter(mMode.frameCounter() + 1);
}
