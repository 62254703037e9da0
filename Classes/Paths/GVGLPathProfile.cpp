// The path's ribbon and tube: vertex, normal, texture-coordinate and index
// arrays built on the CPU from the time codes into the buffer records of
// the three faces, then uploaded as static buffers with 32-bit indices;
// the drawing of the faces, the editing overlay and the local matrices.
#include "Classes/Paths/GVGLPath.h"

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/VertexBufferArrays.h"
#include "Platform/PlayerFlavour.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

void push3(std::vector<float>& v, const float p[3])
{
    v.insert(v.end(), {p[0], p[1], p[2]});
}

void push3(std::vector<float>& v, float x, float y, float z)
{
    v.insert(v.end(), {x, y, z});
}

// Empties the CPU arrays and the counts only. The GL buffer names stay, so the next upload works
// on the same names.
void resetRecord(GVVBORecord& r)
{
    r.indexes.clear();
    r.vertices.clear();
    r.normals.clear();
    r.texCoords.clear();
    r.colors.clear();
    r.indexCount = r.vertexCount = r.normalCount = r.texCoordCount = 0;
    r.count1 = r.count2 = 0;
}

// An empty array makes no buffer.
void upload(QOpenGLFunctions* gl, unsigned& name, unsigned target, const void* data, size_t bytes)
{
    if (bytes != 0)
        vertexbuffers::Upload(gl, name, target, data, bytes);
}

template <class T>
void freeVector(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

} // namespace

// ---- building

void GVGLPath::CreateLists()
{
    if (!mEndMakeObject)
        return;
    // Neither case has a surface to build. The buffers are released before the records are
    // replaced, because the records hold their names and assign() would lose them.
    if (m_mEmptyPolyline || m_mPathProfileKind == kProfileLine) {
        ReleaseVBOs();
        m_mVBOs.assign(3, GVVBORecord());
        return;
    }
    if (m_mPathProfileKind == kProfileStrip)
        CreateListStrip();
    else if (m_mPathProfileKind == kProfileTube)
        CreateListCircle();
}

bool GVGLPath::BeginProfileRecords()
{
    // The flag goes down before the wait and the clearing: DrawFace() returns while it is false,
    // and UploadVBOs() raises it at its end. An empty polyline still gets its records cleared; the
    // builders then stop without uploading.
    m_mVBOReady = false;
    WaitForPendingDrawing();
    if (m_mVBOs.size() < 3)
        m_mVBOs.resize(3);
    for (GVVBORecord& r : m_mVBOs)
        resetRecord(r);
    return !m_mEmptyPolyline;
}

// Sets the counts that drawing relies on once UploadVBOs() has freed the arrays. For S = 8 and N =
// 10 the tube has 288 indices, with count1 = 32 for the quads of one ring and count2 = 256 where
// the last such group starts.
void GVGLPath::FinishTubeRecords(int tubeVertexCount, int S, int N)
{
    GVVBORecord& tube = m_mVBOs[0];
    tube.indexCount = static_cast<int>(tube.indexes.size());
    tube.vertexCount = tube.normalCount = tube.texCoordCount = tubeVertexCount;
    tube.count1 = S * 4;
    tube.count2 = tube.indexCount - S * 4;
    for (GVVBORecord* cap : {&m_mVBOs[1], &m_mVBOs[2]}) {
        // The caps have no vertices of their own and index the tube's. CapFirstIndex() reads
        // count1 as the corners of a ring and count2 + 1 as the start of the last ring: 8 and 72
        // for S = 8 and N = 10.
        cap->indexCount = S * N;
        cap->vertexCount = tube.vertexCount;
        cap->normalCount = static_cast<int>(cap->normals.size() / 3);
        cap->texCoordCount = static_cast<int>(cap->texCoords.size() / 2);
        cap->count1 = S;
        cap->count2 = S * N - 1 - S;
    }
}

