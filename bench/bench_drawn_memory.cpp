// The resident memory a sprite costs once the stage has drawn it: fresh
// processes each show a stage view of 1280 x 720 (the editor's 2 samples),
// open a show of N sprites of real kinds (BenchShowDocument.h), note the
// resident set, draw the frames that take every sprite through the view
// (all are on from frame 50 to 299), and note it again. Shows of 500,
// 2,000 and 8,000 sprites run in turn, five rounds; the medians give what
// a sprite adds between 500 and 8,000, after the open and after the draw.
//
//   bench_drawn_memory [--kind=K] [--rounds=R] [--small=N]
//
// With --kind=K every sprite (after the camera, light and path) is item K
// of benchshow::Item, so the cost of one kind can be read alone; --small
// replaces the 8,000-sprite show by one of N (quicker, for a first look).
//
// Not a Google Benchmark: it prints its figures with the machine's load.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchShowDocument.h"
#include "bench/BenchStageDocument.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using benchfigures::median;

// The frames drawn: every sprite is on in all of them, and together they
// take each one through the camera's view.
constexpr int kDrawnFrames[] = {60, 100, 150, 175, 200, 225, 250, 279};

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// One fresh process's figures: "RSS before open, after open, after draw".
int measureOnce(int sprites, int kind)
{
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    benchstage::StageDocument stage;
    if (!stage.show(1280, 720, true, 2)) {
        std::fprintf(stderr, "bench_drawn_memory: no OpenGL stage view (is there an X display?)\n");
        return 2;
    }
    RegisterPathCastClasses();
    QTemporaryDir dir;
    const QString picture = benchshow::writePicture(dir.path());
    const GVObjectFactory factory;
    platform::Dict tree = benchshow::showTree(factory, stage.utilities, sprites, picture);
    platform::Array items = tree[QStringLiteral("subItems")].toArray();
    if (kind >= 0) {
        // The camera, light and path stay; every other sprite becomes the
        // chosen kind, keeping its own curves and times.
        for (size_t i = 3; i < items.size(); ++i) {
            platform::Dict item = benchshow::itemOf(factory, benchshow::Item(kind), int(i), picture);
            platform::Dict sprite = item[QStringLiteral("spriteDict")].toDict();
            const platform::Value& old = items[i][QStringLiteral("spriteDict")];
            for (const char* key : {"gTimeDict", "start", "duration"})
                sprite[QString::fromLatin1(key)] = old[QString::fromLatin1(key)];
            item[QStringLiteral("spriteDict")] = std::move(sprite);
            items[i] = std::move(item);
        }
    }
    stage.frame();
    malloc_trim(0);
    // The tree made for the open counts here, and no longer once it is open.
    const long before = residentKiB();
    if (!stage.load(items))
        return 3;
    // The document now holds its sprites; the tree they came from goes.
    items = platform::Array();
    tree = platform::Dict();
    malloc_trim(0);
    const long opened = residentKiB();
    for (int frame : kDrawnFrames) {
        stage.doc->mAnimationObj()->setMPlayBackTime(frame);
        stage.frame();
    }
    malloc_trim(0);
    const long drawn = residentKiB();
    std::printf("%ld %ld %ld\n", before, opened, drawn);
    std::fflush(stdout);
    std::_Exit(0);
}

struct Run {
    double before = 0, opened = 0, drawn = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int kind = -1;
    int rounds = 5;
    int measure = 0;
    int large = 8000;
    benchoptions::Options options(
        "bench_drawn_memory",
        "The resident memory a sprite adds once drawn: fresh processes show shows of 500, 2,000 and 8,000\n"
        "sprites of real kinds in a 1280x720 stage view, before and after drawing them (goal 40 KiB a\n"
        "drawn sprite). Needs an X display.");
    options.number("rounds", "rounds (default 5)", &rounds)
        .number("kind", "every sprite of item K of the show's kinds, to read one kind's cost alone", &kind, 0)
        .number("small", "a show of N sprites instead of 8,000 (at least 600), for a first look", &large, 600)
        .number("measure", "one process showing that many sprites", &measure)
        .internal();
    options.parse(argc, argv);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    // The sprites are drawn through a stage view: without GL, Qt crashes in it.
    if (!benchfigures::requireStageGL("bench_drawn_memory"))
        return 2;
    if (measure > 0)
        return measureOnce(measure, kind);

    const std::vector<int> sizes = large == 8000 ? std::vector<int>{500, 2000, 8000} : std::vector<int>{500, large};
    std::map<int, std::vector<Run>> runs;
    for (int round = 0; round < rounds; ++round)
        for (int sprites : sizes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments{QStringLiteral("--measure=%1").arg(sprites)};
            if (kind >= 0)
                arguments << QStringLiteral("--kind=%1").arg(kind);
            child.start(QCoreApplication::applicationFilePath(), arguments);
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "bench_drawn_memory: the process for %d sprites failed\n", sprites);
                return 1;
            }
            const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
            if (words.size() != 3)
                return 1;
            runs[sprites].push_back({words[0].toDouble(), words[1].toDouble(), words[2].toDouble()});
        }
    const auto figure = [&](int sprites, double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs[sprites])
            v.push_back(r.*field);
        return median(v);
    };
    std::printf("fresh processes, medians of %d rounds (%s)%s:\n", rounds, benchfigures::machineLoadText().c_str(),
                kind >= 0 ? qPrintable(QStringLiteral(", every sprite of kind %1").arg(kind)) : "");
    for (int sprites : sizes)
        std::printf("  show of %5d: RSS before the open %.0f KiB, after it %.0f KiB, after drawing %.0f KiB\n", sprites,
                    figure(sprites, &Run::before), figure(sprites, &Run::opened), figure(sprites, &Run::drawn));
    const double span = large - 500.0;
    std::printf("  RSS a sprite adds, 500 -> %d: after the open %.1f KiB, once drawn %.1f KiB (goal 40 KiB drawn)\n",
                large, (figure(large, &Run::opened) - figure(500, &Run::opened)) / span,
                (figure(large, &Run::drawn) - figure(500, &Run::drawn)) / span);
    return 0;
}
