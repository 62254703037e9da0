/*
 * Draws a line of text whose bracketed part, as in "The [0000] is dynamic", gives way to a number
 * taken from the time or from a sprite's channel. SetString cuts the text at the brackets into a
 * left texture, a number pattern and a right texture, and fetches one texture per glyph. DrawFaces
 * then reads the source, scales and prints it, and draws the glyphs between the two side texts
 * according to the alignment. Textures belong to the counters and are shared through weak
 * references in the document, so counters with equal text or attributes use the same ones.
 */
#include "Classes/Objects/GVGL2DCounter.h"

#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/FlatTextureQuads.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLImage.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Platform/Archive.h"
#include "Platform/Text/TextDocumentConversion.h"
#include "Platform/Text/TextPainting.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// A glyph's place in this string is its index in mDigitsObj, mDigitsSize and the document's kept
// pictures and textures: '-' is 0, '0' is 3 and '9' is 12. Changing the order or the length means
// keeping kTotDigits and those arrays in step.
const char kGlyphs[] = "-./0123456789";

const QString kCounterClassName = QStringLiteral("GVGL2DCounter");

// Asked before each glFinish in this file, since a GL call needs a current context and a counter
// can also be filled or destroyed without one.
bool counterGLReady()
{
    return QOpenGLContext::currentContext() != nullptr;
}

// The pictures of the counter's glyphs in the given attributes, in the
// textures' byte order already, so that no counter converts them again.
void paintGlyphPictures(const platform::TextAttributes& attributes, std::vector<QImage>& pictures)
{
    pictures.resize(GVGL2DCounter::kTotDigits);
    for (int i = 0; i < GVGL2DCounter::kTotDigits; ++i) {
        const ANAttributedString glyph(QString(QLatin1Char(kGlyphs[i])), attributes);
        pictures[static_cast<size_t>(i)] =
            platform::text::paintAttributedString(glyph, -1.0).convertToFormat(QImage::Format_RGBA8888);
    }
}

} // namespace

void GVGL2DCounter::GetCastParameterFlags(GVParameterFlags& flags)
{
    flags.fill(0);
    // Stops at 15, so channel 16 stays off, unlike in castparameterflags::SetGeneral. Channel 8,
    // the depth, is off because the counter is flat.
    for (int n = 0; n <= 15; ++n)
        flags[static_cast<size_t>(n)] = n == 8 ? 0 : 1;
    flags[kValueChannel] = 1;
    flags[75] = 1;
}

void GVGL2DCounter::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGL2DCounter>(kCounterClassName);
}

GVGL2DCounter::GVGL2DCounter() = default;

GVGL2DCounter::~GVGL2DCounter()
{
    mCanDraw = false;
    // Takes back the AddOwner made by LinkParameterToSprite. Without it the linked sprite would
    // keep this counter's sprite as an owner after the link is gone.
    if (mParameterSprite && m_mSprite)
        mParameterSprite->RemoveOwner(m_mSprite);
    mParameterSprite = nullptr;
    // Lets GL complete the commands already given before this counter lets go of its textures.
    // Those that other counters share live on.
    if (counterGLReady())
        glFinish();
    ReleaseDigits();
    ReleaseSideTextures();
}

// ---------------------------------------------------------------------------
// Pattern and value

int GVGL2DCounter::GlyphIndex(char c)
{
    for (int i = 0; i < kTotDigits; ++i) {
        if (kGlyphs[i] == c)
            return i;
    }
    // ValueGlyphs leaves out characters without a glyph, so a value printed as "inf" shows nothing
    // between the side texts.
    return -1;
}

GVGL2DCounter::Pattern GVGL2DCounter::PatternOfText(const QString& text)
{
    Pattern p;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    // The first '[' and the first ']' are the ones compared, so "a]b[00]" has no number: its ']'
    // is at 1 and its '[' at 3. The text is then drawn whole as the left side.
    if (open < 0 || close < 0 || close < open)
        return p;
    p.hasNumber = true;
    p.open = open;
    p.close = close;
    const QString pattern = text.mid(open + 1, close - open - 1);
    const qsizetype n = pattern.length();
    const qsizetype k = pattern.indexOf(QLatin1Char('.'));
    qsizetype width = n;
    qsizetype decimals = 0;
    // The point counts towards the width only with characters on both sides of it. "000.00" has n
    // 6 and k 3, giving width 6 and 2 decimals, so 7.5 prints as "007.50"; "000." gives width 3
    // and no decimals, ".00" width 0 and 2 decimals. Only the number of characters matters, not
    // which they are.
    if (k >= 0) {
        const qsizetype d = n - k - 1;
        decimals = d;
        width = (k > 0 && d > 0) ? n : k;
    }
    // A format digit is one character: longer patterns are held at 9.
    p.width = static_cast<int>(std::clamp<qsizetype>(width, 0, 9));
    p.decimals = static_cast<int>(std::clamp<qsizetype>(decimals, 0, 9));
    return p;
}

