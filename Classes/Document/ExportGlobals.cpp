// The process-wide record of the export modes running. It is the one
// global of the export: it answers whether an export runs (for commands,
// events and the stage view that starts a frame); the state of an export
// stays in its mode, and a frame's drawing reads its pass.
#include "Classes/Document/ExportGlobals.h"

#include <cmath>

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
}

void ExportMode::setResampleFactor(double factor)
{
    mResampleFactor = std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
}

const ExportMode* ExportMode::Running()
{
    for (const ExportMode* mode = sRunning; mode; mode = mode->mPrevious) {
        if (!mode->isPreview())
            return mode;
    }
    return nullptr;
}

const ExportMode* ExportMode::Resampling() { return sRunning; }

const ExportRunningFlag& ExportRunningFlag::operator=(bool running) const
{
    // The flag's own mode, begun and ended only through the flag.
    static ExportMode flagMode;
    if (running)
        flagMode.Begin();
    else
        flagMode.End();
    return *this;
}
