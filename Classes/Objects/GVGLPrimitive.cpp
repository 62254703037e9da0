#include "Classes/Objects/GVGLPrimitive.h"

#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/SharedDisplayLists.h"
#include "Platform/Localization.h"

#include <GL/gl.h>

#include <cmath>

GVGLPrimitive::~GVGLPrimitive()
{
    mCanDraw = false;
    for (unsigned list : mSharedFaceLists)
        SharedDisplayLists::Release(list);
    mSharedFaceLists.clear();
}

float GVGLPrimitive::WrapAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    // Done in double so that values far beyond any int still wrap.
    const double whole = std::trunc(static_cast<double>(degrees));
    const double fraction = static_cast<double>(degrees) - whole;
    double wrapped = std::fmod(whole, 720.0) + fraction;
    if (wrapped > 360.0)
        wrapped -= 360.0;
    return static_cast<float>(wrapped);
}

void GVGLPrimitive::SafeTriangleNormal(float out[3], const float a[3], const float b[3], const float c[3])
{
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - v[1] * u[2], u[2] * v[0] - v[2] * u[0], u[0] * v[1] - v[0] * u[1]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(n[i] / length);
}

bool GVGLPrimitive::initWithSprite(GVSprite* sprite, platform::Dict& castDict)
{
    mEndMakeObject = false;
    const QStringList names = FaceNames();
    platform::Array localised;
    for (const QString& name : names)
        localised.emplace_back(platform::localized(name));
    castDict[QStringLiteral("mTotSurfaces")] = static_cast<int>(names.size());
    castDict[QStringLiteral("faceNames")] = std::move(localised);
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    mFaceBuilds.assign(static_cast<size_t>(std::max(m_mTotSurfaces, 0)), 0);
    InitKind(castDict);
    mEndMakeObject = true;
    CreateLists();
    mCanDraw = true;
    return true;
}

platform::Dict GVGLPrimitive::GetCastDict() const
{
    platform::Dict d = GVGLObject::GetCastDict();
    d[QStringLiteral("className")] = KindClassName();
    return d;
}

void GVGLPrimitive::SetSlices(int slices)
{
    GVGLObject::SetSlices(slices);
    CreateLists();
}

int GVGLPrimitive::FaceBuildCount(int face) const
{
    return face >= 0 && face < static_cast<int>(mFaceBuilds.size()) ? mFaceBuilds[static_cast<size_t>(face)] : 0;
}

float GVGLPrimitive::ShapeValue(int index) const
{
    switch (index) {
    case 1: return mParameter1;
    case 2: return mParameter2;
    case 3: return mParameter3;
    case 4: return mParameter4;
    case 5: return mParameter5;
    default: return 0.0f;
    }
}

float GVGLPrimitive::Channel(int index) const
{
    if (!m_mTimeParameters || index < 0 || index >= kGVParameterCount)
        return 0.0f;
    return Finite(m_mTimeParameters[index]);
}

void GVGLPrimitive::SetWinding(unsigned winding)
{
    glFrontFace(winding);
}

void GVGLPrimitive::CompileFace(int face)
{
    if (!ValidFace(face))
        return;
    if (face < static_cast<int>(mFaceBuilds.size()))
        ++mFaceBuilds[static_cast<size_t>(face)];
    if (mRecordingSinks && face < static_cast<int>(mRecordingSinks->size())) {
        RecordingGeometrySink& sink = (*mRecordingSinks)[static_cast<size_t>(face)];
        sink.clear();
        BuildFace(face, sink);
    }
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid())
        return;
    if (mSurfacesList == 0) {
        mSurfacesList = glGenLists(m_mTotSurfaces);
        if (mSurfacesList == 0)
            return;
    }
    // The former list is given back only after the new one is taken, so
    // an edit that keeps the geometry keeps the shared list too.
    const unsigned former = TakeSharedFaceList(face);
    CompileFaceList(face);
    SharedDisplayLists::Release(former);
}

void GVGLPrimitive::CompileFaceList(int face)
{
    const unsigned list = SharedDisplayLists::Acquire([this, face](GeometrySink& sink) { BuildFace(face, sink); });
    if (list == 0) {
        // No shared list could be made: the face keeps its own.
        CompileDisplayList(mSurfacesList + static_cast<unsigned>(face),
                           [this, face](GeometrySink& sink) { BuildFace(face, sink); });
        return;
    }
    if (mSharedFaceLists.size() < static_cast<size_t>(m_mTotSurfaces))
        mSharedFaceLists.resize(static_cast<size_t>(m_mTotSurfaces), 0);
    mSharedFaceLists[static_cast<size_t>(face)] = list;
}

unsigned GVGLPrimitive::TakeSharedFaceList(int face)
{
    if (face < 0 || face >= static_cast<int>(mSharedFaceLists.size()))
        return 0;
    const unsigned list = mSharedFaceLists[static_cast<size_t>(face)];
    mSharedFaceLists[static_cast<size_t>(face)] = 0;
    return list;
}

unsigned GVGLPrimitive::FaceList(int face) const
{
    if (!ValidFace(face))
        return 0;
    if (face < static_cast<int>(mSharedFaceLists.size()) && mSharedFaceLists[static_cast<size_t>(face)] != 0)
        return mSharedFaceLists[static_cast<size_t>(face)];
    return mSurfacesList != 0 ? mSurfacesList + static_cast<unsigned>(face) : 0;
}

void GVGLPrimitive::CallFaceList(int face) const
{
    if (const unsigned list = FaceList(face))
        glCallList(list);
}

void GVGLPrimitive::SetRepeatFillMode(int face)
{
    if (!ValidFace(face))
        return;
    for (int slot = 0; slot < 2; ++slot) {
        if (ValidSlot(face, slot))
            SetTexFillMode(GVTextureSlot::kFillRepeat, face, slot);
    }
}