QByteArray GVGL2DCounter::FormatOfPattern(const Pattern& pattern)
{
    if (!pattern.hasNumber)
        return QByteArray();
    // Width 6 with 2 decimals gives "%06.02f". With one digit for each number the format is seven
    // characters long, eight with the terminator that SetString adds.
    QByteArray f("%0");
    f.append(char('0' + pattern.width));
    f.append(".0");
    f.append(char('0' + pattern.decimals));
    f.append('f');
    return f;
}

QByteArray GVGL2DCounter::FormatValue(const Pattern& pattern, double value)
{
    if (!pattern.hasNumber)
        return QByteArray();
    char buffer[128];
    // The zero padding counts the sign as part of the width: -7.5 at width 6 with 2 decimals
    // prints as "-07.50". snprintf answers the length the full text would have had, which can
    // exceed the buffer, so the result is cut to the 127 characters that were really written.
    const int n = std::snprintf(buffer, sizeof buffer, "%0*.*f", pattern.width, pattern.decimals, value);
    if (n < 0)
        return QByteArray();
    return QByteArray(buffer, std::min<int>(n, int(sizeof buffer) - 1));
}

double GVGL2DCounter::SourceValue() const
{
    if (!m_mSprite)
        return 0.0;
    // Sources -4 and -3 read the play-back time whatever the link; -2 and -1 count from the start
    // of the linked sprite, or of the counter's own; 0 and up are channels. Dividing by the factor
    // first makes the arithmetic floating: a play-back time of 90 with factor 1 gives 1.5 for
    // source -4, where a whole-number division by 60 would give 1.
    const double r = drawPass().resampleFactor();
    const int playBack = m_mSprite->PlayBackTime();
    const int n = m_mParameter;
    if (n == -4)
        return playBack / r / 60.0;
    if (n == -3)
        return playBack / r;
    GVSprite* linked = mParameterSprite;
    if (!linked) {
        const double spriteTime = playBack - m_mSprite->start();
        if (n == -2)
            return spriteTime / r / 60.0;
        if (n == -1)
            return spriteTime / r;
        // Without a link the channel comes from the counter's own current values. A linked
        // sprite's is looked up in its animation at its local time instead.
        if (n >= 0 && n < kGVParameterCount && m_mTimeParameters)
            return m_mTimeParameters[n];
        return 0.0;
    }
    const int local = playBack - static_cast<int>(linked->start());
    // Both ends of the linked sprite's span count: with start 100 and duration 50 it is read from
    // play-back time 100 to 150. Outside it the source is 0, so the counter shows its offset
    // alone.
    if (local < 0 || local > linked->duration())
        return 0.0;
    if (n == -2)
        return local / r / 60.0;
    if (n == -1)
        return local / r;
    if (n < 0 || n >= kGVParameterCount)
        return 0.0;
    // Three groups of channels (0 to 2, 17 to 19, 20 to 22) stand for the axes X, Y and Z. They
    // are answered from the point that the linked cast's GetLinkedPoint fills in, not from the
    // channel itself, so 1, 18 and 21 all give point[1].
    const int axis = (n == 0 || n == 17 || n == 20) ? 0 : (n == 1 || n == 18 || n == 21) ? 1
                                                       : (n == 2 || n == 19 || n == 22) ? 2
                                                                                       : -1;
    if (axis >= 0) {
        GVGLObject* cast = linked->mCastOfSprite();
        float point[3] = {0, 0, 0};
        if (!cast || !cast->GetLinkedPoint(point, playBack, 0, 0))
            return 0.0;
        return point[axis];
    }
    ANSpriteAnimation* params = linked->mParams();
    return params ? params->GetFastParameter(n, local) : 0.0;
}

void GVGL2DCounter::CalculateParameterValue()
{
    // A source of 30 with scale 0.5 and offset 10 shows 25. The sum is made in doubles and becomes
    // text only afterwards, so the pattern's decimals do the rounding.
    const double value = double(m_mParameterOffset) + SourceValue() * double(m_mParameterScale);
    const QByteArray printed = FormatValue(mPattern, value);
    // FormatValue answers at most 127 bytes, so m_mValueStr needs room for 128 with the
    // terminator. Without a number in the text the result is empty and only the side texts are
    // drawn.
    std::memcpy(m_mValueStr, printed.constData(), static_cast<size_t>(printed.size()));
    m_mValueStr[printed.size()] = '\0';
}

// ---------------------------------------------------------------------------
// Text and textures

