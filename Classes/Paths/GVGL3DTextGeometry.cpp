// The 3D text's geometry: caps tessellated into unique vertices and
// triangles, walls as vertex pairs and quads, made on the CPU into the
// per-face buffer records, then put into static buffers drawn through one
// display list per face when the object is next drawn.
#include "Classes/Paths/GVGL3DText.h"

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

namespace {

// Turns the stored cap and wall outlines into vertex records for the front, back and walls, and
// those records into display lists. CreateLists builds the caps before the walls and only marks
// the result as pending; the next draw call sends it to GL through UploadPendingFaces. Both
// builders write the same winding and half extents, so the walls' values stand whenever there are
// wall outlines. The back cap has no indices of its own: UploadFace and EmitFace borrow the
// front's, which ties the two caps to one vertex order. EmitFace reads the same records and needs
// no upload.
enum Face { kFront = 0, kBack = 1, kWalls = 2 };

// Half the sum of x(i) y(i+1) - x(i+1) y(i), the last point joined to the
// first; 1 for fewer than three points.
template <class Points, class X, class Y>
double textGeometrySignedArea(const Points& points, X x, Y y)
{
    // CreateFacesList compares its result with exactly this 1.0, so another fallback value would
    // change the winding it picks.
    if (points.size() < 3)
        return 1.0;
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(x(a)) * y(b) - static_cast<double>(x(b)) * y(a);
    }
    // Positive for counter-clockwise points with y up: (0,0), (2,0), (2,2), (0,2) sum to 8 and
    // give 4, the reverse order gives -4. A repeated point adds 0, so the doubled last point of a
    // cap outline does no harm.
    return sum * 0.5;
}

// Moves and scales points so the bounding box spans 0..2 on both axes;
// answers the half width and half height (0 without points).
struct Box {
    // The bounds start inside out, so the first point added sets both ends of both axes. This
    // works for coordinates within a million either way.
    double minX = 1e6, minY = 1e6, maxX = -1e6, maxY = -1e6;
    void add(double x, double y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Testing x is enough because add() always moves both axes. A single point is not empty; it
    // has a half width of 0.
    bool empty() const { return maxX < minX; }
    double halfWidth() const { return empty() ? 0.0 : (maxX - minX) / 2.0; }
    double halfHeight() const { return empty() ? 0.0 : (maxY - minY) / 2.0; }
    // Into 0..2; a flat axis stays at 0.
    double nx(double x) const { return halfWidth() > 0.0 ? (x - minX) / halfWidth() : 0.0; }
    // With y from 10 to 50 the half height is 20, so 30 becomes 1 and 50 becomes 2. The callers
    // take 1 off to reach -1..1, which puts a flat axis at -1. The test keeps a flat axis from
    // dividing by zero.
    double ny(double y) const { return halfHeight() > 0.0 ? (y - minY) / halfHeight() : 0.0; }
};

// Empties a record's geometry, keeping its buffer names for the next
// upload.
void clearRecord(GVVBORecord& r)
{
    r.indexCount = r.vertexCount = r.normalCount = r.texCoordCount = 0;
    r.indexes.clear();
    r.vertices.clear();
    r.normals.clear();
    r.texCoords.clear();
}

} // namespace

void GVGL3DText::CreateLists()
{
    if (!mEndMakeObject)
        return;
    // Assigned only when the count is wrong: new records would lose the buffer names that the old
    // ones keep for the next upload.
    if (m_mVBOs.size() != 3)
        m_mVBOs.assign(3, GVVBORecord());
    // The caps must go first. Without cap outlines CreateFacesList clears the walls' record too,
    // and with wall outlines CreateExtrudeList replaces the winding and extents written here.
    CreateFacesList();
    CreateExtrudeList();
    m_mVBOReady = true;
    m_mSpriteTime = -1;
}

