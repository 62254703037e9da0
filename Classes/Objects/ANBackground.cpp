#include "Classes/Objects/ANBackground.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/ANBackgroundOptionsView.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Resources.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::Dict;
using platform::Value;

namespace {

constexpr int kKindImage = 1;
constexpr int kKindMovie = 2;

const Value& get(const Dict& dict, const char* key)
{
    return platform::dictGet(dict, QLatin1String(key));
}

// A number from a damaged document that is not finite keeps the default.
void readFloat(const Dict& dict, const char* key, float& value)
{
    const Value& v = get(dict, key);
    if (v.isNull())
        return;
    const float f = v.floatValue();
    if (std::isfinite(f))
        value = f;
}

void readPair(const Dict& dict, const char* key, std::array<float, 2>& value)
{
    const Value& v = get(dict, key);
    if (!v.isString())
        return;
    const QSizeF s = AnimoraAdditions::SizeFromString(v.toString());
    if (std::isfinite(s.width()) && std::isfinite(s.height()))
        value = {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

bool isMovieTexture(const GVGLTexture* texture)
{
    return texture && texture->texKind() == GVGLTexture::kKindTimeBased;
}

} // namespace

ANBackground::MapRecord::MapRecord()
{
    fillMode = kFillFill;
    mapRect = {0.0f, 0.0f, 1.0f, 1.0f};
    loop = true;
    restart = true;
    movieStart = 0.0f;
    wrap = GVGLEnum::kClampToEdge;
}

ANBackground::ANBackground(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_oMainObj(mainObj)
{
    m_mColor[0] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_mColor[1] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_mColor[2] = {70.0f / 255.0f, 70.0f / 255.0f, 88.0f / 255.0f, 1.0f};
}

ANBackground::~ANBackground()
{
    mOptionsView.reset();
    EmptyBackground();
    if (m_mStageAlphaBackObj) {
        GVGLTexture::SharedContextScope scope;
        m_mStageAlphaBackObj.reset();
    }
}

GVGLManager* ANBackground::mDocObj() const
{
    return m_mDocObj.data();
}

void ANBackground::setServices(Services services)
{
    mServices = std::move(services);
}

// ---- helpers ---------------------------------------------------------------------------

QString ANBackground::AbsolutePath(const QString& path) const
{
    // Without a document folder a relative path stays as it is: its kind
    // still shows in its extension.
    const QString absolute = m_mDocObj ? m_mDocObj->GetAbsolutePathName(path) : QString();
    return absolute.isEmpty() ? path : absolute;
}

int ANBackground::FileKind(const QString& path) const
{
    if (path.isEmpty())
        return 0;
    if (mServices.whichFileKind)
        return mServices.whichFileKind(AbsolutePath(path));
    const ANUtilities* utilities = m_oMainObj ? m_oMainObj->mANUtilObj() : nullptr;
    return utilities ? utilities->WhichFileKind(AbsolutePath(path)) : 0;
}

bool ANBackground::IsQuartz(const QString& path) const
{
    if (mServices.isFileQuartz)
        return mServices.isFileQuartz(AbsolutePath(path));
    const ANUtilities* utilities = m_oMainObj ? m_oMainObj->mANUtilObj() : nullptr;
    return utilities && utilities->isFileQuartz(AbsolutePath(path));
}

bool ANBackground::IsMovieFile(const QString& path) const
{
    if (mServices.isFileMovie)
        return mServices.isFileMovie(AbsolutePath(path));
    const ANUtilities* utilities = m_oMainObj ? m_oMainObj->mANUtilObj() : nullptr;
    return utilities && utilities->isFileMovie(AbsolutePath(path));
}

bool ANBackground::ExportRunning() const
{
    return mServices.exportRunning ? mServices.exportRunning() : ::ExportRunning();
}

bool ANBackground::AnimateMediaOn() const
{
    if (mServices.animateMediaOn)
        return mServices.animateMediaOn();
    return m_oMainObj ? m_oMainObj->mAnimateMediaOn() : true;
}

void ANBackground::PlayStopMovie()
{
    if (mServices.playStopMovie) {
        mServices.playStopMovie();
        return;
    }
    if (m_mDocObj && m_mDocObj->mAnimationObj())
        m_mDocObj->mAnimationObj()->PlayStopMovie();
}

GVGLTexture* ANBackground::AcquireMap(int kind, const QString& path)
{
    if (!m_mDocObj)
        return nullptr;
    if (kind == kKindMovie)
        return m_mDocObj->AllMoviesArrayGetMovieObjectForPath(path);
    return m_mDocObj->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, path);
}

void ANBackground::ReleaseMap()
{
    if (!m_mTexture || !m_mTexture->texture)
        return;
    GVGLTexture* texture = m_mTexture->texture;
    m_mTexture->texture = nullptr;
    if (!m_mDocObj)
        return;
    if (texture->texKind() == GVGLTexture::kKindTimeBased)
        m_mDocObj->AllMoviesArrayDeleteMovie(texture);
    else
        m_mDocObj->AllImagesArrayDeleteImage(texture);
}

void ANBackground::InvalidateTextureUnits()
{
    // The background sets unit 0 itself; the cache must not trust what it
    // last recorded there.
    if (m_mDocObj && m_mDocObj->mTexOld())
        m_mDocObj->mTexOld()->Invalidate();
}

void ANBackground::ApplyStageClearColor()
{
    std::array<float, 4> colour;
    if (m_mColorFillMode == kColorUnique)
        colour = m_mColor[0];
    else if (m_mColorFillMode == kColorGradient || m_mColorFillMode == kColorNone)
        colour = {0.0f, 0.0f, 0.0f, 0.0f};
    else
        return;
    SetStageClearColor(colour);
}


void ANBackground::SetStageClearColor(const std::array<float, 4>& colour)
{
    if (mServices.setStageClearColor) {
        mServices.setStageClearColor(colour);
        return;
    }
    if (!m_mDocObj)
        return;
    std::vector<ANStageView*> views = m_mDocObj->mGLViewsArray();
    if (ANStageView* main = m_mDocObj->mView(); main && std::find(views.begin(), views.end(), main) == views.end())
        views.push_back(main);
    for (ANStageView* view : views)
        if (view)
            view->SetBackColor(colour[0], colour[1], colour[2], colour[3]);
}

void ANBackground::MakeCheckerboard()
{
    // Asked once: a missing resource is not looked for on every frame.
    if (m_mStageAlphaBackObj || m_mCheckerboardAsked)
        return;
    m_mCheckerboardAsked = true;
    const QString path = platform::pathForResource(QStringLiteral("stage_bkg_big"), QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid())
        return;
    m_mStageAlphaBackObj = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    if (!m_mStageAlphaBackObj)
        return;
    glBindTexture(GL_TEXTURE_2D, m_mStageAlphaBackObj->mTexBind());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_mStageAlphaBackObj->setTexWrap(GVGLEnum::kRepeat);
}

// ---- loading and writing ---------------------------------------------------------------

void ANBackground::InitVariables()
{
    m_mColorFillMode = kColorUnique;
    m_mColor[0] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_mColor[1] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_mColor[2] = {70.0f / 255.0f, 70.0f / 255.0f, 88.0f / 255.0f, 1.0f};
    m_mColorAngle = 0.0f;
    m_mTexture = std::make_unique<MapRecord>();
    m_mRepetitionsLock = true;
    m_mScaleLock = true;
    m_mOldViewPortWidth = -1.0f;
    m_mOldViewPortHeight = -1.0f;
    mPairRatio.reset();
}

void ANBackground::SetBackgroundWithDict(const Dict* dict, GVGLManager* docObj)
{
    m_mDocObj = docObj;
    EmptyBackground();
    InitVariables();
    if (!dict) {
        SetColorFillMode(m_mColorFillMode);
        m_mCanDraw = true;
        return;
    }
    const Dict& d = *dict;
    const char* colourKeys[3] = {"mColorUnique", "mColorGradientA", "mColorGradientB"};
    for (int unit = 0; unit < 3; ++unit) {
        const Value& v = get(d, colourKeys[unit]);
        if (!v.isString())
            continue;
        // Read as floats, not through a colour object, so that a colour
        // is written back exactly as it was read.
        std::array<float, 4> c{};
        AnimoraAdditions::SetFloat4(v.toString(), c.data());
        for (float& f : c)
            f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
        SetColorComponents(c, unit);
    }
    if (get(d, "mColorAngle").isNumber())
        m_mColorAngle = static_cast<float>(get(d, "mColorAngle").intValue());
    if (get(d, "mColorFillMode").isNumber())
        SetColorFillMode(get(d, "mColorFillMode").intValue());
    MapRecord& r = *m_mTexture;
    if (get(d, "mapFillMode").isNumber())
        SetTextureParameter(2003, static_cast<float>(get(d, "mapFillMode").intValue()));
    if (get(d, "mapRect").isString()) {
        const QRectF rect = AnimoraAdditions::RectFromString(get(d, "mapRect").toString());
        const std::array<float, 4> v{static_cast<float>(rect.x()), static_cast<float>(rect.y()),
                                     static_cast<float>(rect.width()), static_cast<float>(rect.height())};
        if (std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); }))
            r.mapRect = v;
    }
    readPair(d, "mapTileRepeat", r.tileRepeat);
    readFloat(d, "mapAngle", r.angle);
    readPair(d, "mapScale", r.scale);
    readFloat(d, "mapTileGap", r.tileGap);
    if (!get(d, "mapTileGapExternal").isNull())
        r.tileGapExternal = get(d, "mapTileGapExternal").boolValue();
    if (!get(d, "movieStartAt").isNull()) {
        float start = r.movieStart;
        readFloat(d, "movieStartAt", start);
        if (gCurrentObjectVersion < kFirstVersionWithSecondsStart)
            start /= 100.0f;
        r.movieStart = start;
    }
    readFloat(d, "movieDuration", r.movieDuration);
    readFloat(d, "movieVolume", r.movieVolume);
    if (get(d, "movieLoop").isNumber())
        r.loop = get(d, "movieLoop").intValue() != 0;
    else if (!get(d, "movieLoop").isNull())
        r.loop = get(d, "movieLoop").boolValue();
    if (!get(d, "movieRestart").isNull())
        r.restart = get(d, "movieRestart").boolValue();
    if (!get(d, "movieLinkDuration").isNull())
        r.movieLinkDuration = get(d, "movieLinkDuration").boolValue();
    if (get(d, "mapPath").isString())
        SetBackgroundTexToPath(get(d, "mapPath").toString());
    if (get(d, "movieHRPath").isString() && m_mTexture) {
        if (m_mDocObj)
            m_mDocObj->DeleteHRMoviePath(m_mTexture->hrMoviePath);
        m_mTexture->hrMoviePath = get(d, "movieHRPath").toString();
        if (m_mDocObj && !m_mTexture->hrMoviePath.isEmpty())
            m_mDocObj->AddHRMoviePath(m_mTexture->hrMoviePath);
    }
    m_mCanDraw = true;
}

