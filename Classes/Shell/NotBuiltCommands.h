// The menu and toolbar commands whose owners are not built yet. Menu
// validation answers false for every tag listed here, whatever else holds, so
// no enabled command does nothing. When the subsystem behind a command
// lands, its line goes from the table in NotBuiltCommands.cpp and nothing
// else has to change.
#pragma once

#include <QString>

#include <vector>

namespace notbuilt {

struct Command {
    int firstTag;
    int lastTag; // inclusive; equal to firstTag for a single command
    const char* missing; // what the command waits for
};

// The table, in tag order.
const std::vector<Command>& commands();
// Whether the command with this tag is still off.
bool isNotBuilt(int tag);
// What the command waits for, empty when it is built.
QString missingPart(int tag);

// While one exists, every command counts as built: tests of the validation
// rules underneath the table use it.
class AllBuiltForTests {
public:
    AllBuiltForTests();
    ~AllBuiltForTests();
    AllBuiltForTests(const AllBuiltForTests&) = delete;
    AllBuiltForTests& operator=(const AllBuiltForTests&) = delete;
};

} // namespace notbuilt