platform::TextAttributes GVGL2DCounter::GetDefaultDigitsAttributes()
{
    platform::TextAttributes a;
    platform::TextFont font;
    const QString times = QStringLiteral("Times");
    font.family = platform::text::familyOrSystemFont(times);
    // The system font stands in smaller.
    font.pointSize = font.family == times ? 150.0 : 100.0;
    a.font = font;
    a.foregroundColor = QColor(Qt::white);
    // Asking for the default attributes also puts a sample text in place when the counter has
    // none, and the "stringData" key then writes that text out. The pattern is not worked out from
    // it here; that takes a SetString.
    if (mTextMutableString.isEmpty())
        mTextMutableString = ANAttributedString(
            QCoreApplication::translate("GVGL2DCounter", "The [0000] is dynamic"), a);
    return a;
}

std::shared_ptr<GVGLTexImage> GVGL2DCounter::MakeTextTexture(const ANAttributedString& text, QSizeF& size)
{
    // Cleared first, so that each way out without a texture also leaves an empty size.
    size = QSizeF();
    if (text.isEmpty())
        return nullptr;
    // The document's counters of the same text share its texture.
    using Kept = GVGLManager::CounterGlyphPictures;
    std::vector<Kept::SideText>* kept = m_mDocObj ? &m_mDocObj->counterGlyphPictures().sideTexts : nullptr;
    if (kept) {
        for (const Kept::SideText& side : *kept) {
            if (side.text == text) {
                // The document's list does not keep textures alive. Once the last counter has let
                // go of one, lock() answers null and the text is painted again.
                if (std::shared_ptr<GVGLTexImage> texture = side.texture.lock()) {
                    size = side.size;
                    return texture;
                }
            }
        }
    }
    std::shared_ptr<GVGLTexImage> texture = MakePictureTexture(platform::text::paintAttributedString(text, -1.0), size);
    if (kept && texture) {
        // Expired entries go before the limit is tested, so a texture still in use is pushed off
        // the list only when the list is full of live ones. Counters holding it are not affected;
        // later ones with the same text just no longer find it.
        kept->erase(std::remove_if(kept->begin(), kept->end(),
                                   [](const Kept::SideText& side) { return side.texture.expired(); }),
                    kept->end());
        if (kept->size() >= Kept::kMaxSideTexts)
            kept->erase(kept->begin());
        kept->push_back(Kept::SideText{text, texture, size});
    }
    return texture;
}

std::unique_ptr<GVGLTexImage> GVGL2DCounter::MakePictureTexture(const QImage& image, QSizeF& size)
{
    size = QSizeF();
    if (image.isNull())
        return nullptr;
    // The size is the picture's in pixels, and the layout uses it unchanged as the width and
    // height of the drawn quad. It stays empty when no texture could be made.
    auto texture = GVGLTexImage::CreateTextureRectWithImageNoThumbnail(image, m_mMainObj);
    if (texture)
        size = QSizeF(image.width(), image.height());
    return texture;
}

void GVGL2DCounter::ReleaseDigits()
{
    for (int i = 0; i < kTotDigits; ++i) {
        // Drops this counter's share only. The document's weak references to a glyph expire when
        // its last holder has done the same.
        mDigitsObj[static_cast<size_t>(i)].reset();
        mDigitsSize[static_cast<size_t>(i)] = QSizeF();
    }
}

void GVGL2DCounter::ReleaseSideTextures()
{
    mLeftTexImageObj.reset();
    mRightTexImageObj.reset();
    mLeftTextSize = QSizeF();
    mRightTextSize = QSizeF();
}

