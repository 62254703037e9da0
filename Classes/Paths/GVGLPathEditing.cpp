// Mouse editing of the path's nodes on the stage: point picking, the pen's
// insertion and appending, and the drag gesture. The view hands in its
// events one by one (no loop of our own): the press, the first drag event
// that begins the gesture, every move, and the release that ends it with
// one undo step.
#include "Classes/Paths/GVGLPath.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/StageCursor.h"
#include "Classes/Paths/ANPathEditView.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/InputCodes.h"

#include <cmath>

namespace {

const QString& kPathsArrayKey = ANKeys::mPathsArray;

bool has(unsigned flags, unsigned mask)
{
    return (flags & mask) != 0;
}

// A point strictly inside a rectangle of window pixels: origin <= x <
// origin + width (and the same for y).
bool insideViewport(const QPointF& p, const QRect& viewport)
{
    return p.x() >= viewport.x() && p.x() < viewport.x() + viewport.width() && p.y() >= viewport.y()
        && p.y() < viewport.y() + viewport.height();
}

double distance2(const QPointF& click, const double projected[3])
{
    const double dx = click.x() - projected[0];
    const double dy = click.y() - projected[1];
    return dx * dx + dy * dy;
}

} // namespace

bool GVGLPath::SpriteTimeOutsideLife() const
{
    return m_mSpriteTime < 0 || !m_mSprite || static_cast<float>(m_mSpriteTime) > m_mSprite->duration();
}

bool GVGLPath::ProjectNodePoint(const float point[3], double out[3]) const
{
    return Point3D(point, out) && std::isfinite(out[0]) && std::isfinite(out[1]);
}

// ---- press

bool GVGLPath::mouseDown(const PathMouseInput& event, ANPathEditView* inView)
{
    if (platform::isPlayer() || !inView)
        return false;
    using namespace platform::input;
    m_mCommandPressed = has(event.modifierFlags, CommandKeyMask);
    m_mShiftPressed = has(event.modifierFlags, ShiftKeyMask);
    m_mAddingPoint = false;
    if (event.tool == 3) {
        if (event.clickCount <= 1) {
            m_mLastClickHasSelected = IsClickOnPath(event.point, inView);
            if (!m_mLastClickHasSelected && !inView->WorkingViewChanged()) {
                AddNode(event.point, inView);
                m_mLastClickHasSelected = true;
            }
        } else {
            SelectNode(-1, -1, -1);
        }
        EnableInspectorSliders();
        UpdateInspector();
        return m_mSelectedNodeIndex != -1 && m_mSelectedPathIndex != -1;
    }
    if (event.tool != 0)
        return m_mSelectedNodeIndex != -1 && m_mSelectedPathIndex != -1;

    const int before = m_mSelectedNodeIndex;
    m_mLastClickHasSelected = SelectPointAt(event.point, inView);
    if (m_mLastClickHasSelected) {
        CalculateDistanceControlPoints();
    } else if (before == -1 && m_mSelectedNodeIndex == -1 && isSelected() && m_mMainObj) {
        if (ANTimelineSink* timeline = m_mMainObj->oSpritesObj())
            timeline->SelectSprite(nullptr, false);
    }
    EnableInspectorSliders();
    UpdateInspector();
    return m_mLastClickHasSelected;
}

