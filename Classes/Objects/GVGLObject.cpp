#include "Objects/GVGLObject.h"

#include "Document/GVSprite.h"

using platform::Dict;
using platform::Value;

namespace {

// A value of the wrong type counts as missing, so a damaged document
// keeps the defaults instead of reading strings or arrays as numbers.
bool readBool(const Dict& d, const char* key, bool& out)
{
    const Value& v = platform::dictGet(d, QString::fromLatin1(key));
    if (!v.isNumber())
        return false;
    out = v.boolValue();
    return true;
}

bool readInt(const Dict& d, const char* key, int& out)
{
    const Value& v = platform::dictGet(d, QString::fromLatin1(key));
    if (!v.isNumber())
        return false;
    out = v.intValue();
    return true;
}

bool readFloat(const Dict& d, const char* key, float& out)
{
    const Value& v = platform::dictGet(d, QString::fromLatin1(key));
    if (!v.isNumber())
        return false;
    out = v.floatValue();
    return true;
}

} // namespace

GVGLObject::GVGLObject() = default;

GVGLObject::~GVGLObject()
{
    // Faces, display lists, textures and links are not held by the base
    // yet; nothing else to give back.
    mCanDraw = false;
}

bool GVGLObject::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    m_mSpriteTime = -1;
    m_mSprite = sprite;
    if (sprite) {
        m_mParams = sprite->mParams();
        m_mTimeParameters = sprite->CurrentParameterValues();
    }
    InitDefault();
    // Face records ("mTotSurfaces", "faceNames", texture slots) are not
    // built yet: the object keeps no faces.
    m_mTotSurfaces = 0;
    SetCastDict(castDict);
    return true;
}

void GVGLObject::InitDefault()
{
    mCanDraw = false;
    mSelected = false;
    m_mSelectedMulti = false;
    m_mLookAhead = -1;
    m_mLinkedSpriteLoopMode = 0;
    mInvertNormals = false;
    mWireFrame = false;
    mDepth = true;
    mSmoothSurface = true;
    mShowInternalFaces = false;
    mSlices = 64;
    mRadius = 0.0f;
    mReceiveLights = true;
}

Dict GVGLObject::GetCastDict() const
{
    Dict d;
    if (!mClassName.isEmpty())
        d[QStringLiteral("className")] = mClassName;
    d[QStringLiteral("newObject")] = false;
    d[QStringLiteral("mDepth")] = mDepth;
    d[QStringLiteral("mShowInternalFaces")] = mShowInternalFaces;
    d[QStringLiteral("mReceiveLights")] = mReceiveLights;
    d[QStringLiteral("mWireFrame")] = mWireFrame;
    d[QStringLiteral("mInvertNormals")] = mInvertNormals;
    d[QStringLiteral("mLookAhead")] = m_mLookAhead;
    d[QStringLiteral("mLinkedSpriteLoopMode")] = m_mLinkedSpriteLoopMode;
    if (m_mTotSurfaces > 0) {
        // "mSurfacesArray" comes with the face records.
        d[QStringLiteral("mSmoothSurface")] = mSmoothSurface;
        d[QStringLiteral("mSlices")] = mSlices;
        d[QStringLiteral("mRadius")] = mRadius;
    }
    if (mLinkedPosSpriteHierarchicalIndex.isArray())
        d[QStringLiteral("linkedPosSpriteHierarchicalIndex")] = mLinkedPosSpriteHierarchicalIndex;
    return d;
}

