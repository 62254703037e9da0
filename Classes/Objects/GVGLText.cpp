#include "Classes/Objects/GVGLText.h"
#include "Classes/Objects/CastKeyTable.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/FlatTextureQuads.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/GVGLImage.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Platform/Archive.h"
#include "Platform/Text/TextPainting.h"

#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kTextClassName = QStringLiteral("GVGLText");

bool glReady()
{
    return QOpenGLContext::currentContext() != nullptr;
}

double textFiniteOr(const Value& v, double fallback)
{
    return v.isNumber() && std::isfinite(v.doubleValue()) ? v.doubleValue() : fallback;
}

// Scroll speeds and offsets beyond these are not meaningful and would
// lose every fraction in a float.
constexpr float kMaxSpeed = 5000.0f;
constexpr float kMaxOffset = 1e9f;

} // namespace

void GVGLText::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags, castparameterflags::kFlat);
}

void GVGLText::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLText>(kTextClassName);
}

GVGLText::GVGLText() = default;

GVGLText::~GVGLText()
{
    mCanDraw = false;
    ReleaseTiles();
}

float GVGLText::SizeX() const
{
    return m_mTimeParameters ? m_mTimeParameters[6] : mSizeW2 * 2.0f;
}

float GVGLText::SizeY() const
{
    return m_mTimeParameters ? m_mTimeParameters[7] : mSizeH2 * 2.0f;
}

// ---------------------------------------------------------------------------
// Tiles

GVGLText::AxisTiles GVGLText::CutAxis(float extent, float boxExtent)
{
    AxisTiles a;
    a.extent = extent;
    a.tileExtent = extent;
    if (!(extent > kTileSize))
        return a;
    const long long whole = static_cast<long long>(extent);
    const long long rest = whole % kTileSize;
    a.tileExtent = kTileSize;
    a.totTex = static_cast<int>(whole / kTileSize + (rest ? 1 : 0));
    a.delta = rest ? static_cast<float>(kTileSize - rest) : 0.0f;
    a.extent = static_cast<float>(a.totTex) * kTileSize;
    const long long box = std::isfinite(boxExtent) && boxExtent > 0 ? static_cast<long long>(boxExtent) : 0;
    const long long slotCount = box / kTileSize + 1 + (box % kTileSize ? 1 : 0);
    a.bufferTotTex = static_cast<int>(std::clamp<long long>(slotCount, 1, a.totTex));
    return a;
}

void GVGLText::ReleaseTiles()
{
    if (m_mTexBindObj && glReady())
        glFinish();
    m_mTexBindObj.reset();
    m_mTexIndexes.clear();
}

QImage GVGLText::PaintText() const
{
    if (mTextMutableString.isEmpty())
        return QImage();
    const float sizeX = std::max(0.0f, SizeX());
    const float sizeY = std::max(0.0f, SizeY());
    if (Horizontal()) {
        // One line as wide as the text needs.
        const QSizeF natural = platform::text::sizeOfAttributedString(mTextMutableString);
        const double height = std::max(natural.height() + 20.0, double(sizeY));
        return platform::text::paintAttributedString(mTextMutableString, natural.width() + 15.0, height);
    }
    return platform::text::paintAttributedString(mTextMutableString, double(sizeX) + 10.0);
}

