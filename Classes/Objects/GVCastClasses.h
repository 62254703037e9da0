// The cast classes this build knows. Documents name a cast by its class
// name; only the classes registered here can be created from a document.
#pragma once

// Registers every built-in cast class with the cast registry. Safe to
// call more than once.
void RegisterBuiltInCastClasses();
