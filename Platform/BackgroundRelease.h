// Freeing a large decoded value tree away from the thread that used it.
// Values share their arrays, dictionaries, strings and data with counted
// references that are safe across threads, so the last owner may as well
// be a worker: a document's decoded tree takes a noticeable part of an
// open to free, and nothing reads it once the objects are built.
#pragma once

#include "Platform/Value.h"

namespace platform {

// Takes the value (a dictionary or array moves into it) and frees it on
// the release thread.
void releaseInBackground(Value value);

// Waits until everything handed over so far is freed.
void waitForBackgroundReleases();

} // namespace platform
