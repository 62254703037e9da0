// Reading and checking the mesh data the OBJ and 3DS objects keep in
// their cast dictionaries, and the geometry steps both share.
//
// Stored blocks come from other people's documents: every 32-bit value is
// little-endian, a count key may name fewer records than the block holds
// (the rest is ignored) but never more, a block whose length is not a
// whole number of records is refused, and so is any coordinate that is not
// finite. Point and index counts are held to ANDocumentBudget's mesh
// limits before anything is allocated.
#pragma once

#include "Platform/Value.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace meshstore {

enum class ReadStatus {
    Absent,  // neither the block nor its count is there
    Ok,
    Refused, // damaged: wrong length, count beyond the data, not finite, too large
};

// Float records of `width` floats (3 points and normals, 2 texture
// coordinates) from dict[dataKey], counted by dict[countKey] when present.
ReadStatus ReadFloatRecords(const platform::Dict& dict, const QString& dataKey, const QString& countKey, int width,
                            std::vector<float>& out, QString* why);
// Unsigned 32-bit values in records of `width` (1 for a flat index list,
// 3 for triangles).
ReadStatus ReadIndexRecords(const platform::Dict& dict, const QString& dataKey, const QString& countKey, int width,
                            std::vector<uint32_t>& out, QString* why);

// Keeps the whole triangles (a, b, c) of a flat index list whose three
// indexes are all below pointCount; a trailing part of a triangle goes
// too. Answers how many triangles were dropped.
int KeepValidTriangles(std::vector<uint32_t>& indexes, uint32_t pointCount);

// One unit normal per point: the sum of the unit normals of the triangles
// around it, normalised (a zero sum stays zero). A triangle's normal is
// that of its counter-clockwise side; `fromSecondCorner` takes the cross
// product at the second corner, (c - b) x (a - b), else at the first,
// (b - a) x (c - a) (the same direction, rounded differently).
void SmoothNormals(const std::vector<float>& points, const std::vector<uint32_t>& indexes, bool fromSecondCorner,
                   std::vector<float>& normals);

// Whether every value is finite.
bool AllFinite(const std::vector<float>& values);

} // namespace meshstore
