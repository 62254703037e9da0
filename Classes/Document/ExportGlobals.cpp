#include "Classes/Document/ExportGlobals.h"

bool gExportRunning = false;
float gExportResampleFactor = 1.0f;
int gExportFrameCounter = 0;
