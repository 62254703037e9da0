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
// Needs an X display with GL (scripts/own-display).
//   bench_picture [--rounds=N] [--editor PROGRAM]
//                                  (5 rounds unless told; the built editor
//                                  unless another is named)
//   bench_picture --write FOLDER   writes the pictures and documents there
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
#include "Platform/Media/PictureWriter.h"
#include "Platform/UI/AppSetup.h"
#include "tests/BuildPaths.h"
#include "tests/ExifJpeg.h"
#include "tests/PhotoPattern.h"

#include <Magick++.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QOpenGLWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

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

std::optional<Run> runFloor(const QString& picture)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor"), picture});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3 || words[0] != "1")
        return std::nullopt;
    return Run{words[1].toDouble(), words[2].toDouble()};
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

} // namespace

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    std::setlocale(LC_NUMERIC, "C");
    if (!benchfigures::requireStageGL("bench_picture"))
        return 2;
    int rounds = 5;
    QString folder;
    QString editorProgram = buildpaths::value("editor");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--floor" && i + 1 < argc) {
            QTemporaryDir home;
            benchstage::useBenchEnvironment(home);
            return floorChild(QString::fromLocal8Bit(argv[i + 1]));
        }
        if (a == "--write" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--editor" && i + 1 < argc)
            editorProgram = QString::fromLocal8Bit(argv[++i]);
        else if (a.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(a.c_str() + 9));
        else {
            std::fprintf(stderr, "usage: bench_picture [--rounds=N] [--editor PROGRAM] | --write FOLDER\n");
            return 2;
        }
    }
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
