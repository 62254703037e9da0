// The settings of one export, built once by the export panel and read by
// the driver, the frame reader and the writers; and the rules that turn the
// panel's choices into them (time scale, render size).
#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Fields carry the names of the export dictionary's keys. Frames are
// animation frames of 1/60 s unless named "resampled".
struct ExportSettings {
    int mExportToMedia = 0;       // 0 movie, 1 pictures
    QSize movieSize;              // output frame size
    QSize renderSize;             // size frames are rendered at (supersampled)
    int timeScale = 600;          // movie time units per second
    int64_t sampleDuration = 0;   // time units per output frame
    // Whether sampleDuration is exact for the rate (the rates of the table):
    // frame k then starts at k x sampleDuration, else at trunc(k x timeScale / rate).
    bool exactSampleDuration = false;
    int motionBlurFrames = 1;     // sub-frames per output frame (1 = none)
    int exportFromFrame = 0;      // first frame, resampled
    int exportToFrame = 0;        // last frame, resampled
    float resampleFactor = 1.0f;  // the timeline stretched by (ExportMode::resampleFactor)
    int exportFromFrameAbs = 0;   // first frame
    int exportToFrameAbs = 0;     // last frame
    float exportFPS = 60.0f;      // output frames per second
    // The normalised weight of each sub-frame: motionBlurFrames entries,
    // none when there is one sub-frame.
    std::vector<double> weights;

    // Movies.
    QString moviePath;
    uint32_t codecType = 0;       // four-character code of the compression settings
    int depth = 24;               // 32: keep alpha where the codec can
    int spatialQuality = 1024;    // 0 .. 1024
    int keyFrameRate = 0;         // frames between key frames, 0: the encoder's choice
    int64_t dataRate = 0;         // bytes per second, 0: no limit

    // Pictures.
    QString baseFileName;         // full path chosen in the save panel, stem of every name
    QString extension;            // ".bmp", ".gif", ".jpg", ".png" or ".tif"
    uint32_t osFileType = 0;      // 'BMPf', 'GIFf', 'JPEG', 'PNGf' or 'TIFF'
    int maxCifreInCounter = 0;    // digits of the zero-padded counter
};

// Time scale and sample duration of an output rate. The rates of the table
// (within 0.0001) get exact values; any other gets 600 and trunc(600 / rate).
struct ExportTiming {
    int timeScale = 600;
    int64_t sampleDuration = 0;
    bool exactSampleDuration = false;
};
ExportTiming SetTimeScaleAndSampleDuration(double rate);

// The output frames of the animation frames fromAbs..toAbs (both included)
// at `fps`: one at fromAbs and one every 60 / fps frames after it, up to
// toAbs. An export writes exactly this many frames, whatever its number of
// sub-frames. 0 for an empty range or no rate.
int ExportOutputFrameCount(int fromAbs, int toAbs, double fps);

// The picture panel's "Files to export": the range's length (to + 1 - from
// frames of 1/60 s) times the rate, whole files only; 0 is refused. It is
// ExportOutputFrameCount wherever the range holds a whole number of output
// frames, and one less where the range ends part way into a frame's span.
int ExportFilesToExportCount(int fromAbs, int toAbs, double fps);

// The resampled frames an export's ticks run over: `from` is fromAbs
// resampled by `factor`, `to` the last sub-frame of the last output frame,
// so that groups of `subFrames` ticks from `from` make exactly
// ExportOutputFrameCount frames. `to` is below `from` when there is none.
struct ExportResampledRange {
    int from = 0;
    int to = -1;
};
ExportResampledRange ExportResampledRangeOf(int fromAbs, int toAbs, double fps, int subFrames, double factor);

// The animation frame where the sound of an export of `outputFrames`
// frames stops: the sound lasts as long as the pictures, from fromAbs.
int ExportSoundEndFrame(int fromAbs, int outputFrames, double fps);

// The largest render sides the stage view's framebuffer can take:
// GL_MAX_RENDERBUFFER_SIZE against each of GL_MAX_VIEWPORT_DIMS.
struct ExportRenderLimits {
    int maxRenderbufferSize = 0;
    int maxViewportWidth = 0;
    int maxViewportHeight = 0;
};

// The supersampled render size of an output size: 2.4 times when its
// smaller side is at most 300, 2.0 up to 600, 1.4 up to 1024, else 1. The
// factor is lowered until the render size fits the limits; nothing when
// even the output size does not fit.
std::optional<QSize> MakeInputRenderSize(QSize movieSize, const ExportRenderLimits& limits);
