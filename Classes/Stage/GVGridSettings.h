// The reference grid's settings, read from the preferences' "gridDict":
// per axis the number of cells on each side, the cell size, and whether
// the grid extends on the positive and on the negative side; per plane of
// the perspective grid whether it is shown.
#pragma once

#include "Platform/Value.h"

#include <optional>
#include <vector>

class GVGLManager;

struct GVGridAxis {
    int steps = 25;
    int size = 50;
    bool positive = true;
    bool negative = true;

    double min() const { return negative ? -static_cast<double>(steps) * size : 0.0; }
    double max() const { return positive ? static_cast<double>(steps) * size : 0.0; }
    // 2 steps + 1 with both sides, steps + 1 with one, 1 (at 0) with none.
    int lineCount() const;
    double lineAt(int i) const { return min() + static_cast<double>(i) * size; }
};

// The lines of a flat grid in the plane of two axes, as line segments:
// first the lines along axis a at each line position of b, then the lines
// along b at each position of a. Each segment has two points (u along a,
// v along b) and one grey: 0.4, 0.7 for every fifth line, and (flat grids)
// 1.0 for the zero line, which carries over to the lines after it up to
// the next fifth. A zero line stops at 0.
struct GVGridLines {
    std::vector<float> points; // u0, v0, u1, v1 per segment
    std::vector<float> greys;  // one per segment
    int segmentCount() const { return static_cast<int>(greys.size()); }
};

struct GVGridSettings {
    GVGridAxis x, y, z;
    bool xOn = true, yOn = false, zOn = false;

    // Largest number of cells on one side taken from the preferences: a
    // grid is compiled into a display list, and a damaged value must not
    // make it unbounded.
    static constexpr int kMaxSteps = 10000;

    // Nothing without a "gridDict".
    static std::optional<GVGridSettings> FromDict(const platform::Dict& preferences);
    static std::optional<GVGridSettings> FromPreferences(const GVGLManager* docObj);

    static GVGridLines FlatLines(const GVGridAxis& a, const GVGridAxis& b, bool whiteZeroLine);
};
