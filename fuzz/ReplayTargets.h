// The fuzz targets compiled into one replay program.
//
// Parsing the headers is most of what compiling a target costs, so the
// replay programs do not build each target alone: the build writes one
// file per group of targets (those that link the same layer) that
// includes every target's file, each with fuzz::seeds() and
// fuzz::testOneInput() renamed to names of its own, and lists them here.
// The build links the group's program once and names it after each target
// (fuzz_replay_<name>, a link to it); the program runs the target it is
// called by.
#pragma once

#include "fuzz/FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

struct ReplayTarget {
    const char* name;
    std::vector<Seed> (*seeds)();
    bool (*testOneInput)(const uint8_t* data, size_t size);
};

// Defined in the file the build writes for the group.
const std::vector<ReplayTarget>& replayTargets();

} // namespace fuzz
