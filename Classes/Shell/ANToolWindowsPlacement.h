// Where the inspector and timeline windows of the separate layout first
// appear: the inspector at the top right of the screen's available area,
// the timeline at its bottom left, no wider than the room the inspector
// leaves beside it; each whole on the screen, neither over the other. On
// a small screen the window manager would put the timeline over the
// inspector's first rows and the inspector against the screen's bottom
// edge. A window is placed the first time it is shown; after that it
// stays where it is, or where the user puts it.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class ANToolWindowsPlacement : public QObject {
public:
    ANToolWindowsPlacement(QWidget* stageWindow, QWidget* inspector, QWidget* timeline, QObject* parent = nullptr);

    // The client geometry each window takes within `area` (its frame grown
    // by `margins` lies inside), sized as it is now.
    static QRect inspectorPlace(const QRect& area, const QMargins& margins, const QWidget* inspector);
    static QRect timelinePlace(const QRect& area, const QMargins& margins, const QWidget* timeline,
                               const QWidget* inspector);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame margins the window manager gives the program's windows:
    // those of a window it has framed, none before.
    QMargins frameMargins() const;
    QRect availableArea() const;

    QPointer<QWidget> mStageWindow;
    QPointer<QWidget> mInspector;
    QPointer<QWidget> mTimeline;
    bool mInspectorPlaced = false;
    bool mTimelinePlaced = false;
};