// Empties the walls along with the caps. Only the original extents become 0; mSizeW2 and mSizeH2
// keep their last values.
void GVGL3DText::ClearGeometry()
{
    for (GVVBORecord& r : m_mVBOs)
        clearRecord(r);
    m_mOriginalSizeW2 = m_mOriginalSizeH2 = 0.0f;
}

// Expects the three records that CreateLists sets up, since it takes references to them at once.
void GVGL3DText::CreateFacesList()
{
    GVVBORecord& front = m_mVBOs[kFront];
    GVVBORecord& back = m_mVBOs[kBack];
    if (m_mVertexArray.empty()) {
        // A text without outlines (spaces only) shows nothing, and its
        // extent of 0 gives no ratio for the next text.
        ClearGeometry();
        // An empty text is still pending: the upload has to put empty lists in place of the
        // previous text's, or the old letters would go on being drawn.
        mUploadPending = true;
        return;
    }
    const double lastArea =
        textGeometrySignedArea(m_mVertexArray.back(), [](const auto& p) { return p[0]; }, [](const auto& p) { return p[1]; });
    // This choice lasts only for a text without wall outlines; otherwise CreateExtrudeList decides
    // again from the largest outline.
    mFrontFaceCounterClockWise = lastArea != 1.0;
    SetFrontFace();

    Box box;
    for (const CapOutline& cap : m_mVertexArray)
        for (const auto& p : cap)
            box.add(p[0], p[1]);
    m_mOriginalSizeW2 = mSizeW2 = static_cast<float>(box.halfWidth());
    m_mOriginalSizeH2 = mSizeH2 = static_cast<float>(box.halfHeight());

    // Every stored point but the last (a copy of the one before it).
    std::vector<PolygonTessellator::Contour> contours;
    contours.reserve(m_mVertexArray.size());
    for (const CapOutline& cap : m_mVertexArray) {
        PolygonTessellator::Contour c;
        c.reserve(cap.size());
        // Written as k + 1 < size because size() - 1 would wrap around for an empty outline.
        // Outlines of no points or one point give an empty contour.
        for (size_t k = 0; k + 1 < cap.size(); ++k)
            c.push_back({box.nx(cap[k][0]), box.ny(cap[k][1])});
        contours.push_back(std::move(c));
    }
    // With the non-zero rule a hole that runs against its outer contour counts to 0 and stays
    // open, as in an "O", while overlapping contours of the same direction are both filled.
    const PolygonTessellator::Result result =
        PolygonTessellator::Tessellate(contours, PolygonTessellator::WindingRule::NonZero, 1.0);
    // Errors are only reported; the triangles that did come back are still used.
    for (const auto& error : result.errors)
        qWarning("GVGL3DText Error Tessellation %d, %s", error.code, qPrintable(error.text));

    clearRecord(front);
    clearRecord(back);
    front.indexes.reserve(result.triangles.size());
    UniqueVertexIndex unique;
    unique.reserve(result.triangles.size());
    // Three corners in a row make a triangle, and corners at the same place share one vertex: a
    // square of two triangles has six corners but four vertices. The index has to match the order
    // in which new vertices are appended below.
    for (const auto& corner : result.triangles) {
        // Corners come in 0..2. A corner at 0.5 gets the position -0.5 and the texture coordinate
        // 0.25.
        const double x = corner[0] - 1.0;
        const double y = corner[1] - 1.0;
        bool isNew = false;
        const uint32_t index = unique.indexOf(x, y, &isNew);
        if (isNew) {
            const float u = static_cast<float>(corner[0] / 2.0);
            const float v = static_cast<float>(corner[1] / 2.0);
            front.vertices.insert(front.vertices.end(), {static_cast<float>(x), static_cast<float>(y), 1.0f});
            // Both caps get their vertices in the same order; this is what lets the back draw with
            // the front's indices.
            back.vertices.insert(back.vertices.end(), {static_cast<float>(x), static_cast<float>(y), -1.0f});
            front.texCoords.insert(front.texCoords.end(), {u, v});
            // Mirrored in u, 0.25 becoming 0.75, so an image reads the right way round when the
            // cap is seen from behind.
            back.texCoords.insert(back.texCoords.end(), {1.0f - u, v});
        }
        front.indexes.push_back(index);
    }
    // The back's count is set although its own index vector stays empty.
    front.indexCount = back.indexCount = static_cast<int>(front.indexes.size());
    front.vertexCount = back.vertexCount = static_cast<int>(front.vertices.size() / 3);
    front.texCoordCount = back.texCoordCount = front.vertexCount;
    mUploadPending = true;
}

