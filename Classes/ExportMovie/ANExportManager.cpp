#include "Classes/ExportMovie/ANExportManager.h"

#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/NotificationCenter.h"

#include <QTimer>

ANExportManager::ANExportManager(const ExportSettings& settings, std::unique_ptr<ANExportFrameReader> reader,
                                 FrameWriter writer, PlayHead playHead)
    : mReader(std::move(reader))
    , mWriter(std::move(writer))
    , mPlayHead(std::move(playHead))
    , mExportToFrame(settings.exportToFrame)
    , m_mCurrentMovieFrame(settings.mExportToMedia == 1 ? settings.exportFromFrameAbs : 0)
{
    StartExport();
}

ANExportManager::~ANExportManager() { EndExport(); }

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

void ANExportManager::ExportOneFrame()
{
    if (!mTimer || !mReader)
        return;
    ++mTicks;
    const int t = mPlayHead.get ? mPlayHead.get() : 0;
    if (t > mExportToFrame) {
        EndExport();
        platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::CancelExport);
        return;
    }
    const ANExportFrameReader::Result result = mReader->ReadFrame(gExportFrameCounter);
    if (result.frameDone) {
        // A frame that could not be rendered keeps its index, so the frames
        // after it keep their times against the sound.
        const int index = m_mCurrentMovieFrame++;
        if (!result.image.isNull() && mWriter) {
            const int code = mWriter(result.image, index);
            if (code != 0) {
                mErrorCode = code;
                EndExport();
                platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::CancelExport);
                return;
            }
        }
    }
    // A cancel posted while the frame was written ends here.
    if (!mTimer)
        return;
    if (mPlayHead.set)
        mPlayHead.set(t + 1);
    if (t + 1 <= mExportToFrame)
        ++gExportFrameCounter;
}
