#include "Classes/Objects/GVGLTorus.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Objects/VertexBufferArrays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
    sink.frontFace(mFrontFace());
    if (n < 1)
        return;
    const int m = TubeSegments(n);
    const float k = Finite(mParameter3) / 200.0f;
    const float R = 1.0f - k;
    const float A = Radians(Finite(mParameter1)), S = Radians(Finite(mParameter2));
    const float twoPi = static_cast<float>(2.0 * kPi), halfPi = static_cast<float>(kPi / 2.0);
    const unsigned projection = ValidFace(kExternal) ? FaceRecord(kExternal).projection : 0;
    const auto tex = [&](const float v[3], float cu, float s, float t, float* out) {
        switch (projection) {
        case 1: out[0] = 0.5f + cu / 2.0f; out[1] = 0.5f + v[1] / 2.0f; break;
        case 2: out[0] = 0.5f + v[0] / 2.0f; out[1] = 0.5f + cu / 2.0f; break;
        case 3: out[0] = 0.5f + v[0] / 2.0f; out[1] = 0.5f + v[1] / 2.0f; break;
        default: out[0] = s; out[1] = t; break;
        }
    };
    // A slice's vertices go to the sink as one run, with their coordinates
    // on the units TexCoord would give them on.
    const std::vector<int> units =
        ValidFace(kExternal) ? vertexbuffers::TexturedUnits(FaceRecord(kExternal)) : std::vector<int>();
    const size_t run = 2 * (static_cast<size_t>(m) + 1);
    std::vector<float> runNormals(3 * run), runCoords(2 * run), runPoints(3 * run);
    const auto put = [&](size_t v, const float nrm[3], const float st[2], const float pos[3]) {
        std::copy(nrm, nrm + 3, &runNormals[3 * v]);
        std::copy(st, st + 2, &runCoords[2 * v]);
        std::copy(pos, pos + 3, &runPoints[3 * v]);
    };
    sink.begin(GL_QUAD_STRIP);
    for (int i = 0; i < n; ++i) {
        const float q1 = A + static_cast<float>(i) * S / static_cast<float>(n);
        const float q2 = q1 + S / static_cast<float>(n);
        const float s1 = q1 / twoPi - 0.25f, s2 = q2 / twoPi - 0.25f;
        for (int j = 0; j <= m; ++j) {
            const float u = static_cast<float>(j) * twoPi / static_cast<float>(m) + halfPi;
            const float su = std::sin(u), cu = std::cos(u);
            const float rho = R + k * su;
            const float z = -k * cu;
            const float V1[3] = {rho * std::cos(q1), rho * std::sin(q1), z};
            const float V2[3] = {rho * std::cos(q2), rho * std::sin(q2), z};
            float N1[3] = {std::cos(q1) * su, std::sin(q1) * su, -cu};
            float N2[3] = {std::cos(q2) * su, std::sin(q2) * su, -cu};
            if (!mSmoothSurface) {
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
            tex(V1, cu, s1, t, st1);
            tex(V2, cu, s2, t, st2);
            put(2 * static_cast<size_t>(j), N1, st1, V1);
            put(2 * static_cast<size_t>(j) + 1, N2, st2, V2);
        }
        sink.faceVertices(runNormals.data(), runCoords.data(), runPoints.data(), run, units.data(), units.size());
    }
    sink.end();
}

void GVGLTorus::DrawFaces()
{
    const float start = Channel(kStartChannel), sweep = Channel(kSweepChannel);
    const float thickness = Channel(kThicknessChannel);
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
    for (int face : faces)
        CallFaceList(face);
}
