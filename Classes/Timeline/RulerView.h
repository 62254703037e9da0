// A ruler along a scrolled canvas, reusable by every canvas that measures
// time or values: registered measurement units (name, abbreviation, points
// per unit, step cycles), markers with an image that can be moved along
// the ruler and, when removable, dragged off it, and a client that is
// asked before and told after every marker change.
//
// Locations are in the client's own unit (frames for the score); the
// ruler maps them to its position along it through the client's scale
// (locations per point) and the scroll offset (points). A vertical ruler
// stands left of its canvas with locations growing upward. A marker move repaints
// only the strips under its old and new image.
#pragma once

#include "Platform/UI/DragWatch.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class RulerView;

class RulerMarker {
public:
    RulerMarker(RulerView* ruler, double location, const QImage& image, QPointF imageOrigin);

    RulerView* ruler() const { return mRuler; }
    double markerLocation() const { return mLocation; }
    // Moves the marker and repaints the two strips it touches.
    void setMarkerLocation(double location);
    const QImage& image() const { return mImage; }
    void setImage(const QImage& image);
    QPointF imageOrigin() const { return mImageOrigin; }
    bool isMovable() const { return mMovable; }
    void setMovable(bool on) { mMovable = on; }
    bool isRemovable() const { return mRemovable; }
    void setRemovable(bool on) { mRemovable = on; }
    QVariant representedObject() const { return mRepresentedObject; }
    void setRepresentedObject(const QVariant& object) { mRepresentedObject = object; }
    // Where the image is drawn, in ruler coordinates.
    QRectF imageRectInRuler() const;

private:
    RulerView* mRuler;
    double mLocation;
    QImage mImage;
    QPointF mImageOrigin;
    bool mMovable = false;
    bool mRemovable = false;
    QVariant mRepresentedObject;
};

// The score's key-frame markers add nothing to a ruler marker.
using GVRulerMarker = RulerMarker;

// What a ruler asks of and tells its client.
class RulerClient {
public:
    virtual ~RulerClient() = default;
    // A press away from every marker.
    virtual void rulerViewHandleMouseDown(RulerView* ruler, double location, Qt::KeyboardModifiers modifiers) = 0;
    virtual bool rulerViewShouldMoveMarker(RulerView* ruler, RulerMarker* marker) = 0;
    // The location actually used for a proposed one.
    virtual double rulerViewWillMoveMarker(RulerView* ruler, RulerMarker* marker, double location,
                                           Qt::KeyboardModifiers modifiers) = 0;
    virtual void rulerViewDidMoveMarker(RulerView* ruler, RulerMarker* marker) = 0;
    virtual bool rulerViewShouldRemoveMarker(RulerView* ruler, RulerMarker* marker,
                                             Qt::KeyboardModifiers modifiers) = 0;
    virtual void rulerViewWillRemoveMarker(RulerView*, RulerMarker*) {}
    // The marker is out of the ruler's list, still alive during the call.
    virtual void rulerViewDidRemoveMarker(RulerView* ruler, RulerMarker* marker) = 0;
};

class RulerView : public QWidget {
    Q_OBJECT
public:
    struct Unit {
        QString name;
        QString abbreviation;
        double pointsPerUnit = 1.0;
        std::vector<double> stepUpCycle;
        std::vector<double> stepDownCycle;
    };
    static constexpr int kRulerHeight = 26;
    // How far below or above the ruler a removable marker must be dragged
    // to come off it.
    static constexpr int kRemoveDistance = 16;

    explicit RulerView(QWidget* parent = nullptr);
    ~RulerView() override;

    // ---- units (shared by every ruler of the process)
    static void registerUnitWithName(const Unit& unit);
    static const Unit* unitNamed(const QString& name);
    void setMeasurementUnits(const QString& name);
    QString measurementUnits() const { return mUnits; }

    // ---- geometry
    // Horizontal (the default: fixed height) or vertical (fixed width).
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return mOrientation; }
    void setClient(RulerClient* client) { mClient = client; }
    RulerClient* clientView() const { return mClient; }
    // Locations per point and the scroll offset in points.
    void setScale(double locationsPerPoint);
    double scale() const { return mScale; }
    void setOffset(double points);
    double offset() const { return mOffset; }
    // Position along the ruler (x, or y for a vertical ruler) and back.
    double xForLocation(double location) const;
    double locationForX(double x) const;
    double along(QPointF point) const { return mOrientation == Qt::Vertical ? point.y() : point.x(); }

    // ---- markers (owned by the ruler)
    RulerMarker* addMarker(std::unique_ptr<RulerMarker> marker);
    // Takes the marker off and deletes it.
    void removeMarker(RulerMarker* marker);
    const std::vector<std::unique_ptr<RulerMarker>>& markers() const { return mMarkers; }
    RulerMarker* markerAt(QPointF point) const;
    // Starts dragging a marker from a press outside it (the play head
    // follows a scrub that began on the bare ruler).
    bool trackMarker(RulerMarker* marker, QPointF pressPoint, Qt::KeyboardModifiers modifiers);
    RulerMarker* trackedMarker() const { return mTracked; }
    void markerMoved(const QRectF& oldRect, const QRectF& newRect);

protected:
    // A marker drag holds the keyboard until the release: a modifier
    // pressed or let go moves the marker again from the last mouse place.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    virtual void drawBackgroundInRect(QPainter& painter, const QRect& rect);
    void drawTicks(QPainter& painter, const QRect& rect);
    // Dragging: each move proposes a location; the end reports it.
    void dragTrackedMarker(QPointF point, Qt::KeyboardModifiers modifiers);
    void endTracking(QPointF point, Qt::KeyboardModifiers modifiers);

private:
    // Starts and stops a drag: the keyboard is held while one runs.
    void beginTracking(RulerMarker* marker, double grab, QPointF point, Qt::KeyboardModifiers modifiers);
    void stopTracking();
    void modifiersChangedWhileTracking(Qt::KeyboardModifiers modifiers);
    static std::vector<Unit>& units();
    QString mUnits = QStringLiteral("Ticks");
    Qt::Orientation mOrientation = Qt::Horizontal;
    RulerClient* mClient = nullptr;
    double mScale = 1.0;
    double mOffset = 0.0;
    std::vector<std::unique_ptr<RulerMarker>> mMarkers;
    RulerMarker* mTracked = nullptr;
    double mTrackGrab = 0.0;
    bool mTrackOff = false;
    QPointF mTrackPoint;
    Qt::KeyboardModifiers mTrackModifiers;
    // A drag whose release went elsewhere ends where it last was.
    platform::DragWatch mTrackWatch{this, [this] { endTracking(mTrackPoint, mTrackModifiers); }};
};
