/*
 * Builds a box from six flat squares and a bevel face of rounded edges and corners, compiled into
 * one list per face. One fraction R sets both the inset of the squares and the size of the bevel,
 * so SetRadius has CreateLists rebuild the whole set. Shapes are written for the front side or its
 * top edge and rotated to the other places, and the builders undo those rotations afterwards.
 * InitKind can size a new box from its face images, and IncrementParameter scales texture moves by
 * the box's sizes.
 */
#include "Classes/Objects/GVGLCube.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"

#include <GL/gl.h>

#include <cmath>

void GVGLCube::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

void GVGLCube::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLCube>(QStringLiteral("GVGLCube"));
}

QStringList GVGLCube::FaceNames() const
{
    return {QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Left"), QStringLiteral("Right"),
            QStringLiteral("Top"),   QStringLiteral("Bottom"), QStringLiteral("Bevel")};
}

void GVGLCube::SetRadius(float radius)
{
    GVGLObject::SetRadius(radius);
    CreateLists();
}

// A radius of 25 gives R = 0.25 and e = 0.75. A value that is not finite counts as 0, which leaves
// full squares and an empty bevel.
float GVGLCube::Rounding() const
{
    const float R = mRadius / 100.0f;
    return std::isfinite(R) ? R : 0.0f;
}

// Both flags must be set, so other objects keep the sizes they have. The sprite's parameters 6 to
// 8 take full extents, hence the doubling of the half sizes.
void GVGLCube::InitKind(platform::Dict& castDict)
{
    if (!platform::dictGet(castDict, QStringLiteral("newObject")).boolValue()
        || !platform::dictGet(castDict, QStringLiteral("ResizeObjectFromImages")).boolValue())
        return;
    ResizeObjectFromImages();
    if (m_mSprite) {
        m_mSprite->SetTimeParameter(6, mSizeW2 * 2.0f);
        m_mSprite->SetTimeParameter(7, mSizeH2 * 2.0f);
        m_mSprite->SetTimeParameter(8, mSizeD2 * 2.0f);
    }
}

void GVGLCube::ResizeObjectFromImages()
{
    // Later faces overwrite earlier ones: the width comes from the front
    // image, else the back, else the top, else the bottom, and so on.
    for (int face = kBottom; face >= kFront; --face) {
        GVGLTexture* texture = GetTexObjOfFace(face, 0);
        if (!texture)
            texture = GetTexObjOfFace(face, 1);
        if (!texture)
            continue;
        const QSizeF size = texture->OriginalSize();
        const float hw = std::trunc(static_cast<float>(size.width()) / 2.0f);
        const float hh = std::trunc(static_cast<float>(size.height()) / 2.0f);
        // Which axes a picture measures depends on the side: its width is the depth on left and
        // right, its height is the depth on top and bottom. A front image of 200 x 100 and a left
        // one of 60 x 100 end as half sizes 100, 50 and 30.
        switch (face) {
        case kFront:
        case kBack:
            mSizeW2 = hw;
            mSizeH2 = hh;
            break;
        case kLeft:
        case kRight:
            mSizeD2 = hw;
            mSizeH2 = hh;
            break;
        default:
            mSizeW2 = hw;
            mSizeD2 = hh;
            break;
        }
    }
}

float GVGLCube::IncrementParameter(int code, float to)
{
    const int face = FaceSelected();
    const int slot = TextureSelected();
    // Codes 0 and 6 are measured along the face's horizontal side, 1 and 7 along its vertical one.
    // With mSizeW2 = 100, a step of 50 on the front becomes 50 / 200 = 0.25. Other codes leave the
    // extent at 0 and pass through unscaled.
    if (mTotSurfaces() > 0 && face != -1 && slot != -1 && code < 8) {
        float extent = 0.0f;
        if (code == 0 || code == 6)
            extent = (face == kLeft || face == kRight) ? 2.0f * mSizeD2 : 2.0f * mSizeW2;
        else if (code == 1 || code == 7)
            extent = (face == kTop || face == kBottom) ? 2.0f * mSizeD2 : 2.0f * mSizeH2;
        // A face without extent has no units to convert into.
        if (extent != 0.0f && std::isfinite(extent))
            to /= extent;
    }
    return GVGLObject::IncrementParameter(code, to);
}

void GVGLCube::CreateLists()
{
    if (!mEndMakeObject)
        return;
    for (int face = kFront; face <= kBevel; ++face)
        CreateList(face);
}

