// The extruded solid's geometry: caps tessellated into unique vertices and
// triangles, walls as vertex pairs and quads, both made on the CPU and
// then put into static buffers drawn through one display list per face;
// and the copy of faces as meshes.
#include "Classes/Paths/GVGLPathExtrude.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Objects/VertexBufferArrays.h"
#include "Classes/Paths/PolygonTessellator.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGlobal>

#include <GL/gl.h>

#include <cmath>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Half the sum of x(i) y(i+1) - x(i+1) y(i), the last vertex joined to the
// first; 1 for fewer than three vertices.
double signedArea(const GVGLPathExtrude::WallOutline& wall)
{
    if (wall.size() < 3)
        return 1.0;
    // A positive result means counter-clockwise with y up: the square (0,0), (1,0), (1,1), (0,1)
    // sums to 2 and gives 1, and walked the other way it gives -1.
    double sum = 0.0;
    for (size_t i = 0; i < wall.size(); ++i) {
        const GVGLPathExtrude::WallVertex& a = wall[i];
        const GVGLPathExtrude::WallVertex& b = wall[(i + 1) % wall.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum * 0.5;
}

} // namespace

// ---- building

void GVGLPathExtrude::CreateLists()
{
    // Nothing is built before the object is finished. An empty outline list skips its half, so
    // that half's arrays and display list stay as they were.
    if (!mEndMakeObject)
        return;
    if (!m_mFaceArray.empty())
        CreateFillListWithVertex();
    if (!m_mExtrudeArray.empty())
        CreateExtrudeListWithVertex();
}

// Has all outlines tessellated together, folds equal corners into one vertex and hands the arrays
// to UploadCaps(). Both caps are drawn from this one set of vertices and indices.
void GVGLPathExtrude::CreateFillListWithVertex()
{
    // Every cap outline but its last point (a closed subpath repeats its
    // first there).
    std::vector<PolygonTessellator::Contour> contours;
    contours.reserve(m_mFaceArray.size());
    for (const CapOutline& cap : m_mFaceArray) {
        PolygonTessellator::Contour c;
        if (cap.size() > 1) {
            c.reserve(cap.size() - 1);
            for (size_t k = 0; k + 1 < cap.size(); ++k)
                c.push_back({cap[k][0], cap[k][1]});
        }
        // An outline of one point or none still adds an empty contour, which keeps contours and
        // m_mFaceArray index for index the same.
        contours.push_back(std::move(c));
    }
    // The outlines go in together because the non-zero rule adds up their directions: an inner
    // outline running against its outer one sums to 0 and leaves a hole, one running the same way
    // sums to 2 and is filled.
    const PolygonTessellator::Result result =
        PolygonTessellator::Tessellate(contours, PolygonTessellator::WindingRule::NonZero, 1.0);
    const QString name = m_mSprite ? m_mSprite->name() : QString();
    for (const auto& place : result.oversize)
        qWarning("%s, i %d, k %d, %d is %f > GLU_TESS_MAX_COORD", qPrintable(name), place.contour, place.vertex,
                 place.axis, place.value);
    for (const auto& error : result.errors)
        qWarning("Error Path Extrude Tessellation %d, %s", error.code, qPrintable(error.text));

    mFrontVertices.clear();
    mFrontTexCoords.clear();
    mFrontIndices.clear();
    mFrontIndices.reserve(result.triangles.size());
    UniqueVertexIndex unique;
    unique.reserve(result.triangles.size());
    for (const auto& corner : result.triangles) {
        bool isNew = false;
        // New corners have to be numbered 0, 1, 2 in order of appearance, because the arrays below
        // are filled by appending. Two triangles sharing an edge bring 6 corners and leave 4
        // vertices and 6 indices.
        const uint32_t index = unique.indexOf(corner[0], corner[1], &isNew);
        if (isNew) {
            mFrontVertices.push_back(static_cast<float>(corner[0]));
            mFrontVertices.push_back(static_cast<float>(corner[1]));
            // The box -1..1 maps onto 0..1, so x = -1 gives u 0 and x = 0 gives 0.5; a texture
            // spans the whole box, not each outline by itself.
            mFrontTexCoords.push_back(static_cast<float>(corner[0] / 2.0 + 0.5));
            mFrontTexCoords.push_back(static_cast<float>(corner[1] / 2.0 + 0.5));
        }
        mFrontIndices.push_back(index);
    }
    UploadCaps();
}

// Goes over the outlines twice: the winding is settled from all of them first, since the sign of
// every normal made in the second round depends on it.
void GVGLPathExtrude::CreateExtrudeListWithVertex()
{
    // The winding follows the outline of the largest area: counter-
    // clockwise fronts for clockwise (or flat) outlines.
    double largest = -1.0;
    double areaOfLargest = 1.0;
    for (const WallOutline& wall : m_mExtrudeArray) {
        const double a = signedArea(wall);
        if (std::fabs(a) > largest) {
            largest = std::fabs(a);
            areaOfLargest = a;
        }
    }
    mFrontFaceCounterClockWise = areaOfLargest <= 0.0;
    // The flag has to be final here: k is taken from mFrontFace(), and UploadWalls() reads it
    // again for glFrontFace, so normals and winding agree.
    SetFrontFace();
    const float k = mFrontFace() == GVGLEnum::kCCW ? 1.0f : -1.0f;

    mExtrudeVertices.clear();
    mExtrudeNormals.clear();
    mExtrudeTexCoords.clear();
    mExtrudeIndices.clear();
    uint32_t base = 0;
    for (const WallOutline& wall : m_mExtrudeArray) {
        // The length is measured first because u is the distance walked divided by the whole:
        // segments of length 1 and 3 give u 0, 0.25 and 1. If all points coincide the length is 0
        // and u stays 0.
        double total = 0.0;
        for (size_t j = 1; j < wall.size(); ++j)
            total += std::hypot(static_cast<double>(wall[j].x) - wall[j - 1].x,
                                static_cast<double>(wall[j].y) - wall[j - 1].y);
        double along = 0.0;
        for (size_t j = 0; j < wall.size(); ++j) {
            const WallVertex& v = wall[j];
            if (j > 0)
                along += std::hypot(static_cast<double>(v.x) - wall[j - 1].x, static_cast<double>(v.y) - wall[j - 1].y);
            const float u = total > 0.0 ? static_cast<float>(along / total) : 0.0f;
            // Each outline point makes a back vertex (z -1, v 1) with an even number and a front
            // vertex (z 1, v 0) with the next odd one; the quad indices below count on this order.
            for (int side = 0; side < 2; ++side) {
                mExtrudeVertices.insert(mExtrudeVertices.end(), {v.x, v.y, side == 0 ? -1.0f : 1.0f});
                // The stored direction becomes a normal by changing the sign of x, and k flips
                // both parts for the other winding: (0.6, 0.8) gives (-0.6, 0.8, 0) for k = 1 and
                // (0.6, -0.8, 0) for k = -1.
                mExtrudeNormals.insert(mExtrudeNormals.end(), {k * -v.nx, k * v.ny, 0.0f});
                mExtrudeTexCoords.insert(mExtrudeTexCoords.end(), {u, side == 0 ? 1.0f : 0.0f});
            }
            // Each point after the first closes a quad with the one before: for j = 1 and base 0
            // it is 0, 1, 3, 2. No quad leads from the last point back to the first, so a closed
            // wall needs its first point repeated at the end.
            if (j >= 1) {
                const uint32_t b = base + static_cast<uint32_t>(2 * j);
                mExtrudeIndices.insert(mExtrudeIndices.end(), {b - 2, b - 1, b + 1, b});
            }
        }
        base += static_cast<uint32_t>(2 * wall.size());
    }
    UploadWalls();
}

// ---- GL

void GVGLPathExtrude::UploadCaps()
{
    // Without a usable GL context the method stops below and the CPU arrays remain, which is
    // enough for CopySurface().
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    const size_t n = mFrontVertices.size() / 2;
    std::vector<float> frontNormals(n * 3), backNormals(n * 3), backTexCoords(mFrontTexCoords.size());
    for (size_t i = 0; i < n; ++i) {
        frontNormals[i * 3 + 2] = 1.0f;
        backNormals[i * 3 + 2] = -1.0f;
        // The back cap is seen from behind, where x runs the other way; turning u 0.25 into 0.75
        // keeps its picture from appearing mirrored.
        backTexCoords[i * 2] = 1.0f - mFrontTexCoords[i * 2];
        backTexCoords[i * 2 + 1] = mFrontTexCoords[i * 2 + 1];
    }
    vertexbuffers::Upload(gl, m_frontIndexBuffer, GL_ELEMENT_ARRAY_BUFFER, mFrontIndices);
    vertexbuffers::Upload(gl, m_frontVertexBuffer, GL_ARRAY_BUFFER, mFrontVertices);
    vertexbuffers::Upload(gl, m_frontNormalBuffer, GL_ARRAY_BUFFER, frontNormals);
    vertexbuffers::Upload(gl, m_backNormalBuffer, GL_ARRAY_BUFFER, backNormals);
    vertexbuffers::Upload(gl, m_frontTexCoordsBuffer, GL_ARRAY_BUFFER, mFrontTexCoords);
    vertexbuffers::Upload(gl, m_backTexCoordsBuffer, GL_ARRAY_BUFFER, backTexCoords);

    // One block of three names for front, back and walls. Whichever upload runs first makes it,
    // and later builds compile into the same names. glGenLists returns 0 on failure.
    if (mSurfacesList == 0)
        mSurfacesList = glGenLists(3);
    if (mSurfacesList == 0)
        return;
    if (mFrontIndices.empty()) {
        // Nothing to draw: empty lists (the driver must not read empty
        // buffers).
        for (unsigned face = 0; face < 2; ++face) {
            glNewList(mSurfacesList + face, GL_COMPILE);
            glEndList();
        }
        return;
    }
    // Texture coordinates are used only for filled polygons. The choice ends up in the compiled
    // list, so a later change of mode shows only after the lists are built again.
    const bool fill = drawPass().polygonMode == GVGLEnum::kFill;
    for (int face = 0; face < 2; ++face) {
        const bool front = face == 0;
        const std::vector<int> units = fill && ValidFace(face) ? vertexbuffers::TexturedUnits(m_mFaces[static_cast<size_t>(face)])
                                                               : std::vector<int>();
        // Both caps use the same triangles; seen from behind, their corners run the other way
        // round, so the back cap takes clockwise as its front.
        unsigned winding = front ? GL_CCW : GL_CW;
        if (mInvertNormals())
            winding = winding == GL_CCW ? GL_CW : GL_CCW;
        // Array pointers, client states and buffer bindings act at once and are not recorded;
        // glDrawElements copies the vertices it reads into the list. The buffers must therefore be
        // filled and bound before it, while playing the list needs none of them.
        glNewList(mSurfacesList + static_cast<unsigned>(face), GL_COMPILE);
        // The cap vertices have only x and y, so the list moves them to z = 1 or -1. The move at
        // the end has to stay the exact opposite, as no matrix is pushed.
        glTranslatef(0.0f, 0.0f, front ? 1.0f : -1.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        gl->glBindBuffer(GL_ARRAY_BUFFER, m_frontVertexBuffer);
        glVertexPointer(2, GL_FLOAT, 0, nullptr);
        gl->glBindBuffer(GL_ARRAY_BUFFER, front ? m_frontNormalBuffer : m_backNormalBuffer);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        vertexbuffers::EnableTexCoords(gl, units, front ? m_frontTexCoordsBuffer : m_backTexCoordsBuffer);
        glFrontFace(winding);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_frontIndexBuffer);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mFrontIndices.size()), GL_UNSIGNED_INT, nullptr);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        vertexbuffers::DisableTexCoords(units);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glTranslatef(0.0f, 0.0f, front ? -1.0f : 1.0f);
        glFrontFace(GL_CCW);
        glEndList();
    }
}

