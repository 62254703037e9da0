#include "Classes/Objects/GVGLSphere.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/VertexBufferArrays.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

namespace {

using LockArrays = void (*)(GLint, GLsizei);
using UnlockArrays = void (*)();

// Everything BuildSurface reads: spheres equal in all of it have the same
// arrays. Shape values compare by their bits, so that no two values that
// differ at all share.
struct SurfaceKey {
    int slices = 0;
    std::array<uint32_t, 4> shape{};
    bool smooth = false;
    bool inverted = false;
    unsigned projection = 0;
    bool operator<(const SurfaceKey& o) const
    {
        return std::tie(slices, shape, smooth, inverted, projection)
               < std::tie(o.slices, o.shape, o.smooth, o.inverted, o.projection);
    }
};

// The surfaces alive, by shape. Like the shared display lists, these live
// in the share group of the stage, which is one for the process; the map
// is never destroyed, so spheres let go at exit find it.
std::map<SurfaceKey, std::weak_ptr<GVGLSphere::SharedSurface>>& sharedSurfaces()
{
    static auto* surfaces = new std::map<SurfaceKey, std::weak_ptr<GVGLSphere::SharedSurface>>;
    return *surfaces;
}

uint32_t bitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

struct GVGLSphere::SharedSurface {
    SurfaceArrays arrays;
    unsigned indexBuffer = 0;
    unsigned vertexBuffer = 0;
    unsigned normalBuffer = 0;
    unsigned texCoordsBuffer = 0;
    unsigned normalBackBuffer = 0;
    unsigned texCoordsBackBuffer = 0;
    SurfaceKey key;
    ~SharedSurface()
    {
        ReleaseVertexBuffers(
            {&indexBuffer, &vertexBuffer, &normalBuffer, &texCoordsBuffer, &normalBackBuffer, &texCoordsBackBuffer});
        // The entry of the shape goes with its surface.
        auto& surfaces = sharedSurfaces();
        const auto it = surfaces.find(key);
        if (it != surfaces.end() && it->second.expired())
            surfaces.erase(it);
    }
};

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

const GVGLSphere::SurfaceArrays& GVGLSphere::Surface() const
{
    EnsureGeometry();
    static const SurfaceArrays none;
    return mShared ? mShared->arrays : none;
}

unsigned GVGLSphere::SurfaceVertexBuffer() const
{
    EnsureGeometry();
    return mShared ? mShared->vertexBuffer : 0;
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

const CastKeyTable<GVGLSphere>& GVGLSphere::KeyTable()
{
    using K = CastKey<GVGLSphere>;
    static const CastKeyTable<GVGLSphere> table(
        QString(),
        {// The sweeps in degrees; the vertical start and sweep share 180
         // degrees; the hollow core in percent.
         K::Code(kStartHChannel).withMax(1e9),
         K::Code(kSweepHChannel).withLimits(0, 360),
         K::Code(kStartVChannel).withMin(0).withMaxOf([](const GVGLSphere& s) {
             return double(180.0f - s.Channel(kSweepVChannel));
         }),
         K::Code(kSweepVChannel).withMin(0).withMaxOf([](const GVGLSphere& s) {
             return double(180.0f - s.Channel(kStartVChannel));
         }),
         K::Code(kInnerRadiusChannel).withLimits(0, 100)});
    return table;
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
    // A slice's quads are made into these and handed on as one run.
    const size_t run = 4 * static_cast<size_t>(std::max(m, 0));
    std::vector<float> runNormals(3 * run), runCoords(2 * run), runPoints(3 * run);
    // Decided once for the surface, not at every corner.
    const float sign = inverted ? -1.0f : 1.0f;
    const bool smooth = mSmoothSurface;
    const auto slices = [&](auto coordinate) {
        for (int i = 0; i < n; ++i) {
            const float qa = Q0 + static_cast<float>(i) * dQ, qb = Q0 + static_cast<float>(i + 1) * dQ;
            float* pos = runPoints.data();
            float* nor = runNormals.data();
            float* st = runCoords.data();
            for (int j = 0; j < m; ++j, pos += 12, nor += 12, st += 8) {
                const float pa = P0 + static_cast<float>(j) * dP, pb = P0 + static_cast<float>(j + 1) * dP;
                const float pq[4][2] = {{pa, qa}, {pb, qa}, {pb, qb}, {pa, qb}};
                for (int c = 0; c < 4; ++c) {
                    const float p = pq[c][0], q = pq[c][1];
                    const float cp = std::cos(p), sp = std::sin(p), cq = std::cos(q), sq = std::sin(q);
                    const float x = cp * cq, y = sp, z = -cp * sq;
                    pos[3 * c] = x;
                    pos[3 * c + 1] = y;
                    pos[3 * c + 2] = z;
                    nor[3 * c] = sign * x;
                    nor[3 * c + 1] = sign * y;
                    nor[3 * c + 2] = sign * z;
                    coordinate(x, y, z, p, q, st + 2 * c);
                }
                if (!smooth) {
                    // The mean of the four, not normalised (the stage
                    // normalises normals).
                    float mean[3] = {0.0f, 0.0f, 0.0f};
                    for (int c = 0; c < 4; ++c)
                        for (int k = 0; k < 3; ++k)
                            mean[k] += nor[3 * c + k] / 4.0f;
                    for (int c = 0; c < 4; ++c)
                        for (int k = 0; k < 3; ++k)
                            nor[3 * c + k] = mean[k];
                }
            }
            sink.attributedVertices(runNormals.data(), runCoords.data(), runPoints.data(), run);
        }
    };
    sink.begin(GL_QUADS);
    switch (projection) {
    case 1:
        slices([](float, float y, float z, float, float, float* st) {
            st[0] = 0.5f + z / 2.0f;
            st[1] = 0.5f + y / 2.0f;
        });
        break;
    case 2:
        slices([](float x, float, float z, float, float, float* st) {
            st[0] = 0.5f + x / 2.0f;
            st[1] = 0.5f + z / 2.0f;
        });
        break;
    case 3:
        slices([](float x, float y, float, float, float, float* st) {
            st[0] = 0.5f + x / 2.0f;
            st[1] = 0.5f + y / 2.0f;
        });
        break;
    default:
        slices([&](float, float, float, float p, float q, float* st) {
            st[0] = q / twoPi - 0.25f;
            st[1] = (p + halfPi) / pi;
        });
        break;
    }
    sink.end();
}

void GVGLSphere::CreateSphereList()
{
    SurfaceKey key;
    key.slices = mSlices;
    key.shape = {bitsOf(mParameter1), bitsOf(mParameter2), bitsOf(mParameter3), bitsOf(mParameter4)};
    key.smooth = mSmoothSurface;
    key.inverted = mFrontFace() == GVGLEnum::kCW;
    key.projection = ValidFace(kExternal) ? FaceRecord(kExternal).projection : 0;
    auto& surfaces = sharedSurfaces();
    std::shared_ptr<SharedSurface> surface = surfaces[key].lock();
    if (!surface) {
        surface = std::make_shared<SharedSurface>();
        surface->key = key;
        ArrayGeometrySink arrays;
        // BuildSurface emits four vertices for each slice and latitude step.
        arrays.reserve(size_t(4) * size_t(std::max(mSlices, 0)) * size_t(std::max(LatitudeSegments(mSlices), 0)));
        BuildSurface(arrays);
        SurfaceArrays& a = surface->arrays;
        a.vertices = std::move(arrays.positions);
        a.normals = std::move(arrays.normals);
        a.texCoords = std::move(arrays.texCoords);
        a.normalsBack.resize(a.normals.size());
        for (size_t i = 0; i < a.normals.size(); ++i)
            a.normalsBack[i] = -a.normals[i];
        a.texCoordsBack = a.texCoords;
        for (size_t i = 0; i < a.texCoordsBack.size(); i += 2)
            a.texCoordsBack[i] = 1.0f - a.texCoords[i];
        surfaces[key] = surface;
    }
    // Taken before the former surface is let go, so that a rebuild of the
    // same shape keeps it.
    mShared = std::move(surface);
    m_mTotVertex = static_cast<unsigned>(mShared->arrays.vertices.size() / 3);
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
    // A shared surface is uploaded once, by the first sphere that has a
    // context for it.
    if (!mShared || mShared->vertexBuffer != 0)
        return;
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    SharedSurface& s = *mShared;
    vertexbuffers::UploadSequentialIndexes(gl, s.indexBuffer, m_mTotIndex);
    vertexbuffers::Upload(gl, s.vertexBuffer, GL_ARRAY_BUFFER, s.arrays.vertices);
    vertexbuffers::Upload(gl, s.normalBuffer, GL_ARRAY_BUFFER, s.arrays.normals);
    vertexbuffers::Upload(gl, s.texCoordsBuffer, GL_ARRAY_BUFFER, s.arrays.texCoords);
    vertexbuffers::Upload(gl, s.normalBackBuffer, GL_ARRAY_BUFFER, s.arrays.normalsBack);
    vertexbuffers::Upload(gl, s.texCoordsBackBuffer, GL_ARRAY_BUFFER, s.arrays.texCoordsBack);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GVGLSphere::ReleaseVBOBuffers()
{
    // The buffers go with the last sphere of the shape.
    mShared.reset();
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
        static const SurfaceArrays none;
        const SurfaceArrays& a = mShared ? mShared->arrays : none;
        const std::vector<float>& normals = inner ? a.normalsBack : a.normals;
        const std::vector<float>& st = inner ? a.texCoordsBack : a.texCoords;
        sink.frontFace(inner ? mBackFace() : mFrontFace());
        sink.begin(GL_QUADS);
        const size_t count = std::min<size_t>(m_mTotVertex, a.vertices.size() / 3);
        for (size_t v = 0; v < count; ++v) {
            const size_t i3 = v * 3, i2 = v * 2;
            sink.normal(normals[i3], normals[i3 + 1], normals[i3 + 2]);
            TexCoord(sink, face, st[i2], st[i2 + 1]);
            sink.vertex(r * a.vertices[i3], r * a.vertices[i3 + 1], r * a.vertices[i3 + 2]);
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
    {
        FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 0);
        for (int j = 0; j <= m; ++j) {
            const float step = static_cast<float>(j) * U / static_cast<float>(m);
            const float a = left ? V + halfPi + step : halfPi - V - step;
            const float c = std::cos(a), s = std::sin(a);
            strip.vertex(r * c, r * s, 0.0f, 0.5f + r * c / 2.0f, 0.5f + r * s / 2.0f);
            strip.vertex(c, s, 0.0f, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
        }
    }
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
    FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 2);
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
        strip.normal(nrm);
        const float cq = std::cos(q), sq = std::sin(q);
        if (top) {
            strip.vertex(Ip, 0.5f + r * ac * cq / 2.0f, 0.5f + r * ac * sq / 2.0f);
            strip.vertex(O, 0.5f + ac * cq / 2.0f, 0.5f + ac * sq / 2.0f);
        } else {
            strip.vertex(O, 0.5f - ac * cq / 2.0f, 0.5f + ac * sq / 2.0f);
            strip.vertex(Ip, 0.5f - r * ac * cq / 2.0f, 0.5f + r * ac * sq / 2.0f);
        }
    }
    strip.end();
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
    if (!mShared || mShared->vertexBuffer == 0 || m_mTotIndex == 0)
        return;
    const SharedSurface& surface = *mShared;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, surface.vertexBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, inner ? surface.normalBackBuffer : surface.normalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    const std::vector<int> units = drawPass().polygonMode == GL_FILL && ValidFace(face)
                                       ? vertexbuffers::TexturedUnits(FaceRecord(face))
                                       : std::vector<int>();
    vertexbuffers::EnableTexCoords(gl, units, inner ? surface.texCoordsBackBuffer : surface.texCoordsBuffer);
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
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface.indexBuffer);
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