void GVGL2DCounter::CreateDigitsWithAttributes(const platform::TextAttributes& attributes)
{
    // The old glyphs go before the new ones are looked up. A counter that was the sole holder of
    // its set therefore makes the textures anew even for equal attributes, though the document's
    // kept pictures can spare it the painting.
    ReleaseDigits();
    // The document keeps the pictures its counters last painted and the
    // textures made of them, which its counters of the same attributes
    // share; a counter without a document makes its own.
    if (!m_mDocObj) {
        std::vector<QImage> own;
        paintGlyphPictures(attributes, own);
        for (int i = 0; i < kTotDigits; ++i) {
            QSizeF size;
            mDigitsObj[static_cast<size_t>(i)] = MakePictureTexture(own[static_cast<size_t>(i)], size);
            mDigitsSize[static_cast<size_t>(i)] = size;
        }
        return;
    }
    using Kept = GVGLManager::CounterGlyphPictures;
    Kept& kept = m_mDocObj->counterGlyphPictures();
    auto set = std::find_if(kept.textureSets.begin(), kept.textureSets.end(),
                            [&](const Kept::TextureSet& s) { return s.attributes == attributes; });
    if (set == kept.textureSets.end()) {
        // Sets nobody holds any more go; past the limit the oldest does
        // (the counters holding it keep their textures).
        const auto unused = [](const Kept::TextureSet& s) {
            return std::all_of(s.textures.begin(), s.textures.end(),
                               [](const std::weak_ptr<GVGLTexImage>& t) { return t.expired(); });
        };
        kept.textureSets.erase(std::remove_if(kept.textureSets.begin(), kept.textureSets.end(), unused),
                               kept.textureSets.end());
        if (kept.textureSets.size() >= Kept::kMaxTextureSets)
            kept.textureSets.erase(kept.textureSets.begin());
        kept.textureSets.push_back(Kept::TextureSet{attributes, std::vector<std::weak_ptr<GVGLTexImage>>(kTotDigits),
                                                    std::vector<QSizeF>(kTotDigits)});
        // Erasing and adding invalidate the iterator found above, so it is taken again from the
        // end. The new set's references are all empty, and the loop below fills them one by one.
        set = kept.textureSets.end() - 1;
    }
    for (int i = 0; i < kTotDigits; ++i) {
        const size_t at = static_cast<size_t>(i);
        std::shared_ptr<GVGLTexImage> texture = set->textures[at].lock();
        if (!texture) {
            // Made when nobody holds one, or it could not be made before
            // (no GL then), from the pictures of these attributes.
            if (!kept.attributes || !(*kept.attributes == attributes)) {
                // Pictures are kept for one set of attributes only, the last painted. The first
                // missing texture paints all glyphs at once, and the next turns of the loop find
                // the attributes equal and just pick their picture.
                paintGlyphPictures(attributes, kept.pictures);
                kept.attributes = attributes;
            }
            QSizeF size;
            texture = MakePictureTexture(kept.pictures[at], size);
            set->textures[at] = texture;
            set->sizes[at] = size;
        }
        // The size has to be chosen before the next line moves the texture away, since after that
        // the test would find null.
        mDigitsSize[at] = texture ? set->sizes[at] : QSizeF();
        mDigitsObj[at] = std::move(texture);
    }
}

QSizeF GVGL2DCounter::DigitSize(int index) const
{
    return index >= 0 && index < kTotDigits ? mDigitsSize[static_cast<size_t>(index)] : QSizeF();
}

void GVGL2DCounter::SetString(const ANAttributedString& string)
{
    // An empty string is ignored altogether, so the text, pattern and textures in place stay as
    // they were.
    if (string.isEmpty())
        return;
    if (counterGLReady())
        glFinish();
    mTextMutableString = string;
    const QString& text = mTextMutableString.string();
    // Worked out before the rest, because the choice of digit attributes, the cut into side texts
    // and each later printing go by this pattern.
    mPattern = PatternOfText(text);
    const QByteArray format = FormatOfPattern(mPattern);
    std::memcpy(m_mFormatter, format.constData(), static_cast<size_t>(format.size()));
    m_mFormatter[format.size()] = '\0';

    // Digits take the attributes of the pattern's last character; text
    // without a number keeps glyphs of its first character's.
    qsizetype attributesAt = 0;
    // In "The [0000] is dynamic" the brackets are at 4 and 9, so the attributes are those of
    // character 8, the last zero. An empty pair "[]" has no character inside and takes those of
    // the '[' itself.
    if (mPattern.hasNumber)
        attributesAt = mPattern.close > mPattern.open + 1 ? mPattern.close - 1 : mPattern.open;
    platform::TextAttributes digits = mTextMutableString.attributesAtIndex(attributesAt);
    // Neither alignment nor link matters for the picture of a single glyph. With both cleared,
    // texts that differ in nothing else can share one set of digit textures.
    digits.alignment.reset();
    digits.link.clear();
    CreateDigitsWithAttributes(digits);

    // The first character's paragraph decides for the whole line. Values other than 0 (left) and 1
    // (right) are laid out from the centre, so justified text is drawn like centred text.
    switch (mTextMutableString.paragraphAlignmentAtIndex(0)) {
    case platform::TextAlignment::Right:
        m_mAlign = 1;
        break;
    case platform::TextAlignment::Center:
        m_mAlign = 2;
        break;
    case platform::TextAlignment::Justified:
        m_mAlign = 3;
        break;
    default:
        m_mAlign = 0;
        break;
    }

    ReleaseSideTextures();
    // The brackets belong to neither side. With the sample text of 21 characters the left part is
    // the 4 before the '[' and the right part starts at 10 and is 21 - 9 - 1 = 11 long.
    if (mPattern.hasNumber) {
        mLeftText = mTextMutableString.attributedSubstringFromRange({0, mPattern.open});
        mRightText = mTextMutableString.attributedSubstringFromRange(
            {mPattern.close + 1, mTextMutableString.length() - mPattern.close - 1});
    } else {
        mLeftText = mTextMutableString;
        mRightText = ANAttributedString();
    }
    mLeftTexImageObj = MakeTextTexture(mLeftText, mLeftTextSize);
    mRightTexImageObj = MakeTextTexture(mRightText, mRightTextSize);
    // The number printed for the former text must not be laid out with the new glyphs. ValueGlyphs
    // finds nothing until CalculateParameterValue prints again.
    m_mValueStr[0] = '\0';
    if (counterGLReady())
        glFinish();
}