Dict ANBackground::GetCastDict() const
{
    Dict d;
    d[QStringLiteral("className")] = QStringLiteral("ANBackground");
    d[QStringLiteral("mColorFillMode")] = m_mColorFillMode;
    const char* colourKeys[3] = {"mColorUnique", "mColorGradientA", "mColorGradientB"};
    for (int unit = 0; unit < 3; ++unit)
        d[QLatin1String(colourKeys[unit])] = AnimoraAdditions::StringFromFloat4(m_mColor[static_cast<size_t>(unit)].data());
    const float angle = std::isfinite(m_mColorAngle) ? std::clamp(m_mColorAngle, -2e9f, 2e9f) : 0.0f;
    d[QStringLiteral("mColorAngle")] = static_cast<int>(angle);
    if (!m_mTexture || m_mTexture->mapPath.isEmpty())
        return d;
    const MapRecord& r = *m_mTexture;
    d[QStringLiteral("mapFillMode")] = r.fillMode;
    d[QStringLiteral("mapRect")] = AnimoraAdditions::StringFromRect(QRectF(r.mapRect[0], r.mapRect[1], r.mapRect[2], r.mapRect[3]));
    d[QStringLiteral("mapTileRepeat")] = AnimoraAdditions::StringFromSize(QSizeF(r.tileRepeat[0], r.tileRepeat[1]));
    d[QStringLiteral("mapAngle")] = r.angle;
    d[QStringLiteral("mapScale")] = AnimoraAdditions::StringFromSize(QSizeF(r.scale[0], r.scale[1]));
    d[QStringLiteral("mapTileGap")] = r.tileGap;
    d[QStringLiteral("mapTileGapExternal")] = r.tileGapExternal;
    d[QStringLiteral("movieStartAt")] = r.movieStart;
    d[QStringLiteral("movieDuration")] = r.movieDuration;
    d[QStringLiteral("movieVolume")] = r.movieVolume;
    d[QStringLiteral("movieLoop")] = r.loop;
    d[QStringLiteral("movieRestart")] = r.restart;
    d[QStringLiteral("movieLinkDuration")] = r.movieLinkDuration;
    d[QStringLiteral("movieHRPath")] = r.hrMoviePath;
    d[QStringLiteral("mapPath")] = r.mapPath;
    return d;
}