void GVGLPathExtrude::UploadWalls()
{
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    vertexbuffers::Upload(gl, m_extrudeIndexBuffer, GL_ELEMENT_ARRAY_BUFFER, mExtrudeIndices);
    vertexbuffers::Upload(gl, m_extrudeVertexBuffer, GL_ARRAY_BUFFER, mExtrudeVertices);
    vertexbuffers::Upload(gl, m_extrudeNormalBuffer, GL_ARRAY_BUFFER, mExtrudeNormals);
    vertexbuffers::Upload(gl, m_extrudeTexCoordsBuffer, GL_ARRAY_BUFFER, mExtrudeTexCoords);

    if (mSurfacesList == 0)
        mSurfacesList = glGenLists(3);
    if (mSurfacesList == 0)
        return;
    if (mExtrudeIndices.empty()) {
        glNewList(mSurfacesList + 2, GL_COMPILE);
        glEndList();
        return;
    }
    const std::vector<int> units = ValidFace(2) ? vertexbuffers::TexturedUnits(m_mFaces[2]) : std::vector<int>();
    glNewList(mSurfacesList + 2, GL_COMPILE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_extrudeNormalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_extrudeVertexBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    vertexbuffers::EnableTexCoords(gl, units, m_extrudeTexCoordsBuffer);
    glFrontFace(mFrontFace());
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_extrudeIndexBuffer);
    glDrawElements(GL_QUADS, static_cast<GLsizei>(mExtrudeIndices.size()), GL_UNSIGNED_INT, nullptr);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    vertexbuffers::DisableTexCoords(units);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFrontFace(GL_CCW);
    glEndList();
}