void GVGLCube::CreateList(int face)
{
    if (face == kBevel)
        CreateBevelList();
    else
        CompileFace(face);
}

void GVGLCube::CreateBevelList()
{
    CompileFace(kBevel);
}

// Turns geometry built on the front plane z = 1 onto another side; -90 degrees about y, for
// example, takes it to x = -1. Calls come in pairs, the second with back set, or the rotation
// stays in the sink for whatever follows.
void GVGLCube::TurnIntoPlace(int face, GeometrySink& sink, bool back)
{
    const float s = back ? -1.0f : 1.0f;
    switch (face) {
    case kBack: sink.rotate(s * 180.0f, 0.0f, 1.0f, 0.0f); break;
    case kLeft: sink.rotate(s * -90.0f, 0.0f, 1.0f, 0.0f); break;
    case kRight: sink.rotate(s * 90.0f, 0.0f, 1.0f, 0.0f); break;
    case kTop: sink.rotate(s * -90.0f, 1.0f, 0.0f, 0.0f); break;
    case kBottom: sink.rotate(s * 90.0f, 1.0f, 0.0f, 0.0f); break;
    default: break;
    }
}

void GVGLCube::BuildFace(int face, GeometrySink& sink)
{
    if (face < kFront || face > kBevel)
        return;
    const float R = Rounding();
    const float e = 1.0f - R;
    if (face == kBevel) {
        if (R == 0.0f)
            return; // an empty list: no edge geometry
        // The turn of 0 makes the four edges and four corners around the front, the turn of 180
        // those around the back.
        for (float turn : {0.0f, 180.0f}) {
            sink.rotate(turn, 0.0f, 1.0f, 0.0f);
            sink.translate(0.0f, 0.0f, e);
            for (int j = 0; j < 4; ++j) {
                sink.rotate(static_cast<float>(j) * 90.0f, 0.0f, 0.0f, 1.0f);
                MakeCylinder(sink, static_cast<float>(j) * 90.0f, R, e);
                MakeSphere(sink, R, e);
                sink.rotate(-static_cast<float>(j) * 90.0f, 0.0f, 0.0f, 1.0f);
            }
            sink.translate(0.0f, 0.0f, -e);
            sink.rotate(-turn, 0.0f, 1.0f, 0.0f);
        }
        // The four edges still lacking run from front to back. A quarter turn about y brings them
        // into reach, and j covers just 0 and 180 degrees because the upright edges are already
        // made.
        sink.rotate(90.0f, 0.0f, 1.0f, 0.0f);
        for (float turn : {0.0f, 180.0f}) {
            sink.rotate(turn, 0.0f, 1.0f, 0.0f);
            sink.translate(0.0f, 0.0f, e);
            for (int j = 0; j < 2; ++j) {
                sink.rotate(static_cast<float>(j) * 180.0f, 0.0f, 0.0f, 1.0f);
                MakeCylinder(sink, static_cast<float>(j) * 180.0f, R, e);
                sink.rotate(-static_cast<float>(j) * 180.0f, 0.0f, 0.0f, 1.0f);
            }
            sink.translate(0.0f, 0.0f, -e);
            sink.rotate(-turn, 0.0f, 1.0f, 0.0f);
        }
        sink.rotate(-90.0f, 0.0f, 1.0f, 0.0f);
        return;
    }
    TurnIntoPlace(face, sink, false);
    sink.normal(0.0f, 0.0f, mFrontNormalFace());
    // The image spans the inset square in full, so rounding shrinks it rather than cropping it.
    const float corners[4][4] = {{-e, e, 0, 1}, {-e, -e, 0, 0}, {e, -e, 1, 0}, {e, e, 1, 1}};
    sink.begin(GL_QUADS);
    for (const auto& c : corners) {
        TexCoord(sink, face, c[2], c[3]);
        sink.vertex(c[0], c[1], 1.0f);
    }
    sink.end();
    TurnIntoPlace(face, sink, true);
}

