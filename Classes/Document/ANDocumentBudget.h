// What building a document's sprite tree will cost, measured on its
// dictionary before anything is built, against fixed per-document limits.
//
// Every animated channel of a sprite keeps one float per frame of the
// sprite, and every keyframe curve is flattened into points for its
// table. A few kilobytes of file can ask for gigabytes of either (a
// 2^24-frame sprite with many tiny curves, curves whose handles reach far
// out), so an open first adds both up, stopping as soon as a limit is
// passed, and refuses the document instead of building it. The limits
// leave room for long shows: a ten-minute, 500-sprite show with several
// animated channels on every sprite opens.
#pragma once

#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <QString>

#include <algorithm>

class ANDocumentBudget {
public:
    // Table entries (floats) of all the animated channels of a document.
    static constexpr long long kMaxTableFloats = 96LL * 1024 * 1024;
    // Points of all the flattened keyframe curves of a document.
    static constexpr long long kMaxFlattenedPoints = 8LL * 1024 * 1024;
    // Points and triangle indexes of one mesh object (an imported model or
    // one of its surfaces, stored or read from a model file).
    static constexpr long long kMaxMeshPoints = 4LL * 1024 * 1024;
    static constexpr long long kMaxMeshIndexes = 3LL * 8 * 1024 * 1024;
    // Surfaces of one model.
    static constexpr long long kMaxMeshSurfaces = 4096;

    // Pictures. Decoding costs what the decoded picture and the texture
    // made from it take (mipmaps included), and time in proportion: a
    // picture file of a few kilobytes may decode into a hundred megabytes.
    // The pictures of a document may cost kFreePictureBytes together, and
    // beyond that kPictureBytesPerFileByte for each byte their files hold
    // (photographs cost far less than that a byte; flat pictures of no
    // content far more). A picture past the limit is left out: it draws
    // nothing, and its path stays in the document.
    static constexpr long long kFreePictureBytes = 160LL << 20;
    static constexpr long long kPictureBytesPerFileByte = 128;
    // What decoding a picture of this size costs: as a mipmapped texture of
    // power-of-two sides (at most maxTextureSize), or as a rectangle
    // texture kept beside its GL copy.
    static long long PictureCost(int width, int height, bool mipmapped, int maxTextureSize);
    // Whether pictures costing `cost` together, from files of `fileBytes`
    // together, are within the limit.
    static bool PicturesWithinLimits(long long cost, long long fileBytes)
    {
        return cost <= kFreePictureBytes + kPictureBytesPerFileByte * std::max(0LL, fileBytes);
    }

    // At most the number of points flattening the path at the tolerance
    // gives (BezierPath::flattenedElementCount), from the control points
    // alone: each halving quarters a curve's second differences, which
    // bound how far its control points stand off the chord. Paths with
    // coordinates beyond a million or not finite get the subdivision cap.
    static long long FlattenedPointsBound(const platform::BezierPath& path, double tolerance);

    struct Cost {
        long long tableFloats = 0;
        long long flattenedPoints = 0;
        bool withinLimits() const
        {
            return tableFloats <= kMaxTableFloats && flattenedPoints <= kMaxFlattenedPoints;
        }
    };

    // The cost of building the tree of a document's sprite tree dictionary
    // (the root and everything below it). Items that will not be built
    // (unknown cast classes, damaged sprites) cost nothing. The walk stops
    // once a limit is passed, so the answer then is only known to be over.
    // Flattened points are first added up by FlattenedPointsBound, which
    // needs no flattening; only when those bounds pass the limit are the
    // curves flattened and counted exactly, so a document is refused
    // exactly when its curves flatten into too many points. Within the
    // limits, flattenedPoints may thus be an upper bound.
    static Cost MeasureTree(const platform::Dict& treeDict);
    // True when the tree is within the limits; else false with a sentence
    // for the log in why. The answer is MeasureTree's, but only as many
    // curves are flattened as it takes to show the tree within the limits
    // (those whose bounds are loosest first).
    static bool CheckTree(const platform::Dict& treeDict, QString* why);
};