QList<QImage> GVGLText::CutPicture(const QImage& picture)
{
    // Cut over the capture an open left owed, as over any other.
    CaptureIfOwed();
    QList<QImage> tiles;
    m_mDeltaLastMapX = m_mDeltaLastMapY = 0.0f;
    m_mBaseMultiMap = m_mLarghezzaTesto = static_cast<float>(picture.width());
    m_mAltezzaMultiMap = m_mAltezzaTesto = static_cast<float>(picture.height());
    if (picture.isNull())
        return tiles;
    if (Horizontal()) {
        const AxisTiles a = CutAxis(picture.width(), SizeX());
        m_mTotTex = a.totTex;
        m_mBufferTotTex = a.bufferTotTex;
        if (a.totTex > 1) {
            m_mBaseMultiMap = a.tileExtent;
            m_mLarghezzaTesto = a.extent;
            m_mDeltaLastMapX = a.delta;
            // Copies reaching past the picture come back transparent.
            for (int i = 0; i < a.totTex; ++i)
                tiles.push_back(picture.copy(i * kTileSize, 0, kTileSize, picture.height()));
            return tiles;
        }
    } else {
        const AxisTiles a = CutAxis(picture.height(), SizeY());
        m_mTotTex = a.totTex;
        m_mBufferTotTex = a.bufferTotTex;
        if (a.totTex > 1) {
            m_mAltezzaMultiMap = a.tileExtent;
            m_mAltezzaTesto = a.extent;
            // Tile 0 is the lowest band; the text's top is the top of the
            // highest tile, so the empty pixels are below the text.
            for (int i = 0; i < a.totTex; ++i)
                tiles.push_back(picture.copy(0, (a.totTex - 1 - i) * kTileSize, picture.width(), kTileSize));
            return tiles;
        }
    }
    m_mTotTex = m_mBufferTotTex = 1;
    tiles.push_back(picture);
    return tiles;
}

void GVGLText::CaptureOwed()
{
    CreateTextureFromText();
    if (mOwedPosXIsOffset)
        m_mTextPosX = m_mScrollingOffset;
    if (mOwedPosYIsOffset)
        m_mTextPosY = m_mScrollingOffset;
    mOwedPosXIsOffset = mOwedPosYIsOffset = false;
}

void GVGLText::CreateTextureFromText()
{
    mCaptureOwed = false;
    if (mTextMutableString.isEmpty())
        return;
    mCanDraw = false;
    ReleaseTiles();
    if (m_mSprite && m_mParams && m_mTimeParameters) {
        const int t = m_mSprite->PlayBackTime() - static_cast<int>(m_mSprite->start());
        if (t >= 0 && t <= m_mSprite->duration()) {
            for (int n : {6, 7, 8})
                m_mTimeParameters[n] = m_mParams->GetFastParameter(n, t);
        }
    }
    ++mCaptureCount;
    CreateMapsFromTextView(PaintText());
    mCanDraw = true;
}

bool GVGLText::CreateMapsFromTextView(const QImage& textView)
{
    return CreateTextureFromTiles(CutPicture(textView));
}

bool GVGLText::CreateTextureFromTiles(const QList<QImage>& tiles)
{
    mCaptureOwed = false;
    ReleaseTiles();
    m_mTotTex = static_cast<int>(tiles.size());
    m_mBufferTotTex = std::clamp(m_mBufferTotTex, 1, std::max(1, m_mTotTex));
    m_mTexIndexes.assign(static_cast<size_t>(m_mBufferTotTex), -1);
    if (!tiles.isEmpty())
        m_mTexBindObj = GVGLTexImage::CreateTextureRectWithTiles(tiles, m_mMainObj, m_mBufferTotTex);
    if (!m_mTexBindObj)
        qWarning("CreateTextureFromImagesArray: mTexBindObj == nil in sprite %s",
                 qPrintable(m_mSprite ? m_mSprite->name() : QString()));
    else
        for (int k = 0; k < std::min(m_mTotTex, m_mBufferTotTex); ++k)
            m_mTexIndexes[static_cast<size_t>(k)] = k; // the first tiles are loaded
    SetScrollingBoxStartingPoints();
    return m_mTexBindObj != nullptr;
}

bool GVGLText::CreateTextureFromImagesArray(const QList<QByteArray>& images)
{
    mCaptureOwed = false;
    ReleaseTiles();
    m_mTotTex = static_cast<int>(images.size());
    // Stored slot counts below 1 or above the tiles would break the ring.
    m_mBufferTotTex = std::clamp(m_mBufferTotTex, 1, std::max(1, m_mTotTex));
    m_mTexIndexes.assign(static_cast<size_t>(m_mBufferTotTex), -1);
    if (!images.isEmpty())
        m_mTexBindObj = GVGLTexImage::CreateTextureRectWithImages(images, m_mMainObj, m_mBufferTotTex);
    if (!m_mTexBindObj)
        qWarning("CreateTextureFromImagesArray: mTexBindObj == nil in sprite %s",
                 qPrintable(m_mSprite ? m_mSprite->name() : QString()));
    else
        for (int k = 0; k < std::min(m_mTotTex, m_mBufferTotTex); ++k)
            m_mTexIndexes[static_cast<size_t>(k)] = k;
    SetScrollingBoxStartingPoints();
    return m_mTexBindObj != nullptr;
}