// ---------------------------------------------------------------------------
// Life cycle and dictionaries

bool GVGL2DCounter::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    // Written before the base class gets the same dictionary, so surface rows stored in a document
    // are overwritten and the counter starts without any.
    castDict[QStringLiteral("mTotSurfaces")] = 0;
    castDict[QStringLiteral("faceNames")] = Array();
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    Init3DParametersArray();

    std::optional<ANAttributedString> text;
    const Value& stringData = platform::dictGet(castDict, QStringLiteral("stringData"));
    if (stringData.isData())
        text = platform::archive::unarchiveAttributedString(stringData.toData());
    // The older "textData" form is tried when "stringData" is missing, cannot be read or holds an
    // empty text.
    if (!text || text->isEmpty()) {
        const Value& textData = platform::dictGet(castDict, QStringLiteral("textData"));
        if (textData.isData())
            text = ANAttributedString::initWithRTFD(textData.toData());
    }
    if (text && !text->isEmpty()) {
        SetString(*text);
    } else {
        // Glyphs only: the format stays empty until the next text.
        CreateDigitsWithAttributes(GetDefaultDigitsAttributes());
    }

    mSizeD2 = 1.0f;
    // Defaults first; a stored value replaces them only if it is a number.
    mShowInternalFaces = true;
    mReceiveLights = false;
    const Value& internal = platform::dictGet(castDict, QStringLiteral("mShowInternalFaces"));
    if (internal.isNumber())
        mShowInternalFaces = internal.boolValue();
    const Value& lights = platform::dictGet(castDict, QStringLiteral("mReceiveLights"));
    if (lights.isNumber())
        mReceiveLights = lights.boolValue();

    KeyTable().readWithDefaults(*this, castDict);
    // Drawing is allowed last, once the textures and the keyed values are in place. The destructor
    // goes the other way and forbids it first.
    SetCanDraw(true);
    return true;
}

const CastKeyTable<GVGL2DCounter>& GVGL2DCounter::KeyTable()
{
    using K = CastKey<GVGL2DCounter>;
    using T = CastKeyType;
    // Built on the first call and shared by all counters, so the functions in it get the counter
    // as an argument and capture nothing.
    static const CastKeyTable<GVGL2DCounter> table(
        kCounterClassName,
        {// Its pop-up records the key by name.
         K("gParameter", T::Int)
             .withDefault(-1)
             .withCode(kParameterSource)
             .notUndoneByCode()
             .restoredThroughCode()
             .withLimits(-4, kGVParameterCount - 1)
             .getter([](const GVGL2DCounter& c) { return Value(c.m_mParameter); })
             .reader([](GVGL2DCounter& c, const Value& v) {
                 // Sources run from -4 to the last channel.
                 const double source = v.doubleValue();
                 // The cast cuts towards zero, so 3.7 is read as 3. A value outside the range or
                 // not a number fails the test and gives -1, the default.
                 c.m_mParameter = source >= -4.0 && source < kGVParameterCount ? static_cast<int>(source) : -1;
             }),
         K("gParameterScale", T::Real)
             .withDefault(1)
             .withCode(kParameterScale)
             .restoredThroughCode()
             .getter([](const GVGL2DCounter& c) { return Value(c.m_mParameterScale); })
             .reader([](GVGL2DCounter& c, const Value& v) { c.m_mParameterScale = v.floatValue(); }),
         K("gParameterOffset", T::Real)
             .withDefault(0)
             .withCode(kParameterOffset)
             .restoredThroughCode()
             .getter([](const GVGL2DCounter& c) { return Value(c.m_mParameterOffset); })
             .reader([](GVGL2DCounter& c, const Value& v) { c.m_mParameterOffset = v.floatValue(); }),
         // The box: its width and height are channels 6 and 7.
         K("mScrollingFrameString", T::String)
             .documentOnly()
             .getter([](const GVGL2DCounter& c) {
                 // The channels hold full sizes and mSizeW2 and mSizeH2 halves, hence the doubling
                 // when there are no channels yet.
                 const float w = c.m_mTimeParameters ? c.m_mTimeParameters[6] : c.mSizeW2 * 2.0f;
                 const float h = c.m_mTimeParameters ? c.m_mTimeParameters[7] : c.mSizeH2 * 2.0f;
                 return Value(AnimoraAdditions::StringFromRect(QRectF(0, 0, w, h)));
             })
             .reader([](GVGL2DCounter& c, const Value& v) {
                 if (!c.m_mTimeParameters)
                     return;
                 const QRectF r = AnimoraAdditions::RectFromString(v.stringValue());
                 // Only the size of the rectangle is used; its origin is ignored, as it is written
                 // as 0, 0. A size that is not finite leaves both channels alone.
                 if (std::isfinite(r.width()) && std::isfinite(r.height())) {
                     c.m_mTimeParameters[6] = static_cast<float>(r.width());
                     c.m_mTimeParameters[7] = static_cast<float>(r.height());
                 }
             }),
         // The text: a document holds it when there is one (it is read with
         // its older forms by initWithSprite); an undo step always.
         K("stringData", T::Data).documentOnly().getter([](const GVGL2DCounter& c) {
             return c.mTextMutableString.isEmpty()
                 ? Value()
                 : Value(platform::archive::archivedDataWithAttributedString(c.mTextMutableString));
         }),
         K("stringData", T::Data)
             .undoOnly()
             .getter([](const GVGL2DCounter& c) {
                 return Value(platform::archive::archivedDataWithAttributedString(c.mTextMutableString));
             })
             .restorer([](GVGL2DCounter& c, const Value& v) {
                 if (auto text = platform::archive::unarchiveAttributedString(v.toData()))
                     c.SetString(*text);
             }),
         K("parameterSpriteHierarchicalIndex", T::SpriteIndex)
             .getter([](const GVGL2DCounter& c) {
                 // The link is stored as the sprite's path through the tree, since a pointer would
                 // mean nothing in a file. The reader only notes the path; LinkMeToSprites turns
                 // it into a sprite later.
                 Array path;
                 if (c.mParameterSprite && c.m_mSpritesObj)
                     path = c.m_mSpritesObj->HierarchicalIndexOfSprite(c.mParameterSprite);
                 return path.empty() ? Value() : Value(path);
             })
             .reader([](GVGL2DCounter& c, const Value& v) { c.mParameterSpriteHierarchicalIndex = v; })
             .restorer([](GVGL2DCounter& c, const Value& v) {
                 // An undo step works on a tree that is already there, so the link is made at
                 // once. Anything but an array stands for no link and undoes the present one.
                 c.mParameterSpriteHierarchicalIndex = v.isArray() ? v : Value();
                 c.LinkMeToSprites();
             })});
    return table;
}

