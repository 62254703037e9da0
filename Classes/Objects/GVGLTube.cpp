/*
 * Draws a hollow cylinder from four display lists: outer side, inner side and two ring caps.
 * BuildFace hands the sides to BuildSide and the caps to BuildRing; both work with an outer radius
 * of 1, for which InnerRadius turns the absolute channel length into a share of the half width.
 * DrawFaces copies the channel in and recompiles the lists that depend on the inner radius when
 * that or the width has changed. The builders write no winding, so both draw methods set it before
 * calling lists.
 */
#include "Classes/Objects/GVGLTube.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"

#include <GL/gl.h>

#include <cmath>

void GVGLTube::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, kInnerRadiusChannel, kInnerRadiusChannel);
}

void GVGLTube::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLTube>(QStringLiteral("GVGLTube"));
}

QStringList GVGLTube::FaceNames() const
{
    // The order is that of the Face enum: index 0 is the front cap, index 3 the inner side.
    return {QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("External"), QStringLiteral("Internal")};
}

void GVGLTube::SetDefaultFillMode()
{
    SetRepeatFillMode(kExternal);
    SetRepeatFillMode(kInternal);
}

void GVGLTube::InitKind(platform::Dict&)
{
    // The first build uses 30 until the first frame copies channel 57.
    mParameter1 = 30.0f;
}

float GVGLTube::InnerRadius() const
{
    // A tube without width has no unit box to measure the radius in.
    if (mSizeW2 == 0.0f || !std::isfinite(mSizeW2))
        return 0.0f;
    // A channel value of 30 with a half width of 100 gives 0.3; at a half width of 200 it gives
    // 0.15, which is the same length once the tube is scaled.
    return Finite(Finite(mParameter1) / mSizeW2);
}

void GVGLTube::CreateLists()
{
    if (!mEndMakeObject)
        return;
    CreateExternList();
    CreateInternList();
    CreateFrontList();
    CreateBackList();
}

void GVGLTube::CreateExternList()
{
    CompileFace(kExternal);
}

void GVGLTube::CreateInternList()
{
    CompileFace(kInternal);
}

void GVGLTube::CreateFrontList()
{
    CompileFace(kFront);
}

void GVGLTube::CreateBackList()
{
    CompileFace(kBack);
}

float GVGLTube::SideS(int face, float a, int step) const
{
    const unsigned projection = ValidFace(face) ? FaceRecord(face).projection : 0;
    // Projections 1 and 2 lay the texture flat over the side, so s follows y or x. Otherwise s
    // counts steps and wraps the texture once round: step 15 of 30 gives 0.5.
    if (projection == 1)
        return 0.5f + std::sin(a) / 2.0f;
    if (projection == 2)
        return 0.5f + std::cos(a) / 2.0f;
    return static_cast<float>(step) / static_cast<float>(mSlices);
}

void GVGLTube::BuildSide(int face, GeometrySink& sink, float radius)
{
    const bool inner = face == kInternal;
    const float start = static_cast<float>(kPi / 2.0), sweep = static_cast<float>(2.0 * kPi);
    FaceRunWriter strip(sink, GL_QUAD_STRIP, CoordUnits(face), 2);
    RingSamples(mSlices, start, sweep, mSmoothSurface, [&](float a, float m, int step) {
        const float s = SideS(face, a, step);
        const float ca = std::cos(a), sa = std::sin(a);
        // A smooth side's normal is at the sample's own angle.
        const float cm = m == a ? ca : std::cos(m), sm = m == a ? sa : std::sin(m);
        const float x = radius * ca, y = radius * sa;
        // The inner side turns its normals towards the axis and swaps the two vertices of each
        // pair. The swap reverses the quads, so this side faces inwards under the same winding
        // setting as the outer one.
        if (inner) {
            strip.normal(-cm, -sm, 0.0f);
            strip.vertex(x, y, 0.0f, s, 0.0f);
            strip.vertex(x, y, 2.0f, s, 1.0f);
        } else {
            strip.normal(cm, sm, 0.0f);
            strip.vertex(x, y, 2.0f, s, 1.0f);
            strip.vertex(x, y, 0.0f, s, 0.0f);
        }
    });
    strip.end();
}

