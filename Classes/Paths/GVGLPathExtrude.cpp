// The extruded solid's life cycle, dictionaries and outline pipeline:
// de-duplication, subpaths, cap and wall outlines, scaling.
#include "Classes/Paths/GVGLPathExtrude.h"

#include "Classes/Paths/OutlineWalls.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Archive.h"
#include "Platform/Localization.h"

#include <QtGlobal>

#include <cmath>
#include <unordered_map>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

const QString& kPath = ANKeys::path;
const QString& kFillColor = ANKeys::fillColor;
const QString& kStrokeColor = ANKeys::strokeColor;
const QString& kFillColorString = ANKeys::fillColorString;
const QString& kGPaths = ANKeys::gPaths;
const QString kFaceArray = QStringLiteral("mFaceArray");

std::optional<BezierPath> pathOf(const Value& outline)
{
    if (!outline.isDict())
        return std::nullopt;
    return platform::archive::decodeBezierPath(outline[kPath]);
}

// The point an element ends on; a close ends where the element before it
// did (the origin before any element).
QPointF endPointOf(const BezierPath& path, int index)
{
    for (int i = index; i >= 0; --i) {
        const BezierPath::Element& e = path.element(i);
        if (e.type == BezierPath::CurveTo)
            return e.points[2];
        if (e.type != BezierPath::ClosePath)
            return e.points[0];
    }
    return QPointF(0, 0);
}

// The comparison key of an outline: element kinds and end points
// multiplied by 100 and cut toward zero.
std::vector<double> outlineKey(const BezierPath& path)
{
    std::vector<double> key;
    key.reserve(static_cast<size_t>(path.elementCount()) * 3);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p = endPointOf(path, i);
        key.push_back(static_cast<double>(path.element(i).type));
        key.push_back(std::trunc(p.x() * 100.0));
        key.push_back(std::trunc(p.y() * 100.0));
    }
    return key;
}

struct KeyHash {
    size_t operator()(const std::vector<double>& key) const
    {
        size_t h = key.size();
        for (double d : key) {
            const double v = d == 0.0 ? 0.0 : d;
            h ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        }
        return h;
    }
};

} // namespace

void GVGLPathExtrude::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

void GVGLPathExtrude::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLPathExtrude>(QStringLiteral("GVGLPathExtrude"));
}

GVGLPathExtrude::GVGLPathExtrude() = default;

GVGLPathExtrude::~GVGLPathExtrude()
{
    mCanDraw = false;
    ReleaseVBOBuffers();
}

float GVGLPathExtrude::Flatness() const
{
    return 12.8f / static_cast<float>(mSlices > 0 ? mSlices : 64);
}

// ---- life cycle

bool GVGLPathExtrude::initWithSprite(GVSprite* sprite, Dict& castDict)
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

    // The outlines: an archive made by this program, or the array itself;
    // anything else counts as missing.
    const Value& stored = platform::dictGet(castDict, kGPaths);
    bool haveOutlines = false;
    if (stored.isData()) {
        QString error;
        std::optional<Value> unarchived = platform::archive::unarchiveObjectWithData(stored.toData(), &error);
        if (unarchived && unarchived->isArray()) {
            m_gPaths = unarchived->toArray();
            haveOutlines = true;
        } else if (!unarchived) {
            qWarning("GVGLPathExtrude - gPaths cannot be read: %s", qPrintable(error));
        }
    } else if (stored.isArray()) {
        m_gPaths = stored.toArray();
        haveOutlines = true;
    }
    if (!haveOutlines) {
        qWarning("GVGLPathExtrude gPaths of object %s is nil", qPrintable(sprite ? sprite->name() : QString()));
        return false;
    }

    if (ReadStoredOutlines(castDict)) {
        m_mRescaled = true;
        mEndMakeObject = true;
        CreateLists();
    } else {
        m_mFaceArray.clear();
        m_mExtrudeArray.clear();
        m_mRescaled = false;
        CreateListWithPaths();
        if (platform::dictGet(castDict, QStringLiteral("newObject")).boolValue())
            SetSizeParametersFromOutlines();
    }
    if (m_mFaceArray.empty() && m_mExtrudeArray.empty())
        return false;
    mCanDraw = true;
    return true;
}

bool GVGLPathExtrude::ReadStoredOutlines(const Dict& castDict)
{
    // Every point must be readable, or the stored outlines count as
    // missing and are built again from gPaths.
    return ::ReadStoredOutlines(platform::dictGet(castDict, kFaceArray), platform::dictGet(castDict, ANKeys::mExtrudeArray),
                                true, m_mFaceArray, m_mExtrudeArray);
}

void GVGLPathExtrude::SetSizeParametersFromOutlines()
{
    const float sizes[3] = {2.0f * mSizeW2, 2.0f * mSizeH2, 2.0f * mSizeD2};
    for (int i = 0; i < 3; ++i) {
        if (m_mParams)
            m_mParams->SetAnimatedParameter(6 + i, sizes[i]);
        else if (m_mTimeParameters)
            m_mTimeParameters[6 + i] = sizes[i];
    }
}

