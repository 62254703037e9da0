// The reference grid's settings, read from the preferences' "gridDict":
// per axis the number of cells on each side, the cell size, and whether
// the grid extends on the positive and on the negative side; per plane of
// the perspective grid whether it is shown.
#pragma once

#include "Platform/Value.h"

#include <optional>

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
};
