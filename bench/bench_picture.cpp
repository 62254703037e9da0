// A document holding one large picture: its open and first frame in a
// real stage view, next to a floor that decodes the same file once (the
// reader told its format) and uploads it once to a mipmapped GL texture.
// The pictures are photo-like JPEGs (smooth shading with grain, so that
// the decoder does a photo's work): 4000 x 4000 and a phone's 4000 x 3000.
//
// Each figure comes from a fresh process (what a user meets: the first
// picture of a session pays its page faults and the renderer's first
// shaders), after the stage has drawn an empty document once. Times are
// the process's CPU time, every thread's (the scaling and the renderer
// run on threads of their own); wall time is printed beside them. The
// program and its floor run in interleaved rounds (5 unless --rounds=N);
// the ratios use the medians, with the machine's load beside them.
//
// Needs an X display with GL (scripts/own-display): without one no
// picture could become a texture. For a profiler: `--write FOLDER` writes
// the documents and their pictures there, `--once DOCUMENT` opens and
// draws one of them once.
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchStageDocument.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Platform/UI/AppSetup.h"
#include "tests/PhotoPattern.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProcess>

#include <GL/gl.h>

#include <time.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

using benchfigures::median;

struct Case {
    const char* name;
    int width, height;
    QString picture;  // the JPEG
    QString document; // the saved document naming it
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The picture and a document of one rectangle showing it, made by the
// object factory as a drop makes it, saved through the document.
bool writeCase(benchstage::StageDocument& stage, Case& c, const QString& folder)
{
    c.picture = QDir(folder).filePath(QStringLiteral("Photo%1x%2.jpg").arg(c.width).arg(c.height));
    QImageWriter writer(c.picture, "jpeg");
    writer.setQuality(90);
    if (!writer.write(testsupport::photoLike(c.width, c.height)))
        return false;
    const GVObjectFactory factory;
    const Dict cast{{QStringLiteral("gImagePaths"), Array{Value(c.picture), Value(c.picture)}},
                    {QStringLiteral("gMoviePaths"), Array{}}};
    const Array items{factory.MakeItemDict(3, QStringLiteral("GVGLImage"), QStringLiteral("Photo"),
                                           GVObjectFactory::CommonChannelBlock(400, 300, 0), cast)};
    if (!stage.load(items))
        return false;
    c.document = QDir(folder).filePath(QStringLiteral("Photo%1x%2.anm").arg(c.width).arg(c.height));
    const bool saved = stage.doc->SaveFileTo(c.document);
    stage.load(Array{});
    return saved;
}

// The view's own frame, its context current around it as when it paints.
void drawFrame(benchstage::StageDocument& stage)
{
    auto* widget = static_cast<QOpenGLWidget*>(stage.view);
    widget->makeCurrent();
    stage.frame();
    widget->doneCurrent();
}

// One open and first frame; whether the picture became a texture.
bool openAndDraw(benchstage::StageDocument& stage, const Case& c)
{
    if (!stage.doc->OpenFile(c.document) || !stage.view->mRootNode()
        || stage.view->mRootNode()->numberOfChildren() != 1)
        return false;
    stage.view->CameraSetView(7);
    drawFrame(stage);
    return stage.doc->mAllImagesArray().size() >= 1;
}

// Back to an empty document: the picture and its texture are let go.
void closeDocument(benchstage::StageDocument& stage)
{
    stage.load(Array{});
    stage.doc->mAnimationObj()->ReleaseRender();
}

// The floor: the file decoded once with its format named, converted once
// to the upload's byte order, uploaded once with the renderer making the
// mipmaps, finished.
bool floorOnce(benchstage::StageDocument& stage, const QString& picture)
{
    auto* widget = static_cast<QOpenGLWidget*>(stage.view);
    QImageReader reader(picture, "jpeg");
    QImage image = reader.read();
    image.convertTo(QImage::Format_RGBA8888);
    widget->makeCurrent();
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
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    widget->doneCurrent();
    return ok;
}

// The child's side: the stage shown and one empty document opened and
// drawn (what every open pays, picture or not), then the measured work
// once: "program" opens and draws the document, "floor" decodes and
// uploads the picture. Prints CPU and wall milliseconds.
int child(benchstage::StageDocument& stage, const std::string& what, const QString& file)
{
    closeDocument(stage);
    drawFrame(stage);
    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    const bool ok = what == "floor" ? floorOnce(stage, file) : openAndDraw(stage, Case{"child", 0, 0, {}, file});
    const double wall = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%d %.3f %.3f\n", ok ? 1 : 0, processCpuMs() - cpu, wall);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// One open and first frame of a document written before by --write.
int once(benchstage::StageDocument& stage, const QString& document)
{
    const double cpu = processCpuMs();
    const bool ok = openAndDraw(stage, Case{"once", 0, 0, {}, document});
    std::printf("%s: %s, %.0f ms CPU\n", qPrintable(document), ok ? "drawn" : "NOT DRAWN", processCpuMs() - cpu);
    return ok ? 0 : 1;
}

struct Run {
    double cpuMs = 0, wallMs = 0;
};

std::optional<Run> runChild(const char* what, const QString& file)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::fromLatin1(what), file});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3 || words[0] != "1")
        return std::nullopt;
    return Run{words[1].toDouble(), words[2].toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    std::setlocale(LC_NUMERIC, "C");
    if (!benchfigures::requireStageGL("bench_picture"))
        return 1;
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    QTemporaryDir dir;
    QString folder = dir.path();
    std::string onceDocument, childWhat, childFile;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--write" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--once" && i + 1 < argc)
            onceDocument = argv[++i];
        else if (a == "--child" && i + 2 < argc) {
            childWhat = argv[++i];
            childFile = argv[++i];
        } else if (a.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(a.c_str() + 9));
        else {
            std::fprintf(stderr, "usage: bench_picture [--rounds=N] | --write FOLDER | --once DOCUMENT\n");
            return 2;
        }
    }
    std::vector<Case> cases = {{"4000x4000", 4000, 4000, {}, {}}, {"4000x3000 photo", 4000, 3000, {}, {}}};
    benchstage::StageDocument stage;
    if (!stage.show(800, 600, false)) {
        std::fprintf(stderr, "bench_picture: no OpenGL stage view\n");
        return 1;
    }
    if (!childWhat.empty()) {
        const int status = child(stage, childWhat, QString::fromLocal8Bit(childFile.c_str()));
        // Left without the stage's teardown, which would count in the
        // parent's wait; its folders go first.
        home.remove();
        dir.remove();
        std::_Exit(status);
    }
    if (!onceDocument.empty())
        return once(stage, QString::fromLocal8Bit(onceDocument.c_str()));
    for (Case& c : cases) {
        if (!writeCase(stage, c, folder)) {
            std::fprintf(stderr, "bench_picture: cannot write the %s document\n", c.name);
            return 1;
        }
    }
    if (folder != dir.path()) {
        for (const Case& c : cases)
            std::printf("%s\n", qPrintable(c.document));
        return 0;
    }
    stage.close();

    // Rounds of fresh processes, the program and its floor alternating
    // which goes first, so that a busy spell of the machine falls on both.
    std::map<std::string, std::vector<Run>> runs;
    for (int round = 0; round < rounds; ++round) {
        for (const Case& c : cases) {
            for (int k = 0; k < 2; ++k) {
                const bool program = (k == 0) == (round % 2 == 0);
                const std::optional<Run> run =
                    program ? runChild("program", c.document) : runChild("floor", c.picture);
                if (!run) {
                    std::fprintf(stderr, "bench_picture: a %s process of %s failed\n", program ? "program" : "floor",
                                 c.name);
                    return 1;
                }
                runs[std::string(c.name) + (program ? " program" : " floor")].push_back(*run);
            }
        }
        std::fprintf(stderr, "round %d of %d (%s)\n", round + 1, rounds, benchfigures::machineLoadText().c_str());
    }
    const auto cpuOf = [&runs](const std::string& key) {
        std::vector<double> v;
        for (const Run& r : runs[key])
            v.push_back(r.cpuMs);
        return median(v);
    };
    const auto wallOf = [&runs](const std::string& key) {
        std::vector<double> v;
        for (const Run& r : runs[key])
            v.push_back(r.wallMs);
        return median(v);
    };
    std::printf("open and first frame of a document of one photo-like JPEG, fresh processes, medians of %d "
                "interleaved rounds (process CPU, every thread; wall beside):\n",
                rounds);
    for (const Case& c : cases) {
        const std::string name(c.name);
        const double program = cpuOf(name + " program");
        const double floor = cpuOf(name + " floor");
        std::printf("  %s: program %.0f ms (wall %.0f), floor (decode once, upload once) %.0f ms (wall %.0f): "
                    "%.2fx%s\n",
                    c.name, program, wallOf(name + " program"), floor, wallOf(name + " floor"), program / floor,
                    c.height == 4000 ? "; goal at most 1200 ms" : "");
    }
    std::printf("(%s)\n", benchfigures::machineLoadText().c_str());
    return 0;
}
