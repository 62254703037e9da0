// The mouse on the score's sprite bars, as one gesture object of the
// canvas: hover zones and their cursors, clicks that select, and the drags
// that move a bar, resize it from either edge (stretching its curves or
// keeping its keys) or insert and delete frames inside it, with the
// selected sprites dragged along, snapping, the bar tooltips and automatic
// scrolling while the pointer is outside the score. Also the audio-file
// drops on sound bars.
//
// Every drag keeps every duration at 4 frames or more and no sprite
// before frame 0, and is one undo step.
#pragma once

#include "Platform/UI/DragWatch.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <optional>
#include <unordered_set>
#include <vector>

class GVSprite;
class GVSpritesView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

class GVSpriteBarGesture : public QObject {
    Q_OBJECT
public:
    enum Mode { None = 0, StartEdge = 1, EndEdge = 2, Move = 3, InsertFrames = 4 };
    static constexpr int kMinDuration = 4;
    static constexpr double kSnapDistance = 3.0;

    explicit GVSpriteBarGesture(GVSpritesView* view);

    // The zone under a viewport point: the mode a drag from there takes
    // with these modifiers (Move for the middle, None off every bar).
    Mode zoneAt(QPointF viewportPoint, Qt::KeyboardModifiers modifiers, GVSprite** sprite = nullptr) const;
    // The cursor of the zone under the pointer, re-read when the modifiers
    // change without the pointer moving.
    void updateCursor(QPointF viewportPoint, Qt::KeyboardModifiers modifiers);
    void modifiersChanged(Qt::KeyboardModifiers modifiers);

    void mouseDown(GVSprite* sprite, QPointF viewportPoint, Qt::KeyboardModifiers modifiers);
    void mouseMoved(QPointF viewportPoint, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void mouseUp(QPointF viewportPoint, Qt::KeyboardModifiers modifiers);

    bool isDragging() const { return mDragging; }
    // A press on a bar, until its release.
    bool isPressed() const { return mPressed; }
    // The release of the press went elsewhere (another window took it, the
    // score's window went away): the press and its drag end as the
    // release would have, at the last point the drag reached.
    void releaseLost();
    Mode mode() const { return mMode; }
    GVSprite* draggedSprite() const { return mSprite; }
    bool isInsertingFramesIn(const GVSprite* sprite) const { return mMode == InsertFrames && mSprite == sprite && mDragging; }
    // x = clicked frame, width = frames inserted (negative when deleting).
    QRectF insertingFramesRect() const { return mInsertRect; }
    QTimer& autoscrollTimer() { return mAutoscroll; }
    // One autoscroll step (what the timer runs).
    void autoscroll();

    // The tree is about to destroy these sprites (null: all of them, the
    // whole tree goes). A press or drag holding one of them ends now, while
    // they still exist, without an undo step: the step it memorized names
    // places in a tree that is about to change.
    void spritesWillGo(const std::unordered_set<const GVSprite*>* sprites);

    // Audio files dropped on a sound bar.
    bool dragEnter(QDragEnterEvent* event);
    bool dragMove(QDragMoveEvent* event);
    void dragLeave();
    bool drop(QDropEvent* event);
    GVSprite* dropHighlightSprite() const { return mDropSprite; }

private:
    struct Along {
        GVSprite* sprite;
        double relStart;
        double duration;
    };
    void beginDrag(Qt::KeyboardModifiers modifiers);
    void applyDrag(QPointF viewportPoint, Qt::KeyboardModifiers modifiers);
    // Ends the drag; without registerStep no undo step is made (undo
    // registration is enabled again all the same).
    void endDrag(bool registerStep = true);
    double snapEdge(double edge, bool endEdge, QPointF viewportPoint) const;
    // The start (or with endEdge the end) of the other sprite whose row
    // lies under the pointer (viewport coordinates); none over the dragged
    // sprite's own row or an empty one.
    std::optional<double> RolloverSprite(QPointF currMousePos, bool endEdge) const;
    void setStart(GVSprite* s, double start) const;
    void setDuration(GVSprite* s, double duration) const;
    bool acceptsAudioDrop(const QDropEvent* event, GVSprite* sprite) const;

    GVSpritesView* mView;
    GVSprite* mSprite = nullptr;
    Mode mMode = None;
    bool mPressed = false;
    bool mDragging = false;
    bool mStretch = true;
    Qt::KeyboardModifiers mPressModifiers;
    double mClickFrame = 0.0;
    double mClickY = 0.0;
    double mDx = 0.0;
    double mStart0 = 0.0;
    double mWidth0 = 0.0;
    QRectF mInsertRect;
    std::vector<Along> mAlong;
    QTimer mAutoscroll;
    QPointF mLastPoint;
    Qt::KeyboardModifiers mLastModifiers;
    GVSprite* mDropSprite = nullptr;
    // Over the score's viewport, which takes the press.
    platform::DragWatch mWatch;
};