void GVGL3DText::CreateExtrudeList()
{
    GVVBORecord& walls = m_mVBOs[kWalls];
    clearRecord(walls);
    if (m_mExtrudeArray.empty()) {
        mUploadPending = true;
        return;
    }
    // The outline of the largest area (the first of equal ones) decides
    // the winding: counter-clockwise fronts for clockwise outlines.
    double largest = -1.0;
    double areaOfLargest = 1.0;
    for (const WallOutline& wall : m_mExtrudeArray) {
        const double a = textGeometrySignedArea(wall, [](const OutlineWallVertex& v) { return v.x; },
                                    [](const OutlineWallVertex& v) { return v.y; });
        // The strict comparison keeps the first of equal areas, and the start at -1 lets even an
        // outline of area 0 be taken. For an outer contour of -50 and a hole of 20, -50 is kept
        // and the fronts are counter-clockwise.
        if (std::fabs(a) > largest) {
            largest = std::fabs(a);
            areaOfLargest = a;
        }
    }
    mFrontFaceCounterClockWise = areaOfLargest <= 0.0;
    SetFrontFace();
    const float sign = mFrontNormalFace();

    Box box;
    for (const WallOutline& wall : m_mExtrudeArray)
        for (const OutlineWallVertex& v : wall)
            box.add(v.x, v.y);
    m_mOriginalSizeW2 = mSizeW2 = static_cast<float>(box.halfWidth());
    m_mOriginalSizeH2 = mSizeH2 = static_cast<float>(box.halfHeight());

    // The index of the current outline's first vertex. Each point takes two vertices, so an
    // outline of m points moves it on by 2m.
    uint32_t base = 0;
    for (const WallOutline& wall : m_mExtrudeArray) {
        const size_t m = wall.size();
        double total = 0.0;
        for (size_t k = 1; k < m; ++k)
            total += std::hypot(static_cast<double>(wall[k].x) - wall[k - 1].x,
                                static_cast<double>(wall[k].y) - wall[k - 1].y);
        double along = 0.0;
        for (size_t k = 0; k < m; ++k) {
            const OutlineWallVertex& p = wall[k];
            if (k > 0)
                along += std::hypot(static_cast<double>(p.x) - wall[k - 1].x, static_cast<double>(p.y) - wall[k - 1].y);
            // The texture runs along the outline by length, not by point: segments of 3 and 1 give
            // 0, 0.75 and 1. An outline without length stays at 0.
            const float s = total > 0.0 ? static_cast<float>(along / total) : 0.0f;
            const float x = static_cast<float>(box.nx(p.x) - 1.0);
            const float y = static_cast<float>(box.ny(p.y) - 1.0);
            // The back vertex comes first and the front second, so even offsets lie at z = -1 and
            // odd ones at z = +1. The quads below rely on this.
            walls.vertices.insert(walls.vertices.end(), {x, y, -1.0f, x, y, 1.0f});
            walls.texCoords.insert(walls.texCoords.end(), {s, 1.0f, s, 0.0f});
            const float nx = -p.nx * sign;
            const float ny = p.ny * sign;
            walls.normals.insert(walls.normals.end(), {nx, ny, 0.0f, nx, ny, 0.0f});
        }
        for (size_t k = 1; k < m; ++k) {
            const uint32_t b = base + static_cast<uint32_t>(2 * k);
            // For the first outline k = 1 gives b = 2 and the quad 0, 1, 3, 2: up at the first
            // point, across, and down at the second. The last k adds a closing quad back to the
            // start, with three points 4, 5, 1, 0. An outline of one point makes no quad.
            walls.indexes.insert(walls.indexes.end(), {b - 2, b - 1, b + 1, b});
            if (k == m - 1)
                walls.indexes.insert(walls.indexes.end(), {b, b + 1, base + 1, base});
        }
        base += static_cast<uint32_t>(2 * m);
    }
    walls.indexCount = static_cast<int>(walls.indexes.size());
    walls.vertexCount = walls.normalCount = walls.texCoordCount = static_cast<int>(walls.vertices.size() / 3);
    mUploadPending = true;
}

