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

// Marks the calling thread (and the threads it starts afterwards) as
// throughput work: it keeps its nice level and its share of the cores,
// but no longer takes a core from a running thread the moment it wakes,
// and threads that wait on each other get the cores first. Unlike idle
// scheduling, any thread may return from it, and foreign load cannot
// starve it. False when the system refused.
bool runThisThreadAsBatchWork();

// Whether the calling thread runs as batch work.
bool thisThreadRunsAsBatchWork();

} // namespace platform