bool GVGLText::DivideImage(const QImage& image)
{
    const QList<QImage> tiles = CutPicture(image);
    if (tiles.isEmpty())
        return false;
    return CreateTextureFromTiles(tiles);
}

void GVGLText::SetScrollingBoxStartingPoints()
{
    const float n = static_cast<float>(m_mTotTex);
    const float tw = m_mBaseMultiMap;
    const float th = m_mAltezzaMultiMap;
    float x = 0.0f, y = 0.0f;
    switch (mScrollingDirection) {
    case kNone:
        y = m_mDeltaLastMapY - n * th + SizeY();
        break;
    case kUp:
        y = m_mDeltaLastMapY - n * th;
        break;
    case kLeft:
        x = SizeX();
        break;
    case kDown:
        y = SizeY();
        break;
    case kRight:
        x = m_mDeltaLastMapX - n * tw;
        break;
    default:
        break;
    }
    m_mTextPosX = m_mTextOriginalPosX = x;
    m_mTextPosY = m_mTextOriginalPosY = y;
}

void GVGLText::SetScrollingTextDirection(int direction)
{
    if (direction == mScrollingDirection)
        return;
    CaptureIfOwed();
    const int old = mScrollingDirection;
    mScrollingDirection = direction;
    SetScrollingBoxStartingPoints();
    auto vertical = [](int d) { return d == kUp || d == kDown; };
    auto horizontal = [](int d) { return d == kLeft || d == kRight; };
    if (old < 0 || old > 4)
        return;
    if ((vertical(old) && vertical(direction)) || (horizontal(old) && horizontal(direction)))
        return;
    CreateTextureFromText();
}

float GVGLText::incrementScrollingInitialPositionY(float by)
{
    if (std::isfinite(by))
        m_mScrollingOffset = std::clamp(m_mScrollingOffset + by, -kMaxOffset, kMaxOffset);
    return m_mScrollingOffset;
}

void GVGLText::SetString(const ANAttributedString& string)
{
    if (string.isEmpty())
        return;
    mTextMutableString = string;
    CreateTextureFromText();
    if (m_mSprite) {
        if (GVSprite* chartSprite = m_mSprite->HasOwnerChart()) {
            if (auto* chart = dynamic_cast<GVGLChart*>(chartSprite->mCastOfSprite()))
                chart->UpdateDataChartSprite(m_mSprite, mTextMutableString.string());
        }
    }
}

// ---------------------------------------------------------------------------
// Life cycle and dictionaries

