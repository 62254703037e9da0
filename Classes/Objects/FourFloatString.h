// The four numbers of a colour, vector or rectangle string in a cast
// dictionary: the rectangle form "{{a, b}, {c, d}}".
#pragma once

#include <QString>

#include <array>
#include <optional>

// Every number in the string, taken as the pattern
// [-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)? finds them left to right; exactly
// four, each a finite number within the float range, or nothing.
std::optional<std::array<float, 4>> ReadFourFloats(const QString& string);
