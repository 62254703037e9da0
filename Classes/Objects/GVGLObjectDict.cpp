// The cast dictionary: the base keys every kind writes and reads, the
// faces with their materials and texture slots, the face arrays of older
// documents, and the partial dictionaries of the undo system.
//
// Every value is type-checked: a value of the wrong type, or a number
// that is not finite or out of its range, counts as missing, so a damaged
// document keeps the defaults instead of reading garbage.
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANParameterCodes.h"

#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/FourFloatString.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Document/AnimoraAdditions.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kScriptCastClassName = QStringLiteral("GVGLScript");

// Every cast of a document reads a few dozen keys: their strings are made
// once per key (the keys are literals) instead of at every lookup.
const QString& keyString(const char* key)
{
    thread_local std::unordered_map<const char*, QString> made;
    QString& s = made[key];
    if (s.isNull() || s != QLatin1StringView(key))
        s = QString::fromLatin1(key);
    return s;
}

const Value& objectDictGet(const Dict& d, const char* key)
{
    return platform::dictGet(d, keyString(key));
}

const Value& objectDictGet(const Dict& d, const QString& key)
{
    return platform::dictGet(d, key);
}

// The keys read for every face and texture slot of every cast: looked up
// by string without finding each literal's string first.
struct SlotKeys {
    const QString faceOn = QStringLiteral("gFaceOn");
    const QString faceColor = QStringLiteral("gFaceColor");
    const QString matAmbient = QStringLiteral("gFaceMatAmbient");
    const QString matDiffuse = QStringLiteral("gFaceMatDiffuse");
    const QString matSpecular = QStringLiteral("gFaceMatSpecular");
    const QString matShininess = QStringLiteral("gFaceMatShininess");
    const QString matEmission = QStringLiteral("gFaceMatEmission");
    const QString faceProjection = QStringLiteral("mFaceProjection");
    const QString drawPrimitive = QStringLiteral("mDrawPrimitive");
    const QString faceTextures = QStringLiteral("gFaceTexturesArray");
    const QString mapPath = QStringLiteral("mapPath");
    const QString mapOn = QStringLiteral("mapOn");
    const QString mapFillMode = QStringLiteral("mapFillMode");
    const QString mapRect = QStringLiteral("mapRect");
    const QString mapAngle = QStringLiteral("mapAngle");
    const QString mapProjMode = QStringLiteral("mapProjMode");
    const QString mapBlendMode = QStringLiteral("mapBlendMode");
    const QString mapBlendOpacity = QStringLiteral("mapBlendOpacity");
    const QString movieStartAt = QStringLiteral("movieStartAt");
    const QString movieLoop = QStringLiteral("movieLoop");
    const QString movieRestart = QStringLiteral("movieRestart");
    const QString movieHRPath = QStringLiteral("movieHRPath");
};

const SlotKeys& slotKeys()
{
    static const SlotKeys keys;
    return keys;
}

bool readBool(const Value& v, bool& out)
{
    if (!v.isNumber())
        return false;
    out = v.boolValue();
    return true;
}

bool readBool(const Dict& d, const char* key, bool& out)
{
    return readBool(objectDictGet(d, key), out);
}

// An integer within [lo, hi]; reals are truncated toward zero.
bool readInt(const Value& v, int& out, double lo = -2147483648.0, double hi = 2147483647.0)
{
    if (!v.isNumber())
        return false;
    const double d = v.doubleValue();
    if (!std::isfinite(d) || d < lo || d > hi)
        return false;
    out = static_cast<int>(d);
    return true;
}

// Floats beyond the float range would read as infinities.
bool objectDictReadFloat(const Value& v, float& out)
{
    if (!v.isNumber())
        return false;
    const double d = v.doubleValue();
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
        return false;
    out = static_cast<float>(d);
    return true;
}

bool readString(const Value& v, QString& out)
{
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

// A colour, vector or rectangle string: the rectangle form
// "{{a, b}, {c, d}}". Exactly four numbers that fit a float are required;
// anything else is damaged data and reads as missing.
bool parseFour(const Value& v, std::array<float, 4>& out)
{
    if (!v.isString())
        return false;
    const std::optional<std::array<float, 4>> values = ReadFourFloats(v.toString());
    if (!values)
        return false;
    out = *values;
    return true;
}

bool readFloat4(const Value& v, std::array<float, 4>& out)
{
    return parseFour(v, out);
}

bool readRect(const Value& v, std::array<float, 4>& out)
{
    return parseFour(v, out);
}

QString float4String(const std::array<float, 4>& values)
{
    return AnimoraAdditions::StringFromFloat4(values.data());
}

QString rectString(const std::array<float, 4>& r)
{
    return AnimoraAdditions::StringFromRect(QRectF(r[0], r[1], r[2], r[3]));
}

// The sprite-tree index of a followed sprite: a non-empty array of
// numbers.
bool isHierarchicalIndex(const Value& v)
{
    if (!v.isArray() || v.count() == 0)
        return false;
    return std::all_of(v.toArray().begin(), v.toArray().end(), [](const Value& e) { return e.isNumber(); });
}

constexpr size_t sz(int i)
{
    return static_cast<size_t>(i);
}

} // namespace