void ANBackground::EmptyBackground()
{
    m_mCanDraw = false;
    if (m_mTexture) {
        EmptyTexture();
        m_mTexture.reset();
    }
    if (m_mBackgroundList != 0) {
        GVGLTexture::SharedContextScope scope;
        if (scope.isValid())
            glDeleteLists(m_mBackgroundList, 1);
        m_mBackgroundList = 0;
    }
    m_mOldViewPortWidth = -1.0f;
    m_mOldViewPortHeight = -1.0f;
}

void ANBackground::EmptyTexture()
{
    if (!m_mTexture)
        return;
    if (m_mTexture->texture) {
        GVGLTexture::SharedContextScope scope;
        if (scope.isValid()) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, 0);
            InvalidateTextureUnits();
        }
        ReleaseMap();
    }
    m_mCastMediaIsAnimating = false;
    m_mTexture->mapPath.clear();
    if (m_mDocObj && !m_mTexture->hrMoviePath.isEmpty())
        m_mDocObj->DeleteHRMoviePath(m_mTexture->hrMoviePath);
    m_mTexture->hrMoviePath.clear();
}

// ---- map -------------------------------------------------------------------------------

void ANBackground::SetBackgroundTexToPath(const QString& path)
{
    if (!m_mTexture)
        return;
    if (m_mTexture->texture || !m_mTexture->mapPath.isEmpty())
        EmptyTexture();
    if (path.isEmpty()) {
        SetMovieFields();
        return;
    }
    const int kind = FileKind(path);
    if (kind != kKindImage && kind != kKindMovie)
        return;
    m_mIsQuartzComposition = IsQuartz(path);
    GVGLTexture* texture = AcquireMap(kind, path);
    MapRecord& r = *m_mTexture;
    // The path is kept even when the file cannot be loaded (a missing
    // media file): the background draws no map, and a save writes the
    // path and its settings back for when the file returns.
    r.mapPath = path;
    r.texture = texture;
    if (texture) {
        if (kind == kKindMovie)
            texture->SetMediaVolume(255);
        GVGLTexture::SharedContextScope scope;
        if (scope.isValid() && texture->mTexBind() != 0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(texture->mTexTarget(), texture->mTexBind());
            // No mipmaps on the background.
            glTexParameteri(texture->mTexTarget(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glBindTexture(texture->mTexTarget(), 0);
            InvalidateTextureUnits();
        }
        if (isMovieTexture(texture)) {
            texture->SetStartAt(r.movieStart);
            // A loaded document keeps its stored duration; a map chosen
            // later takes the movie's.
            if (m_mCanDraw)
                r.movieDuration = texture->mMediaDuration();
            if (r.movieLinkDuration)
                LinkMovieDurationWithAnimationDuration(r.movieDuration);
            texture->SetAutoRepeat(r.loop);
            texture->SetDontRestartWhenLoop(!r.restart);
        }
    }
    SetFillMode(r.fillMode);
    SetMovieFields();
    SetUVTexture();
}

void ANBackground::ApplyWrapToTexture()
{
    GVGLTexture* texture = m_mTexture ? m_mTexture->texture : nullptr;
    if (!texture || texture->mTexBind() == 0)
        return;
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid())
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(texture->mTexTarget(), texture->mTexBind());
    if (m_mTexture->wrap == GVGLEnum::kClampToEdge) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    glTexParameteri(texture->mTexTarget(), GL_TEXTURE_WRAP_S, m_mTexture->wrap);
    glTexParameteri(texture->mTexTarget(), GL_TEXTURE_WRAP_T, m_mTexture->wrap);
    glBindTexture(texture->mTexTarget(), 0);
    texture->setTexWrap(m_mTexture->wrap);
    InvalidateTextureUnits();
}

void ANBackground::SetFillMode(int mode)
{
    if (!m_mTexture)
        return;
    m_mTexture->fillMode = mode;
    m_mTexture->wrap = (mode == kFillRepeat || mode == kFillTiles) ? GVGLEnum::kRepeat : GVGLEnum::kClampToEdge;
    ApplyWrapToTexture();
    RefreshAreaControls();
    if (m_mTexture->texture)
        CreateLists();
}

void ANBackground::SetUVTexture()
{
    if (!m_mTexture || !m_mTexture->texture)
        return;
    MapRecord& r = *m_mTexture;
    const GVGLTexture* texture = r.texture;
    const float x = r.mapRect[0], y = r.mapRect[1], w = r.mapRect[2], h = r.mapRect[3];
    if (!(x == 0.0f && y == 0.0f && w == 1.0f && h == 1.0f) && r.wrap == GVGLEnum::kClampToEdge)
        r.wrap = GVGLEnum::kClampToBorder;
    if (texture->mTexTarget() == GVGLTexture::kTextureRectangle) {
        r.scaleS = static_cast<float>(texture->texWidth()) / w;
        r.scaleT = -static_cast<float>(texture->texHeight()) / h;
        r.translationS = -x;
        r.translationT = -y - h;
    } else {
        r.scaleS = texture->texRatioWidth() / w;
        r.scaleT = -texture->texRatioHeight() / h;
        if (m_mIsQuartzComposition)
            r.scaleT = -r.scaleT;
        r.translationS = -x;
        r.translationT = m_mIsQuartzComposition ? -y : y - h;
    }
    CreateLists();
}

void ANBackground::SetColorFillMode(int mode)
{
    m_mColorFillMode = mode;
    ApplyStageClearColor();
}

void ANBackground::SetColor(const QColor& color, int toUnit)
{
    const QColor rgb = color.toRgb();
    SetColorComponents({static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()),
                        static_cast<float>(rgb.blueF()), static_cast<float>(rgb.alphaF())},
                       toUnit);
}