bool GVGL2DCounter::AcceptsValuesOnPos(int code) const
{
    // Repeats the channel choice of GetCastParameterFlags, without 75, and adds 1306, which is
    // castparam::kReceiveLights. A change to one list usually concerns the other.
    return (code >= 0 && code <= 15 && code != 8) || code == kValueChannel || code == 1306;
}

void GVGL2DCounter::Init3DParametersArray()
{
    m3DParametersArray = {kValueChannel};
}

void GVGL2DCounter::SetFixedParameter(int code, float to)
{
    switch (code) {
    case kParameterSource:
        // Sources run from -4 to the last channel; others show the offset.
        if (std::isfinite(to) && to >= -4.0f && to < float(kGVParameterCount))
            m_mParameter = static_cast<int>(to);
        // A refused value leaves the source as it was, whereas the key's reader falls back to -1.
        return;
    case kParameterScale:
        if (std::isfinite(to))
            m_mParameterScale = to;
        return;
    case kParameterOffset:
        if (std::isfinite(to))
            m_mParameterOffset = to;
        return;
    case 8:
        // The depth stays 1 whatever value is passed in, as in ApplyTransformation.
        mSizeD2 = 1.0f;
        return;
    default:
        GVGLObject::SetFixedParameter(code, to);
    }
}

float GVGL2DCounter::GetFixedParameter(int code) const
{
    switch (code) {
    case kParameterSource:
        return static_cast<float>(m_mParameter);
    case kParameterScale:
        return m_mParameterScale;
    case kParameterOffset:
        return m_mParameterOffset;
    default:
        return GVGLObject::GetFixedParameter(code);
    }
}

// ---------------------------------------------------------------------------
// Links

void GVGL2DCounter::LinkParameterToSprite(GVSprite* sprite)
{
    // Each AddOwner is matched by one RemoveOwner, so the old sprite is released before the new
    // one is taken, even when both are the same.
    if (mParameterSprite && m_mSprite)
        mParameterSprite->RemoveOwner(m_mSprite);
    // A link to the counter's own sprite counts as none: SourceValue then reads the counter's own
    // channels, and the sprite does not become its own owner.
    mParameterSprite = sprite == m_mSprite ? nullptr : sprite;
    if (mParameterSprite && m_mSprite)
        mParameterSprite->AddOwner(m_mSprite);
    if (m_mInspectorObj)
        m_mInspectorObj->SetCounterParameterSpriteLinkOutlets(mParameterSprite);
}