bool GVGLText::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    castDict[QStringLiteral("mTotSurfaces")] = 0;
    castDict[QStringLiteral("faceNames")] = Array();
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;

    // Stored tiles need all five of their sizes.
    QList<QByteArray> storedTiles;
    const Value& images = platform::dictGet(castDict, QStringLiteral("gImagesArray"));
    const char* sizeKeys[] = {"mBufferTotTex", "mLarghezzaTesto", "mAltezzaTesto", "mBaseMultiMap",
                              "mAltezzaMultiMap"};
    bool sizesPresent = images.isArray();
    for (const char* key : sizeKeys)
        sizesPresent = sizesPresent && platform::dictGet(castDict, QString::fromLatin1(key)).isNumber();
    if (sizesPresent) {
        for (const Value& v : images.toArray()) {
            if (v.isData())
                storedTiles.push_back(v.toData());
        }
        const double slotCount = textFiniteOr(platform::dictGet(castDict, QStringLiteral("mBufferTotTex")), 1.0);
        m_mBufferTotTex = static_cast<int>(std::clamp(slotCount, 1.0, double(GVGLTexImage::kMaxTexturesLoaded)));
        m_mLarghezzaTesto = float(textFiniteOr(platform::dictGet(castDict, QStringLiteral("mLarghezzaTesto")), 0.0));
        m_mAltezzaTesto = float(textFiniteOr(platform::dictGet(castDict, QStringLiteral("mAltezzaTesto")), 0.0));
        m_mBaseMultiMap = float(textFiniteOr(platform::dictGet(castDict, QStringLiteral("mBaseMultiMap")), 0.0));
        m_mAltezzaMultiMap = float(textFiniteOr(platform::dictGet(castDict, QStringLiteral("mAltezzaMultiMap")), 0.0));
    }
    QImage storedPicture;
    if (storedTiles.isEmpty()) {
        for (const char* key : {"gTextPDFData", "mTextImage"}) {
            const Value& data = platform::dictGet(castDict, QString::fromLatin1(key));
            if (data.isData()) {
                storedPicture = GVGLTexImage::ReadImageData(data.toData());
                if (!storedPicture.isNull())
                    break;
            }
        }
    }

    std::optional<ANAttributedString> text;
    const Value& stringData = platform::dictGet(castDict, QStringLiteral("stringData"));
    if (stringData.isData())
        text = platform::archive::unarchiveAttributedString(stringData.toData());
    if (!text) {
        const Value& textData = platform::dictGet(castDict, QStringLiteral("textData"));
        if (textData.isData())
            text = ANAttributedString::initWithRTFD(textData.toData());
    }
    if (!text) {
        const Value& path = platform::dictGet(castDict, QStringLiteral("imagePath"));
        if (path.isString() && !path.stringValue().isEmpty()) {
            QString absolute = path.stringValue();
            if (QFileInfo(absolute).isRelative() && m_mDocObj)
                absolute = m_mDocObj->GetAbsolutePathName(absolute);
            text = ANAttributedString::initWithPath(QFileInfo(absolute).canonicalFilePath());
        }
    }
    if (!text || text->isEmpty())
        return false;
    mTextMutableString = *text;

    mShowInternalFaces = true;
    mReceiveLights = false;
    const Value& internal = platform::dictGet(castDict, QStringLiteral("mShowInternalFaces"));
    if (internal.isNumber())
        mShowInternalFaces = internal.boolValue();
    const Value& lights = platform::dictGet(castDict, QStringLiteral("mReceiveLights"));
    if (lights.isNumber())
        mReceiveLights = lights.boolValue();
    KeyTable().readWithDefaults(*this, castDict);
    // A document without its box: the stage's width for a line, a tall
    // column for text that scrolls up.
    if (m_mTimeParameters && !platform::dictGet(castDict, QStringLiteral("mScrollingFrameString")).isString()) {
        QRect viewport;
        if (m_mDocObj && m_mDocObj->mDrawingGLView())
            viewport = m_mDocObj->mDrawingGLView()->ViewportRect();
        if (viewport.isEmpty())
            viewport = QRect(0, 0, 800, 600);
        m_mTimeParameters[6] = mScrollingDirection == kUp ? 800.0f : float(viewport.width());
        m_mTimeParameters[7] = mScrollingDirection == kUp ? float(viewport.height()) : 200.0f;
    }

    // Stored tiles are taken as they are; text is captured when first
    // needed.
    if (!storedPicture.isNull())
        DivideImage(storedPicture);
    else if (!storedTiles.isEmpty())
        CreateTextureFromImagesArray(storedTiles);
    else
        mCaptureOwed = true;
    // A text whose tiles could not be made is kept (its text is saved) and
    // draws nothing until the next capture.
    if (Horizontal())
        m_mTextPosX = m_mScrollingOffset;
    else if (mScrollingDirection == kUp || mScrollingDirection == kDown)
        m_mTextPosY = m_mScrollingOffset;
    mOwedPosXIsOffset = mCaptureOwed && Horizontal();
    mOwedPosYIsOffset = mCaptureOwed && (mScrollingDirection == kUp || mScrollingDirection == kDown);
    mCanDraw = true;
    return true;
}

