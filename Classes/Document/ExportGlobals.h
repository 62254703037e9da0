// Process-wide state of the movie and picture export.
#pragma once

// Set while an export mode runs (ExportMode::Begin and End keep it); code
// not yet moved over to the draw pass's mode or ExportRunning() reads it,
// and a bare setting of it counts as a running export without an owner.
extern bool gExportRunning;
// 1.0 when no export runs; while an export whose frame rate differs from
// the document's runs, the ratio by which the timeline was stretched.
// Times that must stay real (movies, compositions, scrolling) divide by it.
extern float gExportResampleFactor;
// The export's frame counter (the frame being written, from 1).
extern int gExportFrameCounter;

// The export running: owned by the export for as long as it writes, carried
// by every frame drawn meanwhile (DrawPass::exportMode: such a frame draws
// for the file, without editing marks), and asked for through Running() by
// the few places outside a draw that must know (menus and commands that
// would disturb it, drops, timers).
class ExportMode {
public:
    ExportMode() = default;
    // A mode still running ends.
    ~ExportMode() { End(); }
    ExportMode(const ExportMode&) = delete;
    ExportMode& operator=(const ExportMode&) = delete;

    // From here the running export (again if already).
    void Begin();
    // No longer running; one begun before it and still running is again.
    void End();
    bool isRunning() const { return mRunning; }

    // The export running now, or null.
    static const ExportMode* Running();

private:
    bool mRunning = false;
    ExportMode* mPrevious = nullptr;
};

// Whether an export runs: the one query for code outside a draw.
inline bool ExportRunning() { return ExportMode::Running() != nullptr; }

// An export mode running for a scope (tests and tools that draw or act as
// an export would).
class ScopedExportRunning {
public:
    ScopedExportRunning() { mMode.Begin(); }
    ScopedExportRunning(const ScopedExportRunning&) = delete;
    ScopedExportRunning& operator=(const ScopedExportRunning&) = delete;
    const ExportMode& mode() const { return mMode; }

private:
    ExportMode mMode;
};