// ---- GL

void GVGL3DText::UploadPendingFaces()
{
    if (!mUploadPending)
        return;
    GVGLTexture::SharedContextScope scope;
    // Without a context the pending flag stays set, so a later draw tries again.
    if (!scope.isValid())
        return;
    // Setting up the arrays around a list's compilation changes client
    // state at once (it is never recorded): the caller's is kept.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    bool uploaded = true;
    // UploadFace stands left of the && so that a failed face does not keep the next ones from
    // being tried. The front has to come before the back, whose list reads the front's index
    // buffer.
    for (int face : {kFront, kBack, kWalls})
        uploaded = UploadFace(face) && uploaded;
    glPopClientAttrib();
    // After one failure the three faces are all uploaded again next time.
    mUploadPending = !uploaded;
}

bool GVGL3DText::UploadFace(int face)
{
    if (m_mVBOs.size() != 3)
        return false;
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return false;
    QOpenGLFunctions* gl = context->functions();
    GVVBORecord& r = m_mVBOs[static_cast<size_t>(face)];
    // The back cap draws with the front cap's indices.
    GVVBORecord& indexRecord = face == kBack ? m_mVBOs[kFront] : r;

    // Three names in a row, one per face, so a face's list is the first name plus its number. 0
    // means that GL gave none.
    if (mSurfacesList == 0)
        mSurfacesList = glGenLists(3);
    if (mSurfacesList == 0)
        return false;
    const unsigned list = mSurfacesList + static_cast<unsigned>(face);
    // An empty list replaces what an earlier build compiled, and counts as success.
    if (indexRecord.indexes.empty() || r.vertices.empty()) {
        glNewList(list, GL_COMPILE);
        glEndList();
        return true;
    }
    if (face != kBack)
        vertexbuffers::Upload(gl, r.indexBuffer, GL_ELEMENT_ARRAY_BUFFER, r.indexes);
    vertexbuffers::Upload(gl, r.vertexBuffer, GL_ARRAY_BUFFER, r.vertices);
    vertexbuffers::Upload(gl, r.texCoordBuffer, GL_ARRAY_BUFFER, r.texCoords);
    if (face == kWalls)
        vertexbuffers::Upload(gl, r.normalBuffer, GL_ARRAY_BUFFER, r.normals);

    // Client state is not recorded in a list: the arrays are read while
    // the list compiles, so they are set up around it.
    const std::vector<int> units =
        ValidFace(face) ? vertexbuffers::TexturedUnits(m_mFaces[static_cast<size_t>(face)]) : std::vector<int>();
    glNewList(list, GL_COMPILE);
    glEnableClientState(GL_VERTEX_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, r.vertexBuffer);
    // With a buffer bound the null pointer means offset 0 in that buffer, so the bind has to come
    // before the pointer call.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    if (face == kWalls) {
        glEnableClientState(GL_NORMAL_ARRAY);
        gl->glBindBuffer(GL_ARRAY_BUFFER, r.normalBuffer);
        glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    // The textured units are fixed when the list compiles; a face that gains a texture on another
    // unit needs its list compiled again.
    vertexbuffers::EnableTexCoords(gl, units, r.texCoordBuffer);
    glClientActiveTexture(GL_TEXTURE0);
    if (face == kWalls) {
        glFrontFace(mFrontFace());
    } else {
        // The back cap repeats the front's vertex order, so it needs its own winding and normal to
        // face the other way.
        glFrontFace(face == kFront ? mFrontFace() : mBackFace());
        glNormal3f(0.0f, 0.0f, face == kFront ? mFrontNormalFace() : mBackNormalFace());
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexRecord.indexBuffer);
    glDrawElements(face == kWalls ? GL_QUADS : GL_TRIANGLES, static_cast<GLsizei>(indexRecord.indexes.size()),
                   GL_UNSIGNED_INT, nullptr);
    // Unbound again, since with a buffer bound later client-memory pointers would be taken as
    // offsets.
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    vertexbuffers::DisableTexCoords(units);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Recorded in the list, so each call leaves GL's default winding behind it.
    glFrontFace(GL_CCW);
    glEndList();
    return true;
}