void ANBackground::SetColorComponents(const std::array<float, 4>& rgba, int toUnit)
{
    if (toUnit < 0 || toUnit > 2)
        return;
    m_mColor[static_cast<size_t>(toUnit)] = rgba;
    if (toUnit == 0)
        SetStageClearColor(m_mColor[0]);
}

void ANBackground::SetColorAngle(float degrees)
{
    m_mColorAngle = degrees;
}

bool ANBackground::IsTexture() const
{
    return m_mTexture && m_mTexture->texture;
}

bool ANBackground::IsTextureMovie() const
{
    return IsTexture() && isMovieTexture(m_mTexture->texture);
}

GVGLTexture* ANBackground::MovieObj() const
{
    return IsTextureMovie() ? m_mTexture->texture : nullptr;
}

QImage ANBackground::GetTextureThumbnail(const QSizeF&) const
{
    return IsTexture() ? m_mTexture->texture->mThumbnail() : QImage();
}

void ANBackground::SetMoviePathHR(const QString& path)
{
    if (!IsTextureMovie())
        return;
    if (m_mDocObj)
        m_mDocObj->DeleteHRMoviePath(m_mTexture->hrMoviePath);
    m_mTexture->hrMoviePath = path;
    if (m_mDocObj && !path.isEmpty())
        m_mDocObj->AddHRMoviePath(path);
}