void GVGLObject::SetCastDict(const Dict& castDict)
{
    readBool(castDict, "mDepth", mDepth);
    readBool(castDict, "mShowInternalFaces", mShowInternalFaces);
    readBool(castDict, "mReceiveLights", mReceiveLights);
    readBool(castDict, "mInvertNormals", mInvertNormals);
    readBool(castDict, "mSmoothSurface", mSmoothSurface);
    int slices = mSlices;
    readInt(castDict, "mSlices", slices);
    float radius = mRadius;
    readFloat(castDict, "mRadius", radius);
    readInt(castDict, "mLookAhead", m_mLookAhead);
    readInt(castDict, "mLinkedSpriteLoopMode", m_mLinkedSpriteLoopMode);
    bool wire = mWireFrame;
    if (readBool(castDict, "mWireFrame", wire))
        SetWireFrame(wire);
    SetSlices(slices);
    SetRadius(radius);
    // Faces ("mSurfacesArray" or the old face arrays) and the attached
    // action object ("scriptCastDict") are read once the face records and
    // the action object exist.
    const Value& link = platform::dictGet(castDict, QStringLiteral("linkedPosSpriteHierarchicalIndex"));
    if (link.isArray())
        mLinkedPosSpriteHierarchicalIndex = link;
}

Dict GVGLObject::GetUndoCastDictWithKeys(const QStringList& keys) const
{
    Dict out;
    if (keys.isEmpty())
        return out;
    const Dict all = GetCastDict();
    for (const QString& key : keys) {
        if (key == QLatin1String("className") || key == QLatin1String("newObject"))
            continue;
        if (key == QLatin1String("linkedPosSpriteHierarchicalIndex")) {
            out[key] = mLinkedPosSpriteHierarchicalIndex.isArray() ? mLinkedPosSpriteHierarchicalIndex : Value();
            continue;
        }
        if (key == QLatin1String("scriptCastDict")) {
            // No action object can be attached yet: "none".
            out[key] = Value();
            continue;
        }
        auto it = all.find(key);
        if (it != all.end())
            out[key] = it->second;
    }
    return out;
}

void GVGLObject::SetUndoCastDictWithDict(const Dict& dict)
{
    readBool(dict, "mDepth", mDepth);
    readBool(dict, "mShowInternalFaces", mShowInternalFaces);
    readBool(dict, "mReceiveLights", mReceiveLights);
    bool b = false;
    if (readBool(dict, "mWireFrame", b))
        SetWireFrame(b);
    // Rebuilding the geometry for inverted normals comes with the kinds.
    readBool(dict, "mInvertNormals", mInvertNormals);
    // Following a sprite in look-ahead mode is resolved with the links.
    if (readInt(dict, "mLookAhead", m_mLookAhead))
        m_mSpriteTime = -1;
    readInt(dict, "mLinkedSpriteLoopMode", m_mLinkedSpriteLoopMode);
    if (m_mTotSurfaces > 0) {
        if (readBool(dict, "mSmoothSurface", b))
            mSmoothSurface = b;
        int slices = 0;
        if (readInt(dict, "mSlices", slices))
            SetSlices(slices);
        float radius = 0.0f;
        if (readFloat(dict, "mRadius", radius))
            SetRadius(radius);
    }
    auto it = dict.find(QStringLiteral("linkedPosSpriteHierarchicalIndex"));
    if (it != dict.end()) {
        // The null value stands for "not following". Re-linking to the
        // sprite at that index comes with the links between sprites.
        mLinkedPosSpriteHierarchicalIndex = it->second.isArray() ? it->second : Value();
        m_mSpriteTime = -1;
    }
}

float GVGLObject::GetFixedParameter(int) const
{
    return 0.0f;
}

void GVGLObject::SetFixedParameter(int code, float to)
{
    if (code >= 0 && code < kGVParameterCount && m_mTimeParameters)
        m_mTimeParameters[code] = to;
    m_mSpriteTime = -1;
}

bool GVGLObject::PlaceObjectAtSpriteTime(int)
{
    // Placing and drawing (matrices, faces, textures) are not built yet:
    // nothing was drawn.
    return false;
}

void GVGLObject::SetSelected(bool selected)
{
    mSelected = selected;
    // Face, texture and point selection come with the face records.
    SetSelectedMulti(false);
}

void GVGLObject::SetSlices(int slices)
{
    if (slices < 1)
        slices = 64;
    else if (slices > 128)
        slices = 128;
    mSlices = slices;
}

void GVGLObject::SetRadius(float radius)
{
    mRadius = radius < 0.0f ? 0.0f : radius;
}