const CastKeyTable<GVGLPathExtrude>& GVGLPathExtrude::KeyTable()
{
    using K = CastKey<GVGLPathExtrude>;
    using T = CastKeyType;
    static const CastKeyTable<GVGLPathExtrude> table(
        QStringLiteral("GVGLPathExtrude"),
        {// The outlines (initWithSprite reads them, archived or not, and
         // fails without them).
         K("gPaths", T::Array).getter([](const GVGLPathExtrude& e) { return Value(e.m_gPaths); }),
         // The caps and walls made of them, so that they are not made again.
         K("mFaceArray", T::Array).documentOnly().getter([](const GVGLPathExtrude& e) {
             return Value(StoredCapOutlines(e.m_mFaceArray));
         }),
         K("mExtrudeArray", T::Array).documentOnly().getter([](const GVGLPathExtrude& e) {
             return Value(StoredWallOutlines(e.m_mExtrudeArray));
         })});
    return table;
}



void GVGLPathExtrude::SetSlices(int slices)
{
    GVGLObject::SetSlices(slices);
    if (!mEndMakeObject)
        return;
    MakeFaceArrayWithPaths();
    MakeExtrudeArrayWithPaths();
    RescaleAndCenter();
    CreateLists();
}

// ---- outlines

bool GVGLPathExtrude::Path(const Dict& path, const Dict& isEqualToPath)
{
    const std::optional<BezierPath> a = pathOf(Value(path));
    const std::optional<BezierPath> b = pathOf(Value(isEqualToPath));
    if (!a || !b)
        return false;
    return outlineKey(*a) == outlineKey(*b);
}

Array GVGLPathExtrude::FilterPaths(Array& outlines)
{
    // Equal outlines have equal keys, so the first retained outline equal
    // to a new one is the one its key maps to.
    std::vector<size_t> kept;
    std::unordered_map<std::vector<double>, size_t, KeyHash> firstOfKey;
    for (size_t i = 0; i < outlines.size(); ++i) {
        const std::optional<BezierPath> path = pathOf(outlines[i]);
        if (!path)
            continue; // no outline at all
        const auto [it, inserted] = firstOfKey.try_emplace(outlineKey(*path), i);
        if (inserted) {
            kept.push_back(i);
            continue;
        }
        Dict& retained = *outlines[it->second].mutableDict();
        const Dict& dropped = outlines[i].toDict();
        for (const QString& key : {kStrokeColor, kFillColor}) {
            const Value& color = platform::dictGet(dropped, key);
            if (!color.isNull() && platform::dictGet(retained, key).isNull())
                retained[key] = color;
        }
    }
    Array result;
    result.reserve(kept.size());
    for (size_t i : kept) {
        Dict& d = *outlines[i].mutableDict();
        if (!platform::dictGet(d, kFillColor).isNull() && platform::dictGet(d, kStrokeColor).isNull())
            d[kStrokeColor] = d[kFillColor];
        result.push_back(outlines[i]);
    }
    return result;
}

void GVGLPathExtrude::EliminateDuplicatedPaths()
{
    m_gPaths = FilterPaths(m_gPaths);
}

void GVGLPathExtrude::EliminateUnclosedPaths()
{
    Array subpaths;
    for (const Value& outline : m_gPaths) {
        if (!outline.isDict())
            continue;
        const Value& stroke = outline[kStrokeColor];
        const Value& fill = outline[kFillColor];
        const std::optional<QColor> strokeColor =
            stroke.isNull() ? std::nullopt : platform::archive::decodeColor(stroke);
        const std::optional<QColor> fillColor = fill.isNull() ? std::nullopt : platform::archive::decodeColor(fill);
        // Subpaths stored by an earlier build carry colour strings; they
        // are split again as they are (their stored cap and wall outlines
        // were unusable).
        const Value& strokeString = outline[ANKeys::strokeColorString];
        const Value& fillString = outline[kFillColorString];
        Dict colors;
        if (strokeColor)
            colors[ANKeys::strokeColorString] = AnimoraAdditions::RGBAString(*strokeColor);
        else if (stroke.isNull() && strokeString.isString())
            colors[ANKeys::strokeColorString] = strokeString;
        if (fillColor)
            colors[kFillColorString] = AnimoraAdditions::RGBAString(*fillColor);
        else if (fill.isNull() && fillString.isString())
            colors[kFillColorString] = fillString;
        if (colors.empty())
            continue;
        const std::optional<BezierPath> path = pathOf(outline);
        if (!path)
            continue;

        // One subpath dictionary per move; a close becomes a line back to
        // the subpath's start when the pen is elsewhere.
        QPointF start, last;
        BezierPath current;
        bool open = false;
        size_t firstOfOutline = subpaths.size();
        auto flush = [&]() {
            if (!open)
                return;
            Dict d = colors;
            d[kPath] = platform::archive::encodeBezierPath(current);
            subpaths.emplace_back(std::move(d));
            open = false;
        };
        for (const BezierPath::Element& e : path->elements()) {
            switch (e.type) {
            case BezierPath::MoveTo:
                flush();
                current = BezierPath();
                current.moveToPoint(e.points[0]);
                open = true;
                start = last = e.points[0];
                break;
            case BezierPath::LineTo:
                if (open)
                    current.lineToPoint(e.points[0]);
                last = e.points[0];
                break;
            case BezierPath::CurveTo:
                if (open)
                    current.curveToPoint(e.points[2], e.points[0], e.points[1]);
                last = e.points[2];
                break;
            case BezierPath::ClosePath:
                if (open && last != start)
                    current.lineToPoint(start);
                break;
            }
        }
        // The last subpath goes again when it holds only its move.
        const bool lastIsLoneMove = open && current.elementCount() == 1;
        flush();
        if (lastIsLoneMove && subpaths.size() > firstOfOutline)
            subpaths.pop_back();
    }
    m_gPaths = std::move(subpaths);
}

