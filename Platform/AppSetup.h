// Process set-up that must happen around the creation of the QApplication.
#pragma once

namespace platform {

// Before the QApplication: the default OpenGL format (compatibility
// profile with deprecated functions, depth 24, stencil 8) and shared
// contexts between all GL widgets.
void prepareApplicationAttributes();

// After the QApplication: QApplication sets the C library locale from the
// environment, which would make number parsing (libplist, strtod) depend
// on the user's locale. Numbers are always read and written in the C locale.
void finishApplicationSetup();

} // namespace platform