const CastKeyTable<GVGLText>& GVGLText::KeyTable()
{
    using K = CastKey<GVGLText>;
    using T = CastKeyType;
    static const CastKeyTable<GVGLText> table(
        kTextClassName,
        {K("mScrollingDirection", T::Int)
             .withDefault(kNone)
             .withCode(kScrollDirection)
             .withLimits(kNone, kRight)
             .getter([](const GVGLText& t) { return Value(t.mScrollingDirection); })
             .reader([](GVGLText& t, const Value& v) {
                 const double direction = v.doubleValue();
                 t.mScrollingDirection = direction >= -1e6 && direction <= 1e6 ? static_cast<int>(direction) : 0;
             })
             .restorer([](GVGLText& t, const Value& v) { t.SetScrollingTextDirection(v.intValue()); }),
         K("mScrollingSpeed", T::Real)
             .withDefault(2)
             .withCode(kScrollSpeed)
             .restoredThroughCode()
             .withLimits(0, kMaxSpeed)
             .getter([](const GVGLText& t) { return Value(t.m_mScrollingSpeed); })
             .reader([](GVGLText& t, const Value& v) {
                 t.m_mScrollingSpeed = float(std::clamp(v.doubleValue(), 0.0, double(kMaxSpeed)));
             }),
         // The inspector offers one cycle of the scroll axis: the text's
         // extent plus the box's (the value itself is kept within
         // +/-kMaxOffset).
         K("mScrollingOffset", T::Real)
             .withDefault(0)
             .withCode(kScrollOffset)
             .restoredThroughCode()
             .withMin(-1e9)
             .withMaxOf([](const GVGLText& t) {
                 return double((t.mScrollingDirection == kUp || t.mScrollingDirection == kDown)
                                   ? t.mAltezzaTesto() + t.SizeY()
                                   : t.mLarghezzaTesto() + t.SizeX());
             })
             .getter([](const GVGLText& t) { return Value(t.m_mScrollingOffset); })
             .reader([](GVGLText& t, const Value& v) {
                 t.m_mScrollingOffset = float(std::clamp(v.doubleValue(), -double(kMaxOffset), double(kMaxOffset)));
             }),
         // The box: its width and height are channels 6 and 7.
         K("mScrollingFrameString", T::String)
             .documentOnly()
             .getter([](const GVGLText& t) {
                 return Value(AnimoraAdditions::StringFromRect(QRectF(0, 0, t.SizeX(), t.SizeY())));
             })
             .reader([](GVGLText& t, const Value& v) {
                 if (!t.m_mTimeParameters)
                     return;
                 const QRectF r = AnimoraAdditions::RectFromString(v.stringValue());
                 t.m_mTimeParameters[6] = std::isfinite(r.width()) ? float(r.width()) : 0.0f;
                 t.m_mTimeParameters[7] = std::isfinite(r.height()) ? float(r.height()) : 0.0f;
             }),
         // The text is read with its older forms by initWithSprite; undo
         // steps carry it as RTFD.
         K("stringData", T::Data).documentOnly().getter([](const GVGLText& t) {
             return t.mTextMutableString.isEmpty()
                 ? Value()
                 : Value(platform::archive::archivedDataWithAttributedString(t.mTextMutableString));
         }),
         K("textData", T::Data)
             .undoOnly()
             .getter([](const GVGLText& t) {
                 return Value(t.mTextMutableString.RTFDFromRange(t.mTextMutableString.fullRange()));
             })
             .restorer([](GVGLText& t, const Value& v) {
                 if (auto s = ANAttributedString::initWithRTFD(v.toData()))
                     t.SetString(*s);
             })});
    return table;
}

Dict GVGLText::GetCastDict() const
{
    Dict d = KeyedCast::GetCastDict();
    // The picture tiles, kept when the preference asks: a cache of the
    // drawn text written as one group, not values of the cast.
    bool saveTiles = false;
    if (m_mMainObj && m_mMainObj->oPrefObj())
        saveTiles = platform::dictGet(m_mMainObj->oPrefObj()->mPrefDict(), QStringLiteral("expSave2DTextAsImage"))
                        .boolValue();
    if (saveTiles)
        CaptureIfOwed();
    if (saveTiles && m_mTexBindObj) {
        const QList<QByteArray> tiles = m_mTexBindObj->GetImagesArrayFromHandle();
        if (!tiles.isEmpty()) {
            Array images;
            for (const QByteArray& t : tiles)
                images.push_back(Value(t));
            d[QStringLiteral("gImagesArray")] = images;
            d[QStringLiteral("mBufferTotTex")] = m_mBufferTotTex;
            d[QStringLiteral("mLarghezzaTesto")] = m_mLarghezzaTesto;
            d[QStringLiteral("mAltezzaTesto")] = m_mAltezzaTesto;
            d[QStringLiteral("mBaseMultiMap")] = m_mBaseMultiMap;
            d[QStringLiteral("mAltezzaMultiMap")] = m_mAltezzaMultiMap;
        }
    }
    return d;
}

