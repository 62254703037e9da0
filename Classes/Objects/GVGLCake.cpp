/*
 * Draws a sector of a cylinder as six faces: two caps, two flat cuts and two curved sides.
 * DrawFaces copies the channels into the mParameter fields that the builders read, and recompiles
 * the lists only when a value that shapes them has changed. BuildFace sends each face number to
 * its builder, which works in a unit box with outer radius 1 and z from -1 to 1. The core radius
 * is a length, so it is first divided by the half width.
 */
#include "Classes/Objects/GVGLCake.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"

#include <GL/gl.h>

#include <cmath>

void GVGLCake::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, kStartChannel, kInnerRadiusChannel);
}

void GVGLCake::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLCake>(QStringLiteral("GVGLCake"));
}

QStringList GVGLCake::FaceNames() const
{
    // The order follows the Face values 0 to 5, so a position in this list is a face number.
    return {QStringLiteral("Front"), QStringLiteral("Back"),     QStringLiteral("Right"),
            QStringLiteral("Left"),  QStringLiteral("External"), QStringLiteral("Internal")};
}

void GVGLCake::SetDefaultFillMode()
{
    SetRepeatFillMode(kExternal);
    SetRepeatFillMode(kInternal);
}

const CastKeyTable<GVGLCake>& GVGLCake::KeyTable()
{
    using K = CastKey<GVGLCake>;
    static const CastKeyTable<GVGLCake> table(
        QString(),
        {// The sweep in degrees; the hollow core's radius up to half the
         // sprite's width.
         K::Code(kStartChannel).withMax(1e9),
         K::Code(kSweepChannel).withLimits(0, 360),
         K::Code(kInnerRadiusChannel).withMin(0).withMaxOf([](const GVGLCake& c) {
             return double(c.Channel(6) / 2.0f);
         })});
    return table;
}

float GVGLCake::InnerRadius() const
{
    if (mSizeW2 == 0.0f || !std::isfinite(mSizeW2))
        return 0.0f;
    // A radius of 25 with a half width of 100 gives 0.25.
    return Finite(Finite(mParameter3) / mSizeW2);
}

void GVGLCake::CreateLists()
{
    if (!mEndMakeObject)
        return;
    // The builders read the wrapped angles, so this comes before the compiling. DrawFaces compares
    // the unwrapped copies, so wrapping alone causes no rebuild.
    mParameter1 = WrapAngle(mParameter1);
    mParameter2 = WrapAngle(mParameter2);
    CreateFrontList();
    CreateBackList();
    CreateLeftList();
    CreateRightList();
    CreateExternList();
    CreateBottomList();
}

void GVGLCake::CreateFrontList()
{
    CompileFace(kFront);
}

void GVGLCake::CreateBackList()
{
    CompileFace(kBack);
}

void GVGLCake::CreateLeftList()
{
    CompileFace(kRight);
}

void GVGLCake::CreateRightList()
{
    CompileFace(kLeft);
}

void GVGLCake::CreateExternList()
{
    CompileFace(kExternal);
}

void GVGLCake::CreateBottomList()
{
    CompileFace(kInternal);
}

void GVGLCake::BuildFace(int face, GeometrySink& sink)
{
    switch (face) {
    case kFront:
    case kBack: BuildCap(face, sink); break;
    case kRight:
    case kLeft: BuildCut(face, sink); break;
    case kExternal:
    case kInternal: BuildSide(face, sink); break;
    default: break;
    }
}

void GVGLCake::BuildCap(int face, GeometrySink& sink)
{
    const float r = InnerRadius();
    const float A = Radians(Finite(mParameter1)), S = Radians(Finite(mParameter2));
    const int n = mSlices;
    const float z = face == kFront ? 1.0f : -1.0f;
    // Both caps emit their vertices in the same order, which looks reversed from behind, hence the
    // other winding for the back.
    sink.frontFace(face == kFront ? mFrontFace() : mBackFace());
    if (face == kFront) {
        sink.translate(0.0f, 0.0f, z);
        sink.normal(0.0f, 0.0f, 1.0f);
    } else {
        sink.normal(0.0f, 0.0f, -1.0f);
        sink.translate(0.0f, 0.0f, z);
    }
    {
        FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 0);
        for (int i = 0; i <= n; ++i) {
            // Start 0, sweep 90 and 3 slices give 0, 30, 60 and 90 degrees, in radians here.
            const float a = A + static_cast<float>(i) * S / static_cast<float>(n);
            const float c = std::cos(a), s = std::sin(a);
            // The unit disc maps to texture 0 to 1: at angle 0 the rim gets (1, 0.5), and a core
            // of 0.25 gets (0.625, 0.5).
            strip.vertex(r * c, r * s, 0.0f, 0.5f + r * c / 2.0f, 0.5f + r * s / 2.0f);
            strip.vertex(c, s, 0.0f, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
        }
    }
    sink.translate(0.0f, 0.0f, -z);
}

