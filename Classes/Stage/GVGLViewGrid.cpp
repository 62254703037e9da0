// Reference grids (one display list per view camera, made from the
// preferences' "gridDict") and the flat overlays drawn over a frame.
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/GVGridSettings.h"

#include <QDebug>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <initializer_list>


namespace {


// Takes an error the caller has already fetched, because glGetError clears the flag it returns.
// Callers must pass it straight after the GL call named in `call`, or the message blames the wrong
// one.
void logGLError(const char* call, GLenum err)
{
    switch (err) {
    case GL_NO_ERROR: return;
    case GL_INVALID_ENUM: qWarning("%s GL_INVALID_ENUM %d", call, int(err)); return;
    case GL_INVALID_VALUE: qWarning("%s GL_INVALID_VALUE %d", call, int(err)); return;
    case GL_INVALID_OPERATION: qWarning("%s GL_INVALID_OPERATION %d", call, int(err)); return;
    case GL_OUT_OF_MEMORY: qWarning("%s GL_OUT_OF_MEMORY %d", call, int(err)); return;
    default: qWarning("%s UNKNOWN err %d", call, int(err)); return;
    }
}

void setColor(float r, float g, float b) { glColor4f(r, g, b, 1.0f); }

// Compiles a flat grid's lines as one array draw; place(u, v, out) puts
// the point (u, v) of the plane into 3D.
template <typename Place>
void flatGridLines(const GVGridAxis& a, const GVGridAxis& b, bool whiteZeroLine, Place place)
{
    // `points` holds four floats per segment, the (u, v) of one end and then of the other, while
    // `greys` holds one shade per segment. Segment 2's second end is therefore read from
    // points[10] and points[11], with its shade in greys[2].
    const GVGridLines lines = GVGridSettings::FlatLines(a, b, whiteZeroLine);
    std::vector<float> xyz;
    std::vector<float> rgba;
    // Four plane coordinates per segment become six in space, hence the 3/2. Each grey grows into
    // two RGBA colours, eight floats. One segment thus reserves 6 and 8, exactly what the loop
    // appends.
    xyz.reserve(lines.points.size() * 3 / 2);
    rgba.reserve(lines.greys.size() * 8);
    for (int s = 0; s < lines.segmentCount(); ++s) {
        for (int e = 0; e < 2; ++e) {
            float p[3];
            place(lines.points[static_cast<size_t>(s * 4 + e * 2)], lines.points[static_cast<size_t>(s * 4 + e * 2 + 1)], p);
            xyz.insert(xyz.end(), p, p + 3);
            const float g = lines.greys[static_cast<size_t>(s)];
            rgba.insert(rgba.end(), {g, g, g, 1.0f});
        }
    }
    if (xyz.empty())
        return;
    // Arrays are copied into the list while it compiles.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Client-state and pointer calls run at once and are not recorded in a list. Only the vertices
    // glDrawArrays reads end up there, so both vectors may die on return, and the push and pop
    // around these calls leave the caller's array setup as it was.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glColorPointer(4, GL_FLOAT, 0, rgba.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(xyz.size() / 3));
    glPopClientAttrib();
}

} // namespace

// ---- grids --------------------------------------------------------------------------

void GVGLView::releaseGridLists()
{
    // Deleting needs a current context, but the base name is zeroed below either way. Zero is what
    // DrawGrid and the list makers test for "no grid", so no stale name can be called later.
    if (m_mGridList && QOpenGLContext::currentContext()) {
        // Drains errors left by earlier calls so that the check after the deletion reports only
        // the deletion.
        while (glGetError() != GL_NO_ERROR) {
        }
        glDeleteLists(m_mGridList, 9);
        if (GLenum err = glGetError())
            qWarning("DeleteGLListAndNil Error %d", int(err));
    }
    m_mGridList = 0;
}

