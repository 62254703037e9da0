// The cast classes of the paths folder: the path, the extruded and
// revolved solids and the 3D text. Their folder registers them; the
// program does at launch, before any document opens.
#pragma once

// Registers the path kinds with the cast registry. Safe to call more than
// once.
void RegisterPathCastClasses();
