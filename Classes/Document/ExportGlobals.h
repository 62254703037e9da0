// Process-wide state of the movie and picture export.
#pragma once

// Set while a movie or picture export runs; menu items that would disturb
// it are disabled meanwhile.
extern bool gExportRunning;
// 1.0 when no export runs; while an export whose frame rate differs from
// the document's runs, the ratio by which the timeline was stretched.
// Times that must stay real (movies, compositions, scrolling) divide by it.
extern float gExportResampleFactor;
// The export's frame counter (the frame being written, from 1).
extern int gExportFrameCounter;