// Lays two vertices per time code, half the width to either side along frameN1, with frameN2 as
// the normal of both. With uploadNow false the filled arrays stay in the records, since uploading
// frees them.
void GVGLPath::CreateListStrip(bool uploadNow)
{
    if (!BeginProfileRecords())
        return;
    const int N = mTotPointsPathTimeCode();
    GVVBORecord& face = m_mVBOs[0];
    face.vertices.reserve(static_cast<size_t>(N) * 6);
    face.normals.reserve(static_cast<size_t>(N) * 6);
    face.texCoords.reserve(static_cast<size_t>(N) * 4);
    face.indexes.reserve(static_cast<size_t>(std::max(N - 1, 0)) * 4);
    for (int k = 0; k < N; ++k) {
        const TimeCodeSample& s = m_mPathsTimeCode[static_cast<size_t>(k)];
        const TimeCodeSample& frame = m_mLinkPoints[static_cast<size_t>(k)];
        const float h = ParameterAt(72, k) * 0.5f;
        float b[3], a[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = s.point[i] - h * frame.frameN1[i];
            a[i] = s.point[i] + h * frame.frameN1[i];
        }
        push3(face.vertices, b);
        push3(face.vertices, a);
        push3(face.normals, frame.frameN2);
        push3(face.normals, frame.frameN2);
        const float u = static_cast<float>(k) / static_cast<float>(N);
        face.texCoords.insert(face.texCoords.end(), {u, 1.0f, u, 0.0f});
        if (k < N - 1) {
            // Time code k owns the vertices 2k and 2k + 1, so k = 1 gives the quad 2, 3, 5, 4. A
            // path end still writes four indices, as a quad without area, because FaceIndexRange()
            // counts on four for each time code.
            const unsigned i = static_cast<unsigned>(2 * k);
            // No quad joins the end of one path to the next.
            if (s.pathEnd)
                face.indexes.insert(face.indexes.end(), {i, i + 1, i + 1, i});
            else
                face.indexes.insert(face.indexes.end(), {i, i + 1, i + 3, i + 2});
        }
    }
    face.indexCount = static_cast<int>(face.indexes.size());
    face.vertexCount = face.normalCount = face.texCoordCount = 2 * N;
    face.count1 = 4;
    face.count2 = face.indexCount - 4;
    if (uploadNow)
        UploadVBOs();
}

// Sweeps a ring of S + 1 vertices along the path. The last lies on the first but has v = 1 instead
// of 0, so the texture does not run backwards across the seam.
void GVGLPath::CreateListCircle(bool uploadNow)
{
    if (!mSmoothSurface) {
        CreateListCircleFlat(uploadNow);
        return;
    }
    if (!BeginProfileRecords())
        return;
    const int N = mTotPointsPathTimeCode();
    const int S = std::max(mSlices, 1);
    const int faces = mTotSurfaces();
    const double step = 2.0 * M_PI / S;
    GVVBORecord& tube = m_mVBOs[0];
    GVVBORecord& start = m_mVBOs[1];
    GVVBORecord& end = m_mVBOs[2];
    const size_t ring = static_cast<size_t>(S + 1);
    tube.vertices.reserve(ring * N * 3);
    tube.normals.reserve(ring * N * 3);
    tube.texCoords.reserve(ring * N * 2);
    tube.indexes.reserve(static_cast<size_t>(std::max(N - 1, 0)) * S * 4);
    for (int k = 0; k < N; ++k) {
        const TimeCodeSample& s = m_mPathsTimeCode[static_cast<size_t>(k)];
        const TimeCodeSample& frame = m_mLinkPoints[static_cast<size_t>(k)];
        const float r = ParameterAt(72, k) * 0.5f;
        const float u = static_cast<float>(k) / static_cast<float>(N);
        for (int j = 0; j <= S; ++j) {
            const double theta = j * step;
            const float c = static_cast<float>(std::cos(theta));
            const float sn = static_cast<float>(std::sin(theta));
            float p[3], n[3];
            // A circle of radius r in the plane of frameN2 and frameN1: angle 0 lies on frameN2,
            // and with S = 4, j = 1 is a quarter turn and lies on frameN1.
            for (int i = 0; i < 3; ++i)
                p[i] = s.point[i] + r * (c * frame.frameN2[i] + sn * frame.frameN1[i]);
            // The normal points straight out from the path and is shared by the quads on both
            // sides of the vertex, which shades the tube as round.
            NormalizedDifference3(p, s.point, n);
            push3(tube.vertices, p);
            push3(tube.normals, n);
            tube.texCoords.insert(tube.texCoords.end(), {u, static_cast<float>(theta / (2.0 * M_PI))});
            // Every vertex has cap normals and coordinates; the caps' index
            // lists take the first S of each ring.
            if (faces >= 2) {
                // A polygon closes itself, so the doubled seam vertex is left out: S = 4 and k = 2
                // give 10, 11, 12, 13. Every time code gets its ring because a cap can sit on any
                // of them, depending on the drawn range.
                if (j < S)
                    start.indexes.push_back(static_cast<unsigned>(k * (S + 1) + j));
                push3(start.normals, -s.tangent[0], -s.tangent[1], -s.tangent[2]);
                start.texCoords.insert(start.texCoords.end(), {sn * 0.5f + 0.5f, c * 0.5f + 0.5f});
            }
            // The end record gets normals only; DrawFace() takes its indices and texture
            // coordinates from the start record and its vertices from the tube.
            if (faces >= 3)
                push3(end.normals, s.tangent);
        }
        if (k < N - 1) {
            // For S = 4 the first quad is 0, 1, 6, 5. Collapsed quads are still written, so each
            // time code but the last has S * 4 indices and FaceIndexRange() can find a ring by
            // multiplying.
            const unsigned a = static_cast<unsigned>(k * (S + 1));
            // At a path end the quad collapses onto its own ring.
            const unsigned b = s.pathEnd ? a : static_cast<unsigned>((k + 1) * (S + 1));
            for (int j = 0; j < S; ++j) {
                const unsigned jj = static_cast<unsigned>(j);
                tube.indexes.insert(tube.indexes.end(), {a + jj, a + jj + 1, b + jj + 1, b + jj});
            }
        }
    }
    FinishTubeRecords(static_cast<int>(ring) * N, S, N);
    if (uploadNow)
        UploadVBOs();
}

