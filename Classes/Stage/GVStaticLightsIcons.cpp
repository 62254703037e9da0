// The selected fixed light's icons on the stage: drawing, hit tests and
// the moves a drag of them makes (the drag itself is GVHandleDragGesture).
#include "Classes/Stage/GVStaticLights.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/ANSliderStaticLights.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "Classes/Stage/StageIcons.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>

namespace {

// Draws the selected light's lines and icons over the stage and turns a press or a drag
// displacement back into a change of that light. DrawIcons projects the light and its target with
// the matrices current at that moment and stores the results as members. The icon rectangles and
// IconAtPoint read those members, so they are only as fresh as the last drawing.
// CheckDragSourceIcon passes a hit on to a gesture, while MoveSelectedLightHandle sends a
// displacement through the panel's sliders, or straight into the light's dictionary when no panel
// has been made.
constexpr double kLightIconsPi = 3.14159265358979323846;

// Works in a local frame whose origin is the target and whose z axis points at the light. The base
// circle then lies at z = 0 around the target and the apex at z = d is the light itself. With the
// light at (100, 0, 0) and the target at the origin, azimuth and elevation are 0 and the 90 degree
// turn about y carries z onto x.
void drawSpotCone(const LightRecord& l)
{
    const double dx = l.position[0] - l.target[0];
    const double dy = l.position[1] - l.target[1];
    const double dz = l.position[2] - l.target[2];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double elevation = std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 180.0 / kLightIconsPi;
    const double azimuth = std::atan2(dz, dx) * 180.0 / kLightIconsPi;
    // The cone opens as far as GL cuts the spot off: a quarter of the
    // stored angle.
    const double r = d * std::tan(l.spotAngle * 0.5 * kLightIconsPi / 180.0);
    glPushMatrix();
    glTranslatef(l.target[0], l.target[1], l.target[2]);
    glRotated(90.0 - azimuth, 0, 1, 0);
    glRotated(-elevation, 1, 0, 0);
    glColor4f(0.0f, 0.2f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    // Runs to 360 inclusive so that the strip ends on its first point and the circle closes.
    for (int a = 0; a <= 360; ++a)
        glVertex3d(r * std::cos(a * kLightIconsPi / 180.0), r * std::sin(a * kLightIconsPi / 180.0), 0.0);
    glEnd();
    glColor4f(0.5f, 1.0f, 0.5f, 1.0f);
    glBegin(GL_LINES);
    // Four edges, at 0, 90, 180 and 270 degrees, join the apex to the base.
    for (int a = 0; a < 360; a += 90) {
        glVertex3d(0.0, 0.0, d);
        glVertex3d(r * std::cos(a * kLightIconsPi / 180.0), r * std::sin(a * kLightIconsPi / 180.0), 0.0);
    }
    glEnd();
    glPopMatrix();
}

bool project(const float p[3], const double model[16], const double proj[16], const int viewport[4], double out[3])
{
    if (!ProjectPointWithMatrices(p, model, proj, viewport, out))
        return false;
    // The sign is flipped for the glOrtho space of DrawIcons, where the eye looks down the
    // negative z axis.
    out[2] = -out[2];
    return true;
}

} // namespace

void GVStaticLights::DrawIcons()
{
    // Cleared before the early returns, so a light that is switched off or deselected leaves no
    // rectangle to hit.
    mIconsDrawn = false;
    if (platform::isPlayer() || !m_mDocObj || !QOpenGLContext::currentContext())
        return;
    const platform::Dict* d = GetSelectedLightDict();
    if (!d)
        return;
    const LightRecord l = RecordFromDict(*d);
    if (!l.on)
        return;
    GVGLView* view = GVGLView::from(m_mDocObj->mDrawingGLView());
    const bool aimed = l.kind == kLightSun || l.kind == kLightSpot;

    // Texture environment and coordinate generation belong to the active unit, so unit 0 is chosen
    // first. With lighting off glColor sets the line colours, and with the depth test off the
    // scene can't hide the lines and icons.
    glActiveTexture(GL_TEXTURE0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (aimed) {
        glLineWidth(1.0f);
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(l.position);
        glVertex3fv(l.target);
        glEnd();
    }
    if (l.kind == kLightSpot)
        drawSpotCone(l);

    // Read before the matrices are replaced below, while they still hold the camera the scene was
    // drawn with.
    glGetIntegerv(GL_VIEWPORT, mIconViewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, mIconModelMatrix);
    glGetDoublev(GL_PROJECTION_MATRIX, mIconProjMatrix);
    const bool sourceOk = project(l.position, mIconModelMatrix, mIconProjMatrix, mIconViewport, mSourceScreen);
    // Projected for a bulb too, although its target icon is not drawn, because IconAtPoint tests
    // the target of every kind.
    const bool targetOk = project(l.target, mIconModelMatrix, mIconProjMatrix, mIconViewport, mTargetScreen);
    mIconsDrawn = sourceOk || targetOk;

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const int vx = view ? view->mViewportOriginX() : mIconViewport[0];
    const int vy = view ? view->mViewportOriginY() : mIconViewport[1];
    const int vw = view ? view->mViewportWidth() : mIconViewport[2];
    const int vh = view ? view->mViewportHeight() : mIconViewport[3];
    // One unit becomes one view pixel, so a projected centre such as (420, 310) can be used
    // directly as the place to draw the icon.
    glOrtho(vx, vx + vw, vy, vy + vh, -100000, 100000);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glNormal3f(0, 0, 1);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (sourceOk)
        stageicons::DrawIconAt(m_mDocObj->mLightStageIcon(l.kind), mSourceScreen[0], mSourceScreen[1],
                               mSourceScreen[2], false);
    if (aimed && targetOk)
        stageicons::DrawIconAt(m_mDocObj->mCameraStageIcon(1), mTargetScreen[0], mTargetScreen[1], mTargetScreen[2],
                               false);
    glDisable(GL_BLEND);
    // Each stack is popped in its own matrix mode, and the model-view mode is left current for
    // whatever is drawn next.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The stage's own polygon mode (and texturing with it) comes back.
    if (GVGLView* view = m_mDocObj ? GVGLView::from(m_mDocObj->mDrawingGLView()) : nullptr)
        view->EnableTexturesWithPolygonMode(view->stagePolygonMode());
    else
        glPolygonMode(GL_FRONT_AND_BACK, GVGLView::kFill);
    glEnable(GL_LIGHTING);
}

QRectF GVStaticLights::SourceIconRect() const
{
    if (!mIconsDrawn || !GetSelectedLightDict() || !m_mDocObj)
        return QRectF();
    // The kind picks the icon image and with it the size of the rectangle.
    const int kind = platform::dictGet(*GetSelectedLightDict(), QStringLiteral("kind")).intValue();
    return stageicons::IconRectAt(m_mDocObj->mLightStageIcon(kind), mSourceScreen);
}

QRectF GVStaticLights::TargetIconRect() const
{
    if (!mIconsDrawn || !m_mDocObj)
        return QRectF();
    return stageicons::IconRectAt(m_mDocObj->mCameraStageIcon(1), mTargetScreen);
}

int GVStaticLights::IconAtPoint(const QPointF& widgetPoint, GVGLView* view)
{
    if (!view || platform::isPlayer())
        return -1;
    const platform::Dict* d = GetSelectedLightDict();
    if (!d || !platform::dictGet(*d, QStringLiteral("on")).boolValue())
        return -1;
    // A fresh drawing makes the icons' places those of the view's camera.
    view->drawRect(QRect());
    const QPointF p = view->ViewPointFromWidget(widgetPoint);
    // The light is tested first, so it wins where the two icons overlap.
    if (SourceIconRect().contains(p))
        return 0;
    // The target is tested for every kind, a bulb's unseen one included.
    if (TargetIconRect().contains(p))
        return 1;
    return -1;
}

bool GVStaticLights::ClickedOnSourceIcon(const QPointF& widgetPoint, GVGLView* view)
{
    // A hit on either icon counts, since the target gives 1 and only a miss gives -1.
    return IconAtPoint(widgetPoint, view) >= 0;
}

bool GVStaticLights::CheckDragSourceIcon(const QPointF& widgetPoint, GVGLView* view)
{
    const int handle = IconAtPoint(widgetPoint, view);
    if (handle < 0)
        return false;
    view->setGesture(GVHandleDragGesture::Of(view, this, handle, widgetPoint));
    return true;
}

void GVStaticLights::MoveSelectedLightHandle(int handle, const float delta[3], bool snap)
{
    const platform::Dict* d = GetSelectedLightDict();
    if (!d)
        return;
    const float start[3] = {GetFixedParameter(handle == 0 ? 1600 : 1603), GetFixedParameter(handle == 0 ? 1601 : 1604),
                            GetFixedParameter(handle == 0 ? 1602 : 1605)};
    for (int i = 0; i < 3; ++i) {
        float v = start[i] + delta[i];
        // Snapping cuts toward zero to a multiple of 10: 127.6 becomes 120 and -127.6 becomes
        // -120. An axis with no displacement is left alone, so a coordinate such as 1234 survives
        // a move along another axis.
        if (snap && delta[i] != 0.0f) {
            const long n = static_cast<long>(v);
            v = static_cast<float>(n - n % 10);
        }
        const int tag = (handle == 0 ? 1600 : 1603) + i;
        // SetValueToSprite writes the component and runs afterEdit itself. Without a panel
        // sliderForTag gives null and the value goes straight into the dictionary.
        if (ANSliderStaticLights* slider = sliderForTag(tag)) {
            slider->setFloatValue(v);
            SetValueToSprite(slider);
        } else {
            setSelectedComponent(handle == 0 ? QStringLiteral("position") : QStringLiteral("target"), i, v);
        }
    }
    // No panel means that no slider has applied anything, so the three writes are sent to GL and
    // redrawn here once.
    if (!theList)
        afterEdit();
}

void GVStaticLights::SelectedLightPoint(int handle, float out[3]) const
{
    const int first = handle == 0 ? 1600 : 1603;
    for (int i = 0; i < 3; ++i)
        out[i] = GetFixedParameter(first + i);
}
