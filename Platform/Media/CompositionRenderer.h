// What draws a motion-graphics composition file ("qtz") into a picture at a
// given time. Nothing on this platform renders such compositions, so the
// one renderer made here draws a placeholder: a pattern that moves with
// the time it is asked for, and the file's name. Textures made from
// compositions keep their timing and plumbing and show where the
// composition sits; tests put a recording renderer in its place.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class CompositionRenderer {
public:
    virtual ~CompositionRenderer();

    // Draws the composition as it is `seconds` into its time line onto
    // `image` (any size, a format QPainter draws on, cleared to
    // transparent black by the caller), top row first. False when nothing
    // could be drawn.
    virtual bool render(double seconds, QImage& image) = 0;

    // What makes the renderer for a file: null when the file cannot be
    // rendered (missing, not a regular file, unreadable), with *error
    // saying why.
    using Factory = std::function<std::unique_ptr<CompositionRenderer>(const QString& path, QString* error)>;

    // The renderer for a file through the installed factory (the
    // placeholder when none is installed).
    static std::unique_ptr<CompositionRenderer> create(const QString& path, QString* error = nullptr);
    // Replaces the factory; an empty one puts the placeholder back.
    static void setFactory(Factory factory);
};

// Draws a dark tile pattern whose stripes move with time, and the file
// name in the middle.
class PlaceholderCompositionRenderer : public CompositionRenderer {
public:
    // Null (with *error) when the path is not a readable regular file.
    static std::unique_ptr<PlaceholderCompositionRenderer> open(const QString& path, QString* error = nullptr);

    bool render(double seconds, QImage& image) override;
    const QString& fileName() const { return mFileName; }

    // Stripes move this many pixels per second of composition time, so a
    // picture shows which time it was drawn for.
    static constexpr double kPixelsPerSecond = 32.0;
    static constexpr int kStripePeriod = 64;

private:
    explicit PlaceholderCompositionRenderer(QString fileName) : mFileName(std::move(fileName)) {}
    QString mFileName;
};

} // namespace platform
