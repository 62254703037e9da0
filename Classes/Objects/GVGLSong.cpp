#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/CastKeyTable.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Objects/DrawPass.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/Files/RegularFile.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>

using platform::Dict;
using platform::Value;

float gMasterVolume = 255.0f;

namespace {

const QString kSongClassName = QStringLiteral("GVGLSong");
const QString kSongPath = QStringLiteral("songPath");
const QString kStartAt = QStringLiteral("mStartAt");
const QString kAutoRepeat = QStringLiteral("mAutoRepeat");
const QString kDontRestartWhenLoop = QStringLiteral("mDontRestartWhenLoop");

GVGLSong::PlayerFactory& playerFactory()
{
    static GVGLSong::PlayerFactory factory;
    return factory;
}

} // namespace

void GVGLSong::GetCastParameterFlags(GVParameterFlags& flags)
{
    flags.fill(0);
    flags[kVolumeParameter] = 1;
}

void GVGLSong::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLSong>(kSongClassName);
}

void GVGLSong::SetPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

std::unique_ptr<platform::AudioPlayer> GVGLSong::OpenPlayer(const QString& path, QString* error)
{
    if (playerFactory())
        return playerFactory()(path, error);
    return OpenFilePlayer(path, error);
}

std::unique_ptr<platform::AudioPlayer>
GVGLSong::OpenFilePlayer(const QString& path, QString* error,
                         const platform::MovieAudioPlayer::OutputFactory& makeOutput)
{
    platform::MediaError mediaError;
    std::unique_ptr<platform::MovieAudioPlayer> player =
        platform::MovieAudioPlayer::open(path, &mediaError, makeOutput);
    if (!player) {
        if (error)
            *error = mediaError.message;
        return nullptr;
    }
    const double seconds = player->durationSeconds();
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds * 60.0 > kMaxFrames) {
        if (error)
            *error = QStringLiteral("The sound's length (%1 s) is not usable.").arg(seconds);
        return nullptr;
    }
    return player;
}

GVGLSong::~GVGLSong()
{
    ReleaseSong();
    mCastScript.reset();
}

bool GVGLSong::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    castDict[ANKeys::mTotSurfaces] = 0;
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    mCastMediaIsAnimating = false;
    m_mVolume = 255.0f;
    mSizeW2 = mSizeH2 = mSizeD2 = 0.0f;
    KeyTable().readWithDefaults(*this, castDict);
    const Value& path = platform::dictGet(castDict, kSongPath);
    const QString songPath = path.isString() ? path.toString() : QString();
    if (SetSongPath(songPath))
        return true;
    if (songPath.isEmpty())
        return false;
    // A sound file that cannot be opened (gone, damaged, or a pipe or a
    // device) leaves the object silent but keeps its path: the sprite stays
    // and the document saves it back as it was.
    mSongPath = songPath;
    return true;
}

const CastKeyTable<GVGLSong>& GVGLSong::KeyTable()
{
    using K = CastKey<GVGLSong>;
    using T = CastKeyType;
    static const CastKeyTable<GVGLSong> table(
        kSongClassName,
        {// Where play starts, in seconds (hundredths in older documents; an
         // undo step is never older).
         K("mStartAt", T::Real)
             .withDefault(0)
             .withLimits(0, 1e9)
             .getter([](const GVGLSong& s) { return Value(s.m_mStartAt); })
             .reader([](GVGLSong& s, const Value& v) {
                 float seconds = v.floatValue();
                 if (s.ReadingObjectVersion() < kFirstVersionWithSecondsStart)
                     seconds /= 100.0f;
                 s.SetStartAt(std::isfinite(seconds) ? seconds : 0.0f);
             })
             .restorer([](GVGLSong& s, const Value& v) { s.SetStartAt(v.floatValue()); }),
         K("mAutoRepeat", T::Bool)
             .withDefault(1)
             .readWhen(CastKeyPresence::Present)
             .getter([](const GVGLSong& s) { return Value(s.m_mAutoRepeat); })
             .reader([](GVGLSong& s, const Value& v) { s.SetAutoRepeat(v.boolValue()); }),
         K("mDontRestartWhenLoop", T::Bool)
             .withDefault(1)
             .readWhen(CastKeyPresence::Present)
             .getter([](const GVGLSong& s) { return Value(s.m_mDontRestartWhenLoop); })
             .reader([](GVGLSong& s, const Value& v) { s.SetDontRestartWhenLoop(v.boolValue()); }),
         // The sound file (relative to the document): initWithSprite opens
         // it, and keeps the path silent when it cannot.
         K("songPath", T::String)
             .getter([](const GVGLSong& s) { return Value(s.mSongPath); })
             .restorer([](GVGLSong& s, const Value& v) {
                 if (v.toString() != s.mSongPath)
                     s.SetSongPath(v.toString());
             })});
    return table;
}

// ---- the file -----------------------------------------------------------------------

