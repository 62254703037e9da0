// The cast classes of the stage: camera and light objects. They drive the
// stage view's cameras and GL lights, so they live with the stage and are
// registered by it (every stage view registers them when it is made).
#pragma once

// Registers the camera and light classes with the cast registry. Safe to
// call more than once.
void RegisterStageCastClasses();
