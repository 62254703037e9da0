/*
 * Gives two tool windows the geometry of their first appearance. An event filter installed in the
 * constructor waits for each window's first ShowToParent event, then sets a geometry worked out
 * from the screen's available area, the current frame margins and the window's own size. One flag
 * per window limits this to a single time, so later shows leave the geometry alone. The two static
 * functions hold the arithmetic and depend on their arguments alone.
 */
#include "Classes/Shell/ANToolWindowsPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

ANToolWindowsPlacement::ANToolWindowsPlacement(QWidget* stageWindow, QWidget* inspector, QWidget* timeline,
                                               QObject* parent)
    : QObject(parent)
    , mStageWindow(stageWindow)
    , mInspector(inspector)
    , mTimeline(timeline)
{
    for (QWidget* window : {inspector, timeline})
        if (window)
            window->installEventFilter(this);
}

QRect ANToolWindowsPlacement::inspectorPlace(const QRect& area, const QMargins& margins, const QWidget* inspector)
{
    const int height = std::min(inspector->height(), area.height() - margins.top() - margins.bottom());
    const QSize size(inspector->width(), std::max(height, inspector->minimumHeight()));
    // QRect::right() is the last column inside the rectangle, hence the + 1 below. With an area
    // 1920 wide from 0, a right margin of 1 and a width of 300, topRight.x() is 1918 and the left
    // edge 1619.
    const QPoint topRight(area.right() - margins.right(), area.top() + margins.top());
    return QRect(QPoint(topRight.x() - size.width() + 1, topRight.y()), size);
}

QRect ANToolWindowsPlacement::timelinePlace(const QRect& area, const QMargins& margins, const QWidget* timeline,
                                            const QWidget* inspector)
{
    // The room left of the inspector's frame.
    const int inspectorFrame = inspector ? inspector->width() + margins.left() + margins.right() : 0;
    // An area 1280 wide, an inspector of 300 and side margins of 1 leave 1280 - 302 - 2 = 976, so
    // a timeline of 1100 shrinks to 976, unless its minimum width is larger.
    const int room = area.width() - inspectorFrame - margins.left() - margins.right();
    const int width = std::max(std::min(timeline->width(), room), timeline->minimumWidth());
    const int height = std::min(timeline->height(), area.height() - margins.top() - margins.bottom());
    const QSize size(width, std::max(height, timeline->minimumHeight()));
    return QRect(QPoint(area.left() + margins.left(), area.bottom() - margins.bottom() - size.height() + 1), size);
}

bool ANToolWindowsPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // Being shown by the program, not yet mapped: the place given now is
    // where the window manager maps it.
    if (event->type() != QEvent::ShowToParent)
        return false;
    if (watched == mInspector && !mInspectorPlaced) {
        mInspectorPlaced = true;
        mInspector->setGeometry(inspectorPlace(availableArea(), frameMargins(), mInspector));
    } else if (watched == mTimeline && !mTimelinePlaced) {
        mTimelinePlaced = true;
        mTimeline->setGeometry(timelinePlace(availableArea(), frameMargins(), mTimeline, mInspector));
    }
    return false;
}

QMargins ANToolWindowsPlacement::frameMargins() const
{
    // The first visible window with non-zero margins answers for the others; a window not framed
    // yet reports zeros and is passed over.
    for (const QWidget* window : {mStageWindow.data(), mInspector.data(), mTimeline.data()}) {
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        if (handle && window->isVisible() && !handle->frameMargins().isNull())
            return handle->frameMargins();
    }
    return QMargins();
}

QRect ANToolWindowsPlacement::availableArea() const
{
    QScreen* screen = mStageWindow ? mStageWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