// Rebuilds all nine lists in one block of consecutive names. The old block is released first, and
// the makers below need the new base in m_mGridList before they run. Without grid preferences or a
// valid context it returns early and leaves any existing lists in place.
void GVGLView::MakeGrid()
{
    if (!GVGridSettings::FromPreferences(m_mDocObj).has_value())
        return;
    const platform::gl::ScopedContext own = OwnContext();
    if (!own.isValid())
        return;
    while (glGetError() != GL_NO_ERROR) {
    }
    releaseGridLists();
    glFinish();
    // glGenLists returns 0 when it cannot reserve the block. Each maker then returns before
    // opening a list, and DrawGrid draws nothing.
    m_mGridList = glGenLists(9);
    logGLError("glGenLists", glGetError());
    for (int i = 0; i < 9; ++i) {
        const GLboolean isList = glIsList(m_mGridList + static_cast<GLuint>(i));
        if (!isList)
            qWarning("List %d isList %d", i, int(isList));
    }
    // The number passed is the list's offset from the base, and DrawGrid picks a list by
    // m_mCurrEmptyCamIdx. Changing this order, or the count of nine here and in releaseGridLists,
    // means changing the camera indices to match.
    MakeGridFrontBack(0);
    MakeGridFrontBack(1);
    MakeGridLeftRight(2);
    MakeGridLeftRight(3);
    MakeGridTopBottom(4);
    MakeGridTopBottom(5);
    MakeGrid3D(6);
    MakeGrid3D(7);
    MakeGrid3D(8);
    glFinish();
    mFrameValid = false;
}

