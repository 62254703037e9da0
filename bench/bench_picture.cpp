// A document holding one large picture, for every picture format the
// stage reads, as a user meets it: the editor launched on the document
// and measured from its launch until its window has settled (the document
// open, its first frame drawn and the process quiet for a second), against
// the same editor on a document whose rectangle has no picture. The
// difference is what the picture costs. Beside it the floor, in a fresh
// process of this bench with a stage shown: the document's picture file
// decoded once (the reader told its format), converted once to the
// upload's byte order, uploaded once at its own size to a GL texture whose
// levels the renderer makes, finished.
//
// The documents are made as a user makes them: each picture dropped on
// the stage of an editor launched in this process (the layered PSD through
// its import, which keeps its flattened picture as a TIFF), then saved.
// The pictures are photo-like (smooth shading with grain, so that each
// decoder does a photo's work), 4000 x 4000, in JPEG, PNG, TIFF (LZW), GIF,
// BMP and a layered PSD; and a phone's portrait photo, a 4000 x 3000 JPEG
// with EXIF orientation 6, which the stage shows turned upright.
//
// Times are the CPU time of the whole process (every thread: decoders,
// the software renderer's threads), with the wall time to settle beside.
// The processes share one home, as a user's launches do (the renderer's
// shader cache warm), filled by one editor and one floor before the
// rounds.
// Every round runs every process once, the order reversed every other
// round, so that a busy spell of the machine falls on all of them; a
// picture's cost is the median over the rounds of its editor's time less
// the picture-less editor's of the same round. The machine's load is
// printed each round and at the end. Nothing fails on the figures.
//
// With --drop, a 12-megapixel photo (4000 x 3000) as a TIFF (LZW) and as a
// PNG dropped on the stage of a running editor with real drag events (as
// the shell's tests drop files), onto the empty stage (a new rectangle)
// and onto the face of the current cube: from the drop until the stage's
// first frame that shows it on screen (the wall time, and the process's
// CPU time of every thread beside it). Each drop is made in an editor of
// its own, launched in a fresh process of this bench and left to settle
// first. The floor, in a fresh process too, does the same work in a bare
// GL window of the stage view's size: the file decoded once, converted to
// the upload's byte order, uploaded to a texture whose levels the renderer
// makes, drawn, and the frame shown. The processes are interleaved, the
// order reversed every other round; the machine's load is printed beside
// every figure.
//
// Needs an X display with GL (scripts/own-display).
//   bench_picture [--rounds=N] [--editor=PROGRAM]
//                                  (5 rounds unless told; the built editor
//                                  unless another is named)
//   bench_picture --drop [--rounds=N | --write=FOLDER]
//                                  (the drops, 7 rounds unless told; or
//                                  the pictures dropped written there,
//                                  for a profiler: bench_picture
//                                  --drop-child=PICTURE [--onto-face])
//   bench_picture --write=FOLDER   writes the pictures and documents there
//                                  and prints the documents' paths (for a
//                                  profiler: run the editor on one)
#include "bench/BenchEditor.h"
#include "bench/BenchEditorProcess.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchStageDocument.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Media/PictureWriter.h"
#include "Platform/UI/AppSetup.h"
#include "tests/BuildPaths.h"
#include "tests/ExifJpeg.h"
#include "tests/PhotoPattern.h"

#include <Magick++.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>

#include <GL/gl.h>

#include <time.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif

namespace {

using benchfigures::median;

struct Case {
    const char* name;
    const char* suffix; // of the picture dropped
    int width, height;
    int exifOrientation; // 0: none
    QString dropped;     // the picture file dropped on the stage
    QString document;    // the saved document
    QString picture;     // the picture file the document names
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A paint program's file: its flattened picture (photo-like) and a smaller
// named layer (the layered reader takes at most 24 million pixels of
// images in all).
bool writeLayered(const QString& path, int width, int height)
{
    try {
        const auto layerOf = [](const QImage& picture, const char* label, int x, int y) {
            const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
            Magick::Image layer(size_t(argb.width()), size_t(argb.height()), "BGRA", Magick::CharPixel,
                                argb.constBits());
            layer.page(Magick::Geometry(size_t(argb.width()), size_t(argb.height()), x, y));
            layer.label(label);
            return layer;
        };
        std::list<Magick::Image> layers;
        const QImage photo = testsupport::photoLike(width, height);
        layers.push_back(layerOf(photo, "Flattened", 0, 0));
        layers.push_back(layerOf(testsupport::photoLike(width / 4, height / 4), "Inset", width / 8, height / 8));
        Magick::writeImages(layers.begin(), layers.end(), QFile::encodeName(path).toStdString());
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_picture: cannot write the layered picture: %s\n", e.what());
        return false;
    }
}

bool writePicture(const Case& c)
{
    const std::string suffix = c.suffix;
    if (suffix == "psd")
        return writeLayered(c.dropped, c.width, c.height);
    const QImage photo = testsupport::photoLike(c.width, c.height);
    if (c.exifOrientation) {
        QFile file(c.dropped);
        const QByteArray bytes = testsupport::jpegWithOrientation(photo, c.exifOrientation, 90);
        return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    if (suffix == "gif")
        return platform::writePicture(photo, c.dropped, platform::PictureFormat::Gif);
    QImageWriter writer(c.dropped, suffix == "jpg" ? "jpeg" : suffix == "tif" ? "tiff" : c.suffix);
    writer.setQuality(90);
    if (suffix == "tif")
        writer.setCompression(1); // LZW
    return writer.write(photo);
}

// The document of each case, made in the launched editor: a new document,
// the picture dropped on the stage (or, with no picture, the Objects
// menu's rectangle), saved under the case's name.
bool makeDocument(benchfigures::Editor& editor, Case& c, const QString& folder)
{
    GVMain& main = *editor.main;
    main.FileNew(nullptr);
    editor.settle();
    GVGLManager* doc = main.mDocObj();
    if (!doc)
        return false;
    if (c.dropped.isEmpty()) {
        QAction* rectangle = main.menuItemWithTag(ANMenuTags::kTagNewRectangle);
        if (!rectangle)
            return false;
        rectangle->trigger();
    } else if (!doc->ImportDraggedFiles({c.dropped}, QPointF(0, 0))) {
        std::fprintf(stderr, "bench_picture: the drop of %s made nothing\n", qPrintable(c.dropped));
        return false;
    }
    editor.settle();
    const QString name = QString::fromLatin1(c.name)
                             .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral(" "))
                             .trimmed();
    editor.ui->savePanelAnswers.push_back(QDir(folder).filePath(name));
    if (!main.SaveTheFile())
        return false;
    c.document = main.DocumentFile();
    // The registry holds the reflection map too; the picture is named
    // after the file dropped.
    for (const GVGLManager::ImageEntry& entry : doc->mAllImagesArray())
        if (!c.dropped.isEmpty()
            && QFileInfo(entry.imagePath).completeBaseName() == QFileInfo(c.dropped).completeBaseName())
            c.picture = doc->ResolveMediaPath(entry.imagePath);
    return QFile::exists(c.document) && (c.dropped.isEmpty() || QFile::exists(c.picture));
}

// The floor in this child process: the stage shown and one empty document
// drawn (what every process with a stage pays), then the picture decoded,
// converted and uploaded once. Prints its CPU and wall milliseconds.
int floorChild(const QString& picture)
{
    benchstage::StageDocument stage;
    if (!stage.show(800, 600, false)) {
        std::fprintf(stderr, "bench_picture: no OpenGL stage view\n");
        return 1;
    }
    stage.load(platform::Array{});
    auto* widget = static_cast<QOpenGLWidget*>(stage.view);
    widget->makeCurrent();
    stage.frame();
    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    const QString suffix = QFileInfo(picture).suffix().toLower();
    QImageReader reader(picture, suffix == "jpg" ? "jpeg" : suffix == "tif" ? "tiff" : suffix.toLatin1());
    QImage image = reader.read();
    image.convertTo(QImage::Format_RGBA8888);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    glFinish();
    const bool ok = !image.isNull() && glGetError() == GL_NO_ERROR;
    const double wall = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%d %.3f %.3f\n", ok ? 1 : 0, processCpuMs() - cpu, wall);
    std::fflush(stdout);
    // Left without the stage's teardown, which is no part of the floor.
    std::_Exit(ok ? 0 : 1);
}

struct Run {
    double cpuMs = 0, wallMs = 0;
};

// A child process of this bench, which prints "1 CPU-ms wall-ms".
std::optional<Run> runChild(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3 || words[0] != "1")
        return std::nullopt;
    return Run{words[1].toDouble(), words[2].toDouble()};
}

std::optional<Run> runFloor(const QString& picture)
{
    return runChild({QStringLiteral("--floor"), picture});
}

// The editor launched on the document, until its window has settled.
std::optional<Run> runEditor(const QString& editorProgram, const QString& document)
{
    benchfigures::EditorProcess editor(QProcessEnvironment::systemEnvironment());
    if (!editor.start(editorProgram, {document}))
        return std::nullopt;
    double settledAt = 0;
    const double cpu = editor.cpuSecondsUntilSettled(&settledAt);
    if (cpu < 0)
        return std::nullopt;
    return Run{cpu * 1e3, settledAt * 1e3};
}

// A home every process of the rounds shares, as a user's: the editor's
// preferences and the renderer's cache of compiled shaders carry from one
// launch to the next.
bool useSharedHome(const QTemporaryDir& home)
{
    for (const auto& [variable, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                           {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"}}) {
        const QString path = home.path() + QLatin1String(folder);
        if (!QDir().mkpath(path))
            return false;
        qputenv(variable, path.toLocal8Bit());
    }
    return true;
}

// ---- pictures dropped on a running editor's stage

// The share of pixels of the middle of the two frames that differ: the
// dropped picture is on the stage when much of the middle changed.
double changedInTheMiddle(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || before.isNull())
        return 0;
    const QRect middle(before.width() / 3, before.height() / 3, before.width() / 3, before.height() / 3);
    int changed = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return double(changed) / double(middle.width() * middle.height());
}

// Waits for the widget's next frame on screen, at most that long; the
// moment it came (CPU and wall milliseconds from the clocks given).
struct Swap {
    bool came = false;
    double cpuMs = 0, wallMs = 0;
};
Swap nextFrame(QOpenGLWidget* widget, const QElapsedTimer& clock, double cpuStart, int timeoutMs)
{
    Swap swap;
    const QMetaObject::Connection connection = QObject::connect(widget, &QOpenGLWidget::frameSwapped, [&] {
        if (swap.came)
            return;
        swap.came = true;
        swap.cpuMs = processCpuMs() - cpuStart;
        swap.wallMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QElapsedTimer waited;
    waited.start();
    while (!swap.came && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QObject::disconnect(connection);
    return swap;
}

// Prints "1 CPU WALL" when the frame shown after the start showed the
// picture, then leaves without a teardown (no part of the figures).
[[noreturn]] void reportDrop(const Swap& swap, bool shown)
{
    std::printf("%d %.3f %.3f\n", swap.came && shown ? 1 : 0, swap.cpuMs, swap.wallMs);
    std::fflush(stdout);
    std::_Exit(swap.came && shown ? 0 : 1);
}

// The drop in this child process: an editor launched here, its stage
// shown and left to settle (with a current cube whose face is under the
// middle of the view, when onto a face), then the picture dropped in the
// middle of the stage view as a file manager's drag drops it, and the
// frames shown until one shows it.
int dropChild(const QString& picture, bool ontoFace)
{
    benchfigures::Editor editor;
    if (!editor.launch("bench_picture"))
        return 1;
    GVMain& main = *editor.main;
    GVGLView* view = main.mDocObj() ? GVGLView::from(main.mDocObj()->mView()) : nullptr;
    if (!view)
        return 1;
    if (ontoFace) {
        QAction* cube = main.menuItemWithTag(ANMenuTags::kTagNewCube);
        if (!cube)
            return 1;
        cube->trigger();
    } else if (main.oSpritesObj()) {
        main.oSpritesObj()->SelectSprite(nullptr, false);
    }
    // Whatever the launch left to do (timers, the first frames) done.
    editor.settle();
    QTest::qWait(1000);
    const QImage before = view->grabFramebuffer();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture)});
    const QPointF at = QRectF(view->rect()).center();
    const Qt::DropActions actions = Qt::CopyAction;
    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    if (!enter.isAccepted() || !drop.isAccepted()) {
        std::fprintf(stderr, "bench_picture: the editor did not take the drop of %s\n", qPrintable(picture));
        return 1;
    }
    // The first frame after the drop that shows the picture; the look at
    // each frame comes after its moment is taken.
    for (int frames = 0; frames < 20; ++frames) {
        const Swap swap = nextFrame(view, clock, cpu, 60000);
        if (!swap.came)
            break;
        if (changedInTheMiddle(before, view->grabFramebuffer()) > 0.5)
            reportDrop(swap, true);
    }
    reportDrop(Swap{}, false);
}

// The floor's window: a picture's texture drawn fitted in its middle,
// with fixed-function GL as the stage draws.
class FloorView : public QOpenGLWidget {
public:
    GLuint texture = 0;
    QSize picture;

protected:
    void paintGL() override
    {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!texture || picture.isEmpty())
            return;
        const double w = width() * devicePixelRatioF();
        const double h = height() * devicePixelRatioF();
        const double scale = std::min(w / picture.width(), h / picture.height());
        const double x = (w - picture.width() * scale) / 2;
        const double y = (h - picture.height() * scale) / 2;
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, w, h, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2d(x, y);
        glTexCoord2f(1, 0);
        glVertex2d(w - x, y);
        glTexCoord2f(1, 1);
        glVertex2d(w - x, h - y);
        glTexCoord2f(0, 1);
        glVertex2d(x, h - y);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
};

// The floor of a drop in this child process: a window of the stage
// view's size shown and drawn once, then the picture decoded, converted,
// uploaded, drawn and the frame shown.
int dropFloorChild(const QString& picture, QSize viewSize)
{
    FloorView view;
    view.resize(viewSize);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.isValid())
        return 1;
    QTest::qWait(1000);
    const QImage before = view.grabFramebuffer();

    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    const QString suffix = QFileInfo(picture).suffix().toLower();
    QImageReader reader(picture, suffix == "tif" ? "tiff" : suffix.toLatin1());
    QImage image = reader.read();
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        return 1;
    view.makeCurrent();
    glGenTextures(1, &view.texture);
    glBindTexture(GL_TEXTURE_2D, view.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    view.doneCurrent();
    view.picture = image.size();
    image = QImage();
    view.update();
    for (int frames = 0; frames < 20; ++frames) {
        const Swap swap = nextFrame(&view, clock, cpu, 60000);
        if (!swap.came)
            break;
        if (changedInTheMiddle(before, view.grabFramebuffer()) > 0.5)
            reportDrop(swap, true);
    }
    reportDrop(Swap{}, false);
}


// The load average over the last minute, as /proc/loadavg says it.
double loadNow()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int runDrops(int rounds, const QString& folder)
{
    QTemporaryDir scratch;
    const QString pictures = folder.isEmpty() ? scratch.filePath(QStringLiteral("pictures")) : folder;
    if (!scratch.isValid() || !QDir().mkpath(pictures))
        return 1;
    struct Picture {
        const char* name;
        const char* suffix;
        QString path;
    };
    std::vector<Picture> files = {{"TIFF (LZW)", "tif", {}}, {"PNG", "png", {}}};
    for (Picture& p : files) {
        Case c{p.name, p.suffix, 4000, 3000, 0, {}, {}, {}};
        c.dropped = QDir(pictures).filePath(QStringLiteral("Photo.%1").arg(QLatin1String(p.suffix)));
        if (!writePicture(c)) {
            std::fprintf(stderr, "bench_picture: cannot write the %s picture\n", p.name);
            return 1;
        }
        p.path = c.dropped;
        if (!folder.isEmpty())
            std::printf("%s: %s\n", p.name, qPrintable(p.path));
    }
    if (!folder.isEmpty())
        return 0;
    // The stage view's size in an editor launched as the drops launch it.
    QSize viewSize;
    {
        benchfigures::Editor editor;
        GVGLView* view = editor.launch("bench_picture") && editor.main->mDocObj()
            ? GVGLView::from(editor.main->mDocObj()->mView())
            : nullptr;
        if (!view) {
            std::fprintf(stderr, "bench_picture: the editor did not launch\n");
            return 1;
        }
        viewSize = view->size();
    }
    const QString size = QStringLiteral("%1x%2").arg(viewSize.width()).arg(viewSize.height());
    struct Job {
        std::string name;
        QStringList arguments;
        bool floor;
        const Picture* picture;
    };
    std::vector<Job> jobs;
    for (const Picture& p : files) {
        jobs.push_back({std::string(p.name) + " onto the stage", {QStringLiteral("--drop-child"), p.path}, false, &p});
        jobs.push_back({std::string(p.name) + " onto a cube's face",
                        {QStringLiteral("--drop-child"), p.path, QStringLiteral("--onto-face")}, false, &p});
        jobs.push_back({std::string(p.name) + " floor",
                        {QStringLiteral("--drop-floor"), p.path, QStringLiteral("--size"), size}, true, &p});
    }
    // The shader cache filled and the files read once before the rounds;
    // the launched editors keep homes of their own, but the renderer's
    // cache is the one every process shares, as a user's launches do.
    QTemporaryDir home;
    if (useSharedHome(home))
        qputenv("MESA_SHADER_CACHE_DIR", home.filePath(QStringLiteral(".cache/mesa_shader_cache")).toLocal8Bit());
    if (!home.isValid() || !runChild(jobs.front().arguments) || !runChild(jobs.back().arguments)) {
        std::fprintf(stderr, "bench_picture: the first drop or floor failed\n");
        return 1;
    }
    struct Figure {
        Run run;
        double load;
    };
    std::map<std::string, std::vector<Figure>> figures;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 1)
            std::reverse(jobs.begin(), jobs.end());
        for (const Job& job : jobs) {
            const double load = loadNow();
            const std::optional<Run> run = runChild(job.arguments);
            if (!run) {
                std::fprintf(stderr, "bench_picture: the %s failed\n", job.name.c_str());
                return 1;
            }
            figures[job.name].push_back({*run, load});
            std::fprintf(stderr, "round %d: %-34s %6.0f ms (%5.0f ms CPU) at load %.2f\n", round + 1,
                         job.name.c_str(), run->wallMs, run->cpuMs, load);
        }
    }
    std::printf("a %dx%d photo dropped on the stage of a running editor, from the drop until the first frame on "
                "screen that shows it (medians of %d interleaved rounds; the stage view %s; goal: within a second "
                "at a load up to 8), against the floor (decoded once, converted, uploaded with its levels made by "
                "the renderer, drawn and shown in a bare GL window of the same size)\n",
                4000, 3000, rounds, qPrintable(size));
    const auto summary = [](const std::vector<Figure>& v, double Run::*field) {
        std::vector<double> values;
        for (const Figure& f : v)
            values.push_back(f.run.*field);
        return median(values);
    };
    const auto loads = [](const std::vector<Figure>& v) {
        double low = 1e9, high = -1;
        for (const Figure& f : v) {
            low = std::min(low, f.load);
            high = std::max(high, f.load);
        }
        char text[64];
        std::snprintf(text, sizeof text, "load %.1f-%.1f", low, high);
        return std::string(text);
    };
    for (const Picture& p : files) {
        const std::vector<Figure>& floor = figures[std::string(p.name) + " floor"];
        const double floorWall = summary(floor, &Run::wallMs);
        std::printf("  %-34s %6.0f ms (%5.0f ms CPU; %s)\n", (std::string(p.name) + " floor").c_str(), floorWall,
                    summary(floor, &Run::cpuMs), loads(floor).c_str());
        for (const char* where : {" onto the stage", " onto a cube's face"}) {
            const std::vector<Figure>& v = figures[std::string(p.name) + where];
            const double wall = summary(v, &Run::wallMs);
            std::printf("  %-34s %6.0f ms (%5.0f ms CPU; %s): %.2fx the floor\n",
                        (std::string(p.name) + where).c_str(), wall, summary(v, &Run::cpuMs), loads(v).c_str(),
                        wall / floorWall);
        }
    }
    std::printf("(%s at the end)\n", benchfigures::machineLoadText().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 0;
    bool drops = false, ontoFace = false;
    std::string folderOption, editorOption, floorPicture, dropPicture, dropFloorPicture, dropFloorSize;
    benchoptions::Options options(
        "bench_picture",
        "A document of one 4000x4000 picture per format the stage reads: the editor launched on it until its\n"
        "window settles, less the same on a document without a picture, against decoding, converting and\n"
        "uploading the picture once. With --drop, 4000x3000 pictures dropped on the stage of a launched\n"
        "editor, until the first frame that shows them, against a bare GL window. Needs an X display.");
    options.number("rounds", "rounds (5, or 7 with --drop, unless told)", &rounds)
        .text("editor", "PROGRAM", "the editor to launch (the one built beside this program unless told)",
              &editorOption)
        .flag("drop", "time the drops instead", &drops)
        .text("write", "FOLDER",
              "write the pictures and documents (with --drop, the pictures dropped)\n"
              "                             into FOLDER, print their paths and end, for a profiler",
              &folderOption)
        .text("floor", "PICTURE", "the floor of a picture, once", &floorPicture)
        .internal()
        .text("drop-child", "PICTURE", "a drop of the picture, once", &dropPicture)
        .internal()
        .flag("onto-face", "the drop onto a cube's face", &ontoFace)
        .internal()
        .text("drop-floor", "PICTURE", "the floor of a drop, once", &dropFloorPicture)
        .internal()
        .text("size", "WxH", "the floor's window size", &dropFloorSize)
        .internal();
    options.parse(argc, argv);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    std::setlocale(LC_NUMERIC, "C");
    if (!benchfigures::requireStageGL("bench_picture"))
        return 2;
    QString folder = QString::fromLocal8Bit(folderOption.c_str());
    const QString editorProgram =
        editorOption.empty() ? buildpaths::value("editor") : QString::fromLocal8Bit(editorOption.c_str());
    if (!floorPicture.empty()) {
        QTemporaryDir home;
        benchstage::useBenchEnvironment(home);
        return floorChild(QString::fromLocal8Bit(floorPicture.c_str()));
    }
    if (!dropPicture.empty())
        return dropChild(QString::fromLocal8Bit(dropPicture.c_str()), ontoFace);
    if (!dropFloorPicture.empty()) {
        const QStringList wh = QString::fromLatin1(dropFloorSize.c_str()).split(u'x');
        if (wh.size() != 2)
            return 2;
        return dropFloorChild(QString::fromLocal8Bit(dropFloorPicture.c_str()), QSize(wh[0].toInt(), wh[1].toInt()));
    }
    if (drops)
        return runDrops(rounds > 0 ? rounds : 7, folder);
    if (rounds == 0)
        rounds = 5;
    QTemporaryDir scratch;
    if (folder.isEmpty())
        folder = scratch.path();
    std::vector<Case> cases = {
        {"JPEG", "jpg", 4000, 4000, 0, {}, {}, {}},
        {"PNG", "png", 4000, 4000, 0, {}, {}, {}},
        {"TIFF (LZW)", "tif", 4000, 4000, 0, {}, {}, {}},
        {"GIF", "gif", 4000, 4000, 0, {}, {}, {}},
        {"BMP", "bmp", 4000, 4000, 0, {}, {}, {}},
        {"layered (PSD)", "psd", 4000, 4000, 0, {}, {}, {}},
        {"portrait photo (4000x3000 JPEG, EXIF 6)", "jpg", 4000, 3000, 6, {}, {}, {}},
    };
    Case none{"no picture", "", 0, 0, 0, {}, {}, {}};
    {
        const QString pictures = QDir(folder).filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures);
        benchfigures::Editor editor;
        if (!editor.launch("bench_picture")) {
            std::fprintf(stderr, "bench_picture: the editor did not launch\n");
            return 1;
        }
        for (Case& c : cases) {
            c.dropped = QDir(pictures).filePath(QStringLiteral("Photo%1.%2").arg(&c - cases.data()).arg(
                QString::fromLatin1(c.suffix)));
            if (!writePicture(c) || !makeDocument(editor, c, folder)) {
                std::fprintf(stderr, "bench_picture: cannot make the %s document\n", c.name);
                return 1;
            }
        }
        if (!makeDocument(editor, none, folder)) {
            std::fprintf(stderr, "bench_picture: cannot make the document without a picture\n");
            return 1;
        }
    }
    if (folder != scratch.path()) {
        for (const Case& c : cases)
            std::printf("%s: %s (picture %s)\n", c.name, qPrintable(c.document), qPrintable(c.picture));
        std::printf("%s: %s\n", none.name, qPrintable(none.document));
        return 0;
    }

