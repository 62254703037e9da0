#include "Classes/Objects/GVGLSphere.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/VertexBufferArrays.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

using LockArrays = void (*)(GLint, GLsizei);
using UnlockArrays = void (*)();

} // namespace

void GVGLSphere::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
    castparameterflags::Add(flags, kStartHChannel, kInnerRadiusChannel);
}

void GVGLSphere::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLSphere>(QStringLiteral("GVGLSphere"));
}

GVGLSphere::~GVGLSphere()
{
    mCanDraw = false;
    ReleaseVBOBuffers();
}

QStringList GVGLSphere::FaceNames() const
{
    return {QStringLiteral("External"), QStringLiteral("Internal"), QStringLiteral("Left"),
            QStringLiteral("Right"),    QStringLiteral("Top"),      QStringLiteral("Bottom")};
}

void GVGLSphere::SetDefaultFillMode()
{
    SetRepeatFillMode(kExternal);
    SetRepeatFillMode(kInternal);
}

float GVGLSphere::GetMin(int code) const
{
    if (code >= kSweepHChannel && code <= kInnerRadiusChannel)
        return 0.0f;
    return GVGLObject::GetMin(code);
}

float GVGLSphere::GetMax(int code) const
{
    switch (code) {
    case kStartHChannel: return 1e9f;
    case kSweepHChannel: return 360.0f;
    case kStartVChannel: return 180.0f - Channel(kSweepVChannel);
    case kSweepVChannel: return 180.0f - Channel(kStartVChannel);
    case kInnerRadiusChannel: return 100.0f;
    default: return GVGLObject::GetMax(code);
    }
}

void GVGLSphere::CreateLists()
{
    if (!mEndMakeObject)
        return;
    CreateSphereList();
    CreateLeftList();
    CreateRightList();
    CreateTopList();
    CreateBottomList();
}

void GVGLSphere::CreateLeftList()
{
    CompileFace(kLeft);
}

void GVGLSphere::CreateRightList()
{
    CompileFace(kRight);
}

void GVGLSphere::CreateTopList()
{
    CompileFace(kTop);
}

void GVGLSphere::CreateBottomList()
{
    CompileFace(kBottom);
}

void GVGLSphere::BuildSurface(GeometrySink& sink) const
{
    const int n = mSlices;
    const int m = LatitudeSegments(n);
    const float H = Radians(Finite(mParameter1)), W = Radians(Finite(mParameter2));
    const float V = Radians(Finite(mParameter3)), U = Radians(Finite(mParameter4));
    const float pi = static_cast<float>(kPi), halfPi = static_cast<float>(kPi / 2.0);
    const float twoPi = static_cast<float>(2.0 * kPi);
    const float dQ = W / static_cast<float>(n), Q0 = H;
    const float dP = -U / static_cast<float>(m), P0 = halfPi - V;
    const bool inverted = mFrontFace() == GVGLEnum::kCW;
    const unsigned projection = ValidFace(kExternal) ? FaceRecord(kExternal).projection : 0;
    sink.begin(GL_QUADS);
    for (int i = 0; i < n; ++i) {
        const float qa = Q0 + static_cast<float>(i) * dQ, qb = Q0 + static_cast<float>(i + 1) * dQ;
        for (int j = 0; j < m; ++j) {
            const float pa = P0 + static_cast<float>(j) * dP, pb = P0 + static_cast<float>(j + 1) * dP;
            const float pq[4][2] = {{pa, qa}, {pb, qa}, {pb, qb}, {pa, qb}};
            float pos[4][3], nor[4][3], st[4][2];
            for (int c = 0; c < 4; ++c) {
                const float p = pq[c][0], q = pq[c][1];
                pos[c][0] = std::cos(p) * std::cos(q);
                pos[c][1] = std::sin(p);
                pos[c][2] = -std::cos(p) * std::sin(q);
                for (int k = 0; k < 3; ++k)
                    nor[c][k] = inverted ? -pos[c][k] : pos[c][k];
                const float x = pos[c][0], y = pos[c][1], z = pos[c][2];
                switch (projection) {
                case 1: st[c][0] = 0.5f + z / 2.0f; st[c][1] = 0.5f + y / 2.0f; break;
                case 2: st[c][0] = 0.5f + x / 2.0f; st[c][1] = 0.5f + z / 2.0f; break;
                case 3: st[c][0] = 0.5f + x / 2.0f; st[c][1] = 0.5f + y / 2.0f; break;
                default: st[c][0] = q / twoPi - 0.25f; st[c][1] = (p + halfPi) / pi; break;
                }
            }
            if (!mSmoothSurface) {
                // The mean of the four, not normalised (the stage
                // normalises normals).
                float mean[3] = {0.0f, 0.0f, 0.0f};
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < 3; ++k)
                        mean[k] += nor[c][k] / 4.0f;
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < 3; ++k)
                        nor[c][k] = mean[k];
            }
            for (int c = 0; c < 4; ++c) {
                sink.normal(nor[c]);
                sink.texCoord(0, st[c][0], st[c][1]);
                sink.vertex(pos[c]);
            }
        }
    }
    sink.end();
}