// ---- writing

Dict GVGLObject::GetTextureDictFromTexture(const GVTextureSlot& slot) const
{
    Dict d;
    d[ANKeys::mapPath] = slot.mapPath;
    d[QStringLiteral("mapOn")] = slot.on != 0;
    d[ANKeys::mapFillMode] = slot.fillMode;
    d[QStringLiteral("mapRect")] = rectString(slot.mapRect);
    d[QStringLiteral("mapAngle")] = slot.angle;
    d[QStringLiteral("mapProjMode")] = slot.projection;
    d[QStringLiteral("mapSourceChannels")] = slot.sourceChannels;
    d[QStringLiteral("mapBlendMode")] = slot.blendMode;
    d[QStringLiteral("mapBlendOpacity")] = slot.blendOpacity;
    // A playing movie knows its own start; a slot whose file is missing
    // keeps the start it was read with.
    const bool timeBased = slot.texture && slot.texture->texKind() == GVGLTexture::kKindTimeBased;
    d[QStringLiteral("movieStartAt")] = timeBased ? slot.texture->mStartAt() : slot.movieStart;
    d[QStringLiteral("movieLoop")] = slot.loop;
    d[QStringLiteral("movieRestart")] = slot.restart;
    d[ANKeys::movieHRPath] = slot.hrMoviePath;
    return d;
}

std::optional<Dict> GVGLObject::GetTexFromFace(int face, int texIndex) const
{
    const GVTextureSlot* slot = Slot(face, texIndex);
    if (!slot)
        return std::nullopt;
    return GetTextureDictFromTexture(*slot);
}

Array GVGLObject::GetSurfacesArray() const
{
    Array faces;
    faces.reserve(m_mFaces.size());
    for (const GVFaceRecord& face : m_mFaces) {
        Dict d;
        d[QStringLiteral("gFaceOn")] = face.on ? 1 : 0;
        d[QStringLiteral("gFaceColor")] = float4String(face.color);
        d[QStringLiteral("gFaceMatAmbient")] = float4String(face.ambient);
        d[QStringLiteral("gFaceMatDiffuse")] = float4String(face.diffuse);
        d[QStringLiteral("gFaceMatSpecular")] = float4String(face.specular);
        d[QStringLiteral("gFaceMatShininess")] = face.shininess;
        d[QStringLiteral("gFaceMatEmission")] = float4String(face.emission);
        d[QStringLiteral("mFaceProjection")] = face.projection;
        d[QStringLiteral("mDrawPrimitive")] = face.primitive;
        Array textures;
        textures.reserve(face.texSlots.size());
        for (const GVTextureSlot& slot : face.texSlots)
            textures.emplace_back(GetTextureDictFromTexture(slot));
        d[QStringLiteral("gFaceTexturesArray")] = std::move(textures);
        faces.emplace_back(std::move(d));
    }
    return faces;
}

