// A sprite's bar and, when asked, the keys of its animated channels, kept
// as they are rather than as dictionaries. Commands that shift the timing
// of many sprites at once (inserting frames) undo through these: taking
// one copies a rectangle and a few key lists, where a whole-sprite
// dictionary would encode every curve. The keys of all the snapshots of
// one step go into one shared buffer, so a step of thousands of sprites
// makes a few allocations rather than several per sprite, and frees them
// as quickly when it leaves the undo stack.
//
// Restoring puts back exactly what a timing change and a key shift alter.
// It does not bring back a channel that was removed since it was taken, so
// commands that can delete keys keep whole-sprite dictionaries for the
// sprites concerned.
#pragma once

#include "Platform/BezierPath.h"

#include <QRectF>

#include <cstdint>
#include <vector>

class GVSprite;

class ANTimingSnapshot {
public:
    // The keys of the snapshots of one step.
    class KeyBuffer {
    public:
        size_t curveCount() const { return mCurves.size(); }
        size_t elementCount() const { return mElements.size(); }
        // Sizes the buffer once for a step whose size is known.
        void reserve(size_t curves, size_t elements)
        {
            mCurves.reserve(mCurves.size() + curves);
            mElements.reserve(mElements.size() + elements);
        }

    private:
        friend class ANTimingSnapshot;
        struct Curve {
            int channel = 0;
            uint32_t first = 0; // in mElements
            uint32_t count = 0;
            double lineWidth = 1.0;
            double flatness = 0.0;
        };
        std::vector<Curve> mCurves;
        std::vector<platform::BezierPath::Element> mElements;
    };

    // The curves and keys a snapshot of the sprite with keys appends, to
    // size a step's buffer once.
    struct Size {
        size_t curves = 0;
        size_t elements = 0;
    };
    static Size KeysOf(const GVSprite& sprite);

    ANTimingSnapshot() = default;
    // With a buffer, the keys of every animated channel are appended to it;
    // without one only the bar is kept.
    ANTimingSnapshot(const GVSprite& sprite, KeyBuffer* keys);

    // Gives the sprite back the bar and keys of this snapshot (its keys
    // read from the buffer it was taken into) and rebuilds its tables.
    void Restore(GVSprite& sprite, const KeyBuffer* keys) const;

    bool withCurves() const { return mWithCurves; }
    const QRectF& frame() const { return mFrame; }

private:
    QRectF mFrame;
    bool mWithCurves = false;
    uint32_t mFirstCurve = 0;
    uint32_t mCurveCount = 0;
};