// Gives each of the S sides its own pair of vertices, 2 S in a ring, because neighbouring sides
// have different normals and cannot share a corner.
void GVGLPath::CreateListCircleFlat(bool uploadNow)
{
    if (!BeginProfileRecords())
        return;
    const int N = mTotPointsPathTimeCode();
    const int S = std::max(mSlices, 1);
    const int faces = mTotSurfaces();
    const double step = 2.0 * M_PI / S;
    GVVBORecord& tube = m_mVBOs[0];
    GVVBORecord& start = m_mVBOs[1];
    GVVBORecord& end = m_mVBOs[2];
    for (int k = 0; k < N; ++k) {
        const TimeCodeSample& s = m_mPathsTimeCode[static_cast<size_t>(k)];
        const TimeCodeSample& frame = m_mLinkPoints[static_cast<size_t>(k)];
        const float r = ParameterAt(72, k) * 0.5f;
        const float u = static_cast<float>(k) / static_cast<float>(N);
        auto at = [&](double theta, float p[3]) {
            const float c = static_cast<float>(std::cos(theta));
            const float sn = static_cast<float>(std::sin(theta));
            for (int i = 0; i < 3; ++i)
                p[i] = s.point[i] + r * (c * frame.frameN2[i] + sn * frame.frameN1[i]);
        };
        for (int j = 0; j < S; ++j) {
            float middle[3], n[3];
            // The direction at the middle of the side goes to both its edges, so it is lit as one
            // plane: with S = 4, side 0 spans 0 to 90 degrees and takes the normal at 45.
            at(j * step + step / 2.0, middle);
            NormalizedDifference3(middle, s.point, n);
            for (int side = 0; side < 2; ++side) {
                const double theta = (j + side) * step;
                float p[3];
                at(theta, p);
                push3(tube.vertices, p);
                push3(tube.normals, n);
                tube.texCoords.insert(tube.texCoords.end(), {u, static_cast<float>(theta / (2.0 * M_PI))});
                if (faces >= 2) {
                    push3(start.normals, -s.tangent[0], -s.tangent[1], -s.tangent[2]);
                    start.texCoords.insert(start.texCoords.end(), {static_cast<float>(std::sin(theta)) * 0.5f + 0.5f,
                                                                   static_cast<float>(std::cos(theta)) * 0.5f + 0.5f});
                }
                if (faces >= 3)
                    push3(end.normals, s.tangent);
            }
            // The first vertex of each side is enough for the cap, as the second lies on the next
            // side's first: S = 4 and k = 1 give 8, 10, 12, 14.
            if (faces >= 2)
                start.indexes.push_back(static_cast<unsigned>(k * 2 * S + 2 * j));
        }
        if (k < N - 1) {
            const unsigned a = static_cast<unsigned>(k * 2 * S);
            const unsigned b = s.pathEnd ? a : static_cast<unsigned>((k + 1) * 2 * S);
            for (int j = 0; j < S; ++j) {
                const unsigned jj = static_cast<unsigned>(2 * j);
                tube.indexes.insert(tube.indexes.end(), {a + jj, a + jj + 1, b + jj + 1, b + jj});
            }
        }
    }
    FinishTubeRecords(2 * S * N, S, N);
    if (uploadNow)
        UploadVBOs();
}