void GVGLCake::BuildCut(int face, GeometrySink& sink)
{
    const float r = InnerRadius();
    // The quad is built at y = 0 and turned into place: start 30 and sweep 90 put the cuts at 30
    // and 120 degrees.
    const float turn = face == kRight ? Finite(mParameter1) : Finite(mParameter1) + Finite(mParameter2);
    sink.frontFace(mFrontFace());
    sink.rotate(turn, 0.0f, 0.0f, 1.0f);
    const auto v = [&](float x, float z, float s, float t) {
        TexCoord(sink, face, s, t);
        sink.vertex(x, 0.0f, z);
    };
    sink.begin(GL_QUADS);
    // The two cuts run through z in opposite orders, so each winding agrees with its normal under
    // one front face setting.
    if (face == kRight) {
        sink.normal(0.0f, -1.0f, 0.0f);
        v(r, -1.0f, 1.0f, 0.0f);
        v(1.0f, -1.0f, 1.0f, 1.0f);
        v(1.0f, 1.0f, 0.0f, 1.0f);
        v(r, 1.0f, 0.0f, 0.0f);
    } else {
        sink.normal(0.0f, 1.0f, 0.0f);
        v(r, 1.0f, 0.0f, 1.0f);
        v(1.0f, 1.0f, 0.0f, 0.0f);
        v(1.0f, -1.0f, 1.0f, 0.0f);
        v(r, -1.0f, 1.0f, 1.0f);
    }
    sink.end();
    sink.rotate(-turn, 0.0f, 0.0f, 1.0f);
}

void GVGLCake::BuildSide(int face, GeometrySink& sink)
{
    const bool inner = face == kInternal;
    const float radius = inner ? InnerRadius() : 1.0f;
    const float A = Radians(Finite(mParameter1)), S = Radians(Finite(mParameter2));
    const float twoPi = static_cast<float>(2.0 * kPi);
    sink.frontFace(mFrontFace());
    FaceRunWriter strip(sink, GL_QUAD_STRIP, CoordUnits(face), 2);
    RingSamples(mSlices, A, S, mSmoothSurface, [&](float a, float m, int) {
        // A full turn spans one texture width, with zero at 90 degrees; angle 0 gives -0.25.
        const float s = a / twoPi - 0.25f;
        const float ca = std::cos(a), sa = std::sin(a);
        // A smooth side's normal is at the sample's own angle.
        const float cm = m == a ? ca : std::cos(m), sm = m == a ? sa : std::sin(m);
        const float x = radius * ca, y = radius * sa;
        // The inner wall faces the axis, so both its normal and its vertex order are reversed.
        if (inner) {
            strip.normal(-cm, -sm, 0.0f);
            strip.vertex(x, y, -1.0f, s, 0.0f);
            strip.vertex(x, y, 1.0f, s, 1.0f);
        } else {
            strip.normal(cm, sm, 0.0f);
            strip.vertex(x, y, 1.0f, s, 1.0f);
            strip.vertex(x, y, -1.0f, s, 0.0f);
        }
    });
    strip.end();
}

void GVGLCake::DrawFaces()
{
    const float start = Channel(kStartChannel), sweep = Channel(kSweepChannel);
    const float inner = Channel(kInnerRadiusChannel), width = Channel(6);
    // Width matters only with a core: at radius 25, going from width 200 to 100 moves the unit
    // radius from 0.25 to 0.5.
    const bool changed = start != mCakeStartAngle || sweep != mCakeSweepAngle || inner != mCakeInternalRadius
                         || (inner != 0.0f && width != mXSize);
    mCakeStartAngle = start;
    mCakeSweepAngle = sweep;
    mCakeInternalRadius = inner;
    mXSize = width;
    mParameter1 = start;
    mParameter2 = sweep;
    mParameter3 = inner;
    if (changed)
        CreateLists();
    for (int face : {kBack, kRight, kLeft, kFront, kExternal, kInternal}) {
        if (!FaceOn(face))
            continue;
        MakeTextureForFace(face);
        CallFaceList(face);
    }
}

void GVGLCake::DrawSelectedFaces(const std::vector<int>& faces)
{
    // Runs the lists as last compiled, with no channel update, FaceOn test or texture setup.
    for (int face : faces)
        CallFaceList(face);
}
