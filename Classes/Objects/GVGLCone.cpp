/*
 * Builds and draws a cone or frustum sector as two caps, two flat cuts and a curved side.
 * DrawFaces copies three channel values into mParameter1 to mParameter3 and, when one has changed,
 * has CreateLists compile the faces again before they are called. BuildFace turns a face number
 * into geometry for a sink; caps, cuts and side read the same start angle, sweep and TopRadius,
 * which is what makes their edges meet.
 */
#include "Classes/Objects/GVGLCone.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void GVGLCone::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, kStartChannel, kSmallRadiusChannel);
}

void GVGLCone::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLCone>(QStringLiteral("GVGLCone"));
}

QStringList GVGLCone::FaceNames() const
{
    return {QStringLiteral("Top"), QStringLiteral("Base"), QStringLiteral("Left"), QStringLiteral("Right"),
            QStringLiteral("External")};
}

void GVGLCone::SetDefaultFillMode()
{
    SetRepeatFillMode(kExternal);
}

void GVGLCone::CreateLists()
{
    if (!mEndMakeObject)
        return;
    // The parameters are cleaned before the face builders read them. A radius of -50 would give a
    // TopRadius of -0.5 and a side that crosses the axis, while 0 gives a point.
    mParameter1 = WrapAngle(mParameter1);
    mParameter2 = WrapAngle(mParameter2);
    mParameter3 = std::max(Finite(mParameter3), 0.0f);
    CreateFrontList();
    CreateBackList();
    CreateRightList();
    CreateLeftList();
    CreateExternList();
}

void GVGLCone::CreateFrontList()
{
    CompileFace(kTop);
}

void GVGLCone::CreateBackList()
{
    CompileFace(kBase);
}

void GVGLCone::CreateRightList()
{
    CompileFace(kRight);
}

void GVGLCone::CreateLeftList()
{
    CompileFace(kLeft);
}

void GVGLCone::CreateExternList()
{
    CompileFace(kExternal);
}

void GVGLCone::BuildFace(int face, GeometrySink& sink)
{
    switch (face) {
    case kTop:
    case kBase: BuildCap(face, sink); break;
    case kLeft:
    case kRight: BuildCut(face, sink); break;
    case kExternal: BuildSide(sink); break;
    default: break;
    }
}