bool GVGLText::AcceptsValuesOnPos(int code) const
{
    return (code >= 0 && code <= 15 && code != 8) || code == 1306 || code == kScrollSpeed || code == kScrollOffset;
}

void GVGLText::SetFixedParameter(int code, float to)
{
    if (code == kScrollSpeed) {
        if (std::isfinite(to))
            m_mScrollingSpeed = std::clamp(to, 0.0f, kMaxSpeed);
        return;
    }
    if (code == kScrollOffset) {
        if (std::isfinite(to))
            m_mScrollingOffset = std::clamp(to, -kMaxOffset, kMaxOffset);
        return;
    }
    GVGLObject::SetFixedParameter(code, to);
}

float GVGLText::GetFixedParameter(int code) const
{
    switch (code) {
    case kScrollDirection:
        return static_cast<float>(mScrollingDirection);
    case kScrollSpeed:
        return m_mScrollingSpeed;
    case kScrollOffset:
        return m_mScrollingOffset;
    default:
        return GVGLObject::GetFixedParameter(code);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void GVGLText::ApplyTransformation()
{
    mSizeD2 = 1.0f;
    GVGLObject::ApplyTransformation();
}

void GVGLText::DrawBoundingBoxObjectList()
{
    GVGLImage::DrawFlatBoundingBox();
}

void GVGLText::CalculateScrollPosition(int spriteTime)
{
    CaptureIfOwed();
    const double r = drawPass().resampleFactor();
    const double s = m_mScrollingSpeed / r;
    const double o = m_mScrollingOffset;
    const double t = spriteTime;
    const bool vertical = mScrollingDirection == kUp || mScrollingDirection == kDown;
    const double L = vertical ? double(SizeY()) + m_mAltezzaTesto : double(SizeX()) + m_mLarghezzaTesto;
    const double v = (mScrollingDirection == kUp || mScrollingDirection == kRight) ? t * s + o : -(s * t) - o;
    const long long whole = std::isfinite(L) && std::fabs(L) < 9e15 ? static_cast<long long>(L) : 0;
    if (whole == 0 || !std::isfinite(v) || std::fabs(v) > 9e15) {
        // No cycle to wrap in: the text stays at its starting point.
        m_mTextPosX = m_mTextOriginalPosX;
        m_mTextPosY = m_mTextOriginalPosY;
        return;
    }
    const double iv = std::trunc(v);
    const double wrapped = double(static_cast<long long>(iv) % whole) + (v - iv) + (L - std::trunc(L));
    switch (mScrollingDirection) {
    case kUp:
        m_mTextPosY = float(wrapped - m_mAltezzaTesto);
        break;
    case kDown:
        m_mTextPosY = float(wrapped + SizeY());
        break;
    case kLeft:
        m_mTextPosX = float(wrapped + SizeX());
        break;
    case kRight:
        m_mTextPosX = float(wrapped - m_mLarghezzaTesto);
        break;
    default:
        break;
    }
}

void GVGLText::BindTile(int tile)
{
    const size_t slot = static_cast<size_t>(tile % m_mBufferTotTex);
    const unsigned* binds = m_mTexBindObj->getTexture();
    if (!binds || slot >= m_mTexIndexes.size()) {
        // Nothing of another object's shows in its place.
        if (GVTextureUnitState* units = TextureUnits())
            units->DisableUnit(0);
        return;
    }
    if (m_mTexIndexes[slot] != tile) {
        m_mTexBindObj->LoadSingleTexture(tile, static_cast<int>(slot));
        m_mTexIndexes[slot] = tile;
    }
    flatquads::BindRectangleTexture(TextureUnits(), binds[slot]);
}

void GVGLText::ScrollLeft()
{
    const float x0 = m_mTextPosX;
    const float tw = m_mBaseMultiMap;
    const float sizeX = SizeX();
    const int n = m_mTotTex;
    if (!(tw > 0.0f) || n <= 0)
        return;
    const int first = x0 >= 0.0f ? 0 : static_cast<int>(std::trunc(std::trunc(-x0) / tw));
    mInversPosX = n * tw + x0 - sizeX;
    int last = n - 1;
    if (mInversPosX > 0.0f)
        last -= static_cast<int>(std::trunc(mInversPosX / tw));
    const float th = SizeY();
    for (int i = std::max(first, 0); i <= last && i < n; ++i) {
        BindTile(i);
        float left = i * tw + x0;
        float right = left + tw;
        float s0 = 0.0f, s1 = tw;
        bool leftCut = false;
        if (left < 0.0f) {
            s0 = -left;
            left = 0.0f;
            leftCut = true;
        }
        if (right > sizeX) {
            // A tile cut on both sides keeps one texel per pixel.
            s1 = leftCut ? s0 + sizeX : sizeX - left;
            right = sizeX;
        }
        if (right <= left)
            continue;
        glBegin(GL_QUADS);
        glTexCoord2f(s0, 0.0f);
        glVertex3f(left - mSizeW2, mSizeH2, 0.0f);
        glTexCoord2f(s0, th);
        glVertex3f(left - mSizeW2, -mSizeH2, 0.0f);
        glTexCoord2f(s1, th);
        glVertex3f(right - mSizeW2, -mSizeH2, 0.0f);
        glTexCoord2f(s1, 0.0f);
        glVertex3f(right - mSizeW2, mSizeH2, 0.0f);
        glEnd();
    }
}

void GVGLText::ScrollUp()
{
    const float y0 = m_mTextPosY;
    const float th = m_mAltezzaMultiMap;
    const float tw = m_mBaseMultiMap;
    const float sizeY = SizeY();
    const int n = m_mTotTex;
    if (!(th > 0.0f) || n <= 0)
        return;
    const int first = y0 >= 0.0f ? 0 : static_cast<int>(std::trunc(std::trunc(-y0) / th));
    mInversPosY = n * th + y0 - sizeY;
    int last = n - 1;
    if (mInversPosY > 0.0f)
        last -= static_cast<int>(std::trunc(mInversPosY / th));
    for (int i = std::max(first, 0); i <= last && i < n; ++i) {
        BindTile(i);
        float bottom = i * th + y0;
        float top = bottom + th;
        float tTop = 0.0f, tBottom = th;
        if (bottom < 0.0f) {
            tBottom = top; // the uncut top edge
            bottom = 0.0f;
        }
        if (top > sizeY) {
            tTop = top - sizeY;
            top = sizeY;
        }
        if (top <= bottom)
            continue;
        flatquads::DrawTexturedRect(-mSizeW2, bottom - mSizeH2, mSizeW2, top - mSizeH2, 0.0f, tBottom, tw, tTop);
    }
    glActiveTexture(GL_TEXTURE0);
}

void GVGLText::DrawFaces()
{
    CaptureIfOwed();
    if (!(mSizeW2 != 0.0f) || !(mSizeH2 != 0.0f) || !std::isfinite(mSizeW2) || !std::isfinite(mSizeH2))
        return;
    GVTextureUnitState* units = BeginFlatTextureFace();
    if (drawPass().pickMode() == PickMode::Objects) {
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        DrawFlatBox(units);
    }
    glColor4f(1.0f, 1.0f, 1.0f, gGlobalFade);
    if (drawPass().polygonMode != GVGLEnum::kFill) {
        DrawFlatBox(units);
    } else if (m_mTexBindObj && m_mBufferTotTex > 0 && mCanDraw) {
        if (!units)
            glEnable(GVGLTexture::kTextureRectangle);
        CalculateScrollPosition(mSpriteTime());
        switch (mScrollingDirection) {
        case kNone:
            m_mTextPosY = m_mTextOriginalPosY;
            ScrollUp();
            break;
        case kUp:
        case kDown:
            ScrollUp();
            break;
        case kLeft:
        case kRight:
            ScrollLeft();
            break;
        default:
            break;
        }
    }
    glScalef(mSizeW2, mSizeH2, 1.0f);
}

void GVGLText::ResetTex()
{
    ResetFlatTextureFace();
}

void GVGLText::ResetAllButTextureUnits()
{
    ResetFlatTextureFaceBlending();
}