namespace {

// Opens a list and records the state its lines need. It leaves both the list and a pushed matrix
// open: every caller has to end with glPopMatrix and then glEndList.
void beginGridList(unsigned list)
{
    // GL_COMPILE records without drawing, so the state changes below take effect whenever the list
    // is called, not while it is built. They also stay in force after the call, apart from the
    // matrix.
    glNewList(list, GL_COMPILE);
    logGLError("glNewList", glGetError());
    glPushMatrix();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glLineWidth(1.0f);
    setColor(0.4f, 0.4f, 0.4f);
}

void axisSegment(float r, float g, float b, float x, float y, float z, int times)
{
    glBegin(GL_LINES);
    for (int i = 0; i < times; ++i) {
        glColor4f(r, g, b, 1.0f);
        glVertex3f(0, 0, 0);
        glColor4f(r, g, b, 1.0f);
        glVertex3f(x, y, z);
    }
    glEnd();
}

// Puts a cone 50 wide and 100 long with its base at `at` on the current z axis. The translation is
// undone by its opposite, so the matrix returns to where it was without another push.
void coneAlongZ(float at)
{
    glTranslatef(0, 0, at);
    GVGLView::DrawAxisArrowCone(50.0f, 100.0f, 16);
    glTranslatef(0, 0, -at);
}

// The values double as indices into the colour table, the length array and a point's coordinates,
// so they must stay 0, 1, 2 in x, y, z order.
enum Axis { kAxisX, kAxisY, kAxisZ };

// Each axis reaches a little past the grid's positive end.
std::array<float, 3> arrowLengths(const GVGridSettings& s)
{
    // This is where the arrowhead's base sits, and the cone adds 100 more. An axis with a maximum
    // of 500 gets a line to 525 and a tip at 625.
    return {static_cast<float>(s.x.max() + 25), static_cast<float>(s.y.max() + 25), static_cast<float>(s.z.max() + 25)};
}

// The axes named, each a line from the origin `times` over (a doubled
// line reads thicker on the flat views) in its colour (x red, y green,
// z blue), then their arrowheads at `length[axis]` in the order given
// (the last sets the colour left current).
void axesWithArrows(std::initializer_list<Axis> axes, std::initializer_list<Axis> arrowOrder, const float length[3],
                    int times)
{
    static const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (Axis a : axes) {
        float end[3] = {0, 0, 0};
        end[a] = length[a];
        axisSegment(colours[a][0], colours[a][1], colours[a][2], end[0], end[1], end[2], times);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The cone has a side but no base, so its inner surface can be seen from behind; with culling
    // on, that view could lose faces.
    glDisable(GL_CULL_FACE);
    // The arrowheads are cones along z, turned onto their axis.
    for (Axis a : arrowOrder) {
        // Turning 90 degrees about y carries +z onto +x, and turning -90 degrees about x carries
        // +z onto +y. Each turn is reversed after its cone so the next arrow starts from unturned
        // axes; z needs none.
        setColor(colours[a][0], colours[a][1], colours[a][2]);
        if (a == kAxisX)
            glRotatef(90, 0, 1, 0);
        else if (a == kAxisY)
            glRotatef(-90, 1, 0, 0);
        coneAlongZ(length[a]);
        if (a == kAxisX)
            glRotatef(-90, 0, 1, 0);
        else if (a == kAxisY)
            glRotatef(90, 1, 0, 0);
    }
}

} // namespace

// Compiles the grid of the z = 0 plane, with u as x and v as y. Offsets 0 and 1 get the same
// geometry. The settings are checked before the list is opened, so an early return never leaves
// one half recorded.
void GVGLView::MakeGridFrontBack(int offset)
{
    const std::optional<GVGridSettings> s = GVGridSettings::FromPreferences(m_mDocObj);
    if (!s || !m_mGridList)
        return;
    beginGridList(m_mGridList + static_cast<unsigned>(offset));
    flatGridLines(s->x, s->y, true, [](float u, float v, float* p) { p[0] = u, p[1] = v, p[2] = 0; });
    // The array returned by arrowLengths is a temporary that lives until the end of this
    // statement, long enough for the pointer passed here. Keeping that pointer in a variable for
    // later use would leave it dangling.
    axesWithArrows({kAxisX, kAxisY}, {kAxisY, kAxisX}, arrowLengths(*s).data(), 2);
    glPopMatrix();
    glEndList();
}

// Same scheme on the x = 0 plane, with u as y and v as z.
void GVGLView::MakeGridLeftRight(int offset)
{
    const std::optional<GVGridSettings> s = GVGridSettings::FromPreferences(m_mDocObj);
    if (!s || !m_mGridList)
        return;
    beginGridList(m_mGridList + static_cast<unsigned>(offset));
    flatGridLines(s->y, s->z, true, [](float u, float v, float* p) { p[0] = 0, p[1] = u, p[2] = v; });
    axesWithArrows({kAxisY, kAxisZ}, {kAxisZ, kAxisY}, arrowLengths(*s).data(), 2);
    glPopMatrix();
    glEndList();
}

// Same scheme on the y = 0 plane, with u as x and v as z.
void GVGLView::MakeGridTopBottom(int offset)
{
    const std::optional<GVGridSettings> s = GVGridSettings::FromPreferences(m_mDocObj);
    if (!s || !m_mGridList)
        return;
    beginGridList(m_mGridList + static_cast<unsigned>(offset));
    flatGridLines(s->x, s->z, true, [](float u, float v, float* p) { p[0] = u, p[1] = 0, p[2] = v; });
    axesWithArrows({kAxisX, kAxisZ}, {kAxisZ, kAxisX}, arrowLengths(*s).data(), 2);
    glPopMatrix();
    glEndList();
}

// Puts up to three planes in one list: xOn adds the x-z plane, yOn the x-y plane and zOn the y-z
// plane. The axes are drawn even with all three off, as single lines here, and no zero line is
// whitened. Unlike the flat lists, this one turns lighting back on when it ends.
void GVGLView::MakeGrid3D(int offset)
{
    const std::optional<GVGridSettings> s = GVGridSettings::FromPreferences(m_mDocObj);
    if (!s || !m_mGridList)
        return;
    beginGridList(m_mGridList + static_cast<unsigned>(offset));
    if (s->xOn)
        flatGridLines(s->x, s->z, false, [](float u, float v, float* p) { p[0] = u, p[1] = 0, p[2] = v; });
    if (s->yOn)
        flatGridLines(s->x, s->y, false, [](float u, float v, float* p) { p[0] = u, p[1] = v, p[2] = 0; });
    if (s->zOn)
        flatGridLines(s->y, s->z, false, [](float u, float v, float* p) { p[0] = 0, p[1] = u, p[2] = v; });
    axesWithArrows({kAxisX, kAxisY, kAxisZ}, {kAxisZ, kAxisX, kAxisY}, arrowLengths(*s).data(), 1);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    glEndList();
}

void GVGLView::DrawGrid()
{
    if (!m_mGridOn || !m_mGridList)
        return;
    glCallList(m_mGridList + static_cast<unsigned>(m_mCurrEmptyCamIdx));
    // The list leaves polygons filled because of its arrowheads, so the stage's own line or fill
    // mode is set again here.
    glPolygonMode(GL_FRONT_AND_BACK, stagePolygonMode() == kLine ? GL_LINE : GL_FILL);
}

// Draws the side of a cone with its base circle at z = 0 and its tip at z = altezza. Fewer than
// one slice is refused, which also keeps the division by `slices` from meeting zero.
void GVGLView::DrawAxisArrowCone(float diameter, float altezza, int slices)
{
    if (slices < 1)
        return;
    const double r = diameter / 2.0;
    const double s = std::sin(std::atan2(r, static_cast<double>(altezza)));
    glBegin(GL_QUAD_STRIP);
    // Runs one step past the last slice to repeat the first angle and close the seam, so 16 slices
    // emit 17 vertex pairs. The tip is repeated in each pair, which collapses every quad to a
    // triangle. With radius 25, step 4 of 16 lands on (0, 25, 0).
    for (int k = 0; k <= slices; ++k) {
        const double t = k * 2.0 * M_PI / slices;
        glNormal3d(s * std::cos(t), s * std::sin(t), s);
        glVertex3d(0, 0, altezza);
        glVertex3d(r * std::cos(t), r * std::sin(t), 0);
    }
    glEnd();
}

// ---- overlays -----------------------------------------------------------------------

namespace {

// Projection and model-view set to a box of w x h pixels for the life of
// the scope; lighting and depth test come back on at its end.
struct FlatOverlay {
    // The origin is the lower left corner with y upwards. Callers switch lighting and depth test
    // off themselves, and must keep the object in a named variable, since an unnamed one would
    // restore the matrices at once.
    FlatOverlay(double w, double h)
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, w, 0, h, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~FlatOverlay()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        // Model-view comes last so that it is the matrix mode left current for the drawing that
        // follows.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
    }
};

// Follows the current polygon mode, so callers that need solid bars set GL_FILL first.
void band(double x0, double y0, double x1, double y1)
{
    glRectd(x0, y0, x1, y1);
}

} // namespace

