/*
 * Draws a flat rectangle, with square or rounded corners, from one display list for each face.
 * Square lists use unit coordinates and suit any size, while rounded lists are built in absolute
 * units to keep the corner radius true. For that reason DrawFaces scales the half sizes out again
 * before calling a rounded list, and recompiles both lists when the size channels change. A new
 * rectangle gets its size in InitKind, from a default or from its picture.
 */
#include "Classes/Objects/GVGLImage.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void GVGLImage::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags, castparameterflags::kFlat);
}

void GVGLImage::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLImage>(QStringLiteral("GVGLImage"));
}

void GVGLImage::DrawFlatBoundingBox()
{
    // The shared list is used when there is one; otherwise the same kind of outline is drawn
    // directly.
    if (gBoundingBoxList2D) {
        glCallList(gBoundingBoxList2D);
        return;
    }
    glBegin(GL_LINE_LOOP);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

QStringList GVGLImage::FaceNames() const
{
    return {QStringLiteral("Front"), QStringLiteral("Back")};
}

bool GVGLImage::AcceptsValuesOnPos(int code) const
{
    return (code >= 0 && code <= 16 && code != 8) || code == 1306;
}

void GVGLImage::SetRadius(float radius)
{
    GVGLObject::SetRadius(radius);
    // The radius decides both the shape and the units of the lists, so old ones no longer fit.
    CreateLists();
}

void GVGLImage::InitKind(platform::Dict& castDict)
{
    // A rectangle always draws smoothly shaded, whatever the dictionary
    // says.
    SetSmoothSurface(true);
    // Objects that are not new keep the sizes they already have.
    if (!platform::dictGet(castDict, QStringLiteral("newObject")).boolValue())
        return;
    mSizeW2 = 150.0f;
    mSizeH2 = 100.0f;
    if (platform::dictGet(castDict, QStringLiteral("ResizeObjectFromImages")).boolValue())
        ResizeObjectFromImages();
    if (m_mSprite) {
        // The channels hold full sizes and the members half sizes: the default of 150 by 100 is
        // written as 300 by 200.
        m_mSprite->SetTimeParameter(6, mSizeW2 * 2.0f);
        m_mSprite->SetTimeParameter(7, mSizeH2 * 2.0f);
    }
}

void GVGLImage::ResizeObjectFromImages()
{
    for (int face : {kFront, kBack}) {
        // Slot 0 is asked first and slot 1 only if that gives nothing. A face with neither leaves
        // the sizes alone.
        GVGLTexture* texture = GetTexObjOfFace(face, 0);
        if (!texture)
            texture = GetTexObjOfFace(face, 1);
        if (!texture)
            continue;
        const QSizeF size = texture->OriginalSize();
        // A picture of 640 by 480 gives half sizes of 320 and 240.
        mSizeW2 = static_cast<float>(size.width() / 2.0);
        mSizeH2 = static_cast<float>(size.height() / 2.0);
    }
}

void GVGLImage::CreateLists()
{
    if (!mEndMakeObject)
        return;
    CreateList(kFront);
    CreateList(kBack);
}

void GVGLImage::CreateList(int face)
{
    CompileFace(face);
}

void GVGLImage::CreateListWithRoundedCorners(int face)
{
    // Does the same as CreateList: BuildFace chooses the rounded shape by the radius, not by which
    // method was called.
    CompileFace(face);
}

bool GVGLImage::RoundedScaleUsable() const
{
    // The half sizes are divisors in BuildRounded and in both drawing methods, so zero, infinite
    // and NaN values are ruled out here.
    return mSizeW2 != 0.0f && mSizeH2 != 0.0f && std::isfinite(mSizeW2) && std::isfinite(mSizeH2);
}

void GVGLImage::BuildFace(int face, GeometrySink& sink)
{
    if (face != kFront && face != kBack)
        return;
    if (HasRoundedCorners())
        BuildRounded(face, sink);
    else
        BuildSquare(face, sink);
}

void GVGLImage::BuildSquare(int face, GeometrySink& sink)
{
    if (face == kBack)
        sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    // Each row holds x, y and the texture position s, t. The corners run counter-clockwise from
    // the top left.
    static const float corners[4][4] = {{-1, 1, 0, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}};
    sink.begin(GL_QUADS);
    for (const auto& c : corners) {
        TexCoord(sink, face, c[2], c[3]);
        sink.vertex(c[0], c[1], 0.0f);
    }
    sink.end();
    if (face == kBack)
        sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
}

void GVGLImage::BuildRounded(int face, GeometrySink& sink)
{
    if (!RoundedScaleUsable())
        return;
    const float W = mSizeW2, H = mSizeH2;
    // Corners may not overlap, so the smaller half size limits the radius: 120 on half sizes of
    // 150 and 100 becomes 100. The lower bound of 0 covers negative half sizes.
    const float r = std::max(std::min({W, H, Finite(mRadius)}), 0.0f);
    // The radius as a share of the full width and height, which the texture spans from 0 to 1.
    // With r = 20, W = 150 and H = 100, tx is about 0.067 and ty is 0.1.
    const float tx = r / (2.0f * W), ty = r / (2.0f * H);
    if (face == kBack)
        sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    const auto v = [&](float x, float y, float s, float t) {
        // The texture position has to come before its vertex, because a vertex takes the values
        // current at that moment.
        TexCoord(sink, face, s, t);
        sink.vertex(x, y, 0.0f);
    };
    // Top and bottom bands.
    sink.begin(GL_QUADS);
    v(r - W, H, tx, 1.0f);
    v(r - W, H - r, tx, 1.0f - ty);
    v(W - r, H - r, 1.0f - tx, 1.0f - ty);
    v(W - r, H, 1.0f - tx, 1.0f);
    v(r - W, r - H, tx, ty);
    v(r - W, -H, tx, 0.0f);
    v(W - r, -H, 1.0f - tx, 0.0f);
    v(W - r, r - H, 1.0f - tx, ty);
    sink.end();
    // Middle band.
    sink.begin(GL_QUAD_STRIP);
    // Pairs of top and bottom points at four x positions make three quads from the left edge to
    // the right.
    v(-W, H - r, 0.0f, 1.0f - ty);
    v(-W, r - H, 0.0f, ty);
    v(r - W, H - r, tx, 1.0f - ty);
    v(r - W, r - H, tx, ty);
    v(W - r, H - r, 1.0f - tx, 1.0f - ty);
    v(W - r, r - H, 1.0f - tx, ty);
    v(W, H - r, 1.0f, 1.0f - ty);
    v(W, r - H, 1.0f, ty);
    sink.end();
    // Corners: top left, bottom left, bottom right, top right.
    struct Corner {
        // The start angle, the centre of the arc, and the texture position of that centre. Each
        // arc covers the quarter turn that follows a0.
        float a0, cx, cy, sx, sy;
    };
    const float halfPi = static_cast<float>(kPi / 2.0);
    const Corner corners[4] = {{halfPi, r - W, H - r, tx, 1.0f - ty},
                               {static_cast<float>(kPi), r - W, r - H, tx, ty},
                               {static_cast<float>(3.0 * kPi / 2.0), W - r, r - H, 1.0f - tx, ty},
                               {0.0f, W - r, H - r, 1.0f - tx, 1.0f - ty}};
    // Each corner gets this many segments, so the whole outline has four times as many.
    const int n = mSlices;
    for (const Corner& c : corners) {
        sink.begin(GL_TRIANGLE_STRIP);
        for (int i = 0; i <= n; ++i) {
            const float a = c.a0 + static_cast<float>(i) * halfPi / static_cast<float>(n);
            const float ca = std::cos(a), sa = std::sin(a);
            v(c.cx, c.cy, c.sx, c.sy);
            // For the top right corner at angle 0, x is W - r + r = W and s is 1 - tx + tx = 1, so
            // the arc meets the middle band without a gap in shape or picture.
            v(c.cx + r * ca, c.cy + r * sa, c.sx + tx * ca, c.sy + ty * sa);
        }
        sink.end();
    }
    if (face == kBack)
        sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
}

void GVGLImage::ApplyTransformation()
{
    // Replaces the depth size before the base applies the transformation, as a flat shape has no
    // depth to scale.
    mSizeD2 = 1.0f;
    GVGLObject::ApplyTransformation();
}

void GVGLImage::DrawBoundingBoxObjectList()
{
    DrawFlatBoundingBox();
}

void GVGLImage::DrawFaces()
{
    SetWinding(mFrontFace());
    const bool rounded = HasRoundedCorners();
    if (rounded) {
        // Leaves before glPushMatrix, so the matrix stack stays balanced.
        if (!RoundedScaleUsable())
            return;
        // The lists are in absolute units: take the half sizes out again,
        // inside a matrix of its own so nothing leaks into what follows.
        glPushMatrix();
        glScalef(1.0f / mSizeW2, 1.0f / mSizeH2, 1.0f);
        const float w = Channel(6), h = Channel(7);
        // mParameter1 and mParameter2 remember the size the lists were last checked against.
        // Without the rebuild, lists made for another size would be drawn under the new scale,
        // with edges and corners in the wrong place.
        if (w != mParameter1 || h != mParameter2) {
            mParameter1 = w;
            mParameter2 = h;
            CreateListWithRoundedCorners(kFront);
            CreateListWithRoundedCorners(kBack);
        }
    }
    // The lists hold no normal of their own, so it must be set before they are called.
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (int face : {kFront, kBack}) {
        if (FaceOn(face))
            DrawFace(face);
    }
    if (rounded)
        glPopMatrix();
}

void GVGLImage::DrawFace(int face)
{
    MakeTextureForFace(face);
    CallFaceList(face);
}

void GVGLImage::DrawSelectedFaces(const std::vector<int>& faces)
{
    const bool rounded = HasRoundedCorners();
    if (rounded && !RoundedScaleUsable())
        return;
    SetWinding(mFrontFace());
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (int face : faces) {
        if (!FaceOn(face))
            continue;
        // The scale is applied for each face and removed at once, which leaves the diagonals below
        // unaffected. The lists are used as last compiled; a changed size is noticed in DrawFaces,
        // not here.
        if (rounded) {
            glPushMatrix();
            glScalef(1.0f / mSizeW2, 1.0f / mSizeH2, 1.0f);
        }
        CallFaceList(face);
        if (rounded)
            glPopMatrix();
        // The diagonals are in unit-square coordinates.
        DrawDiagonalsOfSelectedFaces(face);
    }
}

void GVGLImage::EmitDiagonals(int face, GeometrySink& sink)
{
    if (face == kBack)
        sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
    sink.begin(GL_LINES);
    sink.vertex(-1.0f, 1.0f, 0.0f);
    sink.vertex(1.0f, -1.0f, 0.0f);
    sink.vertex(-1.0f, -1.0f, 0.0f);
    sink.vertex(1.0f, 1.0f, 0.0f);
    sink.end();
    if (face == kBack)
        sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
}

void GVGLImage::DrawDiagonalsOfSelectedFaces(int face)
{
    GLGeometrySink sink;
    EmitDiagonals(face, sink);
}
