/*
 * Builds the surface of a torus or torus segment and keeps its display list in step with three
 * animated channels. BuildFace takes the start angle, sweep and thickness from mParameter1 to
 * mParameter3, so these must be set before a build. CreateLists wraps the two angles and then
 * compiles, while DrawFaces copies the channels in, recompiles after a change, sets up the texture
 * and calls the list. BuildFace also writes the winding, so neither draw method sets it.
 */
#include "Classes/Objects/GVGLTorus.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GeometrySink.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void GVGLTorus::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, kStartChannel, kThicknessChannel);
}

void GVGLTorus::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLTorus>(QStringLiteral("GVGLTorus"));
}

QStringList GVGLTorus::FaceNames() const
{
    return {QStringLiteral("External")};
}

void GVGLTorus::SetDefaultFillMode()
{
    SetRepeatFillMode(kExternal);
}

void GVGLTorus::CreateLists()
{
    // Until mEndMakeObject is set nothing is compiled and the angles stay unwrapped.
    if (!mEndMakeObject)
        return;
    mParameter1 = WrapAngle(mParameter1);
    mParameter2 = WrapAngle(mParameter2);
    CreateExternList();
}

void GVGLTorus::CreateExternList()
{
    CompileFace(kExternal);
}

void GVGLTorus::BuildFace(int face, GeometrySink& sink)
{
    if (face != kExternal)
        return;
    const int n = mSlices;
    // This comes before the slice check, so a face without slices still carries its winding. The
    // check then keeps a zero n out of the divisions below.
    sink.frontFace(mFrontFace());
    if (n < 1)
        return;
    const int m = TubeSegments(n);
    // A percentage of a diameter becomes a tube radius: a thickness of 50 gives k = 0.25 and R =
    // 0.75, so the ring reaches from 0.5 to 1. R + k is 1 at any thickness, which holds the outer
    // rim in place.
    const float k = Finite(mParameter3) / 200.0f;
    const float R = 1.0f - k;
    const float A = Radians(Finite(mParameter1)), S = Radians(Finite(mParameter2));
    const float twoPi = static_cast<float>(2.0 * kPi), halfPi = static_cast<float>(kPi / 2.0);
    const unsigned projection = ValidFace(kExternal) ? FaceRecord(kExternal).projection : 0;
    const bool smooth = mSmoothSurface;
    // The vertices go to the sink in runs, with their coordinates on the
    // units TexCoord would give them on; the projection and the shading
    // are decided once for the face.
    FaceRunWriter strip(sink, GL_QUAD_STRIP, CoordUnits(kExternal), 1);
    const auto slices = [&](auto coordinate) {
        for (int i = 0; i < n; ++i) {
            const float q1 = A + static_cast<float>(i) * S / static_cast<float>(n);
            const float q2 = q1 + S / static_cast<float>(n);
            // Taking off a quarter turn puts s = 0 at 90 degrees, on the positive y axis; 180
            // degrees gives 0.25.
            const float s1 = q1 / twoPi - 0.25f, s2 = q2 / twoPi - 0.25f;
            // The slice's two meridians, the same at every step round the
            // tube.
            const float c1 = std::cos(q1), n1 = std::sin(q1), c2 = std::cos(q2), n2 = std::sin(q2);
            for (int j = 0; j <= m; ++j) {
                // The tube circle starts on the outer rim: at j = 0, u is 90 degrees, so rho = R +
                // k and z = 0. From there it climbs to z = k. Running j up to m inclusive closes
                // the tube, with t = 1 at the starting point.
                const float u = static_cast<float>(j) * twoPi / static_cast<float>(m) + halfPi;
                const float su = std::sin(u), cu = std::cos(u);
                const float rho = R + k * su;
                const float z = -k * cu;
                const float V1[3] = {rho * c1, rho * n1, z};
                const float V2[3] = {rho * c2, rho * n2, z};
                float N1[3] = {c1 * su, n1 * su, -cu};
                float N2[3] = {c2 * su, n2 * su, -cu};
                // Flat shading facets the sweep only: both meridians get the normalised mean of
                // their two normals, while the normal still turns from one tube step to the next.
                if (!smooth) {
                    float sum[3] = {N1[0] + N2[0], N1[1] + N2[1], N1[2] + N2[2]};
                    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
                    if (length > 0.0f)
                        for (float& c : sum)
                            c /= length;
                    for (int c = 0; c < 3; ++c)
                        N1[c] = N2[c] = sum[c];
                }
                const float t = static_cast<float>(j) / static_cast<float>(m);
                float st1[2], st2[2];
                coordinate(V1, cu, s1, t, st1);
                coordinate(V2, cu, s2, t, st2);
                strip.normal(N1);
                strip.vertex(V1, st1[0], st1[1]);
                strip.normal(N2);
                strip.vertex(V2, st2[0], st2[1]);
            }
        }
    };
    switch (projection) {
    case 1:
        slices([](const float v[3], float cu, float, float, float* out) {
            // cu is used without the factor k, so the height of the tube spans 0 to 1 in the
            // texture however thin it is. y is mapped from -1..1 to 0..1.
            out[0] = 0.5f + cu / 2.0f;
            out[1] = 0.5f + v[1] / 2.0f;
        });
        break;
    case 2:
        slices([](const float v[3], float cu, float, float, float* out) {
            out[0] = 0.5f + v[0] / 2.0f;
            out[1] = 0.5f + cu / 2.0f;
        });
        break;
    case 3:
        slices([](const float v[3], float, float, float, float* out) {
            out[0] = 0.5f + v[0] / 2.0f;
            out[1] = 0.5f + v[1] / 2.0f;
        });
        break;
    default:
        slices([](const float*, float, float s, float t, float* out) {
            out[0] = s;
            out[1] = t;
        });
        break;
    }
    strip.end();
}

void GVGLTorus::DrawFaces()
{
    const float start = Channel(kStartChannel), sweep = Channel(kSweepChannel);
    const float thickness = Channel(kThicknessChannel);
    // Must be worked out before the three members are overwritten, as they hold the values of the
    // previous draw.
    const bool changed = start != gTorusStartAngle || sweep != gTorusSweepAngle || thickness != gTorusInternalRadius;
    gTorusStartAngle = start;
    gTorusSweepAngle = sweep;
    gTorusInternalRadius = thickness;
    mParameter1 = start;
    mParameter2 = sweep;
    mParameter3 = thickness;
    if (!FaceOn(kExternal))
        return;
    // Rebuilt directly, so the angles are not wrapped on this path.
    if (changed)
        CreateExternList();
    MakeTextureForFace(kExternal);
    CallFaceList(kExternal);
}

void GVGLTorus::DrawSelectedFaces(const std::vector<int>& faces)
{
    // Calls the lists as last compiled, without reading the channels, setting up a texture or
    // asking FaceOn.
    for (int face : faces)
        CallFaceList(face);
}