const CastKeyTable<GVGLObject>& GVGLObject::BaseKeyTable()
{
    using K = CastKey<GVGLObject>;
    using T = CastKeyType;
    // The face and shape keys are written only by objects with faces.
    static const CastKeyTable<GVGLObject> table(
        QString(),
        {// Set by the factory for a cast it has just made.
         K("newObject", T::Bool).getter([](const GVGLObject&) { return Value(false); }),
         K("mDepth", T::Bool).withDefault(1).withCode(castparam::kDepth).member<&GVGLObject::mDepth>(),
         K("mShowInternalFaces", T::Bool)
             .withDefault(0)
             .withCode(castparam::kShowInternalFaces)
             .member<&GVGLObject::mShowInternalFaces>(),
         K("mReceiveLights", T::Bool)
             .withDefault(1)
             .withCode(castparam::kReceiveLights)
             .member<&GVGLObject::mReceiveLights>(),
         K("mWireFrame", T::Bool)
             .withDefault(0)
             .withCode(castparam::kWireFrame)
             .getter([](const GVGLObject& o) { return Value(o.m_mWireFrame); })
             .reader([](GVGLObject& o, const Value& v) { o.SetWireFrame(v.boolValue()); }),
         K("mInvertNormals", T::Bool)
             .withDefault(0)
             .withCode(castparam::kInvertNormals)
             .member<&GVGLObject::m_mInvertNormals>()
             .restorer([](GVGLObject& o, const Value& v) { o.SetInvertNormals(v.boolValue()); }),
         // The inspector's mirror box: not drawn and not written to
         // documents, but its undo steps take it back.
         K("mMirror", T::Bool)
             .undoOnly()
             .getter([](const GVGLObject& o) { return Value(o.mMirror()); })
             .restorer([](GVGLObject& o, const Value& v) { o.setMMirror(v.boolValue()); }),
         // Frames a linked sprite is read ahead, -1 to 5.
         K("mLookAhead", T::Int)
             .withDefault(-1)
             .withCode(castparam::kLookAhead)
             .withLimits(-1, 5)
             .getter([](const GVGLObject& o) { return Value(o.m_mLookAhead); })
             .reader([](GVGLObject& o, const Value& v) {
                 if (v.doubleValue() >= -1 && v.doubleValue() <= 5)
                     o.m_mLookAhead = v.intValue();
             })
             .restorer([](GVGLObject& o, const Value& v) {
                 if (v.doubleValue() >= -1 && v.doubleValue() <= 5)
                     o.SetLookAhead(v.intValue());
             }),
         // Stored without recomputing the placement.
         K("mLinkedSpriteLoopMode", T::Int)
             .withDefault(0)
             .withCode(castparam::kLinkedSpriteLoopMode)
             .withLimits(0, 2)
             .getter([](const GVGLObject& o) { return Value(o.m_mLinkedSpriteLoopMode); })
             .reader([](GVGLObject& o, const Value& v) {
                 if (v.doubleValue() >= 0 && v.doubleValue() <= 2)
                     o.m_mLinkedSpriteLoopMode = v.intValue();
             }),
         // Faces, materials and texture slots (SetCastDict reads them, or
         // the face arrays of older documents, once the shape is set); the
         // surface values and the face commands change them.
         K("mSurfacesArray", T::Array)
             .changedBy(kSurfaceReflection, kSurfaceEmission)
             .changedBy(castparam::kFaceOnAndColor, castparam::kFaceOnAndColor)
             .getter([](const GVGLObject& o) {
                 return o.m_mTotSurfaces > 0 ? Value(o.GetSurfacesArray()) : Value();
             })
             .restorer([](GVGLObject& o, const Value& v) {
                 if (o.m_mTotSurfaces > 0)
                     o.SetSurfacesArray(v.toArray());
             }),
         // The shape: a document's values are set together by SetCastDict.
         K("mSmoothSurface", T::Bool)
             .withDefault(1)
             .withCode(castparam::kSmoothSurface)
             .getter([](const GVGLObject& o) { return o.m_mTotSurfaces > 0 ? Value(o.mSmoothSurface) : Value(); })
             .reader([](GVGLObject& o, const Value& v) { o.mSmoothSurface = v.boolValue(); })
             .restorer([](GVGLObject& o, const Value& v) {
                 if (o.m_mTotSurfaces > 0)
                     o.SetSmoothSurface(v.boolValue());
             }),
         // The inspector offers 3 to 128 slices (SetSlices takes what is
         // below 1 as 64).
         K("mSlices", T::Int)
             .withDefault(64)
             .withCode(castparam::kSlices)
             .titled("Slices")
             .withLimits(3, 128)
             .getter([](const GVGLObject& o) { return o.m_mTotSurfaces > 0 ? Value(o.mSlices) : Value(); })
             .reader([](GVGLObject& o, const Value& v) {
                 if (std::fabs(v.doubleValue()) <= 2147483647.0)
                     o.mSlices = v.intValue();
             })
             .restorer([](GVGLObject& o, const Value& v) {
                 if (o.m_mTotSurfaces > 0 && std::fabs(v.doubleValue()) <= 2147483647.0)
                     o.SetSlices(v.intValue());
             }),
         K("mRadius", T::Real)
             .withDefault(0)
             .withCode(castparam::kRadius)
             .titled("Radius")
             .withLimits(0, 1e9)
             .getter([](const GVGLObject& o) { return o.m_mTotSurfaces > 0 ? Value(o.mRadius) : Value(); })
             .reader([](GVGLObject& o, const Value& v) {
                 if (std::fabs(v.doubleValue()) <= 3.0e38)
                     o.mRadius = v.floatValue();
             })
             .restorer([](GVGLObject& o, const Value& v) {
                 if (o.m_mTotSurfaces > 0 && std::fabs(v.doubleValue()) <= 3.0e38)
                     o.SetRadius(v.floatValue());
             }),
         // The sprite whose place it follows; null: not following.
         K("linkedPosSpriteHierarchicalIndex", T::SpriteIndex)
             .withCode(castparam::kLinkedPosSprite)
             .getter([](const GVGLObject& o) {
                 return o.m_mLinkedPosSpriteHierarchicalIndex.isArray() ? o.m_mLinkedPosSpriteHierarchicalIndex : Value();
             })
             .reader([](GVGLObject& o, const Value& v) {
                 if (isHierarchicalIndex(v))
                     o.m_mLinkedPosSpriteHierarchicalIndex = v;
             })
             .restorer([](GVGLObject& o, const Value& v) {
                 o.m_mLinkedPosSpriteHierarchicalIndex = isHierarchicalIndex(v) ? v : Value();
                 o.LinkMeToSprites();
             }),
         // The attached action object; null: none. Its event, action and
         // hot keys change it.
         K("scriptCastDict", T::Dict)
             .keepNullInUndo()
             .changedBy(castparam::kScriptCode, castparam::kScriptCodeLast)
             .getter([](const GVGLObject& o) {
                 if (o.mCastScript)
                     return Value(o.mCastScript->GetCastDict());
                 return o.m_mCastScriptDict.isDict() ? o.m_mCastScriptDict : Value();
             })
             .reader([](GVGLObject& o, const Value& v) { o.AttachScript(v); }),
         // The face values the inspector's surface rows and the texture
         // options window edit.
         K::Code(kSurfaceReflection).titled("Reflection").withLimits(0, 1),
         K::Code(kSurfaceSpecular).titled("Specular").withLimits(0, 1),
         K::Code(kSurfaceShininess).titled("Shininess").withLimits(0, 128),
         K::Code(kSurfaceAmbient).titled("Ambient").withLimits(0, 1),
         K::Code(kSurfaceDiffuse).titled("Diffuse").withLimits(0, 1),
         K::Code(kSurfaceEmission).titled("Emission").withLimits(0, 1)});
    return table;
}

