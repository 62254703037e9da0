// Wall outlines of closed 2D outlines: every point of the flattened outline
// with the direction of the segment it belongs to, so walls can be lit
// with hard corners where straight segments meet or a curve turns sharply
// (more than 45 degrees), and smoothly along curves. The extruded solid
// and the 3D text build their side walls from these.
#pragma once

#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <array>
#include <vector>

// One vertex of a wall outline: its position and the direction pair
// (sin a, cos a) of the wall's direction angle a there. The wall normal is
// (-sin a, cos a): the segment direction turned left.
struct OutlineWallVertex {
    float x = 0.0f;
    float y = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
};

// The wall outline of one path (its subpaths one after the other, as the
// elements come), curves flattened to the tolerance. A move starts without
// a direction; a line or close after a line repeats the corner with the
// new direction; a curve continues smoothly when it turns gently from the
// segment before it. When the outline's first and last directions differ
// by less than 45 degrees (an outline of more than two points), both take
// their mean so the seam is smooth.
std::vector<OutlineWallVertex> WallOutlineOfPath(const platform::BezierPath& path, double flatness);

// Cap outlines (2D points) and wall outlines as both solids store them:
// arrays of {"x", "y"} and {"x", "y", "nx", "ny"} dictionaries.
using OutlineCap = std::vector<std::array<float, 2>>;
using OutlineWall = std::vector<OutlineWallVertex>;
platform::Array StoredCapOutlines(const std::vector<OutlineCap>& caps);
platform::Array StoredWallOutlines(const std::vector<OutlineWall>& walls);
// Reads both; false (and nothing written) unless every point is a finite
// number that fits a float. Empty outlines are dropped unless keepEmpty.
bool ReadStoredOutlines(const platform::Value& caps, const platform::Value& walls, bool keepEmpty,
                        std::vector<OutlineCap>& capsOut, std::vector<OutlineWall>& wallsOut);