bool GVGLPath::SelectPointAt(const QPointF& point, ANPathEditView* inView)
{
    if (m_mBezierPath.empty() || !inView)
        return false;
    if (SpriteTimeOutsideLife()) {
        SelectNode(-1, -1, -1);
        return false;
    }
    inView->DrawForPointPicking(this);
    double w[3];
    // Anchors first, then the selected node's outgoing handle, then the
    // incoming handle held by the node before the selected one.
    for (int p = 0; p < mTotPaths(); ++p) {
        const auto& nodes = m_mBezierPath[static_cast<size_t>(p)].nodes;
        for (int n = 0; n < static_cast<int>(nodes.size()); ++n) {
            if (ProjectNodePoint(nodes[static_cast<size_t>(n)].po, w) && distance2(point, w) < kHitDistance2) {
                SelectNode(n, p, 0);
                return true;
            }
        }
    }
    for (int p = 0; p < mTotPaths(); ++p) {
        const auto& nodes = m_mBezierPath[static_cast<size_t>(p)].nodes;
        for (int n = 0; n < static_cast<int>(nodes.size()); ++n) {
            if (n != m_mSelectedNodeIndex || p != m_mSelectedPathIndex)
                continue;
            if (ProjectNodePoint(nodes[static_cast<size_t>(n)].c1, w) && distance2(point, w) < kHitDistance2) {
                SelectNode(n, p, 1);
                return true;
            }
        }
    }
    for (int p = 0; p < mTotPaths(); ++p) {
        const auto& nodes = m_mBezierPath[static_cast<size_t>(p)].nodes;
        for (int n = 0; n + 1 < static_cast<int>(nodes.size()); ++n) {
            if (n + 1 != m_mSelectedNodeIndex || p != m_mSelectedPathIndex)
                continue;
            if (ProjectNodePoint(nodes[static_cast<size_t>(n)].c2, w) && distance2(point, w) < kHitDistance2) {
                SelectNode(n + 1, p, 2);
                return true;
            }
        }
    }
    if (!inView->WorkingViewChanged())
        SelectNode(-1, -1, -1);
    return false;
}

bool GVGLPath::IsClickOnPath(const QPointF& point, ANPathEditView* inView)
{
    if (!inView || SpriteTimeOutsideLife())
        return false;
    inView->DrawForPointPicking(this);
    double w[3];
    for (int k = 0; k < mTotPointsPathTimeCode(); ++k) {
        const TimeCodeSample& s = m_mPathsTimeCode[static_cast<size_t>(k)];
        if (ProjectNodePoint(s.point, w) && distance2(point, w) < kHitDistance2) {
            InsertNode(k, s.pathIndex, s.nodeIndex);
            return true;
        }
    }
    return false;
}

void GVGLPath::AddNode(const QPointF& point, ANPathEditView* inView)
{
    if (!inView)
        return;
    inView->DrawForPointPicking(this);
    gStageCursorPoint = point;
    float w[3] = {0, 0, 0};
    inView->CalculateMouseCoordinatesOnPerspectiveProjection(w);
    AddNodeAtPoint(w, inView->DrawingViewPresetCamera(), m_mCommandPressed, m_mShiftPressed);
}

// ---- the drag gesture

bool GVGLPath::mouseDragged(const PathMouseInput& event, ANPathEditView* inView)
{
    if (platform::isPlayer() || !inView)
        return false;
    PathNode* node = mSelectedNode();
    if (!node || !m_mLastClickHasSelected || m_mSelectedPathIndex < 0)
        return m_mLastClickHasSelected;
    const int count = m_mBezierPath[static_cast<size_t>(m_mSelectedPathIndex)].count();
    mDrag = DragState();
    mDrag.closedLast = m_mPathClosed && count >= 2 && m_mSelectedNodeIndex == count - 1;
    mDrag.adding = m_mAddingPoint;

    if (m_mMainObj && m_mSprite) {
        if (ANUndo* undo = m_mMainObj->mANUndoObj())
            undo->MemorizeValuesForUndoWithCasts({m_mSprite}, {kPathsArrayKey});
    }
    mDrag.camera = inView->PathEditCameraIndex();
    if (m_mAddingPoint) {
        // The handles of a new node start apart.
        const int axis = mDrag.camera == 2 || mDrag.camera == 3 ? 2 : 0;
        node->c1[axis] += 10.0f;
        if (PathNode* brother = mSelectedBrotherNode())
            brother->c2[axis] -= 10.0f;
    }
    inView->DrawForPointPicking(this);
    const float zoom = inView->PathEditCameraZoom();
    mDrag.scale = zoom != 0.0f && std::isfinite(zoom) ? 1.0f / zoom : 1.0f;
    mDrag.start = mDrag.last = event.point;
    mDrag.viewport = inView->PathEditViewport();
    mDrag.view = inView;
    mDrag.active = true;
    m_mGranularity = 10.0f;
    DragModifiersChanged(event.modifierFlags);
    return true;
}

