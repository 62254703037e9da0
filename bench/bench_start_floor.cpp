// The floor of the editor's start: a bare Qt main window holding one
// OpenGL widget that clears and shows, set up as the editor sets up (the
// same default GL format and shared contexts, the same C locale), in a
// window of the size the editor's first window has. bench_start runs it
// and the editor in turn and times both from the outside.
//
//   bench_start_floor [WIDTH HEIGHT]
#include "Platform/TimingTrace.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchOptions.h"

#include <QApplication>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class StartFloorView : public QOpenGLWidget {
protected:
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        // A grey no window shows before it is drawn.
        gl->glClearColor(0.45f, 0.47f, 0.5f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::string widthText, heightText;
    benchoptions::Options options("bench_start_floor",
                                  "The floor of the editor's start: a bare Qt window holding a GL widget that clears,\n"
                                  "set up as the editor is; bench_start runs it and times it from outside.");
    options.positional("WIDTH", "the window's width (default 800)", &widthText)
        .positional("HEIGHT", "the window's height (default 600)", &heightText);
    options.parse(argc, argv);
    // The parts of the start as the editor writes them, when the timing
    // trace is on.
    const bool traced = platform::timing::traceOn();
    const auto started = std::chrono::steady_clock::now();
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    if (traced)
        platform::timing::Span::write("start application", 0, started, std::chrono::steady_clock::now());
    // Without a display, or without OpenGL on it, Qt crashes in the GL
    // widget. The context Qt made at start for the GL widgets to share
    // tells, at no cost to the floor, whether one can be made.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid()) {
        std::fprintf(stderr, "bench_start_floor: no OpenGL context (no X display, or no GL on it): the floor's GL "
                             "window cannot be shown. Not run; bench_start runs it under an X display.\n");
        return 2;
    }
    int width = 800;
    int height = 600;
    if (!heightText.empty()) {
        width = std::max(64, std::atoi(widthText.c_str()));
        height = std::max(64, std::atoi(heightText.c_str()));
    }
    const auto windowStarted = std::chrono::steady_clock::now();
    QMainWindow window;
    auto* view = new StartFloorView;
    window.setCentralWidget(view);
    window.resize(width, height);
    window.show();
    if (traced) {
        const auto shown = std::chrono::steady_clock::now();
        platform::timing::Span::write("start window", 0, windowStarted, shown);
        QObject::connect(
            view, &QOpenGLWidget::frameSwapped, view,
            [shown] {
                platform::timing::Span::write("start first frame shown", 0, shown, std::chrono::steady_clock::now());
            },
            Qt::SingleShotConnection);
    }
    return app.exec();
}