Dict GVGLObject::GetCastDict() const
{
    Dict d;
    if (!mClassName.isEmpty())
        d[ANKeys::className] = mClassName;
    BaseKeyTable().write(*this, d);
    return d;
}

// ---- reading

void GVGLObject::SetCastDict(const Dict& castDict)
{
    BaseKeyTable().read(*this, castDict);
    // The shape is set as a whole: each of these rebuilds the geometry.
    SetSlices(mSlices);
    SetRadius(mRadius);
    SetSmoothSurface(mSmoothSurface);
    SetFrontFace();

    const Value& surfaces = objectDictGet(castDict, "mSurfacesArray");
    if (surfaces.isArray())
        SetSurfacesArray(surfaces.toArray());
    else
        SetSurfacesWithOldDict(castDict);
}

// What a face's dictionary says, read once for every face of the object
// that shares the dictionary: the reader shares equal dictionaries, and an
// object's faces and slots are mostly equal (a cube's six faces, the
// empty slots of every face), so reading each once saves most of the
// lookups and colour strings of an open.
namespace {

struct FaceSettings {
    std::optional<bool> on;
    std::optional<std::array<float, 4>> color, ambient, diffuse, specular, emission;
    std::optional<float> shininess;
    std::optional<int> projection, primitive;
};

template <typename T, typename Read>
std::optional<T> readOptional(const Value& v, Read read)
{
    T out{};
    if (read(v, out))
        return out;
    return std::nullopt;
}

FaceSettings readFaceSettings(const Dict& faceDict)
{
    const SlotKeys& k = slotKeys();
    const auto four = [&](const QString& key) {
        return readOptional<std::array<float, 4>>(objectDictGet(faceDict, key), readFloat4);
    };
    const auto integer = [&](const QString& key, double hi) {
        return readOptional<int>(objectDictGet(faceDict, key), [&](const Value& v, int& out) {
            return readInt(v, out, 0, hi);
        });
    };
    FaceSettings s;
    s.on = readOptional<bool>(objectDictGet(faceDict, k.faceOn), [](const Value& v, bool& out) { return readBool(v, out); });
    s.color = four(k.faceColor);
    s.ambient = four(k.matAmbient);
    s.diffuse = four(k.matDiffuse);
    s.specular = four(k.matSpecular);
    s.shininess = readOptional<float>(objectDictGet(faceDict, k.matShininess),
                                      [](const Value& v, float& out) { return objectDictReadFloat(v, out); });
    s.emission = four(k.matEmission);
    // GL primitives run from points (0) to polygon (9).
    s.projection = integer(k.faceProjection, 2147483647.0);
    s.primitive = integer(k.drawPrimitive, 9);
    return s;
}

// The settings read from each shared dictionary met so far while one
// object's faces are read; the dictionaries stay alive (the caller holds
// the array) for as long as their addresses are used.
template <typename Settings>
class SettingsMemo {
public:
    const Settings& of(const Value& v, Settings (*read)(const Dict&))
    {
        const auto [at, added] = mRead.try_emplace(v.sharedObject());
        if (added)
            at->second = read(v.toDict());
        return at->second;
    }

private:
    std::unordered_map<const void*, Settings> mRead;
};

} // namespace