    // The shader cache filled and the files read once before the rounds.
    QTemporaryDir home;
    if (!useSharedHome(home) || !runEditor(editorProgram, cases.front().document) || !runFloor(cases.front().picture)) {
        std::fprintf(stderr, "bench_picture: the first editor or floor failed\n");
        return 1;
    }
    // Every process of a round in turn, the order reversed every other
    // round.
    struct Job {
        const Case* c;
        bool floor;
    };
    std::vector<Job> jobs{{&none, false}};
    for (const Case& c : cases) {
        jobs.push_back({&c, false});
        jobs.push_back({&c, true});
    }
    std::map<std::pair<const Case*, bool>, std::vector<Run>> runs;
    std::vector<std::string> loads;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 1)
            std::reverse(jobs.begin(), jobs.end());
        for (const Job& job : jobs) {
            const std::optional<Run> run = job.floor ? runFloor(job.c->picture) : runEditor(editorProgram, job.c->document);
            if (!run) {
                std::fprintf(stderr, "bench_picture: the %s of %s failed\n", job.floor ? "floor" : "editor",
                             job.c->name);
                return 1;
            }
            runs[{job.c, job.floor}].push_back(*run);
        }
        loads.push_back(benchfigures::machineLoadText());
        std::fprintf(stderr, "round %d of %d (%s)\n", round + 1, rounds, loads.back().c_str());
    }

    const auto medianOf = [](const std::vector<Run>& v, double Run::*field) {
        std::vector<double> values;
        for (const Run& r : v)
            values.push_back(r.*field);
        return median(values);
    };
    const std::vector<Run>& bare = runs[{&none, false}];
    std::printf("a document of one picture, from the editor's launch until its window settles: what the picture "
                "adds (process CPU, every thread; medians of %d interleaved rounds), against decoding, converting "
                "and uploading it once\n",
                rounds);
    std::printf("  the editor on the document without a picture: %.0f ms CPU, settled %.1f s after the launch\n",
                medianOf(bare, &Run::cpuMs), medianOf(bare, &Run::wallMs) / 1e3);
    for (const Case& c : cases) {
        const std::vector<Run>& editor = runs[{&c, false}];
        std::vector<double> added;
        for (size_t i = 0; i < editor.size() && i < bare.size(); ++i)
            added.push_back(editor[i].cpuMs - bare[i].cpuMs);
        const double cost = median(added);
        const double floor = medianOf(runs[{&c, true}], &Run::cpuMs);
        std::printf("  %-42s adds %5.0f ms CPU (settled %.1f s after the launch); floor %5.0f ms: %.2fx%s\n",
                    c.name, cost, medianOf(editor, &Run::wallMs) / 1e3, floor, cost / floor,
                    c.exifOrientation ? "; turned upright on the way" : "; goal at most 1200 ms");
    }
    std::printf("(loads by round:");
    for (const std::string& l : loads)
        std::printf(" [%s]", l.c_str());
    std::printf("; %s at the end)\n", benchfigures::machineLoadText().c_str());
    return 0;
}