void GVGLPathExtrude::MakeFaceArrayWithPaths()
{
    m_mMinX = m_mMinY = 1e7f;
    m_mMaxX = m_mMaxY = -1e7f;
    m_mFaceArray.clear();
    const double flatness = Flatness();
    for (const Value& subpath : m_gPaths) {
        const std::optional<BezierPath> path = pathOf(subpath);
        if (!path)
            continue;
        const BezierPath flat = path->bezierPathByFlatteningPath(flatness);
        CapOutline cap;
        cap.reserve(static_cast<size_t>(flat.elementCount()));
        for (const BezierPath::Element& e : flat.elements()) {
            if (e.type == BezierPath::ClosePath)
                continue;
            const float x = static_cast<float>(e.points[0].x());
            const float y = static_cast<float>(e.points[0].y());
            cap.push_back({x, y});
            m_mMinX = std::min(m_mMinX, x);
            m_mMaxX = std::max(m_mMaxX, x);
            m_mMinY = std::min(m_mMinY, y);
            m_mMaxY = std::max(m_mMaxY, y);
        }
        if (!cap.empty())
            m_mFaceArray.push_back(std::move(cap));
        if (!m_mRescaled) {
            const Value& fill = subpath[kFillColorString];
            const QColor color = fill.isString() ? AnimoraAdditions::RGBAColorFromString(fill.toString())
                                                 : QColor::fromRgbF(1, 1, 1, 1);
            SetColor(color, 0);
            SetColor(color, 1);
        }
    }
}

void GVGLPathExtrude::MakeExtrudeArrayWithPaths()
{
    m_mExtrudeArray.clear();
    const double flatness = Flatness();
    for (const Value& subpath : m_gPaths) {
        const Value& stroke = subpath.isDict() ? subpath[ANKeys::strokeColorString] : Value();
        if (!stroke.isString())
            continue;
        const std::optional<BezierPath> path = pathOf(subpath);
        if (!path)
            continue;

        WallOutline outline = WallOutlineOfPath(*path, flatness);
        m_mExtrudeArray.push_back(std::move(outline));
        if (!m_mRescaled)
            SetColor(AnimoraAdditions::RGBAColorFromString(stroke.toString()), 2);
    }
}

void GVGLPathExtrude::RescaleAndCenter()
{
    const float w = (m_mMaxX - m_mMinX) / 2.0f;
    const float h = (m_mMaxY - m_mMinY) / 2.0f;
    const float cx = (m_mMaxX + m_mMinX) / 2.0f;
    const float cy = (m_mMaxY + m_mMinY) / 2.0f;
    if (!m_mRescaled) {
        mSizeW2 = w;
        mSizeH2 = h;
    }
    const float sw = w != 0.0f ? w : 1.0f;
    const float sh = h != 0.0f ? h : 1.0f;
    for (CapOutline& cap : m_mFaceArray) {
        for (auto& p : cap) {
            p[0] = (p[0] - cx) / sw;
            p[1] = (p[1] - cy) / sh;
        }
    }
    for (WallOutline& wall : m_mExtrudeArray) {
        for (WallVertex& v : wall) {
            v.x = (v.x - cx) / sw;
            v.y = (v.y - cy) / sh;
        }
    }
    m_mRescaled = true;
}

void GVGLPathExtrude::CreateListWithPaths()
{
    EliminateDuplicatedPaths();
    if (m_gPaths.empty())
        return;
    EliminateUnclosedPaths();
    if (m_gPaths.empty())
        return;
    MakeFaceArrayWithPaths();
    MakeExtrudeArrayWithPaths();
    RescaleAndCenter();
    mEndMakeObject = true;
    CreateLists();
}

float GVGLPathExtrude::GetDeltaX(float* min, float* max) const
{
    if (min)
        *min = m_mMinX;
    if (max)
        *max = m_mMaxX;
    return (m_mMinX + m_mMaxX) / 2.0f;
}

float GVGLPathExtrude::GetDeltaY(float* min, float* max) const
{
    if (min)
        *min = m_mMinY;
    if (max)
        *max = m_mMaxY;
    return (m_mMinY + m_mMaxY) / 2.0f;
}
