// The cast classes of this folder. Documents name a cast by its class
// name; only registered classes can be created from a document. Each
// folder of cast kinds registers its own: this one, the paths
// (Classes/Paths/PathCastClasses.h) and the stage's camera and light
// (Classes/Stage/StageCastClasses.h); whoever puts the program together
// calls the registrations it needs before documents are opened.
#pragma once

// Registers the group, primitives, chart, texts, action, sound and mesh
// classes with the cast registry. Safe to call more than once.
void RegisterObjectCastClasses();
