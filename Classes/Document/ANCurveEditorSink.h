// What the document model tells the curve editor: which sprite's curves it
// shows, which curves and key points are selected (the undo registrar
// keeps and restores them), redraws after key edits, and its window. The
// curve editor (GVBeziers) implements it.
#pragma once

#include "Platform/Value.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class ANBezierPath;
class GVSprite;

class ANCurveEditorSink {
public:
    // A selected key point: curve number (channel) and element index.
    struct Spot {
        int axis = 0;
        int elem = 0;
        bool operator==(const Spot&) const = default;
    };

    virtual ~ANCurveEditorSink() = default;

    // Shows the timeline's current sprite; the selections are cleared when
    // the sprite changes.
    virtual void SetContentsWithSelectedSprite() = 0;

    // ---- selection
    virtual const std::vector<int>& mSelectedBezierPaths() const = 0;
    virtual platform::Array SelectedBezierPathsIndexesArray() const = 0;
    virtual void SelectBezierPathFromIndexesArray(const platform::Array& indexes) = 0;
    virtual std::optional<platform::Array> SelectedSpotsIndexesArray() const = 0;
    virtual void SelectSpotsFromIndexesArray(const platform::Array& indexes) = 0;
    virtual const std::vector<Spot>& mSelectedSpots() const = 0;

    // ---- redraws after edits of the shown curves
    virtual void AdjustWidthAndOrigin() = 0;
    virtual void UpdateAllSpotPositions() = 0;
    virtual void UpdateHandlesOfSpot(int key, int ofCurve) = 0;
    // A curve's values changed: its band is redrawn and the height refit.
    virtual void RefreshRectForBP(ANBezierPath* path) { (void)path; }
    // A curve's keys moved (same count) or their count changed.
    virtual void UpdateSpotPositionsOfCurve(int channel) { (void)channel; }
    virtual void RebuildSpotsFromCurve(int channel) { (void)channel; }
    // The sprite is being destroyed: the editor must stop referring to it.
    virtual void SpriteWillBeReleased(GVSprite* sprite) { (void)sprite; }

    // ---- window
    virtual void setWindowTitle(const QString& title) = 0;
    virtual bool isWindowVisible() const = 0;
    virtual void OpenBezierWindow(QObject* sender) = 0;
    virtual void CloseBeziersWindow() = 0;
};