void ANBackground::LinkMovieDurationWithAnimationDuration(float seconds)
{
    const double frames = std::trunc(static_cast<double>(seconds) * 60.0);
    // A duration no document can hold leaves the end time alone.
    if (!std::isfinite(frames) || frames < 0.0 || frames > GVGLManager::kMaxEndTime)
        return;
    if (mServices.setEndTime)
        mServices.setEndTime(static_cast<int>(frames));
    else if (ANTimelineSink* timeline = m_oMainObj ? m_oMainObj->oSpritesObj() : nullptr)
        timeline->SetEndTime(static_cast<float>(frames)); // undoable, and the score's end marker follows
    else if (m_mDocObj)
        m_mDocObj->setMEndTime(static_cast<int>(frames));
}

// ---- parameters ------------------------------------------------------------------------

float ANBackground::GetTextureParameter(int id) const
{
    if (!m_mTexture)
        return 0.0f;
    const MapRecord& r = *m_mTexture;
    const bool tiles = r.fillMode == kFillTiles || r.fillMode == kFillMirroredTiles;
    switch (id) {
    case 2003: return static_cast<float>(r.fillMode);
    case 2004: return r.mapRect[0];
    case 2005: return r.mapRect[1];
    case 2006: return tiles ? r.tileRepeat[0] : r.mapRect[2];
    case 2007: return tiles ? r.tileRepeat[1] : r.mapRect[3];
    case 2010: return r.movieStart;
    case 2011: return r.loop ? 1.0f : 0.0f;
    case 2012: return r.restart ? 1.0f : 0.0f;
    case 2015: return r.angle;
    case kTileGap: return r.tileGap;
    case kTileGapExternal: return r.tileGapExternal ? 1.0f : 0.0f;
    case kScaleX: return r.scale[0];
    case kScaleY: return r.scale[1];
    case kMovieVolume: return r.movieVolume;
    default: return 0.0f;
    }
}