// Sweeps a quarter circle along the top edge, from facing front at t = 0 to facing up at 90
// degrees; the caller's rotation moves it elsewhere. ca and sa are in effect 0 or 1 and swap the
// texture axes: at 0 degrees the image's s runs along the edge and its t from 0 to 0.25 around it,
// at 90 degrees the reverse.
void GVGLCube::MakeCylinder(GeometrySink& sink, float angleDegrees, float R, float e)
{
    const float b = Radians(angleDegrees - 90.0f);
    const float ca = std::fabs(std::cos(b)), sa = std::fabs(std::sin(b));
    const float twoPi = static_cast<float>(2.0 * kPi);
    sink.begin(GL_QUAD_STRIP);
    RingSamples(mSlices, 0.0f, static_cast<float>(kPi / 2.0), mSmoothSurface, [&](float t, float m, int) {
        const float f = t / twoPi;
        sink.normal(0.0f, std::sin(m), std::cos(m));
        TexCoord(sink, kBevel, ca * f, sa * f);
        sink.vertex(-e, e + R * std::sin(t), R * std::cos(t));
        TexCoord(sink, kBevel, ca * f + sa, sa * f + ca);
        sink.vertex(e, e + R * std::sin(t), R * std::cos(t));
    });
    sink.end();
}

// Makes the upper left corner of the front, an eighth of a sphere centred at (-e, e): q goes from
// the left round to the front, p from the pole down to the middle. Normals are per vertex whatever
// mSmoothSurface says. The image is used from s 0.25 to 0.5 and t 0.5 to 1.
void GVGLCube::MakeSphere(GeometrySink& sink, float R, float e)
{
    const int n = mSlices;
    // Half as many rows as columns, rounded up: 5 slices give 3 rows, and 1 slice still gives 1.
    const int m = (n + 1) / 2;
    const float pi = static_cast<float>(kPi), halfPi = static_cast<float>(kPi / 2.0);
    const float twoPi = static_cast<float>(2.0 * kPi);
    const auto corner = [&](float p, float q) {
        const float P[3] = {std::cos(p) * std::cos(q), std::sin(p), -std::cos(p) * std::sin(q)};
        sink.normal(P[0], P[1], P[2]);
        TexCoord(sink, kBevel, q / twoPi - 0.25f, (p + halfPi) / pi);
        sink.vertex(-e + R * P[0], e + R * P[1], R * P[2]);
    };
    sink.begin(GL_QUADS);
    for (int i = 0; i < n; ++i) {
        const float qa = pi + static_cast<float>(i) * halfPi / static_cast<float>(n);
        const float qb = pi + static_cast<float>(i + 1) * halfPi / static_cast<float>(n);
        for (int j = 0; j < m; ++j) {
            const float pa = halfPi - static_cast<float>(j) * halfPi / static_cast<float>(m);
            const float pb = halfPi - static_cast<float>(j + 1) * halfPi / static_cast<float>(m);
            corner(pa, qa);
            corner(pb, qa);
            corner(pb, qb);
            corner(pa, qb);
        }
    }
    sink.end();
}

const std::vector<int>* GVGLCube::FacesDrawnInRuns() const
{
    // Static, so the returned pointer stays valid after the call.
    static const std::vector<int> faces{kFront, kBack, kLeft, kRight, kTop, kBottom, kBevel};
    return &faces;
}

void GVGLCube::DrawFaces()
{
    SetWinding(mFrontFace());
    DrawFacesInRuns(*FacesDrawnInRuns());
}

void GVGLCube::DrawFace(int face)
{
    if (!FaceOn(face))
        return;
    MakeTextureForFace(face);
    CallFaceList(face);
}

void GVGLCube::DrawSelectedFaces(const std::vector<int>& faces)
{
    SetWinding(mFrontFace());
    glNormal3f(0.0f, 0.0f, mFrontNormalFace());
    for (int face : faces) {
        if (!FaceOn(face))
            continue;
        CallFaceList(face);
        DrawDiagonalsOfSelectedFaces(face);
    }
}

// The lines run to the full box corners at 1, not to the inset corners at e, so on a rounded cube
// they reach past the flat square.
void GVGLCube::EmitDiagonals(int face, GeometrySink& sink)
{
    // The Bevel face shows the front square's diagonals.
    TurnIntoPlace(face, sink, false);
    sink.begin(GL_LINES);
    sink.vertex(-1.0f, 1.0f, 1.0f);
    sink.vertex(1.0f, -1.0f, 1.0f);
    sink.vertex(-1.0f, -1.0f, 1.0f);
    sink.vertex(1.0f, 1.0f, 1.0f);
    sink.end();
    TurnIntoPlace(face, sink, true);
}

void GVGLCube::DrawDiagonalsOfSelectedFaces(int face)
{
    GLGeometrySink sink;
    EmitDiagonals(face, sink);
}
