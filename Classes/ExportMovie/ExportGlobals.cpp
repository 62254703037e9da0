/*
 * Holds the single definition of a program-wide flag, initially false.
 */
#include "Classes/ExportMovie/ExportGlobals.h"

bool gExportRunning = false;