void ANBackground::SetTextureParameter(int id, float value)
{
    if (!m_mTexture)
        return;
    MapRecord& r = *m_mTexture;
    const bool tiles = r.fillMode == kFillTiles || r.fillMode == kFillMirroredTiles;
    const bool movie = IsTextureMovie();
    switch (id) {
    case kRepetitionsLock:
    case kScaleLock: {
        const bool locked = value != 0.0f;
        (id == kRepetitionsLock ? m_mRepetitionsLock : m_mScaleLock) = locked;
        if (mOptionsView)
            mOptionsView->SetLockState(id, locked);
        return;
    }
    case 2003:
        // A value that is no whole number an int can hold falls back to
        // filling the stage; other unknown modes draw the viewport quad.
        SetFillMode(std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : kFillFill);
        return;
    case 2004: r.mapRect[0] = value; break;
    case 2005: r.mapRect[1] = value; break;
    case 2006: (tiles ? r.tileRepeat[0] : r.mapRect[2]) = value; break;
    case 2007: (tiles ? r.tileRepeat[1] : r.mapRect[3]) = value; break;
    case 2015: r.angle = value; break;
    case kTileGap: r.tileGap = value; break;
    case kTileGapExternal: r.tileGapExternal = std::isfinite(value) && std::trunc(value) != 0.0f; break;
    case kScaleX: r.scale[0] = value; break;
    case kScaleY: r.scale[1] = value; break;
    case 2010:
        if (!movie)
            return;
        r.movieStart = value < 0.0f ? 0.0f : value;
        r.texture->SetStartAt(r.movieStart);
        return;
    case 2011:
        if (!movie)
            return;
        r.loop = value != 0.0f;
        r.texture->SetAutoRepeat(r.loop);
        return;
    case 2012:
        if (!movie)
            return;
        r.restart = value != 0.0f;
        r.texture->SetDontRestartWhenLoop(!r.restart);
        return;
    case kMovieDuration:
        if (!movie)
            return;
        r.movieDuration = value;
        if (r.movieLinkDuration)
            LinkMovieDurationWithAnimationDuration(value);
        return;
    case kLinkDuration:
        if (!movie)
            return;
        r.movieLinkDuration = value != 0.0f;
        if (r.movieLinkDuration)
            LinkMovieDurationWithAnimationDuration(r.movieDuration);
        return;
    case kMovieVolume: {
        if (!movie)
            return;
        r.movieVolume = std::isfinite(value) ? std::clamp(value, 0.0f, 255.0f) : 0.0f;
        r.texture->SetMediaVolume(static_cast<int>(r.movieVolume));
        return;
    }
    default:
        return;
    }
    SetUVTexture();
}

// ---- movies for export -----------------------------------------------------------------

void ANBackground::ChangeLRMoviesToHRMovies()
{
    if (!IsTextureMovie())
        return;
    const MapRecord& r = *m_mTexture;
    if (r.mapPath.isEmpty() || r.hrMoviePath.isEmpty() || r.mapPath.compare(r.hrMoviePath, Qt::CaseInsensitive) == 0)
        return;
    if (!IsMovieFile(r.hrMoviePath))
        return;
    SetMovieHRLR(r.hrMoviePath);
}

void ANBackground::ChangeHRMoviesToLRMovies()
{
    if (!IsTextureMovie())
        return;
    const MapRecord& r = *m_mTexture;
    if (r.mapPath.isEmpty() || r.hrMoviePath.isEmpty() || r.mapPath.compare(r.hrMoviePath, Qt::CaseInsensitive) == 0)
        return;
    if (!IsMovieFile(r.mapPath))
        return;
    SetMovieHRLR(r.mapPath);
}

void ANBackground::SetMovieHRLR(const QString& path)
{
    // The record's media path stays the normal path throughout.
    ReleaseMap();
    m_mCastMediaIsAnimating = false;
    GVGLTexture* texture = AcquireMap(kKindMovie, path);
    m_mTexture->texture = texture;
    if (!texture)
        return;
    SetUVTexture();
    const MapRecord& r = *m_mTexture;
    SetTextureParameter(2010, r.movieStart);
    SetTextureParameter(kMovieVolume, r.movieVolume);
    SetTextureParameter(2011, r.loop ? 1.0f : 0.0f);
    SetTextureParameter(2012, r.restart ? 1.0f : 0.0f);
}
