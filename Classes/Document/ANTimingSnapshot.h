// A sprite's bar and, when asked, the keys of its animated channels, kept
// as they are rather than as dictionaries. Commands that shift the timing
// of many sprites at once (inserting frames) undo through these: taking
// one copies a rectangle and a few key lists, where a whole-sprite
// dictionary would encode every curve.
//
// Restoring puts back exactly what a timing change and a key shift alter.
// It does not bring back a channel that was removed since it was taken, so
// commands that can delete keys keep whole-sprite dictionaries for the
// sprites concerned.
#pragma once

#include "Platform/BezierPath.h"

#include <QRectF>

#include <utility>
#include <vector>

class GVSprite;

class ANTimingSnapshot {
public:
    ANTimingSnapshot() = default;
    ANTimingSnapshot(const GVSprite& sprite, bool withCurves);

    // Gives the sprite back the bar and keys of this snapshot and rebuilds
    // its tables from them.
    void Restore(GVSprite& sprite) const;

    bool withCurves() const { return mWithCurves; }
    const QRectF& frame() const { return mFrame; }

private:
    QRectF mFrame;
    bool mWithCurves = false;
    std::vector<std::pair<int, platform::BezierPath>> mCurves;
};