struct GVGLObject::SlotSettings {
    std::optional<QString> path;
    std::optional<bool> on;
    std::optional<int> fillMode;
    std::optional<std::array<float, 4>> rect;
    std::optional<float> angle;
    std::optional<int> projection;
    std::optional<int> blendMode;
    std::optional<float> blendOpacity;
    std::optional<float> movieStart; // as stored
    std::optional<bool> loop;
    std::optional<bool> restart;
    std::optional<QString> hrPath;

    static SlotSettings read(const Dict& texDict)
    {
        const SlotKeys& k = slotKeys();
        const auto boolean = [&](const QString& key) {
            return readOptional<bool>(objectDictGet(texDict, key), [](const Value& v, bool& out) { return readBool(v, out); });
        };
        const auto integer = [&](const QString& key, double hi) {
            return readOptional<int>(objectDictGet(texDict, key), [&](const Value& v, int& out) {
                return readInt(v, out, 0, hi);
            });
        };
        const auto real = [&](const QString& key) {
            return readOptional<float>(objectDictGet(texDict, key),
                                       [](const Value& v, float& out) { return objectDictReadFloat(v, out); });
        };
        const auto string = [&](const QString& key) {
            return readOptional<QString>(objectDictGet(texDict, key), readString);
        };
        SlotSettings s;
        s.path = string(k.mapPath);
        s.on = boolean(k.mapOn);
        s.fillMode = integer(k.mapFillMode, 3);
        s.rect = readOptional<std::array<float, 4>>(objectDictGet(texDict, k.mapRect), readRect);
        s.angle = real(k.mapAngle);
        s.projection = integer(k.mapProjMode, 2147483647.0);
        s.blendMode = integer(k.mapBlendMode, 4);
        s.blendOpacity = real(k.mapBlendOpacity);
        s.movieStart = real(k.movieStartAt);
        s.loop = boolean(k.movieLoop);
        s.restart = boolean(k.movieRestart);
        s.hrPath = string(k.movieHRPath);
        return s;
    }
};

bool GVGLObject::SetSurfacesArray(const Array& surfaces)
{
    GVTexturesOnBatch batch(this);
    // Missing faces are switched off. The caller's array is left as it is.
    Array faces(surfaces.begin(),
                surfaces.begin() + static_cast<std::ptrdiff_t>(std::min(surfaces.size(), m_mFaces.size())));
    while (faces.size() < m_mFaces.size())
        faces.emplace_back(Dict{{QStringLiteral("gFaceOn"), false}, {QStringLiteral("gFaceTexturesArray"), Array()}});

    SettingsMemo<FaceSettings> faceMemo;
    SettingsMemo<SlotSettings> slotMemo;
    const SlotKeys& k = slotKeys();
    // A face entry that is no dictionary reads as a missing face. The
    // document's own is read where it is, not copied.
    const Value missing(Dict{{QStringLiteral("gFaceOn"), false}, {QStringLiteral("gFaceTexturesArray"), Array()}});
    for (int f = 0; f < static_cast<int>(m_mFaces.size()); ++f) {
        const Value& v = faces[sz(f)];
        const Value& faceValue = v.isDict() ? v : missing;
        const FaceSettings& s = faceMemo.of(faceValue, readFaceSettings);
        GVFaceRecord& face = m_mFaces[sz(f)];
        if (s.on)
            face.on = *s.on;
        for (auto [from, to] : {std::pair{&s.color, &face.color}, std::pair{&s.ambient, &face.ambient},
                                std::pair{&s.diffuse, &face.diffuse}, std::pair{&s.specular, &face.specular}}) {
            if (*from)
                *to = **from;
        }
        if (s.shininess)
            face.shininess = *s.shininess;
        if (s.emission)
            face.emission = *s.emission;
        SetEmission(face.emission[0], f);
        if (s.projection)
            face.projection = static_cast<unsigned>(*s.projection);
        if (s.primitive)
            face.primitive = static_cast<unsigned>(*s.primitive);

        const Value& textures = objectDictGet(faceValue.toDict(), k.faceTextures);
        if (!textures.isArray())
            continue;
        face.mappedSlots.clear();
        const int units = static_cast<int>(face.texSlots.size());
        const int given = static_cast<int>(std::min<size_t>(textures.count(), sz(units)));
        for (int u = 0; u < given; ++u) {
            // An entry that is no dictionary reads as an empty one.
            const Value& entry = textures.at(sz(u));
            if (entry.isDict() && ValidSlot(f, u))
                ApplySlotSettings(slotMemo.of(entry, SlotSettings::read), f, u);
            else
                SetTexDict(entry.toDict(), f, u);
        }
        for (int u = given; u < units; ++u) {
            m_mFaces[sz(f)].texSlots[sz(u)].mapPath.clear();
            SetTexPath(QString(), f, u);
        }
    }
    return true;
}

