#include "Classes/Shell/GVMainExport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/Localization.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/UiServices.h"

#include <QFileInfo>

#include <cmath>

GVMainExport::~GVMainExport()
{
    // An export still running is ended while everything it points at lives.
    mAnimation.reset();
}

bool GVMainExport::Run(const ExportSettings& settings)
{
    if (mAnimation && mAnimation->isRunning())
        return false;
    mAnimation = std::make_unique<ANExportAnimation>(*this);
    return mAnimation->Run(settings);
}

GVSprites* GVMainExport::exportTimeline() const { return mMain.oSpritesObj(); }

ANAnimation* GVMainExport::exportClock() const
{
    return mMain.mDocObj() ? mMain.mDocObj()->mAnimationObj() : nullptr;
}

GVGLView* GVMainExport::exportStageView() const { return mMain.renderingView(); }

void GVMainExport::TakeStage()
{
    if (GVStageWindow* w = mMain.oStageWindow())
        mStageWindowGeometry = w->geometry();
    mWas4Views = gFourViewsLayout;
    mWasStageWindowGrouped = gOneWindowLayout;
    // One stage view at the stage's own size renders the frames.
    if (mWas4Views)
        mMain.Choose4Views(nullptr);
    if (mWasStageWindowGrouped)
        mMain.ChooseOneWindow(nullptr);
}

void GVMainExport::RestoreStage()
{
    // The window as it was, then the layouts it was in.
    if (GVStageWindow* w = mMain.oStageWindow(); w && mStageWindowGeometry.isValid())
        w->setGeometry(mStageWindowGeometry);
    mMain.RedisplayStageWindows();
    if (mWas4Views && !gFourViewsLayout)
        mMain.Choose4Views(nullptr);
    if (mWasStageWindowGrouped && !gOneWindowLayout)
        mMain.ChooseOneWindow(nullptr);
    mWas4Views = mWasStageWindowGrouped = false;
}

std::optional<ANExportBackgroundSound> GVMainExport::BackgroundSoundtrack() const
{
    return mMain.GetBackgroundSoundtrack();
}

void GVMainExport::ExportAlert(const QString& title, const QString& message) { mMain.AlertUser(title, message); }

void GVMainExport::ExportEnded()
{
    // The controller goes once it has called this and returned.
    if (mAnimation && mAnimation->hasEnded())
        mAnimation.reset();
}

// ---------------------------------------------------------------------------
// The application controller's export commands

namespace {

struct GVMainPictureFormat {
    const char* title;
    const char* extension;
    uint32_t type;
};

constexpr GVMainPictureFormat kGVMainPictureFormats[] = {
    {"BMP", ".bmp", platform::fourCharCode("BMPf")}, {"GIF", ".gif", platform::fourCharCode("GIFf")},
    {"JPG", ".jpg", platform::fourCharCode("JPEG")}, {"PNG", ".png", platform::fourCharCode("PNGf")},
    {"TIFF", ".tif", platform::fourCharCode("TIFF")},
};

} // namespace

ExportSettings GVMain::ExportSettingsFromPreferences(int exportKind) const
{
    const platform::Dict empty;
    const platform::Dict& prefs = oPrefObj() ? oPrefObj()->mPrefDict() : empty;
    const QString stem = exportKind == 1 ? QStringLiteral("exportFrame") : QStringLiteral("exportMovie");
    const auto number = [&](const char* key, double fallback) {
        const platform::Value& v = platform::dictGet(prefs, stem + QLatin1String(key));
        return v.isNumber() ? v.doubleValue() : fallback;
    };
    const int endTime = mDocObj() ? mDocObj()->mEndTime() : 0;
    const int playHead = mDocObj() && mDocObj()->mAnimationObj() ? mDocObj()->mAnimationObj()->mPlayBackTime() : 0;
    ExportSettings s;
    s.mExportToMedia = exportKind == 1 ? 1 : 0;
    s.movieSize = QSize(std::max(1, int(number("Width", 512))), std::max(1, int(number("Height", 320))));
    const int which = int(number("WhichFrames", 1));
    int from = 0, to = endTime;
    if (which == 2) {
        from = std::clamp(int(number("FromFrame", 0)), 0, endTime);
        to = std::clamp(int(number("ToFrame", endTime)), from, endTime);
    } else if (which == 0 && exportKind == 1) {
        from = to = playHead;
    }
    s.exportFromFrameAbs = from;
    s.exportToFrameAbs = to;
    s.exportFPS = float(number("FPS", 60.0));
    s.motionBlurFrames = std::clamp(int(number("MotionBlurFrames", 1)), 1, 256);
    if (exportKind == 1) {
        const QString title = platform::dictGet(prefs, QStringLiteral("exportFrameFormat")).toString();
        const GVMainPictureFormat* format = &kGVMainPictureFormats[2];
        for (const GVMainPictureFormat& f : kGVMainPictureFormats)
            if (title == QLatin1String(f.title))
                format = &f;
        s.extension = QLatin1String(format->extension);
        s.osFileType = format->type;
        s.maxCifreInCounter = int(QString::number(to).size());
    } else {
        s.codecType = platform::fourCharCode("avc1");
        s.spatialQuality = 768;
    }
    return s;
}

bool GVMain::RunExport(const ExportSettings& settings)
{
    if (platform::isPlayer() || !mOwned || !m_mDocObj || gExportRunning)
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
    if (platform::isPlayer() || !m_isDocumentOpen || gExportRunning)
        return;
    ExportSettings s = ExportSettingsFromPreferences(0);
    platform::SavePanelRequest request;
    request.title = platform::localized("Export Movie");
    request.fileName = QFileInfo(DocumentFile()).completeBaseName().isEmpty()
                           ? platform::localized("Untitled") + QStringLiteral(".mov")
                           : QFileInfo(DocumentFile()).completeBaseName() + QStringLiteral(".mov");
    request.requiredExtension = QStringLiteral("mov");
    s.moviePath = platform::UiServices::instance().runSavePanel(request);
    if (s.moviePath.isEmpty())
        return;
    RunExport(s);
}

void GVMain::ExportPicture(QObject*)
{
    if (platform::isPlayer() || !m_isDocumentOpen || gExportRunning)
        return;
    ExportSettings s = ExportSettingsFromPreferences(1);
    platform::SavePanelRequest request;
    request.title = platform::localized("Export Pictures");
    request.fileName = QFileInfo(DocumentFile()).completeBaseName();
    s.baseFileName = platform::UiServices::instance().runSavePanel(request);
    if (s.baseFileName.isEmpty())
        return;
    RunExport(s);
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