void GVGLPath::DragModifiersChanged(unsigned modifierFlags)
{
    using namespace platform::input;
    SetModifierFlags(has(modifierFlags, AlternateKeyMask), has(modifierFlags, ControlKeyMask),
                     has(modifierFlags, CommandKeyMask), has(modifierFlags, ShiftKeyMask));
}

void GVGLPath::DragMoved(const PathMouseInput& event)
{
    if (!mDrag.active)
        return;
    DragModifiersChanged(event.modifierFlags);
    QPointF p = event.point;
    if (m_mShiftPressed) {
        // Only along the axis it has moved further on.
        if (std::fabs(p.x() - mDrag.start.x()) > std::fabs(p.y() - mDrag.start.y()))
            p.setY(mDrag.start.y());
        else
            p.setX(mDrag.start.x());
    }
    const double dx = p.x() - mDrag.last.x();
    const double dy = p.y() - mDrag.last.y();
    if (dx == 0.0 && dy == 0.0) {
        mDrag.last = p;
        return;
    }
    if (!insideViewport(p, mDrag.viewport))
        return;
    if (m_mAltPressed && mDrag.view)
        mDrag.view->AddToMouseDepth(static_cast<float>(dy) * -10.0f);
    gStageCursorPoint = p;
    float step[3];
    SwitchIncrement(static_cast<float>(dx) * mDrag.scale, static_cast<float>(dy) * mDrag.scale, mDrag.camera,
                    m_mAltPressed, step);
    DragPoints(step);
    if (mDrag.closedLast)
        CopyLastNodeOntoFirst(m_mSelectedPathIndex, false);
    UpdateTimeCodeLength();
    UpdateInspector();
    mDrag.last = p;
}

bool GVGLPath::DragEnded()
{
    if (!mDrag.active)
        return false;
    const bool answer = m_mLastClickHasSelected;
    m_mLastClickHasSelected = false;
    m_mGranularity = 1.0f;
    UpdateTimeCodeLength();
    UpdateInspector();
    if (m_mMainObj && m_mSprite) {
        if (ANUndo* undo = m_mMainObj->mANUndoObj()) {
            const QString name = mDrag.adding ? platform::localized("Add Path Point")
                                              : platform::localized("Change Path Point");
            undo->RegisterUndoCastsWithActionName(name, {kPathsArrayKey});
        }
    }
    m_mAddingPoint = false;
    mDrag = DragState();
    return answer;
}

void GVGLPath::mouseUp(const QMouseEvent* event)
{
    GVGLObject::mouseUp(event);
    if (mDrag.active)
        DragEnded();
    m_mGranularity = 1.0f;
    m_mAddingPoint = false;
}

// ---- the pen's cursor

void GVGLPath::DrawIcons(ANPathEditView* inView, int tool, int playBackFrame)
{
    if (platform::isPlayer() || !inView || tool != 3 || inView->PathEditCameraOrthographic() || !m_mSprite)
        return;
    const QRect bounds = inView->PathEditBounds();
    const QPointF m = gStageCursorPoint;
    if (m.x() < 0 || m.y() < 0 || m.x() > bounds.width() || m.y() > bounds.height())
        return;
    if (playBackFrame < m_mSprite->start() || playBackFrame > m_mSprite->start() + m_mSprite->duration())
        return;
    if (inView->IsWorkingView()) {
        float w[3];
        inView->CalculateMouseCoordinatesOnPerspectiveProjection(w);
    }
    inView->DrawCrossCursor();
}