void GVGLPath::UploadVBOs()
{
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return; // without GL the arrays stay for whoever reads them
    QOpenGLFunctions* gl = context->functions();
    for (GVVBORecord& r : m_mVBOs) {
        upload(gl, r.indexBuffer, GL_ELEMENT_ARRAY_BUFFER, r.indexes.data(), r.indexes.size() * sizeof(unsigned));
        upload(gl, r.vertexBuffer, GL_ARRAY_BUFFER, r.vertices.data(), r.vertices.size() * sizeof(float));
        upload(gl, r.normalBuffer, GL_ARRAY_BUFFER, r.normals.data(), r.normals.size() * sizeof(float));
        upload(gl, r.texCoordBuffer, GL_ARRAY_BUFFER, r.texCoords.data(), r.texCoords.size() * sizeof(float));
        // From here on only the counts tell how much was built; code that wants the arrays
        // themselves has to build with uploadNow false.
        freeVector(r.indexes);
        freeVector(r.vertices);
        freeVector(r.normals);
        freeVector(r.texCoords);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_mVBOReady = true;
}

// ---- index ranges

std::pair<int, int> GVGLPath::FaceIndexRange(float start, float end) const
{
    if (m_mVBOs.empty())
        return {-1, -1};
    const GVVBORecord& r = m_mVBOs[0];
    const int N = mTotPointsPathTimeCode();
    if (r.indexCount <= 0 || N < 1)
        return {-1, -1};
    const int perSample = r.count1;
    // The fractions are cut down to whole time codes. With N = 11 and four indices a step, 0.25 to
    // 0.75 runs from time code 2 to 7: indices 8 to 27, both included, which are five quads.
    const int first = std::clamp(static_cast<int>(std::trunc((N - 1) * start)) * perSample, 0, r.indexCount - 1);
    const int last = std::clamp(static_cast<int>(std::trunc((N - 1) * end)) * perSample - 1, 0, r.indexCount - 1);
    // Clamping turns a last of -1 into 0, which would look like one index to draw, so the
    // unclamped value is tested again.
    if (last < first || static_cast<int>(std::trunc((N - 1) * end)) * perSample - 1 < 0)
        return {-1, -1};
    return {first, last};
}

// Finds where the ring of the start cap (face 1) or the end cap begins in the index list both
// share. The result is -1 when there is no tube, nothing was built or the drawn part is shorter
// than a thousandth.
int GVGLPath::CapFirstIndex(int face, float start, float end) const
{
    if (m_mVBOs.size() < 2 || m_mPathProfileKind != kProfileTube || end - start < 0.001f)
        return -1;
    const GVVBORecord& cap = m_mVBOs[1];
    const int S = cap.count1;
    if (S <= 0 || cap.indexCount <= 0)
        return -1;
    // The caps sit on the rings where the drawn part of the tube starts
    // and ends: ring trunc((N - 1) p) of S (N - 1) + 1 ring starts (the
    // stored last start, S N - 1 - S, falls one ring short at the end).
    const int ringStarts = cap.count2 + 1;
    const float p = face == 1 ? start : end;
    // The value is then rounded down to the start of its ring. With S = 8 and N = 10 there are 72
    // steps: 0.5 gives 36, then 32, which is ring 4, and 1 gives 72, the last ring.
    const int q = static_cast<int>(std::trunc(static_cast<double>(ringStarts) * std::clamp(p, 0.0f, 1.0f)));
    const int s = q - q % S;
    return std::clamp(s, 0, ringStarts);
}

// ---- drawing

void GVGLPath::DrawFaces()
{
    if (mDetectClickOnPoint())
        CalculateBasicMatrix();
    if (m_mBezierPath.empty() || m_mSpriteTime >= mTotPointsPathTimeCode())
        return;
    m_mDrawingCameraHorto = false; // the stage view's camera tells, once it exists
    const float* p = m_mTimeParameters;
    if (!m_mEmptyPolyline && m_mVBOReady && p && p[72] != 0.0f) {
        // Percentages become fractions, 25 to 0.25. DrawFace() reads them from the members, also
        // when called by DrawSelectedFaces(), which does not set them and so uses the values of
        // the last DrawFaces().
        m_mStripStartPerc = std::clamp(p[70] * 0.01f, 0.0f, 1.0f);
        m_mStripEndPerc = std::clamp(p[71] * 0.01f, 0.0f, 1.0f);
        DrawFace(0);
        DrawFace(1);
        DrawFace(2);
    }
    if (!(isSelected() || mSelectedMulti()))
        return;

    // The editing overlay.
    glShadeModel(GL_FLAT);
    glLineWidth(1.05f);
    glPointSize(8.0f);
    glDisable(GL_LIGHTING);
    ResetTex();
    if (!m_mEmptyPolyline) {
        // The temporary array lives until the end of the whole statement, so the pointer to the
        // default orange is still valid while glColor4fv reads it.
        glColor4fv(mStrokeColor() ? mStrokeColor() : std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f}.data());
        glBegin(GL_LINES);
        for (size_t k = 0; k + 1 < m_mPathsTimeCode.size(); ++k) {
            if (m_mPathsTimeCode[k].pathEnd)
                continue;
            glVertex3fv(m_mPathsTimeCode[k].point);
            glVertex3fv(m_mPathsTimeCode[k + 1].point);
        }
        glEnd();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    for (const PathRecord& path : m_mBezierPath)
        for (const PathNode& n : path.nodes)
            glVertex3fv(n.po);
    glEnd();
    if (PathNode* n = mSelectedNode()) {
        PathNode* brother = mSelectedBrotherNode();
        // The line runs from c1 through the node to the brother's c2; without a brother only the
        // first half is drawn.
        glBegin(GL_LINE_STRIP);
        glVertex3fv(n->c1);
        glVertex3fv(n->po);
        if (brother)
            glVertex3fv(brother->c2);
        glEnd();
        glBegin(GL_POINTS);
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glVertex3fv(n->c1);
        if (brother) {
            glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
            glVertex3fv(brother->c2);
        }
        glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
        glVertex3fv(n->po);
        glEnd();
    }
    if (gShowPathLinkPoint && !m_mEmptyPolyline && m_mSpriteTime >= 0
        && m_mSpriteTime < static_cast<int>(m_mLinkPoints.size())) {
        glColor4f(1.0f, 0.0f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3fv(m_mLinkPoints[static_cast<size_t>(m_mSpriteTime)].point);
        glEnd();
    }
    if (drawPass().showAnchorPoint) {
        glDisable(GL_DEPTH_TEST);
        glPointSize(8.0f);
        glColor4f(0.0f, 0.6f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glEnd();
    }
}

void GVGLPath::DrawFace(int face)
{
    // The range tests come first because the last test indexes m_mFaces. DrawFaces() relies on
    // them, as it asks for faces 0, 1 and 2 whatever the profile has.
    if (face < 0 || face >= mTotSurfaces() || face >= static_cast<int>(m_mVBOs.size()) || !m_mFaces[static_cast<size_t>(face)].on)
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !m_mVBOReady)
        return;
    QOpenGLFunctions* gl = context->functions();
    const GVVBORecord& tube = m_mVBOs[0];
    const GVFaceRecord& record = m_mFaces[static_cast<size_t>(face)];
    std::vector<int> units;
    // Notes the units it enabled so that unbind() turns off exactly those; with no buffer or no
    // filled polygons the list stays empty.
    auto bindTexCoords = [&](unsigned buffer) {
        if (drawPass().polygonMode != GVGLEnum::kFill || buffer == 0)
            return;
        const std::vector<int> textured = vertexbuffers::TexturedUnits(record);
        vertexbuffers::EnableTexCoords(gl, textured, buffer);
        units.insert(units.end(), textured.begin(), textured.end());
    };
    auto unbind = [&]() {
        vertexbuffers::DisableTexCoords(units);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFrontFace(GL_CCW);
    };

    if (face == 0) {
        const auto [first, last] = FaceIndexRange(m_mStripStartPerc, m_mStripEndPerc);
        if (first < 0 || tube.vertexBuffer == 0 || tube.indexBuffer == 0)
            return;
        MakeTextureForFace(0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        gl->glBindBuffer(GL_ARRAY_BUFFER, tube.vertexBuffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        gl->glBindBuffer(GL_ARRAY_BUFFER, tube.normalBuffer);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        bindTexCoords(tube.texCoordBuffer);
        glFrontFace(mFrontFace());
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, tube.indexBuffer);
        // The last argument is a byte offset into the bound index buffer, not an address: with
        // 4-byte indices, first = 8 starts at byte 32.
        glDrawElements(GL_QUADS, last - first + 1, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(unsigned)));
        unbind();
        return;
    }
    // Caps.
    const int s = CapFirstIndex(face, m_mStripStartPerc, m_mStripEndPerc);
    const GVVBORecord& startCap = m_mVBOs[1];
    const GVVBORecord& cap = m_mVBOs[static_cast<size_t>(face)];
    if (s < 0 || startCap.indexBuffer == 0 || cap.normalBuffer == 0 || s + startCap.count1 > startCap.indexCount)
        return;
    float* p = m_mTimeParameters;
    // For a cap, MakeTextureForFace() runs with parameters 73 and 74 at 0, and the stored values
    // return after drawing. A return added in between would leave them at 0.
    const float saved73 = p ? p[73] : 0.0f;
    const float saved74 = p ? p[74] : 0.0f;
    if (p)
        p[73] = p[74] = 0.0f;
    MakeTextureForFace(face);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, tube.vertexBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, cap.normalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    bindTexCoords(startCap.texCoordBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, startCap.indexBuffer);
    glDrawElements(GL_POLYGON, startCap.count1, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(s) * sizeof(unsigned)));
    unbind();
    if (p) {
        p[73] = saved73;
        p[74] = saved74;
    }
}

void GVGLPath::DrawSelectedFaces(const std::vector<int>& faces)
{
    if (m_mBezierPath.empty() || m_mBezierPath[0].nodes.empty() || m_mSpriteTime >= mTotPointsPathTimeCode())
        return;
    const float* p = m_mTimeParameters;
    if (m_mEmptyPolyline || !m_mVBOReady || !p || p[72] == 0.0f)
        return;
    for (int face : faces) {
        if (face >= 0 && face < mTotSurfaces() && m_mFaces[static_cast<size_t>(face)].on)
            DrawFace(face);
    }
}

void GVGLPath::DrawStrokeLines()
{
    if (platform::isPlayer())
        return;
    GVGLObject::DrawStrokeLines();
}

// Calculates on the GL matrix stack, so it needs a current context; without one, or without time
// parameters, it stops after GetMatrices().
void GVGLPath::CalculateBasicMatrix()
{
    GetMatrices();
    const float* p = m_mTimeParameters;
    if (!p || !QOpenGLContext::currentContext())
        return;
    // The inverse view matrix takes the camera out of the model matrix. mModelInvMatrix holds that
    // product, and its inverse goes to mWorldToLocalMatrix.
    MultiplyMatrix4x4(mModelInvMatrix.data(), drawPass().viewMatrix.GetInverseViewMatrix(), mModelMatrix().data());
    InvertMatrix4x4(mModelInvMatrix.data(), mWorldToLocalMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    // Push and pop keep the caller's modelview matrix unchanged, so the result has to be read back
    // before the pop.
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(p[0], p[1], p[2]);
    // Moving to p[9], p[10], p[11] before the turns and back after them makes that point the
    // centre of rotation. Each call multiplies on the right, so a vertex is turned by p[5] first,
    // then p[3], then p[4].
    glTranslatef(p[9], p[10], p[11]);
    glRotatef(p[4], 0.0f, 1.0f, 0.0f);
    glRotatef(p[3], 1.0f, 0.0f, 0.0f);
    glRotatef(p[5], 0.0f, 0.0f, 1.0f);
    glTranslatef(-p[9], -p[10], -p[11]);
    // A value of 50 moves nothing; with p[6] = 200, p[12] = 0 shifts by 100 and p[12] = 100 by
    // -100.
    glTranslatef((p[12] - 50.0f) / -100.0f * p[6], (p[13] - 50.0f) / -100.0f * p[7],
                 (p[14] - 50.0f) / -100.0f * p[8]);
    glScalef(mSizeW2, mSizeH2, mSizeD2);
    if (m_mLinkedSprite && mLookAhead() >= 0)
        glMultMatrixd(mLinkedSpriteRotationMatrix.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, mLocModelMatrix.data());
    InvertMatrix4x4(mLocModelMatrix.data(), mLocModelInvMatrix.data());
    glPopMatrix();
}