QString GVGL2DCounter::GetParameterLinkedSpriteName() const
{
    return mParameterSprite ? mParameterSprite->name() : QCoreApplication::translate("GVGL2DCounter", "me");
}

void GVGL2DCounter::LinkMeToSprites()
{
    GVGLObject::LinkMeToSprites();
    GVSprite* target = nullptr;
    if (mParameterSpriteHierarchicalIndex.isArray() && m_mSpritesObj)
        target = m_mSpritesObj->SpriteOfHierarchicalIndex(mParameterSpriteHierarchicalIndex.toArray());
    // Also called with null, when there is no path or no sprite tree, so that an earlier link is
    // undone and the inspector told.
    LinkParameterToSprite(target);
}

void GVGL2DCounter::RemoveAllLinksToMe(GVSprite* sprite)
{
    GVGLObject::RemoveAllLinksToMe(sprite);
    // Acts when the linked sprite goes and also when the counter's own sprite does, since either
    // ends the link.
    if (!mParameterSprite || !sprite || (sprite != mParameterSprite && sprite != m_mSprite))
        return;
    if (m_mSprite)
        mParameterSprite->RemoveOwner(m_mSprite);
    mParameterSprite = nullptr;
    // The path goes too, or the next LinkMeToSprites would make the link again.
    mParameterSpriteHierarchicalIndex = Value();
    if (m_mInspectorObj)
        m_mInspectorObj->SetCounterParameterSpriteLinkOutlets(nullptr);
}

void GVGL2DCounter::ForgetGoneSprite(GVSprite* sprite)
{
    GVGLObject::ForgetGoneSprite(sprite);
    if (!sprite || sprite != mParameterSprite)
        return;
    // This still calls into the sprite, so the sprite object has to exist when ForgetGoneSprite
    // runs. Unlike RemoveAllLinksToMe, the stored path and the inspector are left alone.
    if (m_mSprite)
        mParameterSprite->RemoveOwner(m_mSprite);
    mParameterSprite = nullptr;
}

// ---------------------------------------------------------------------------
// Drawing

void GVGL2DCounter::ApplyTransformation()
{
    mSizeD2 = 1.0f;
    GVGLObject::ApplyTransformation();
}

void GVGL2DCounter::DrawBoundingBoxObjectList()
{
    GVGLImage::DrawFlatBoundingBox();
}

std::vector<GVGL2DCounter::Piece> GVGL2DCounter::LayoutPieces() const
{
    // Has to choose by alignment just as DrawFaces does, or the pieces answered here would not be
    // the ones on the stage.
    if (m_mAlign == 0)
        return LeftToRightPieces();
    if (m_mAlign == 1)
        return RightToLeftPieces();
    return FromCenterPieces();
}

std::vector<int> GVGL2DCounter::ValueGlyphs() const
{
    std::vector<int> glyphs;
    for (const char* c = m_mValueStr; *c; ++c) {
        const int g = GlyphIndex(*c);
        // The texture is tested as well, so every index answered here can be used for both a size
        // and a texture.
        if (g >= 0 && mDigitsObj[static_cast<size_t>(g)])
            glyphs.push_back(g);
    }
    return glyphs;
}

std::vector<GVGL2DCounter::Piece> GVGL2DCounter::RightToLeftPieces() const
{
    std::vector<Piece> pieces;
    const float wL = static_cast<float>(mLeftTextSize.width());
    const float wR = static_cast<float>(mRightTextSize.width());
    const std::vector<int> glyphs = ValueGlyphs();
    // Works leftwards from the right edge. With a half width of 100, a right text 40 wide, two
    // digits of 20 and a left text of 50, the right text takes 60 to 100, the digits 40 to 60 and
    // 20 to 40, and the left text -35 to 15, a tenth of its own width away from the digits. The
    // digits themselves touch, and the last one comes first in the list.
    float x = mSizeW2;
    if (mRightTexImageObj) {
        x -= wR;
        pieces.push_back({-2, x, x + wR, static_cast<float>(mRightTextSize.height())});
    }
    for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) {
        const QSizeF& size = mDigitsSize[static_cast<size_t>(*it)];
        const float w = static_cast<float>(size.width());
        x -= w;
        pieces.push_back({*it, x, x + w, static_cast<float>(size.height())});
    }
    if (mLeftTexImageObj)
        pieces.push_back({-1, x - 1.1f * wL, x - 0.1f * wL, static_cast<float>(mLeftTextSize.height())});
    return pieces;
}