void GVGLSphere::CreateSphereList()
{
    ArrayGeometrySink arrays;
    BuildSurface(arrays);
    mSurface.vertices = std::move(arrays.positions);
    mSurface.normals = std::move(arrays.normals);
    mSurface.texCoords = std::move(arrays.texCoords);
    mSurface.normalsBack.resize(mSurface.normals.size());
    for (size_t i = 0; i < mSurface.normals.size(); ++i)
        mSurface.normalsBack[i] = -mSurface.normals[i];
    mSurface.texCoordsBack = mSurface.texCoords;
    for (size_t i = 0; i < mSurface.texCoordsBack.size(); i += 2)
        mSurface.texCoordsBack[i] = 1.0f - mSurface.texCoords[i];
    m_mTotVertex = static_cast<unsigned>(mSurface.vertices.size() / 3);
    m_mTotIndex = m_mTotVertex;
    // Faces 0 and 1 are counted and recorded like lists; they draw from
    // the buffers.
    CompileFace(kExternal);
    CompileFace(kInternal);
    UploadBuffers();
}

void GVGLSphere::CompileFaceList(int face)
{
    if (face != kExternal && face != kInternal)
        GVGLPrimitive::CompileFaceList(face);
}

void GVGLSphere::UploadBuffers()
{
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    vertexbuffers::UploadSequentialIndexes(gl, m_indexBuffer, m_mTotIndex);
    vertexbuffers::Upload(gl, m_vertexBuffer, GL_ARRAY_BUFFER, mSurface.vertices);
    vertexbuffers::Upload(gl, m_normalBuffer, GL_ARRAY_BUFFER, mSurface.normals);
    vertexbuffers::Upload(gl, m_textCoordsBuffer, GL_ARRAY_BUFFER, mSurface.texCoords);
    vertexbuffers::Upload(gl, m_normalBackBuffer, GL_ARRAY_BUFFER, mSurface.normalsBack);
    vertexbuffers::Upload(gl, m_textCoordsBackBuffer, GL_ARRAY_BUFFER, mSurface.texCoordsBack);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GVGLSphere::ReleaseVBOBuffers()
{
    ReleaseVertexBuffers({&m_indexBuffer, &m_vertexBuffer, &m_normalBuffer, &m_textCoordsBuffer, &m_normalBackBuffer,
                          &m_textCoordsBackBuffer});
}

void GVGLSphere::BuildFace(int face, GeometrySink& sink)
{
    switch (face) {
    case kExternal:
    case kInternal: {
        // What the buffers draw: the inner face with the back normals and
        // coordinates, scaled by the inner radius, with the back winding.
        const bool inner = face == kInternal;
        const float r = inner ? InnerRadius() : 1.0f;
        const std::vector<float>& normals = inner ? mSurface.normalsBack : mSurface.normals;
        const std::vector<float>& st = inner ? mSurface.texCoordsBack : mSurface.texCoords;
        sink.frontFace(inner ? mBackFace() : mFrontFace());
        sink.begin(GL_QUADS);
        for (unsigned v = 0; v < m_mTotVertex; ++v) {
            const size_t i3 = size_t(v) * 3, i2 = size_t(v) * 2;
            sink.normal(normals[i3], normals[i3 + 1], normals[i3 + 2]);
            TexCoord(sink, face, st[i2], st[i2 + 1]);
            sink.vertex(r * mSurface.vertices[i3], r * mSurface.vertices[i3 + 1], r * mSurface.vertices[i3 + 2]);
        }
        sink.end();
        break;
    }
    case kLeft:
    case kRight: BuildMeridianCut(face, sink); break;
    case kTop:
    case kBottom: BuildLatitudeCut(face, sink); break;
    default: break;
    }
}

void GVGLSphere::BuildMeridianCut(int face, GeometrySink& sink)
{
    const int m = LatitudeSegments(mSlices);
    const float r = Finite(mParameter5) / 100.0f;
    const float h = Finite(mParameter1), w = Finite(mParameter2);
    const float V = Radians(Finite(mParameter3)), U = Radians(Finite(mParameter4));
    const float halfPi = static_cast<float>(kPi / 2.0);
    const bool left = face == kLeft;
    const float turn = left ? h + w - 180.0f : h;
    sink.frontFace(left ? mFrontFace() : mBackFace());
    sink.rotate(turn, 0.0f, 1.0f, 0.0f);
    sink.normal(0.0f, 0.0f, mFrontNormalFace());
    sink.begin(GL_TRIANGLE_STRIP);
    for (int j = 0; j <= m; ++j) {
        const float step = static_cast<float>(j) * U / static_cast<float>(m);
        const float a = left ? V + halfPi + step : halfPi - V - step;
        const float c = std::cos(a), s = std::sin(a);
        TexCoord(sink, face, 0.5f + r * c / 2.0f, 0.5f + r * s / 2.0f);
        sink.vertex(r * c, r * s, 0.0f);
        TexCoord(sink, face, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
        sink.vertex(c, s, 0.0f);
    }
    sink.end();
    sink.rotate(-turn, 0.0f, 1.0f, 0.0f);
}

void GVGLSphere::BuildLatitudeCut(int face, GeometrySink& sink)
{
    const int n = mSlices;
    const float r = Finite(mParameter5) / 100.0f;
    const float H = Radians(Finite(mParameter1)), W = Radians(Finite(mParameter2));
    const float V = Radians(Finite(mParameter3)), U = Radians(Finite(mParameter4));
    const float pi = static_cast<float>(kPi), halfPi = static_cast<float>(kPi / 2.0);
    const bool top = face == kTop;
    const float lat = top ? V + halfPi : V + U + halfPi;
    const float c = std::cos(lat), e = std::sin(lat);
    const float ac = std::fabs(c);
    const bool inverted = mFrontFace() == GVGLEnum::kCW;
    const auto outer = [&](int i, float out[3]) {
        const float q = H + static_cast<float>(i) * W / static_cast<float>(n);
        out[0] = c * std::cos(q + pi);
        out[1] = e;
        out[2] = -c * std::sin(q + pi);
    };
    sink.frontFace(mFrontFace());
    sink.begin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const float q = H + static_cast<float>(i) * W / static_cast<float>(n);
        float O[3], On[3];
        outer(i, O);
        outer(i + 1, On);
        const float Ip[3] = {r * O[0], r * O[1], r * O[2]};
        float nrm[3];
        if (top)
            SafeTriangleNormal(nrm, O, On, Ip);
        else
            SafeTriangleNormal(nrm, O, Ip, On);
        if (inverted)
            for (float& v : nrm)
                v = -v;
        sink.normal(nrm);
        const float cq = std::cos(q), sq = std::sin(q);
        if (top) {
            TexCoord(sink, face, 0.5f + r * ac * cq / 2.0f, 0.5f + r * ac * sq / 2.0f);
            sink.vertex(Ip);
            TexCoord(sink, face, 0.5f + ac * cq / 2.0f, 0.5f + ac * sq / 2.0f);
            sink.vertex(O);
        } else {
            TexCoord(sink, face, 0.5f - ac * cq / 2.0f, 0.5f + ac * sq / 2.0f);
            sink.vertex(O);
            TexCoord(sink, face, 0.5f - r * ac * cq / 2.0f, 0.5f + r * ac * sq / 2.0f);
            sink.vertex(Ip);
        }
    }
    sink.end();
}

void GVGLSphere::DrawFaces()
{
    float values[5];
    for (int k = 0; k < 5; ++k)
        values[k] = Channel(kStartHChannel + k);
    const bool changed = values[0] != mCakeStartAngleH || values[1] != mCakeSweepAngleH
                         || values[2] != mCakeStartAngleV || values[3] != mCakeSweepAngleV
                         || values[4] != mCakeInternalRadius;
    mCakeStartAngleH = mParameter1 = values[0];
    mCakeSweepAngleH = mParameter2 = values[1];
    mCakeStartAngleV = mParameter3 = values[2];
    mCakeSweepAngleV = mParameter4 = values[3];
    mCakeInternalRadius = mParameter5 = std::clamp(values[4], 0.0f, 100.0f);
    if (changed)
        CreateLists();
    for (int face : {kRight, kLeft, kTop, kBottom, kExternal}) {
        if (!FaceOn(face))
            continue;
        MakeTextureForFace(face);
        DrawFace(face);
    }
    if (FaceOn(kInternal) && mCakeInternalRadius > 0.0f) {
        MakeTextureForFace(kInternal);
        DrawFace(kInternal);
    }
}

void GVGLSphere::DrawFace(int face)
{
    if (face >= kLeft && face <= kBottom) {
        CallFaceList(face);
        return;
    }
    if (face != kExternal && face != kInternal)
        return;
    const bool inner = face == kInternal;
    const float r = InnerRadius();
    // An inner sphere of radius 0 has nothing to draw (and no scale to
    // undo).
    if (inner && !(r > 0.0f))
        return;
    if (m_vertexBuffer == 0 || m_mTotIndex == 0)
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, inner ? m_normalBackBuffer : m_normalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    const std::vector<int> units = drawPass().polygonMode == GL_FILL && ValidFace(face)
                                       ? vertexbuffers::TexturedUnits(FaceRecord(face))
                                       : std::vector<int>();
    vertexbuffers::EnableTexCoords(gl, units, inner ? m_textCoordsBackBuffer : m_textCoordsBuffer);
    if (inner) {
        glPushMatrix();
        glScalef(r, r, r);
        glFrontFace(mBackFace());
    } else {
        glFrontFace(mFrontFace());
    }
    static const auto lock = reinterpret_cast<LockArrays>(context->getProcAddress("glLockArraysEXT"));
    static const auto unlock = reinterpret_cast<UnlockArrays>(context->getProcAddress("glUnlockArraysEXT"));
    if (lock && unlock)
        lock(0, static_cast<GLsizei>(m_mTotVertex));
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl->glDrawRangeElements(GL_QUADS, 0, m_mTotIndex - 1, static_cast<GLsizei>(m_mTotIndex), GL_UNSIGNED_INT,
                            nullptr);
    if (lock && unlock)
        unlock();
    if (inner)
        glPopMatrix();
    vertexbuffers::DisableTexCoords(units);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GVGLSphere::DrawSelectedFaces(const std::vector<int>& faces)
{
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (int face : faces) {
        if (FaceOn(face))
            DrawFace(face);
    }
}
