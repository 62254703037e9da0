// The movie and picture export's state while it runs, and the process's
// record of which export runs.
#pragma once

// The export running: owned by the export for as long as it writes. It
// holds what the export's frames are drawn at: the frame counter and the
// factor the timeline is stretched by.
//
// Begin() enters it in one process-wide chain of the modes running
// (ExportGlobals.cpp), which answers one question: whether an export runs
// (Running(), ExportRunning()), for what must not act meanwhile (commands
// and their menus, clicks, drops, timers). Drawing does not ask it: the
// stage view puts the running export in the pass of each frame it starts
// (DrawPass::exportMode), and everything drawn in that frame reads the pass
// (such a frame draws for the file, without editing marks; its movies step
// to the export's frame).
//
// The motion-blur editor begins one as a preview: the timeline stretched
// as the export will stretch it, its sub-frames drawn, nothing written. A
// preview is no running export (Running() skips it); only the times that
// follow the stretched timeline see it, through Resampling().
class ExportMode {
public:
    enum class Purpose { Export, Preview };
    explicit ExportMode(Purpose purpose = Purpose::Export) : mPurpose(purpose) {}
    // A mode still running ends.
    ~ExportMode() { End(); }
    ExportMode(const ExportMode&) = delete;
    ExportMode& operator=(const ExportMode&) = delete;

    // From here the running mode (again if already).
    void Begin();
    // No longer running; one begun before it and still running is again.
    void End();
    bool isRunning() const { return mRunning; }
    bool isPreview() const { return mPurpose == Purpose::Preview; }

    // 1 when the export's frame rate is the document's; otherwise the ratio
    // by which the timeline is stretched (sub-frames included). Times that
    // must stay real (movies, compositions, scrolling, counters) divide by
    // it. A factor that is not a positive number counts as 1.
    double resampleFactor() const { return mResampleFactor; }
    void setResampleFactor(double factor);
    // The resampled frame being drawn for the file (the play head of the
    // stretched timeline); during the volume pre-roll, the frame recorded.
    int frameCounter() const { return mFrameCounter; }
    void setFrameCounter(int frame) { mFrameCounter = frame; }

    // The export running now (previews skipped), or null.
    static const ExportMode* Running();
    // The mode whose stretched timeline is in force now, an export or a
    // preview (the last begun), or null.
    static const ExportMode* Resampling();

private:
    Purpose mPurpose;
    bool mRunning = false;
    ExportMode* mPrevious = nullptr;
    double mResampleFactor = 1.0;
    int mFrameCounter = 0;
};

// Whether an export runs: the one query for commands and events; a draw
// asks its pass.
inline bool ExportRunning() { return ExportMode::Running() != nullptr; }

// Whether an export runs, read (and set) as a flag: reading it is
// ExportRunning(). Setting it begins or ends an export mode of its own, for
// tools and tests that act as if an export ran; it never ends an export's
// own mode. gIsExporting is the same flag (the volume pre-roll of a movie
// runs inside its export).
class ExportRunningFlag {
public:
    constexpr ExportRunningFlag() = default;
    operator bool() const { return ExportRunning(); }
    const ExportRunningFlag& operator=(bool running) const;
};
inline constexpr ExportRunningFlag gExportRunning{};
inline constexpr ExportRunningFlag gIsExporting{};

// An export mode running for a scope (tests and tools that act while an
// export runs; what they draw still follows its pass).
class ScopedExportRunning {
public:
    explicit ScopedExportRunning(ExportMode::Purpose purpose = ExportMode::Purpose::Export) : mMode(purpose)
    {
        mMode.Begin();
    }
    ScopedExportRunning(const ScopedExportRunning&) = delete;
    ScopedExportRunning& operator=(const ScopedExportRunning&) = delete;
    ExportMode& mode() { return mMode; }
    const ExportMode& mode() const { return mMode; }

private:
    ExportMode mMode;
};
