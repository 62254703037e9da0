#include "Classes/Document/ExportGlobals.h"

bool gExportRunning = false;