// ---- drawing

void GVGL3DText::DrawFaces()
{
    UploadPendingFaces();
    glPushMatrix();
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int face : {kFront, kBack, kWalls}) {
        if (!ValidFace(face) || !m_mFaces[static_cast<size_t>(face)].on)
            continue;
        // The list holds geometry and no texture, so the face's texture is set up before the list
        // is called.
        MakeTextureForFace(face);
        DrawFace(face);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

void GVGL3DText::DrawFace(int face)
{
    // Draws without looking at the face's "on" flag; that test belongs to the callers. Once
    // everything is uploaded, this call returns at once.
    UploadPendingFaces();
    if (mSurfacesList == 0 || face < 0 || face > 2)
        return;
    glCallList(mSurfacesList + static_cast<unsigned>(face));
}

// Draws in the order given and sets up no textures, unlike DrawFaces.
void GVGL3DText::DrawSelectedFaces(const std::vector<int>& faces)
{
    UploadPendingFaces();
    glPushMatrix();
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int face : faces) {
        if (ValidFace(face) && m_mFaces[static_cast<size_t>(face)].on)
            DrawFace(face);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

// ---- the geometry as primitives

void GVGL3DText::EmitFace(int face, GeometrySink& sink) const
{
    if (face < 0 || face > 2 || m_mVBOs.size() != 3)
        return;
    const GVVBORecord& r = m_mVBOs[static_cast<size_t>(face)];
    const std::vector<unsigned>& indexes = face == kBack ? m_mVBOs[kFront].indexes : r.indexes;
    const size_t vertexCount = r.vertices.size() / 3;
    if (indexes.empty() || vertexCount == 0)
        return;
    // Winding is state outside the primitive, so it goes to the sink before begin().
    sink.frontFace(face == kBack ? mBackFace() : mFrontFace());
    sink.begin(face == kWalls ? GL_QUADS : GL_TRIANGLES);
    if (face != kWalls)
        sink.normal(0.0f, 0.0f, face == kFront ? mFrontNormalFace() : mBackNormalFace());
    for (unsigned i : indexes) {
        if (i >= vertexCount)
            continue;
        // Walls send a normal per vertex; a flat cap needs just the one sent above.
        if (face == kWalls)
            sink.normal(&r.normals[i * 3]);
        sink.texCoord(0, r.texCoords[i * 2], r.texCoords[i * 2 + 1]);
        sink.vertex(&r.vertices[i * 3]);
    }
    sink.end();
}

void GVGL3DText::EmitFaces(GeometrySink& sink) const
{
    for (int face : {kFront, kBack, kWalls}) {
        if (ValidFace(face) && m_mFaces[static_cast<size_t>(face)].on)
            EmitFace(face, sink);
    }
}
