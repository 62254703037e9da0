// The menu commands that have nothing to do in this program: Open Media
// Folder, which has no action, and the two tags of the new-object range
// that make no object. Menu validation answers false for every tag listed
// here, whatever else holds, so no enabled command does nothing; the
// toolbar and the object palettes follow the same table.
#pragma once

#include <QString>

#include <vector>

namespace inertcommands {

struct Command {
    int firstTag;
    int lastTag;     // inclusive; equal to firstTag for a single command
    const char* why; // what the command lacks
};

// The table, in tag order.
const std::vector<Command>& commands();
// Whether the command with this tag is inert.
bool isInert(int tag);
// What the command lacks, empty when it is not inert.
QString reason(int tag);

} // namespace inertcommands
