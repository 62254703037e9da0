// Sets of row or surface numbers in archived data: {"$class": "NSIndexSet",
// "indexes": [ascending integers from 0]} (docs/archive.md). The surface
// list and the timeline's surface command hand such data to the surface
// split; a drag from elsewhere may carry anything, so the reader refuses
// every other shape.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace platform::archive {

inline const QString kIndexSetClass = QStringLiteral("NSIndexSet");

// The indexes are sorted and each kept once; negative ones are left out.
Value encodeIndexSet(const std::vector<int>& indexes);
// Ascending, each once. Refuses a value of another class, an index that
// is not an integer from 0 to INT_MAX, and indexes out of order or twice.
std::optional<std::vector<int>> decodeIndexSet(const Value& value, QString* error = nullptr);

QByteArray archivedDataWithIndexSet(const std::vector<int>& indexes);
// Null for data that is no archive of an index set.
std::optional<std::vector<int>> unarchiveIndexSet(const QByteArray& data, QString* error = nullptr);

} // namespace platform::archive
