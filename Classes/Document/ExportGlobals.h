// Process-wide state of the movie and picture export.
#pragma once

// Set while a movie or picture export runs; menu items that would disturb
// it are disabled meanwhile.
extern bool gExportRunning;