bool GVGLObject::SetTexDict(const Dict& texDict, int faceIndex, int texIndex)
{
    if (!ValidSlot(faceIndex, texIndex))
        return false;
    ApplySlotSettings(SlotSettings::read(texDict), faceIndex, texIndex);
    return true;
}

void GVGLObject::ApplySlotSettings(const SlotSettings& s, int faceIndex, int texIndex)
{
    auto slot = [&]() -> GVTextureSlot& { return m_mFaces[sz(faceIndex)].texSlots[sz(texIndex)]; };

    if (s.path) {
        // Another file than the one loaded: give the old one back first.
        if ((slot().texture || !slot().mapPath.isEmpty()) && slot().mapPath.compare(*s.path, Qt::CaseInsensitive) != 0)
            EmptyTexture(texIndex, faceIndex);
        slot().mapPath = *s.path;
    }
    if (s.on)
        slot().on = *s.on ? 1 : 0;
    if (s.fillMode)
        SetTexFillMode(*s.fillMode, faceIndex, texIndex);
    if (s.rect)
        slot().mapRect = *s.rect;
    if (s.angle)
        slot().angle = *s.angle;
    if (s.projection)
        slot().projection = static_cast<unsigned>(*s.projection);
    if (s.blendMode)
        SetTextureBlendMode(texIndex, faceIndex, *s.blendMode);
    if (s.blendOpacity)
        slot().blendOpacity = std::clamp(*s.blendOpacity, 0.0f, 1.0f);
    if (s.movieStart) {
        float f = *s.movieStart;
        // Older documents stored hundredths of a second.
        if (ReadingObjectVersion() < kFirstVersionWithSecondsStart)
            f /= 100.0f;
        slot().movieStart = f;
    }
    if (s.loop)
        slot().loop = *s.loop;
    if (s.restart)
        slot().restart = *s.restart;

    const QString mapPath = slot().mapPath;
    const QString hrPath = slot().hrMoviePath;
    SetTexPath(mapPath, faceIndex, texIndex);
    if (s.hrPath)
        SetHRMoviePathName(*s.hrPath, faceIndex, texIndex);
    else if (!mapPath.isEmpty() && slot().hrMoviePath.isEmpty() && !hrPath.isEmpty())
        SetHRMoviePathName(hrPath, faceIndex, texIndex); // kept across the re-mapping
    HandMovieSettings(slot());
    SetTexUV(texIndex, faceIndex);
    MakeTexUnitMappedIndexesOfFace(faceIndex);
}

// ---- older documents

