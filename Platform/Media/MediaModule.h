// Loadable parts of the programs: code whose libraries the editor and the
// player should not load at start (they cost tens of milliseconds before
// main() and most documents never need them) lives in a module beside the
// executable, opened at its first use.
#pragma once

#include <QString>

namespace platform {

// The function `symbol` of the module `file` (a file name) in the running
// executable's folder, opening the module once; null with *error saying
// what is missing when it cannot be found or lacks the function.
void* mediaModuleFunction(const QString& file, const char* symbol, QString* error);

} // namespace platform
