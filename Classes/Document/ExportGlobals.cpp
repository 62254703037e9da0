#include "Classes/Document/ExportGlobals.h"

bool gExportRunning = false;
float gExportResampleFactor = 1.0f;
int gExportFrameCounter = 0;

namespace {
// The modes running, the last begun first (they chain through mPrevious).
ExportMode* sRunning = nullptr;
} // namespace

void ExportMode::Begin()
{
    if (mRunning)
        return;
    mPrevious = sRunning;
    sRunning = this;
    mRunning = true;
    gExportRunning = true;
}

void ExportMode::End()
{
    if (!mRunning)
        return;
    // Usually the last begun; one ended out of order leaves the chain.
    for (ExportMode** link = &sRunning; *link; link = &(*link)->mPrevious) {
        if (*link == this) {
            *link = mPrevious;
            break;
        }
    }
    mPrevious = nullptr;
    mRunning = false;
    gExportRunning = sRunning != nullptr;
}

const ExportMode* ExportMode::Running()
{
    if (sRunning)
        return sRunning;
    // The flag raised by itself (code not yet moved over).
    static const ExportMode bare;
    return gExportRunning ? &bare : nullptr;
}