void GVGLObject::SetSurfacesWithOldDict(const Dict& castDict)
{
    GVTexturesOnBatch batch(this);
    SetMapOnArray(objectDictGet(castDict, "gMapOnArray"));
    SetColorFaceArray(objectDictGet(castDict, "gColorFaceArray"));
    SetPlasticValueArray(objectDictGet(castDict, "gPlasticValuesArray"));
    SetPlasticFlagArray(objectDictGet(castDict, "gPlasticFlagsArray"));
    SetSpecularArray(objectDictGet(castDict, "gMatSpecular"));
    SetShininessArray(objectDictGet(castDict, "gMatShininess"));
    std::array<float, 4> colour{};
    if (readFloat4(objectDictGet(castDict, "gMatAmbient"), colour)) {
        for (GVFaceRecord& face : m_mFaces)
            face.ambient = colour;
    }
    if (readFloat4(objectDictGet(castDict, "gMatDiffuse"), colour)) {
        for (GVFaceRecord& face : m_mFaces)
            face.diffuse = colour;
    }
    bool receive = false;
    if (readBool(castDict, "mReceiveLights", receive))
        SetReceiveLights(receive);
    SetImagePathsArray(objectDictGet(castDict, "gImagePaths"));
    SetImageFramesArray(objectDictGet(castDict, "gImageFrames"));
    SetMoviePathsArray(objectDictGet(castDict, "gMoviePaths"));
    SetMovieFramesArray(objectDictGet(castDict, "gMovieFrames"));
    SetMoviePathsHRArray(objectDictGet(castDict, "gMoviePathsHR"));
    SetMovieStartArray(objectDictGet(castDict, "gMovieStartArray"));
    SetMovieAutorepeatArray(objectDictGet(castDict, "gMovieAutorepeatArray"));
    SetMovieDontRestartWhenLoopArray(objectDictGet(castDict, "gMovieDontRestartWhenLoopArray"));

    SetDefaultFillMode();
    for (int f = 0; f < static_cast<int>(m_mFaces.size()); ++f) {
        for (int u = 0; u < static_cast<int>(m_mFaces[sz(f)].texSlots.size()); ++u) {
            const QString path = m_mFaces[sz(f)].texSlots[sz(u)].mapPath;
            if (path.isEmpty())
                continue;
            const QString hrPath = m_mFaces[sz(f)].texSlots[sz(u)].hrMoviePath;
            SetTexPath(path, f, u);
            GVTextureSlot& slot = m_mFaces[sz(f)].texSlots[sz(u)];
            // Re-mapping gives the substitute back; the old arrays set it
            // for this very file.
            if (slot.hrMoviePath.isEmpty() && !hrPath.isEmpty())
                SetHRMoviePathName(hrPath, f, u);
            HandMovieSettings(slot);
        }
        MakeTexUnitMappedIndexesOfFace(f);
    }
}

namespace {

// Number of entries of an old per-face array to apply.
int applied(const Value& array, size_t faces)
{
    return static_cast<int>(std::min(array.count(), faces));
}

} // namespace

void GVGLObject::SetMapOnArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f)
        readBool(array.at(sz(f)), m_mFaces[sz(f)].on);
}

void GVGLObject::SetColorFaceArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        if (readFloat4(array.at(sz(f)), m_mFaces[sz(f)].color))
            SetEmission(m_mFaces[sz(f)].emission[0], f);
    }
}

void GVGLObject::SetPlasticValueArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        float v = 0.0f;
        if (ValidSlot(f, 2) && objectDictReadFloat(array.at(sz(f)), v))
            m_mFaces[sz(f)].texSlots[2].blendOpacity = std::clamp(v, 0.0f, 1.0f);
    }
}

void GVGLObject::SetPlasticFlagArray(const Value& array)
{
    if (!array.isArray())
        return;
    // Faces past the array count as flagged (true); the padding is local.
    for (int f = 0; f < static_cast<int>(m_mFaces.size()); ++f) {
        bool flag = true;
        if (sz(f) < array.count())
            readBool(array.at(sz(f)), flag);
        if (!flag && ValidSlot(f, 2))
            m_mFaces[sz(f)].texSlots[2].blendOpacity = 0.0f;
    }
}

void GVGLObject::SetSpecularArray(const Value& arrayOrString)
{
    std::array<float, 4> colour{};
    if (readFloat4(arrayOrString, colour)) {
        for (GVFaceRecord& face : m_mFaces)
            face.specular = colour;
        return;
    }
    if (!arrayOrString.isArray())
        return;
    for (int f = 0; f < static_cast<int>(m_mFaces.size()); ++f) {
        if (sz(f) < arrayOrString.count())
            readFloat4(arrayOrString.at(sz(f)), m_mFaces[sz(f)].specular);
        else
            m_mFaces[sz(f)].specular = {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void GVGLObject::SetShininessArray(const Value& arrayOrNumber)
{
    float v = 0.0f;
    if (objectDictReadFloat(arrayOrNumber, v)) {
        for (GVFaceRecord& face : m_mFaces)
            face.shininess = v;
        return;
    }
    if (!arrayOrNumber.isArray())
        return;
    for (int f = 0; f < static_cast<int>(m_mFaces.size()); ++f) {
        if (sz(f) < arrayOrNumber.count())
            objectDictReadFloat(arrayOrNumber.at(sz(f)), m_mFaces[sz(f)].shininess);
        else
            m_mFaces[sz(f)].shininess = 1.0f;
    }
}

void GVGLObject::SetImagePathsArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        if (ValidSlot(f, 0))
            readString(array.at(sz(f)), m_mFaces[sz(f)].texSlots[0].mapPath);
    }
}

void GVGLObject::SetImageFramesArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        if (ValidSlot(f, 0))
            readRect(array.at(sz(f)), m_mFaces[sz(f)].texSlots[0].mapRect);
    }
}

