// The 3D text's life cycle, dictionaries and outlines: glyph contours of
// the string, cap outlines and wall outlines.
#include "Classes/Paths/GVGL3DText.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Platform/Archive.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Text/TextDocumentConversion.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QtGlobal>

#include <cmath>
#include <unordered_map>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

const QString k3DTextClassName = QStringLiteral("GVGL3DText");
const QString kStringData = QStringLiteral("stringData");
const QString kG3DStringData = QStringLiteral("g3DStringData");
const QString kVertexArray = QStringLiteral("mVertexArray");
const QString kNewObject = QStringLiteral("newObject");

constexpr double kFallbackPointSize = 140.0;

// Characters that lay out as no glyph: line and paragraph breaks, tabs
// and the other controls.
bool drawsNoGlyph(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029;
}

// The raw font of a run: its font (the system font when the family is
// missing, or at 140 points when the run has no font) at a pixel size
// equal to the point size, without hinting so outlines scale exactly.
QRawFont rawFontFor(const platform::TextAttributes& attributes)
{
    platform::TextFont font = attributes.font
                                  ? *attributes.font
                                  : platform::TextFont{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                                                       kFallbackPointSize, false, false};
    QFont qfont = platform::text::resolvedFont(font);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(qfont);
    if (raw.isValid())
        raw.setPixelSize(font.pointSize);
    return raw;
}

// Appends the closed contours of a glyph outline (y down, as the font
// gives it) moved by the pen and turned y up. A subpath's last line back
// to its start is left to the close.
void appendContours(const QPainterPath& glyph, double penX, std::vector<BezierPath>& out)
{
    BezierPath current;
    QPointF start;
    auto flush = [&]() {
        if (current.elementCount() > 1) {
            const BezierPath::Element& last = current.element(current.elementCount() - 1);
            if (last.type == BezierPath::LineTo && last.points[0] == start && current.elementCount() > 2)
                current.removeElement(current.elementCount() - 1);
            current.closePath();
            out.push_back(std::move(current));
        }
        current = BezierPath();
    };
    auto at = [penX](const QPainterPath::Element& e) { return QPointF(e.x + penX, -e.y); };
    for (int i = 0; i < glyph.elementCount(); ++i) {
        const QPainterPath::Element& e = glyph.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            flush();
            start = at(e);
            current.moveToPoint(start);
            break;
        case QPainterPath::LineToElement:
            if (current.isEmpty())
                break;
            current.lineToPoint(at(e));
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 >= glyph.elementCount() || current.isEmpty()) {
                i += 2;
                break;
            }
            current.curveToPoint(at(glyph.elementAt(i + 2)), at(e), at(glyph.elementAt(i + 1)));
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    flush();
}

} // namespace

void GVGL3DText::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

void GVGL3DText::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGL3DText>(k3DTextClassName);
}

GVGL3DText::GVGL3DText() = default;

GVGL3DText::~GVGL3DText()
{
    mCanDraw = false;
    ReleaseVBOs();
}

// ---- life cycle