// Zigzags between centre and rim, so half of the strip's triangles have no area and the others
// form a fan of n slices. Both caps run round the rim in the same direction, which is why the
// base, seen from below, takes mBackFace() instead of mFrontFace().
void GVGLCone::BuildCap(int face, GeometrySink& sink)
{
    const float k = TopRadius();
    const float rim = face == kTop ? k : 1.0f;
    const float A = Radians(Finite(mParameter1)), S = Radians(Finite(mParameter2));
    const int n = mSlices;
    const float z = face == kTop ? 1.0f : -1.0f;
    sink.frontFace(face == kTop ? mFrontFace() : mBackFace());
    sink.translate(0.0f, 0.0f, z);
    sink.normal(0.0f, 0.0f, z);
    {
        // The inner scope ends the writer before the translation is undone, since OpenGL accepts
        // no matrix call between begin and end.
        FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 0);
        for (int i = 0; i <= n; ++i) {
            const float a = A + static_cast<float>(i) * S / static_cast<float>(n);
            const float c = std::cos(a), s = std::sin(a);
            strip.vertex(0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
            // The whole texture is shrunk onto the top.
            strip.vertex(rim * c, rim * s, 0.0f, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
        }
    }
    sink.translate(0.0f, 0.0f, -z);
}

void GVGLCone::BuildCut(int face, GeometrySink& sink)
{
    const float k = TopRadius();
    // The longer of the two radial edges spans the texture from 0 to 1.
    const float tv = k <= 1.0f ? k : 1.0f;
    // For k = 0.5 the top edge reaches t = 0.5 and the base edge 1; for k = 2 they reach 1 and
    // 0.5.
    const float tb = k <= 1.0f ? 1.0f : 1.0f / k;
    const float turn = face == kRight ? Finite(mParameter1) : Finite(mParameter1) + Finite(mParameter2);
    sink.frontFace(mFrontFace());
    sink.rotate(turn, 0.0f, 0.0f, 1.0f);
    const auto v = [&](float x, float z, float s, float t) {
        TexCoord(sink, face, s, t);
        sink.vertex(x, 0.0f, z);
    };
    sink.begin(GL_QUADS);
    // The cuts list the same corners in opposite order, so that the winding agrees with the
    // normals: before the turn the end cut faces +y and the start cut -y.
    if (face == kLeft) {
        sink.normal(0.0f, 1.0f, 0.0f);
        v(0.0f, 1.0f, 0.0f, 0.0f);
        v(k, 1.0f, 0.0f, tv);
        v(1.0f, -1.0f, 1.0f, tb);
        v(0.0f, -1.0f, 1.0f, 0.0f);
    } else {
        sink.normal(0.0f, -1.0f, 0.0f);
        v(0.0f, -1.0f, 1.0f, 0.0f);
        v(1.0f, -1.0f, 1.0f, tb);
        v(k, 1.0f, 0.0f, tv);
        v(0.0f, 1.0f, 0.0f, 0.0f);
    }
    sink.end();
    sink.rotate(-turn, 0.0f, 0.0f, 1.0f);
}

void GVGLCone::BuildSide(GeometrySink& sink)
{
    const float k = TopRadius();
    const float A = Radians(Finite(mParameter1)), S = Radians(Finite(mParameter2));
    const float twoPi = static_cast<float>(2.0 * kPi);
    // The side runs from radius 1 at z = -1 to radius k at z = 1; its
    // normal is perpendicular to that slope.
    const float nz = (1.0f - k) / 2.0f;
    const float length = std::sqrt(1.0f + nz * nz);
    sink.frontFace(mFrontFace());
    FaceRunWriter strip(sink, GL_QUAD_STRIP, CoordUnits(kExternal), 2);
    RingSamples(mSlices, A, S, mSmoothSurface, [&](float a, float m, int) {
        // The coordinate follows the absolute angle, so a smaller sweep shows less of the image
        // instead of squeezing it. An angle of 90 degrees gives 0, an angle of 0 gives -0.25.
        const float s = a / twoPi - 0.25f;
        const float c = std::cos(a), sn = std::sin(a);
        // A smooth side's normal is at the sample's own angle.
        const float cm = m == a ? c : std::cos(m), sm = m == a ? sn : std::sin(m);
        strip.normal(cm / length, sm / length, nz / length);
        strip.vertex(k * c, k * sn, 1.0f, s, 1.0f);
        strip.vertex(c, sn, -1.0f, s, 0.0f);
    });
    strip.end();
}

void GVGLCone::DrawFaces()
{
    const float start = Channel(kStartChannel), sweep = Channel(kSweepChannel);
    const float radius = Channel(kSmallRadiusChannel);
    // Compares with the raw channel values of the last draw, because CreateLists wraps and clamps
    // the parameters. A channel at -10 would differ from a stored 0 on every draw and force a
    // rebuild each time.
    const bool changed = start != mConeStartAngle || sweep != mConeSweepAngle || radius != mConeSmallRadius;
    mConeStartAngle = start;
    mConeSweepAngle = sweep;
    mConeSmallRadius = radius;
    mParameter1 = start;
    mParameter2 = sweep;
    mParameter3 = radius;
    if (changed)
        CreateLists();
    for (int face : {kBase, kTop, kExternal, kRight, kLeft}) {
        if (!FaceOn(face))
            continue;
        MakeTextureForFace(face);
        CallFaceList(face);
    }
}

void GVGLCone::DrawSelectedFaces(const std::vector<int>& faces)
{
    for (int face : faces)
        CallFaceList(face);
}
