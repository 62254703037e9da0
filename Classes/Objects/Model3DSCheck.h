// The walk over a 3DS model's chunks that runs before lib3ds sees them.
//
// lib3ds 1.3 believes the file: a count read from a chunk sizes its loops
// and allocations, a face names points unchecked, a node names its parent
// unchecked. The check refuses any file whose structure could make it
// loop, recurse without end or touch memory outside what it allocated:
// - every chunk lies inside its parent and is at least a header long;
// - counts times record sizes fit in their chunk (points, faces, texture
//   coordinates, point flags, smoothing groups, material face lists,
//   track keys), and names end inside their chunk and their field;
// - material face lists name faces of their mesh;
// - track keys and nodes are bounded in number, and the node tree is
//   bounded in depth and has no loop.
// Two things are mended in place rather than refused: faces naming points
// their mesh lacks now name point 0 three times (the import drops such
// triangles; a mesh with faces and no points is refused), and the nodes'
// ids and parents are rewritten as their places in the file, so that no
// two nodes share an id (files written by lib3ds itself often do).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace model3ds {

// Bounds on what a model may hold.
constexpr int kMaxTrackKeys = 8192;
// The sum of each track's keys squared: lib3ds inserts each key by
// walking the keys before it.
constexpr long long kMaxKeyWork = 1LL << 27;
constexpr int kMaxNodes = 8192;
constexpr int kMaxNodeDepth = 64;
constexpr int kMaxObjects = 16384;
constexpr int kMaxMaterials = 4096;

struct CheckResult {
    bool ok = false;
    QString why;            // empty when ok
    int rewrittenFaces = 0; // faces naming missing points, now degenerate
};

// Checks a whole file held in memory; may rewrite face records in it.
CheckResult CheckAndMend(QByteArray& bytes);

} // namespace model3ds