void GVGLPathExtrude::ReleaseVBOBuffers()
{
    // The front's index and vertex buffers serve the back cap as well, so the back adds only
    // normals and texture coordinates. The display lists are not released here.
    ReleaseVertexBuffers({&m_extrudeIndexBuffer, &m_extrudeVertexBuffer, &m_extrudeNormalBuffer, &m_extrudeTexCoordsBuffer,
                          &m_frontIndexBuffer, &m_frontVertexBuffer, &m_frontNormalBuffer, &m_frontTexCoordsBuffer,
                          &m_backNormalBuffer, &m_backTexCoordsBuffer});
}

// ---- drawing

void GVGLPathExtrude::DrawFaces()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    // Back, walls, then front: with blending, a face drawn later lies over the earlier ones, which
    // suits a view from the front.
    for (int face : {1, 2, 0}) {
        if (!ValidFace(face) || !m_mFaces[static_cast<size_t>(face)].on)
            continue;
        MakeTextureForFace(face);
        DrawFace(face);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GVGLPathExtrude::DrawFace(int face)
{
    if (mSurfacesList == 0 || face < 0 || face > 2)
        return;
    glCallList(mSurfacesList + static_cast<unsigned>(face));
}

// Plays the lists in the caller's order and, unlike DrawFaces(), sets up no textures. A face named
// twice is drawn twice.
void GVGLPathExtrude::DrawSelectedFaces(const std::vector<int>& faces)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int face : faces) {
        if (ValidFace(face) && m_mFaces[static_cast<size_t>(face)].on)
            DrawFace(face);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// ---- copy as mesh

std::optional<Dict> GVGLPathExtrude::CopySurfaces(const std::vector<int>& faces) const
{
    if (faces.empty())
        return std::nullopt;
    Dict d = GVGLObject::GetCastDict();
    d.erase(QStringLiteral("className"));
    const Array surfaces = GetSurfacesArray();
    Array copied;
    for (int face : faces) {
        // Numbers without a stored surface are left out, so the result can be shorter than the
        // request; its order is that of the request.
        if (face < 0 || face >= static_cast<int>(surfaces.size()))
            continue;
        Dict faceDict = surfaces[static_cast<size_t>(face)].toDict();
        CopySurface(face, faceDict);
        copied.emplace_back(std::move(faceDict));
    }
    d[QStringLiteral("mSurfacesArray")] = std::move(copied);
    return d;
}

// Reads the CPU arrays only, so no GL is needed once the geometry is made. Other keys in intoDict
// stay, and a face outside 0 to 2 changes nothing.
void GVGLPathExtrude::CopySurface(int face, Dict& intoDict) const
{
    auto xyz = [](float x, float y, float z) {
        return Value(Dict{{QStringLiteral("x"), Value(static_cast<double>(x))},
                          {QStringLiteral("y"), Value(static_cast<double>(y))},
                          {QStringLiteral("z"), Value(static_cast<double>(z))}});
    };
    auto uv = [](float u, float v) {
        return Value(Dict{{QStringLiteral("u"), Value(static_cast<double>(u))},
                          {QStringLiteral("v"), Value(static_cast<double>(v))}});
    };
    if (face == 0 || face == 1) {
        const float z = face == 0 ? 1.0f : -1.0f;
        intoDict[QStringLiteral("name")] = GetSurfaceName(face);
        Array vertexes, texCoords, normals, triangles;
        const size_t n = mFrontVertices.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            vertexes.push_back(xyz(mFrontVertices[i * 2], mFrontVertices[i * 2 + 1], z));
            texCoords.push_back(uv(mFrontTexCoords[i * 2], mFrontTexCoords[i * 2 + 1]));
            normals.push_back(xyz(0.0f, 0.0f, z));
        }
        const size_t count = mFrontIndices.size() - mFrontIndices.size() % 3;
        auto triangle = [](uint32_t a, uint32_t b, uint32_t c) {
            return Value(Dict{{QStringLiteral("a"), Value(static_cast<long long>(a))},
                              {QStringLiteral("b"), Value(static_cast<long long>(b))},
                              {QStringLiteral("c"), Value(static_cast<long long>(c))}});
        };
        if (face == 0) {
            for (size_t i = 0; i < count; i += 3)
                triangles.push_back(triangle(mFrontIndices[i], mFrontIndices[i + 1], mFrontIndices[i + 2]));
        } else {
            // From the end backwards: each triangle reversed.
            for (size_t i = count; i >= 3; i -= 3)
                triangles.push_back(triangle(mFrontIndices[i - 1], mFrontIndices[i - 2], mFrontIndices[i - 3]));
        }
        intoDict[QStringLiteral("vertexes")] = std::move(vertexes);
        intoDict[QStringLiteral("faces")] = std::move(triangles);
        intoDict[QStringLiteral("texCoords")] = std::move(texCoords);
        intoDict[QStringLiteral("normals")] = std::move(normals);
        intoDict[QStringLiteral("mDrawPrimitive")] = 4;
        return;
    }
    if (face == 2) {
        intoDict[QStringLiteral("name")] = GetSurfaceName(face);
        Array vertexes, texCoords, normals, groups;
        const size_t n = mExtrudeVertices.size() / 3;
        for (size_t i = 0; i < n; ++i) {
            vertexes.push_back(xyz(mExtrudeVertices[i * 3], mExtrudeVertices[i * 3 + 1], mExtrudeVertices[i * 3 + 2]));
            normals.push_back(xyz(mExtrudeNormals[i * 3], mExtrudeNormals[i * 3 + 1], mExtrudeNormals[i * 3 + 2]));
            texCoords.push_back(uv(mExtrudeTexCoords[i * 2], mExtrudeTexCoords[i * 2 + 1]));
        }
        static const char* const kNames[3] = {"a", "b", "c"};
        // The quad indices are passed on as one stream cut into threes, regardless of where a quad
        // ends: two quads, 8 indices, give groups of 3, 3 and 2. Joined in order the groups give
        // the stream back.
        for (size_t i = 0; i < mExtrudeIndices.size(); i += 3) {
            Dict g;
            for (size_t k = 0; k < 3 && i + k < mExtrudeIndices.size(); ++k)
                g[QString::fromLatin1(kNames[k])] = Value(static_cast<long long>(mExtrudeIndices[i + k]));
            groups.emplace_back(std::move(g));
        }
        intoDict[QStringLiteral("vertexes")] = std::move(vertexes);
        intoDict[QStringLiteral("faces")] = std::move(groups);
        intoDict[QStringLiteral("texCoords")] = std::move(texCoords);
        intoDict[QStringLiteral("normals")] = std::move(normals);
        intoDict[QStringLiteral("mDrawPrimitive")] = 7;
    }
}
