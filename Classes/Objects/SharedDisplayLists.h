// Display lists shared by every cast whose geometry is identical.
//
// A stage of many objects of one kind and size would otherwise hold one
// copy of the same vertices per object; the software renderer then
// replays thousands of separate vertex stores per frame, and every switch
// between them costs far more than the vertices. Lists are keyed by what
// the geometry emits (every primitive, normal, texture coordinate with its
// unit, vertex, winding and move, bit for bit), so two faces share a list
// exactly when compiling them would give the same list, whatever
// parameters produced them.
//
// Each Acquire adds a user; the list is deleted when its last user
// releases it. The lists live in the stage's share group, which lasts as
// long as the application; a list acquired when no context of the group
// can be made current is 0 (nothing is drawn, as for a list never built).
#pragma once

#include <functional>

class GeometrySink;

namespace SharedDisplayLists {

using Builder = std::function<void(GeometrySink&)>;

// A list holding what `build` emits, shared with every earlier caller
// whose geometry was the same; 0 without a context of the share group.
unsigned Acquire(const Builder& build);
// Gives back one use of `list` (0 is ignored); the last one deletes it.
void Release(unsigned list);

// Tests: the users of a list (0 for an unknown one) and the number of
// distinct lists held.
int UserCount(unsigned list);
int ListCount();

} // namespace SharedDisplayLists