void GVGLView::DrawStrokeLines(const QRect&)
{
    const double w = m_mViewportWidth, h = m_mViewportHeight;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glViewport(0, 0, m_mViewportWidth, m_mViewportHeight);
    FlatOverlay overlay(w, h);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    // Four bars three units thick lie just inside the edges. At a height of 600 the top one covers
    // 597 to 600. They overlap at the corners, which does not show because the colour is opaque.
    band(0, h - 3, w, h);
    band(0, 0, w, 3);
    band(0, 0, 3, h);
    band(w - 3, 0, w, h);
    glPolygonMode(GL_FRONT_AND_BACK, stagePolygonMode() == kLine ? GL_LINE : GL_FILL);
}

void GVGLView::DrawWorkingViewLines()
{
    const double w = m_mViewportWidth, h = m_mViewportHeight;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, m_mViewportWidth, m_mViewportHeight);
    FlatOverlay overlay(w, h);
    glColor4f(1, 1, 1, 1);
    const double r = width() - 1.0, t = height() - 1.0;
    band(1, t - 2, r, t);
    band(1, 1, r, 3);
    band(1, 1, 3, t);
    band(r - 2, 1, r, t);
    glPolygonMode(GL_FRONT_AND_BACK, stagePolygonMode() == kLine ? GL_LINE : GL_FILL);
}

void GVGLView::DrawStageTVSafeArea(const QRect&)
{
    if (!m_mDocObj)
        return;
    const QSizeF tv = m_mDocObj->mStageTVSize();
    const int tw = gvcamera::WholePart(tv.width());
    const int th = gvcamera::WholePart(tv.height());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    // Centres the TV rectangle in the view: 720 x 480 in 1000 x 700 starts at (140, 110). A TV
    // size larger than the view gives a negative origin, which GL accepts, but negative sizes are
    // errors and are clamped to 0. The viewport stays on this rectangle after the method returns.
    glViewport(gvcamera::WholePart((m_mViewportWidth - tw) * 0.5), gvcamera::WholePart((m_mViewportHeight - th) * 0.5),
               std::max(0, tw), std::max(0, th));
    // glOrtho rejects a box of zero width or height, so each side is at least 1 here even where
    // the viewport is 0.
    FlatOverlay overlay(std::max(1, tw), std::max(1, th));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1, 0, 0, 1);
    band(0, th - 1, tw, th);
    band(0, 0, tw, 1);
    band(0, 0, 1, th);
    band(tw - 1, 0, tw, th);
    glPolygonMode(GL_FRONT_AND_BACK, stagePolygonMode() == kLine ? GL_LINE : GL_FILL);
}

void GVGLView::DrawExternalStageArea()
{
    const double w = m_mViewportWidth, h = m_mViewportHeight;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    FlatOverlay overlay(w, h);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1, 1, 1, 0.5f);
    // Leaves a centred 400 x 200 window clear. In a 1000 x 600 view x0 is 300 and y0 is 200, so
    // the bars cover everything outside 300 to 700 by 200 to 400. They meet without overlapping,
    // because the half-transparent white would show double where two crossed.
    const double x0 = (w - 400) * 0.5, y0 = (h - 200) * 0.5;
    band(0, 0, w, y0);
    band(0, y0 + 200, w, h);
    band(0, y0, x0, y0 + 200);
    band(x0 + 400, y0, w, y0 + 200);
    glPolygonMode(GL_FRONT_AND_BACK, stagePolygonMode() == kLine ? GL_LINE : GL_FILL);
}