void GVGLObject::SetMoviePathsArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        if (ValidSlot(f, 1))
            readString(array.at(sz(f)), m_mFaces[sz(f)].texSlots[1].mapPath);
    }
}

void GVGLObject::SetMovieFramesArray(const Value& array)
{
    if (!array.isArray())
        return;
    const int kind = mCastKind;
    const bool adjust = ReadingObjectVersion() < kFirstVersionWithCentredMovieFrames
        && (kind == kCastKindImage || kind == kCastKindCube);
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        if (!ValidSlot(f, 1))
            continue;
        std::array<float, 4>& rect = m_mFaces[sz(f)].texSlots[1].mapRect;
        if (!adjust) {
            rect = {0.0f, 0.0f, 1.0f, 1.0f};
            continue;
        }
        std::array<float, 4> r{};
        if (!readRect(array.at(sz(f)), r))
            continue;
        if (r[0] != 0.0f)
            r[0] += 0.5f;
        if (r[1] != 0.0f)
            r[1] += 0.5f;
        if (r[2] == 0.0f)
            r[2] = 1.0f;
        if (r[3] == 0.0f)
            r[3] = 1.0f;
        rect = r;
    }
}

void GVGLObject::SetMoviePathsHRArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        QString path;
        if (readString(array.at(sz(f)), path))
            SetHRMoviePathName(path, f, 1);
    }
}

// The three movie arrays below set the slot's own values whether or not
// a movie is loaded yet: the movies of these documents are mapped only
// after the arrays are read, and then take the values from the slot.
void GVGLObject::SetMovieStartArray(const Value& array)
{
    if (!array.isArray())
        return;
    const bool hundredths = ReadingObjectVersion() < kFirstVersionWithSecondsStart;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        float v = 0.0f;
        if (ValidSlot(f, 1) && objectDictReadFloat(array.at(sz(f)), v))
            m_mFaces[sz(f)].texSlots[1].movieStart = hundredths ? v / 100.0f : v;
    }
}

void GVGLObject::SetMovieAutorepeatArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        if (ValidSlot(f, 1))
            readBool(array.at(sz(f)), m_mFaces[sz(f)].texSlots[1].loop);
    }
}

void GVGLObject::SetMovieDontRestartWhenLoopArray(const Value& array)
{
    if (!array.isArray())
        return;
    for (int f = 0; f < applied(array, m_mFaces.size()); ++f) {
        bool dontRestart = false;
        if (ValidSlot(f, 1) && readBool(array.at(sz(f)), dontRestart))
            m_mFaces[sz(f)].texSlots[1].restart = !dontRestart;
    }
}

// ---- action object

void GVGLObject::AttachScript(const Value& scriptDict)
{
    mCastScript.reset();
    m_mCastScriptDict = Value();
    if (!scriptDict.isDict())
        return;
    if (GVCastRegistry::castClass(kScriptCastClassName)) {
        Dict dict = scriptDict.toDict();
        mCastScript = GVCastRegistry::createCast(kScriptCastClassName, m_mSprite, dict);
        if (mCastScript)
            return;
    }
    // No action object can be made of it (yet): keep it as read, so that a
    // save writes it back.
    m_mCastScriptDict = scriptDict;
}

// ---- undo

Dict GVGLObject::GetUndoCastDictWithKeys(const QStringList& keys) const
{
    Dict out;
    if (keys.isEmpty())
        return out;
    const Dict all = GetCastDict();
    for (const QString& key : keys) {
        // The class is the kind's, not one of the base keys.
        if (key == QLatin1String("className"))
            continue;
        if (key == QLatin1String("linkedPosSpriteHierarchicalIndex") || key == QLatin1String("scriptCastDict")) {
            auto it = all.find(key);
            out[key] = it != all.end() ? it->second : Value();
            continue;
        }
        // The face keys exist only for objects with faces.
        auto it = all.find(key);
        if (it != all.end())
            out[key] = it->second;
    }
    // And the base keys that only undo steps carry.
    BaseKeyTable().writeUndo(*this, keys, out);
    return out;
}

void GVGLObject::SetUndoCastDictWithDict(const Dict& dict)
{
    BaseKeyTable().restore(*this, dict);
}
