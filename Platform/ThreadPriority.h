// The scheduling priority of the calling thread, for work that has slack
// (a movie's encoding, which waits for the frames anyway) and should give
// the cores to work whose latency counts (the drawing of the frames).
#pragma once

namespace platform {

// Lowers the calling thread's priority by `steps` nice levels (at most to
// the lowest). Threads it starts afterwards inherit the lower priority;
// a thread cannot raise it again, so call it only on threads that end
// with their work. False when the system refused.
bool lowerThisThreadPriority(int steps);

// The calling thread's nice level (0 for the ordinary priority).
int thisThreadNiceLevel();

} // namespace platform