void GVGLView::MotionBlur()
{
    // Clears depth but keeps the colours, so earlier frames remain under the veil. Where
    // source-alpha blending is active, each pass leaves 80 percent of what was there, about half
    // after three passes.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    FlatOverlay overlay(m_mViewportWidth, m_mViewportHeight);
    glColor4f(0, 0, 0, 0.2f);
    band(0, 0, m_mViewportWidth, m_mViewportHeight);
}

void GVGLView::DrawCrossCursor()
{
    const float px = static_cast<float>(gStageCursorPoint.x());
    const float py = static_cast<float>(gStageCursorPoint.y());
    const float pz = gStageCursorDepth;
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    // Nine grey edges of the box spanned by the origin and the cursor point. The three edges that
    // meet at the point follow in colour: red runs to the x = 0 plane, green to y = 0 and blue to
    // z = 0.
    const float edges[9][6] = {{px, py, 0, 0, py, 0}, {px, 0, 0, 0, 0, 0},   {px, 0, pz, 0, 0, pz},
                               {px, py, 0, px, 0, 0}, {0, py, 0, 0, 0, 0},   {0, py, pz, 0, 0, pz},
                               {0, py, pz, 0, py, 0}, {0, 0, pz, 0, 0, 0},   {px, 0, pz, px, 0, 0}};
    for (const auto& e : edges) {
        glVertex3f(e[0], e[1], e[2]);
        glVertex3f(e[3], e[4], e[5]);
    }
    glColor4f(1, 0, 0, 0.8f);
    glVertex3f(px, py, pz);
    glVertex3f(0, py, pz);
    glColor4f(0, 1, 0, 0.8f);
    glVertex3f(px, py, pz);
    glVertex3f(px, 0, pz);
    glColor4f(0, 0, 1, 0.8f);
    glVertex3f(px, py, pz);
    glVertex3f(px, py, 0);
    glEnd();
    // The stage icon of a drawn point on each of the three planes.
    const GVGLTexImage* icon = m_mDocObj ? m_mDocObj->mCameraStageIcon(3) : nullptr;
    // Without a usable icon only the markers are skipped; the lines above are already drawn.
    if (!icon || !icon->mTexBind())
        return;
    const GLenum target = icon->mTexTarget();
    const float w = static_cast<float>(icon->texWidth()), h = static_cast<float>(icon->texHeight());
    // Rectangle textures are addressed in texels and 2D textures from 0 to 1, so a 32-texel icon
    // needs 32 or 1 as its far edge.
    const float s = target == GL_TEXTURE_RECTANGLE ? w : 1.0f, t = target == GL_TEXTURE_RECTANGLE ? h : 1.0f;
    glActiveTexture(GL_TEXTURE0);
    glEnable(target);
    glBindTexture(target, icon->mTexBind());
    // `place` maps the unit square onto one plane. The t coordinate runs against b, so the image's
    // first row lands on the edge where b is 1.
    const auto square = [&](float r, float g, float b, auto place) {
        glColor4f(r, g, b, 0.5f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, t);
        place(0.0f, 0.0f);
        glTexCoord2f(s, t);
        place(1.0f, 0.0f);
        glTexCoord2f(s, 0);
        place(1.0f, 1.0f);
        glTexCoord2f(0, 0);
        place(0.0f, 1.0f);
        glEnd();
    };
    const float sw = 0.6f * w, sh = 0.6f * h;
    // Truncation puts the corner on a whole unit: with px at 100 and a 32-wide icon, sw is 19.2
    // and 90.4 becomes 90.
    const float cx = std::trunc(px - sw / 2), cy = std::trunc(py - sh / 2), cz = std::trunc(pz - sh / 2);
    square(0, 0, 0.5f, [&](float a, float b) { glVertex3f(cx + a * sw, cy + b * sh, 0); });
    const float cz2 = std::trunc(pz - sh / 2);
    square(0, 0.5f, 0, [&](float a, float b) { glVertex3f(cx + a * sw, 0, cz2 + b * sh); });
    const float cy3 = std::trunc(py - 0.3f * h);
    square(0.5f, 0, 0, [&](float a, float b) { glVertex3f(0, cy3 + b * sh, cz + a * sw); });
    glBindTexture(target, 0);
    glDisable(target);
}
