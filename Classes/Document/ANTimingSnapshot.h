// A sprite's bar and, when asked, the keys of its animated channels, kept
// as they are rather than as dictionaries. Commands that shift the timing
// of many sprites at once (inserting frames) undo through these: taking
// one copies a rectangle and a few key lists, where a whole-sprite
// dictionary would encode every curve. The keys of all the snapshots of
// one step are copied into a few shared blocks. Copying a handful of keys
// a curve into a block costs less than keeping the curve's own list
// (shared, or handed over by the shift): each kept list is then one
// allocation more per curve for the edit that follows and one more free
// when the step leaves the undo stack, which together cost more than the
// copy. Shifting the keys back by the opposite shift would need no copy
// at all, but a step must put back the keys it found whatever the live
// curves went through since (the chart's data table, for one, edits keys
// without a step of its own), and only a copy can.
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

// The keys of the snapshots of one step, in blocks of many curves' keys: a
// step of thousands of sprites makes a few allocations rather than several
// per sprite, never copies keys twice to grow, and frees them as quickly
// when it leaves the undo stack.
class ANTimingKeyBuffer {
public:
    size_t curveCount() const { return mCurves.size(); }
    size_t elementCount() const { return mElementCount; }
    // Sizes the buffer once for a step whose size is known.
    void reserve(size_t curves, size_t elements);
    // Copies in the keys of a sprite's channel.
    void append(int channel, const platform::BezierPath& path);

private:
    friend class ANTimingSnapshot;
    using Element = platform::BezierPath::Element;
    // Keys per block unless one curve has more.
    static constexpr size_t kBlockElements = 2048;
    struct Curve {
        int channel = 0;
        uint32_t block = 0;
        uint32_t first = 0; // in the block
        uint32_t count = 0;
        double lineWidth = 1.0;
        double flatness = 0.0;
    };
    std::vector<Curve> mCurves;
    std::vector<std::vector<Element>> mBlocks;
    size_t mElementCount = 0;
};

class ANTimingSnapshot {
public:
    using KeyBuffer = ANTimingKeyBuffer;

    ANTimingSnapshot() = default;
    // With a buffer, the keys of every animated channel are appended to it;
    // without one only the bar is kept.
    ANTimingSnapshot(const GVSprite& sprite, KeyBuffer* keys);

    // The snapshot of a sprite whose keys a shift is about to change: the
    // bar now. The shift, given the same buffer (GVSprite::ShiftPointsAfter),
    // appends each channel's keys just before it shifts them, when they are
    // read anyway; KeysCopied then closes this snapshot's share of them.
    static ANTimingSnapshot BeforeKeyShift(const GVSprite& sprite, const KeyBuffer& keys);
    void KeysCopied(const KeyBuffer& keys);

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
