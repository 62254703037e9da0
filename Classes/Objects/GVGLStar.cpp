/*
 * Builds a star prism as three display lists and draws them centred on z = 0. Drawing first reads
 * the shape channels into the members, and the geometry code takes radius, emboss and depth from
 * those members, so a list holds the shape known when it was compiled. When shape or width differs
 * from the last draw, the faces that are switched on are compiled again just before they are
 * called. The lists place the wall from z = 0 to the full depth; both drawing paths shift by half
 * of it and shift back.
 */
#include "Classes/Objects/GVGLStar.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void GVGLStar::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, kInnerRadiusChannel, kExtrusionChannel);
}

void GVGLStar::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLStar>(QStringLiteral("GVGLStar"));
}

// The position in this list is the face number: Front is 0, Back 1 and Extrusion 2, as in the Face
// enum.
QStringList GVGLStar::FaceNames() const
{
    return {QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Extrusion")};
}

// The class name is added whatever keys were asked for, so the snapshot names its kind even for an
// empty key list.
platform::Dict GVGLStar::GetUndoCastDictWithKeys(const QStringList& keys) const
{
    platform::Dict d = GVGLObject::GetUndoCastDictWithKeys(keys);
    d[QStringLiteral("className")] = KindClassName();
    return d;
}

// Does nothing until mEndMakeObject is set.
void GVGLStar::CreateLists()
{
    if (!mEndMakeObject)
        return;
    CreateFrontList();
    CreateBackList();
    CreateExtrusionList();
}

void GVGLStar::CreateFrontList()
{
    CompileFace(kFront);
}

void GVGLStar::CreateBackList()
{
    CompileFace(kBack);
}

void GVGLStar::CreateExtrusionList()
{
    CompileFace(kExtrusion);
}

void GVGLStar::BuildFace(int face, GeometrySink& sink)
{
    switch (face) {
    case kFront:
    case kBack: BuildTop(face, sink); break;
    case kExtrusion: BuildWall(sink); break;
    default: break;
    }
}

void GVGLStar::BuildTop(int face, GeometrySink& sink)
{
    const int P = mSlices;
    const float ri = Finite(m_mInternalRadius) / 100.0f;
    const float em = Finite(m_mEmboss) / 100.0f;
    const float x = HalfDepth();
    // Keeps the texture coordinates within 0 to 1 when the inner corners reach beyond the outer
    // points. With an inner radius of 150 percent, kappa is 1.5 and a corner at x = 1.5 maps to
    // 0.5 + 1.5 / 3 = 1.
    const float kappa = std::max(ri, 1.0f);
    const float twoPi = static_cast<float>(2.0 * kPi), halfPi = static_cast<float>(kPi / 2.0);
    const float pi = static_cast<float>(kPi);
    // The quarter turn puts point 0 at the top, (0, 1). With 5 points the outer ones lie at 90,
    // 162, 234 degrees and so on, each followed by an inner corner 36 degrees later.
    const auto pointAngle = [&](int i) { return static_cast<float>(i) * twoPi / static_cast<float>(P) + halfPi; };
    // The front is lifted to the far end of the wall. The back is turned about y, not mirrored, so
    // the same triangles keep their winding while facing the other way and their emboss points
    // along negative z.
    if (face == kFront)
        sink.translate(0.0f, 0.0f, 2.0f * x);
    else
        sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    const float T[3] = {0.0f, 0.0f, em};
    {
        FaceRunWriter triangles(sink, GL_TRIANGLES, CoordUnits(face), 3);
        const auto apex = [&] { triangles.vertex(T, 0.5f, 0.5f); };
        const auto point = [&](const float p[3]) {
            triangles.vertex(p, 0.5f + p[0] / (2.0f * kappa), 0.5f + p[1] / (2.0f * kappa));
        };
        for (int i = 0; i < P; ++i) {
            const float a = pointAngle(i), an = pointAngle(i + 1);
            const float b = a + pi / static_cast<float>(P);
            const float O[3] = {std::cos(a), std::sin(a), 0.0f};
            const float On[3] = {std::cos(an), std::sin(an), 0.0f};
            const float Ip[3] = {ri * std::cos(b), ri * std::sin(b), 0.0f};
            float n[3];
            // Each point gives two flat triangles that meet along the line from the apex to the
            // inner corner. Each has its own normal.
            SafeTriangleNormal(n, T, O, Ip);
            triangles.normal(n);
            apex();
            point(O);
            point(Ip);
            SafeTriangleNormal(n, T, Ip, On);
            triangles.normal(n);
            apex();
            point(Ip);
            point(On);
        }
    }
    // Undoes the transform emitted above; otherwise it would carry over to whatever is drawn after
    // this face.
    if (face == kFront)
        sink.translate(0.0f, 0.0f, -2.0f * x);
    else
        sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
}

void GVGLStar::BuildWall(GeometrySink& sink)
{
    const int P = mSlices;
    const float ri = Finite(m_mInternalRadius) / 100.0f;
    const float h = 2.0f * HalfDepth();
    const float twoPi = static_cast<float>(2.0 * kPi), halfPi = static_cast<float>(kPi / 2.0);
    const float pi = static_cast<float>(kPi);
    const float T[3] = {0.0f, 0.0f, h};
    const float half = 1.0f / (2.0f * static_cast<float>(P));
    FaceRunWriter quads(sink, GL_QUADS, CoordUnits(kExtrusion), 4);
    const auto v = [&](const float p[3], float z, float s, float t) { quads.vertex(p[0], p[1], z, s, t); };
    for (int i = 0; i < P; ++i) {
        const int j = i + 1 < P ? i + 1 : 0;
        const float a = static_cast<float>(i) * twoPi / static_cast<float>(P) + halfPi;
        const float aj = static_cast<float>(j) * twoPi / static_cast<float>(P) + halfPi;
        const float b = a + pi / static_cast<float>(P);
        const float O[3] = {std::cos(a), std::sin(a), 0.0f};
        const float Oj[3] = {std::cos(aj), std::sin(aj), 0.0f};
        const float Ip[3] = {ri * std::cos(b), ri * std::sin(b), 0.0f};
        const float si = static_cast<float>(i) / static_cast<float>(P);
        // The last segment returns to point 0 in position, but its texture coordinate must end at
        // 1, not fall back to 0. With 5 points the last segment runs 0.8, 0.9, 1.
        const float sj = j == 0 ? 1.0f : static_cast<float>(j) / static_cast<float>(P);
        float n[3];
        SafeTriangleNormal(n, T, O, Ip);
        quads.normal(n);
        v(O, h, si, 1.0f);
        v(O, 0.0f, si, 0.0f);
        v(Ip, 0.0f, si + half, 0.0f);
        v(Ip, h, si + half, 1.0f);
        SafeTriangleNormal(n, T, Ip, Oj);
        quads.normal(n);
        v(Ip, h, si + half, 1.0f);
        v(Ip, 0.0f, si + half, 0.0f);
        v(Oj, 0.0f, sj, 0.0f);
        v(Oj, h, sj, 1.0f);
    }
    quads.end();
}

void GVGLStar::DrawFaces()
{
    const float inner = Channel(kInnerRadiusChannel), emboss = Channel(kEmbossChannel);
    const float extrusion = Channel(kExtrusionChannel);
    const float width = Finite(mSizeW2);
    const bool changed = width != mOldSideSizeW2 || inner != mOldInternalRadius || emboss != mOldEmboss
                         || extrusion != mOldExtrusion;
    // HalfDepth reads m_mExtrusion, so the members must be updated before the shift is computed
    // and before a list is compiled.
    m_mInternalRadius = mOldInternalRadius = inner;
    m_mEmboss = mOldEmboss = emboss;
    m_mExtrusion = mOldExtrusion = extrusion;
    mOldSideSizeW2 = width;
    const float x = HalfDepth();
    SetWinding(mFrontFace());
    glTranslatef(0.0f, 0.0f, -x);
    const struct {
        int face;
        void (GVGLStar::*build)();
    } order[] = {{kExtrusion, &GVGLStar::CreateExtrusionList},
                 {kBack, &GVGLStar::CreateBackList},
                 {kFront, &GVGLStar::CreateFrontList}};
    for (const auto& step : order) {
        if (!FaceOn(step.face))
            continue;
        if (changed)
            (this->*step.build)();
        MakeTextureForFace(step.face);
        CallFaceList(step.face);
    }
    glTranslatef(0.0f, 0.0f, x);
}

void GVGLStar::DrawSelectedFaces(const std::vector<int>& faces)
{
    // Reads no channels, compiles nothing and sets no textures: it replays the existing lists,
    // with the depth that the members already hold.
    const float x = HalfDepth();
    SetWinding(mFrontFace());
    glTranslatef(0.0f, 0.0f, -x);
    for (int face : faces) {
        if (FaceOn(face))
            CallFaceList(face);
    }
    glTranslatef(0.0f, 0.0f, x);
}
