// Process-wide state of the movie and picture export.
#pragma once

// Set while a movie or picture export runs; menu items that would disturb
// it are disabled meanwhile.
extern bool gExportRunning;

// Sets the export flag for a scope and puts the previous value back.
class ScopedExportRunning {
public:
    explicit ScopedExportRunning(bool running = true) : mPrevious(gExportRunning) { gExportRunning = running; }
    ~ScopedExportRunning() { gExportRunning = mPrevious; }
    ScopedExportRunning(const ScopedExportRunning&) = delete;
    ScopedExportRunning& operator=(const ScopedExportRunning&) = delete;

private:
    bool mPrevious;
};
