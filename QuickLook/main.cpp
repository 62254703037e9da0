// animora-thumbnailer [-s SIZE] [--preview] INPUT OUTPUT
// animora-thumbnailer --help
//
// A freedesktop thumbnailer: writes the picture a document stores as a
// PNG. File managers run it (see animora.thumbnailer) in a sandbox,
// without a display, so it is a QCoreApplication: QImage and QPainter draw
// without one. Exit 0 with OUTPUT written; 1 when the document has nothing
// to show (no file is written) or OUTPUT cannot be written (it is left
// empty); 2 on a usage error. --help prints the usage and exits 0.
#include "QuickLook/QuickLookThumbnailer.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// The document is mapped while it is read: one cut short meanwhile ends
// the run with a message instead of a crash report.
extern "C" void documentChangedWhileRead(int)
{
    static const char kMessage[] = "animora-thumbnailer: the document changed while it was read\n";
    (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGBUS, documentChangedWhileRead);
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<ThumbnailerOptions> options = ParseThumbnailerArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "animora-thumbnailer: %s\n%s", qPrintable(error), qPrintable(ThumbnailerUsage()));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(ThumbnailerUsage()), stdout);
        return 0;
    }
    if (!RunThumbnailer(*options, &error)) {
        std::fprintf(stderr, "animora-thumbnailer: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