bool GVGL3DText::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    mEndMakeObject = false;
    castDict[QStringLiteral("mTotSurfaces")] = 3;
    castDict[QStringLiteral("faceNames")] = Array{Value(platform::localized("Front")), Value(platform::localized("Back")),
                                                  Value(platform::localized("Extrusion"))};
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    if (m_mFaces.size() >= 3) {
        m_mFaces[0].primitive = 4; // triangles
        m_mFaces[1].primitive = 4;
        m_mFaces[2].primitive = 7; // quads
    }

    const bool newObject = platform::dictGet(castDict, kNewObject).boolValue();
    if (newObject && sprite && m_mParams) {
        for (int n = 6; n <= 8; ++n)
            sprite->SetTimeParameter(n, m_mParams->GetAnimatedParameter(n, 0));
    }

    const Value& archived = platform::dictGet(castDict, kStringData);
    const Value& rtf = platform::dictGet(castDict, kG3DStringData);
    const QString name = sprite ? sprite->name() : QString();
    if (!archived.isNull()) {
        QString error = QStringLiteral("not data");
        std::optional<ANAttributedString> text =
            archived.isData() ? platform::archive::unarchiveAttributedString(archived.toData(), &error) : std::nullopt;
        if (!text) {
            qWarning("GVGL3DText - the text of %s cannot be read: %s", qPrintable(name), qPrintable(error));
            return false;
        }
        m3DString = std::move(*text);
    } else if (!rtf.isNull()) {
        QString error = QStringLiteral("not data");
        std::optional<ANAttributedString> text =
            rtf.isData() ? ANAttributedString::initWithRTFD(rtf.toData(), &error) : std::nullopt;
        if (!text) {
            qWarning("GVGL3DText - the text of %s cannot be read: %s", qPrintable(name), qPrintable(error));
            return false;
        }
        m3DString = std::move(*text);
    } else {
        m3DString = Default3DTextString();
    }

    // Older documents showed the inside of opaque texts never.
    if (ReadingObjectVersion() < kFirstVersionWithInternalFacesFlag && m_mFaces.size() >= 3) {
        bool opaque = true;
        for (size_t f = 0; f < 3; ++f)
            opaque = opaque && m_mFaces[f].color[3] == 1.0f;
        if (opaque)
            mShowInternalFaces = false;
    }

    mEndMakeObject = true;
    if (ReadStoredOutlines(castDict)) {
        CreateLists();
    } else {
        m_mVertexArray.clear();
        m_mExtrudeArray.clear();
        CreateListsWithString(m3DString);
    }

    if (newObject && sprite && mSizeW2 > 0.0f && mSizeH2 > 0.0f) {
        sprite->SetTimeParameter(6, 2.0f * mSizeW2);
        sprite->SetTimeParameter(7, 2.0f * mSizeH2);
    }
    mCanDraw = true;
    return true;
}

bool GVGL3DText::ReadStoredOutlines(const Dict& castDict)
{
    return ::ReadStoredOutlines(platform::dictGet(castDict, kVertexArray), platform::dictGet(castDict, ANKeys::mExtrudeArray),
                                false, m_mVertexArray, m_mExtrudeArray);
}

const CastKeyTable<GVGL3DText>& GVGL3DText::KeyTable()
{
    using K = CastKey<GVGL3DText>;
    using T = CastKeyType;
    static const CastKeyTable<GVGL3DText> table(
        k3DTextClassName,
        {// The text (initWithSprite reads it with its older forms).
         K("stringData", T::Data)
             .getter([](const GVGL3DText& t) {
                 return Value(platform::archive::archivedDataWithAttributedString(t.m3DString));
             })
             .restorer([](GVGL3DText& t, const Value& v) {
                 if (std::optional<ANAttributedString> text = platform::archive::unarchiveAttributedString(v.toData()))
                     t.SetString(*text);
             }),
         // The text commands' undo steps carry it as RTFD, under the key
         // the factory makes it with.
         K("g3DStringData", T::Data)
             .undoOnly()
             .getter([](const GVGL3DText& t) { return Value(t.m3DString.RTFDFromRange(t.m3DString.fullRange())); })
             .restorer([](GVGL3DText& t, const Value& v) {
                 if (std::optional<ANAttributedString> text = ANAttributedString::initWithRTFD(v.toData()))
                     t.SetString(*text);
             }),
         // The outlines made of it, so that a document opens without fonts.
         K("mVertexArray", T::Array).documentOnly().getter([](const GVGL3DText& t) {
             return Value(StoredCapOutlines(t.m_mVertexArray));
         }),
         K("mExtrudeArray", T::Array).documentOnly().getter([](const GVGL3DText& t) {
             return Value(StoredWallOutlines(t.m_mExtrudeArray));
         })});
    return table;
}




// ---- the text