bool GVGLSong::SetSongPath(const QString& path)
{
    if (path.isEmpty()) {
        qWarning("GVGLSong SetSongPath songPath is nil");
        return false;
    }
    const QString absolute = m_mDocObj ? m_mDocObj->GetAbsolutePathName(path) : path;
    // A symbolic link plays the file it points at.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    const QString file = canonical.isEmpty() ? absolute : canonical;
    platform::FileError failure;
    if (m_mDocObj && !platform::checkRegularFile(file, &failure) && failure.kind == platform::FileError::Kind::NotRegular)
        m_mDocObj->NoteMediaLeftOut(path, ANMediaLeftOut::NotAFile);
    QString error;
    std::unique_ptr<platform::AudioPlayer> player = OpenPlayer(file, &error);
    if (!player) {
        qWarning().noquote() << QStringLiteral("GVGLSong SetSongPath aQTSong is nil %1").arg(file)
                             << error;
        return false;
    }
    ReleaseSong();
    mQTSong = std::move(player);
    m_mSongURL = QUrl::fromLocalFile(file);
    mSongPath = path;
    if (m_mDocObj)
        m_mDocObj->AddSongPath(absolute);
    mSongTimeScale = static_cast<float>(mQTSong->timeScale());
    mSongDuration = mSongTimeScale > 0.0f ? static_cast<float>(mQTSong->duration()) / mSongTimeScale : 0.0f;
    // The player opens ready to play from its start at full volume.
    mQTSong->setVolume(1.0f);
    mQTSong->goToBeginning();
    m_mVolume = 255.0f;
    m_mOldVolume = -1.0f;
    mCanDraw = true;
    return true;
}

void GVGLSong::ReleaseSong()
{
    mCanDraw = false;
    if (mQTSong) {
        mQTSong->stop();
        mQTSong.reset();
    }
    if (!mSongPath.isEmpty()) {
        if (m_mDocObj)
            m_mDocObj->DeleteSongPath(mSongPath);
        mSongPath.clear();
    }
    m_mSongURL = QUrl();
    mCastMediaIsAnimating = false;
}

// ---- time ---------------------------------------------------------------------------

void GVGLSong::SetCastMediaTime(int frames)
{
    if (!mQTSong)
        return;
    const float seconds = static_cast<float>(frames) / 60.0f + m_mStartAt;
    const float units = seconds * mSongTimeScale;
    const qint64 value = std::isfinite(units) ? static_cast<qint64>(units) : 0;
    // A stopped sound at that place already needs no new seek (the stage
    // redraws while stopped too).
    if (!mQTSong->isPlaying() && mQTSong->currentTime() == std::clamp<qint64>(value, 0, mQTSong->duration()))
        return;
    mQTSong->setCurrentTime(value);
}

void GVGLSong::StartMedia()
{
    if (mCastMediaIsAnimating)
        return;
    mCastMediaIsAnimating = true;
    // A finished sound stays finished while its sprite stays in play-back.
    if (!m_mAutoRepeat && mQTSong && mQTSong->currentTime() >= mQTSong->duration())
        return;
    if (!drawPass().exporting() && mQTSong)
        mQTSong->play();
    if (mCastScript)
        mCastScript->StartMedia();
}

void GVGLSong::StopMedia()
{
    mCastMediaIsAnimating = false;
    if (mQTSong)
        mQTSong->stop();
    // The attached action object starts afresh on the next pass.
    if (mCastScript)
        mCastScript->StopMedia();
}

float GVGLSong::CurrentVolume() const
{
    const float level = m_mTimeParameters ? std::trunc(m_mTimeParameters[kVolumeParameter]) : 255.0f;
    return level * gMasterVolume / 255.0f;
}

bool GVGLSong::DrawCastAtSpriteTime(int t)
{
    if (!mCanDraw)
        return false;
    const float v = CurrentVolume();
    if (drawPass().exporting()) {
        if (drawPass().volumeRecording && m_mParams)
            m_mParams->SetValueToVolumeArrayForExportingMovie(v, t);
        return false;
    }
    ANAnimation* clock = m_mAnimationObj ? m_mAnimationObj : (m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr);
    const bool playing = clock && clock->mAnimationOn();
    if (playing) {
        if (!mCastMediaIsAnimating) {
            SetCastMediaTime(t);
            StartMedia();
        }
    } else {
        if (mCastMediaIsAnimating)
            StopMedia();
        SetCastMediaTime(t);
    }
    if (!m_mDontRestartWhenLoop && clock && m_mDocObj && clock->mPlayBackTime() == m_mDocObj->mEndTime()
        && mCastMediaIsAnimating)
        StopMedia();
    m_mOldVolume = v;
    if (v != m_mVolume && mQTSong) {
        m_mVolume = v;
        mQTSong->setVolume(std::clamp(v / 255.0f, 0.0f, 1.0f));
    }
    if (m_mAutoRepeat && mQTSong && mQTSong->isDone())
        SetCastMediaTime(0);
    if (mCastScript)
        mCastScript->PlaceObjectAtSpriteTime(t, drawPass());
    return true;
}