void GVGLTube::BuildRing(int face, GeometrySink& sink)
{
    const float r = InnerRadius();
    const int n = mSlices;
    const float twoPi = static_cast<float>(2.0 * kPi), halfPi = static_cast<float>(kPi / 2.0);
    // Both caps use the same ring, written at z = 0 and facing +z. The front is lifted to z = 2;
    // the back gets a half turn about y, which makes it face -z and keeps its vertices
    // counter-clockwise seen from behind.
    if (face == kFront)
        sink.translate(0.0f, 0.0f, 2.0f);
    else
        sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    sink.normal(0.0f, 0.0f, 1.0f);
    {
        // The block limits the strip's lifetime to the time the move above is in force.
        FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 0);
        for (int i = 0; i <= n; ++i) {
            const float a = static_cast<float>(i) * twoPi / static_cast<float>(n) + halfPi;
            const float c = std::cos(a), s = std::sin(a);
            // The texture lies over the full disc and the hole is cut out of it: with r = 0.3 the
            // inner edge runs between 0.35 and 0.65.
            strip.vertex(r * c, r * s, 0.0f, 0.5f + r * c / 2.0f, 0.5f + r * s / 2.0f);
            strip.vertex(c, s, 0.0f, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
        }
    }
    // Undoes the move above, so that it does not carry over to whatever is drawn next.
    if (face == kFront)
        sink.translate(0.0f, 0.0f, -2.0f);
    else
        sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
}

void GVGLTube::BuildFace(int face, GeometrySink& sink)
{
    switch (face) {
    case kExternal: BuildSide(face, sink, 1.0f); break;
    case kInternal: BuildSide(face, sink, InnerRadius()); break;
    case kFront:
    case kBack: BuildRing(face, sink); break;
    default: break;
    }
}

void GVGLTube::DrawFaces()
{
    mParameter1 = Channel(kInnerRadiusChannel);
    const float width = Finite(mSizeW2);
    // The width counts too, because the inner radius is measured against it. Both remembered
    // values start at 0, so a first frame with a non-zero radius or width rebuilds. The outer side
    // is not rebuilt below, as its radius is 1 in either case.
    const bool changed = mParameter1 != m_gOldParameter1 || width != m_gOldSideSizeW2;
    m_gOldParameter1 = mParameter1;
    m_gOldSideSizeW2 = width;
    SetWinding(mFrontFace());
    glTranslatef(0.0f, 0.0f, -1.0f);
    if (FaceOn(kExternal)) {
        MakeTextureForFace(kExternal);
        CallFaceList(kExternal);
    }
    if (FaceOn(kInternal)) {
        if (changed)
            CreateInternList();
        MakeTextureForFace(kInternal);
        CallFaceList(kInternal);
    }
    if (FaceOn(kBack)) {
        if (changed)
            CreateBackList();
        MakeTextureForFace(kBack);
        CallFaceList(kBack);
    }
    if (FaceOn(kFront)) {
        if (changed)
            CreateFrontList();
        MakeTextureForFace(kFront);
        CallFaceList(kFront);
    }
    glTranslatef(0.0f, 0.0f, 1.0f);
}

void GVGLTube::DrawSelectedFaces(const std::vector<int>& faces)
{
    SetWinding(mFrontFace());
    glTranslatef(0.0f, 0.0f, -1.0f);
    for (int face : faces) {
        // Hidden faces are skipped. The channel is not read here, so the lists show the radius
        // they were last compiled with.
        if (FaceOn(face))
            CallFaceList(face);
    }
    glTranslatef(0.0f, 0.0f, 1.0f);
}
