/*
 * Draws a flat disc with a front and a back face, each recorded once in a display list of its own.
 * CreateLists compiles both faces as soon as mEndMakeObject is set, and BuildFace supplies their
 * geometry on a circle of radius 1. DrawFaces then sets winding and normal and replays the lists
 * of the faces that are on, with their textures.
 */
#include "Classes/Objects/GVGLDisk.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLImage.h"

#include <GL/gl.h>

#include <cmath>

void GVGLDisk::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags, castparameterflags::kFlat);
}

void GVGLDisk::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLDisk>(QStringLiteral("GVGLDisk"));
}

QStringList GVGLDisk::FaceNames() const
{
    return {QStringLiteral("Front"), QStringLiteral("Back")};
}

bool GVGLDisk::AcceptsValuesOnPos(int code) const
{
    return (code >= 0 && code <= 16 && code != 8) || code == 1306;
}

void GVGLDisk::CreateLists()
{
    if (!mEndMakeObject)
        return;
    CreateList(kFront);
    CreateList(kBack);
}

void GVGLDisk::CreateList(int face)
{
    CompileFace(face);
}

void GVGLDisk::BuildFace(int face, GeometrySink& sink)
{
    if (face != kFront && face != kBack)
        return;
    // The back is the front turned about y; the opposite turn at the end keeps the rotation from
    // reaching whatever is drawn after the list.
    if (face == kBack)
        sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    sink.normal(0.0f, 0.0f, 1.0f);
    const int n = mSlices;
    {
        FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 0);
        for (int i = 0; i <= n; ++i) {
            // Angles start at the top. With 4 slices, i = 0 gives 90 degrees and i = 4 gives 450,
            // the same spot, which closes the disc.
            const float a = static_cast<float>(i) * 2.0f * static_cast<float>(kPi) / static_cast<float>(n)
                            + static_cast<float>(kPi / 2.0);
            const float c = std::cos(a), s = std::sin(a);
            // Repeating the centre before each rim point makes the strip act as a fan.
            strip.vertex(0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
            strip.vertex(c, s, 0.0f, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
        }
    }
    if (face == kBack)
        sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
}

void GVGLDisk::ApplyTransformation()
{
    mSizeD2 = 1.0f;
    GVGLObject::ApplyTransformation();
}

void GVGLDisk::DrawBoundingBoxObjectList()
{
    GVGLImage::DrawFlatBoundingBox();
}

void GVGLDisk::DrawFaces()
{
    SetWinding(mFrontFace());
    glNormal3f(0.0f, 0.0f, mFrontNormalFace());
    for (int face : {kFront, kBack}) {
        if (!FaceOn(face))
            continue;
        MakeTextureForFace(face);
        CallFaceList(face);
    }
}

void GVGLDisk::DrawSelectedFaces(const std::vector<int>& faces)
{
    SetWinding(mFrontFace());
    glNormal3f(0.0f, 0.0f, mFrontNormalFace());
    for (int face : faces) {
        if (FaceOn(face))
            CallFaceList(face);
    }
}