void GVGL3DText::SetString(const ANAttributedString& string)
{
    const float oldW2 = m_mOriginalSizeW2;
    const float oldH2 = m_mOriginalSizeH2;
    m3DString = string;
    CreateListsWithString(m3DString);
    // An old extent of 0 (no outlines before) gives no ratio: the size is
    // left as it is.
    if (m_mParams && m_mSprite && !m_mSprite->GetLocked()) {
        bool changed = false;
        if (oldW2 > 0.0f && m_mOriginalSizeW2 > 0.0f) {
            m_mParams->ScaleParameterYFactor(6, m_mOriginalSizeW2 / oldW2);
            changed = true;
        }
        if (oldH2 > 0.0f && m_mOriginalSizeH2 > 0.0f) {
            m_mParams->ScaleParameterYFactor(7, m_mOriginalSizeH2 / oldH2);
            changed = true;
        }
        if (changed && !platform::isPlayer() && m_mInspectorObj) {
            m_mInspectorObj->SetCurrentValueToParameterOutletWithTag(6);
            m_mInspectorObj->SetCurrentValueToParameterOutletWithTag(7);
        }
    }
    m_mSpriteTime = -1;
}

ANAttributedString GVGL3DText::Default3DTextString()
{
    const QString family = platform::text::familyOrSystemFont(QStringLiteral("Impact"));
    platform::TextAttributes attributes;
    attributes.font = platform::TextFont{family, kFallbackPointSize, false, false};
    attributes.foregroundColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    return ANAttributedString(QStringLiteral("Animora"), attributes);
}

std::vector<BezierPath> GVGL3DText::GlyphContours(const ANAttributedString& string)
{
    std::vector<BezierPath> contours;
    double pen = 0.0;
    for (const ANAttributedString::Run& run : string.runs()) {
        const QString text = string.string().mid(run.location, run.length);
        const QRawFont font = rawFontFor(run.attributes);
        if (!font.isValid())
            continue;
        // One glyph per character (a surrogate pair is one character).
        const QList<uint> codePoints = text.toUcs4();
        QList<quint32> glyphs = font.glyphIndexesForString(text);
        if (glyphs.size() != codePoints.size())
            continue; // the font could not map the run
        QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        // A text repeats few glyphs; each outline is asked of the font once
        // a run (the font engine loads the glyph anew on every call).
        std::unordered_map<quint32, QPainterPath> outlines;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (drawsNoGlyph(codePoints[i]))
                continue;
            auto outline = outlines.find(glyphs[i]);
            if (outline == outlines.end())
                outline = outlines.emplace(glyphs[i], font.pathForGlyph(glyphs[i])).first;
            appendContours(outline->second, pen, contours);
            if (i < advances.size() && std::isfinite(advances[i].x()))
                pen += advances[i].x();
        }
    }
    return contours;
}

// ---- outlines

void GVGL3DText::CreateListsWithString(const ANAttributedString& string)
{
    const std::vector<BezierPath> contours = GlyphContours(string);
    MakeExtrudeArrayWithPaths(contours);
    MakeFacesArrayWithPaths(contours);
    CreateLists();
}

void GVGL3DText::MakeFacesArrayWithPaths(const std::vector<BezierPath>& contours)
{
    m_mVertexArray.clear();
    for (const BezierPath& contour : contours) {
        if (contour.isEmpty())
            continue;
        const BezierPath flat = contour.bezierPathByFlatteningPath(kOutlineFlatness);
        CapOutline cap;
        cap.reserve(static_cast<size_t>(flat.elementCount()));
        for (const BezierPath::Element& e : flat.elements()) {
            if (e.type == BezierPath::ClosePath) {
                // A close repeats the last point: stored contours end
                // with a copy of it.
                if (!cap.empty())
                    cap.push_back(cap.back());
                continue;
            }
            cap.push_back({static_cast<float>(e.points[0].x()), static_cast<float>(e.points[0].y())});
        }
        if (!cap.empty())
            m_mVertexArray.push_back(std::move(cap));
    }
}

void GVGL3DText::MakeExtrudeArrayWithPaths(const std::vector<BezierPath>& contours)
{
    m_mExtrudeArray.clear();
    for (const BezierPath& contour : contours) {
        WallOutline wall = WallOutlineOfPath(contour, kOutlineFlatness);
        if (!wall.empty())
            m_mExtrudeArray.push_back(std::move(wall));
    }
}
