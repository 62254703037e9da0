#include "ExportGlobals.h"

bool gExportRunning = false;