std::vector<GVGL2DCounter::Piece> GVGL2DCounter::LineFromLeft(bool centred) const
{
    std::vector<Piece> pieces;
    const float wL = static_cast<float>(mLeftTextSize.width());
    const float wR = static_cast<float>(mRightTextSize.width());
    const std::vector<int> glyphs = ValueGlyphs();
    auto glyphWidth = [&](int g) { return static_cast<float>(mDigitsSize[static_cast<size_t>(g)].width()); };
    float x = -mSizeW2;
    if (centred) {
        // Centred without its gaps: the drawn line sits a little right.
        float total = wL + wR;
        for (int g : glyphs)
            total += glyphWidth(g);
        // With side texts of 50 and 40 and two digits of 20 the total is 130, so the line starts
        // at -65 and, with a gap of 2 after each digit, ends at 69.
        x = -total / 2.0f;
    }
    if (mLeftTexImageObj) {
        pieces.push_back({-1, x, x + wL, static_cast<float>(mLeftTextSize.height())});
        x += wL;
    }
    for (int g : glyphs) {
        const float w = glyphWidth(g);
        pieces.push_back({g, x, x + w, static_cast<float>(mDigitsSize[static_cast<size_t>(g)].height())});
        // Each digit is followed by a gap of a tenth of its width. From a left edge of -100 with a
        // left text of 50, digits 20 wide start at -50 and -28, and the right text at -6.
        x += 1.1f * w;
    }
    if (mRightTexImageObj)
        pieces.push_back({-2, x, x + wR, static_cast<float>(mRightTextSize.height())});
    return pieces;
}

void GVGL2DCounter::DrawLeftToRight() const
{
    for (const Piece& piece : LeftToRightPieces())
        DrawPiece(piece);
}

void GVGL2DCounter::DrawRightToLeft() const
{
    for (const Piece& piece : RightToLeftPieces())
        DrawPiece(piece);
}

void GVGL2DCounter::DrawFromCenter() const
{
    for (const Piece& piece : FromCenterPieces())
        DrawPiece(piece);
}

void GVGL2DCounter::DrawPiece(const Piece& piece) const
{
    // A piece names its texture by number: -1 is the left text, -2 the right text, and 0 or more a
    // glyph index from ValueGlyphs.
    GVGLTexImage* texture = piece.texture == -1   ? mLeftTexImageObj.get()
                            : piece.texture == -2 ? mRightTexImageObj.get()
                                                  : mDigitsObj[static_cast<size_t>(piece.texture)].get();
    if (!texture || texture->mTotTexturesLoaded() < 1)
        return;
    const unsigned* names = texture->getTexture();
    if (!names)
        return;
    // Rectangle textures are addressed in texels, not from 0 to 1, so the texture's width and
    // height serve directly as coordinates.
    const float w = static_cast<float>(texture->texWidth());
    const float h = static_cast<float>(texture->texHeight());
    flatquads::BindRectangleTexture(TextureUnits(), names[0]);
    // The picture's rows run top down.
    flatquads::DrawTexturedRect(piece.x0, 0.0f, piece.x1, piece.height, 0.0f, h, w, 0.0f);
}

void GVGL2DCounter::DrawFaces()
{
    // A zero size would make the scaling at the end collapse the matrix, and one that is not
    // finite would spoil it.
    if (!(mSizeW2 != 0.0f) || !(mSizeH2 != 0.0f) || !std::isfinite(mSizeW2) || !std::isfinite(mSizeH2))
        return;
    GVTextureUnitState* units = BeginFlatTextureFace();
    // In object picking the box is drawn as well as the glyphs, so that the space between them
    // also picks the counter.
    if (drawPass().pickMode() == PickMode::Objects) {
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        DrawFlatBox(units);
    }
    const float a = gGlobalFade;
    glColor4f(1.0f, 1.0f, 1.0f, a);
    if (drawPass().polygonMode == GVGLEnum::kFill) {
        // The value is read afresh at each filled draw, after the pass and the play-back time are
        // known. Outline drawing shows the box only and needs no value.
        CalculateParameterValue();
        // DrawPiece sets each quad on y = 0, so this moves the line's foot to the lower edge of
        // the box. The opposite move after the pieces must stay in step with it.
        glTranslatef(0.0f, -mSizeH2, 0.0f);
        if (!units)
            glEnable(GVGLTexture::kTextureRectangle);
        if (m_mAlign == 0)
            DrawLeftToRight();
        else if (m_mAlign == 1)
            DrawRightToLeft();
        else
            DrawFromCenter();
        glTranslatef(0.0f, mSizeH2, 0.0f);
    } else {
        DrawFlatBox(units);
    }
    // Comes after the pieces, whose positions are already in full size and would be enlarged by
    // it. What is drawn next under this matrix can use a box from -1 to 1.
    glScalef(mSizeW2, mSizeH2, 1.0f);
}

void GVGL2DCounter::ResetTex()
{
    ResetFlatTextureFace();
}

void GVGL2DCounter::ResetAllButTextureUnits()
{
    ResetFlatTextureFaceBlending();
}
