// The motion-blur weight curve: x runs over the sub-frames of one output
// frame (0 to 400 in the editor), y is the relative weight. Turns itself
// into n normalised weights for the frame reader, and travels in the
// preferences as an archived bezier path.
#pragma once

#include "Platform/BezierPath.h"

#include <QByteArray>

#include <optional>
#include <vector>

class MBBezier : public platform::BezierPath {
public:
    // The default shape: a symmetric bell from 25 up to 200 at the middle
    // sub-frame and back to 25. Line width 1, flatness 1.
    MBBezier();
    // A copy of a path's elements, with line width 1 and flatness 1.
    explicit MBBezier(const platform::BezierPath& path);

    static MBBezier DefaultMBBezier() { return MBBezier(); }

    // Reads a curve archived as a bezier path; nothing when the data is no
    // such archive.
    static std::optional<MBBezier> fromArchive(const QByteArray& data, QString* error = nullptr);
    QByteArray toArchive() const;

    // n samples of the curve, index i taken at x = i (the caller scales).
    std::vector<double> GetBlurValues(int n) const;
    // n weights that add up to 1; none for n below 2 or an empty curve.
    // Index i samples the curve at x = i x 420 / (n - 1), negative samples
    // count as 0. A curve whose samples are all 0 gives equal weights.
    std::vector<double> CreateBlurWeight(int n) const;
};
