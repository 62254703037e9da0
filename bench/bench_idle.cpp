// What an editor left open costs the machine: the real editor process
// holding a 200-sprite document, play-back stopped, nobody touching it.
// Its CPU time (all threads, the software renderer's included) is read
// from /proc over a few seconds.
//
// Goal: idle under 3% of one core. The figures are printed; nothing fails
// on them.
#include "bench/BenchReporter.h"
#include "bench/BenchStageDocument.h"
#include "tests/BuildPaths.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kIdleBenchEditor = buildpaths::value("editor");
constexpr int kIdleBenchSprites = 200;

const char* const kIdleBenchKinds[] = {"GVGLSphere", "GVGLCube", "GVGLCylinder", "GVGLTube", "GVGLCake",
                                       "GVGLCone",   "GVGLTorus", "GVGLDisk",    "GVGLStar", "GVGLCube"};

Dict idleBenchItem(int i)
{
    const double spacing = 30.0;
    Dict time{{QStringLiteral("kTimeGenPosX"), Value((i % 20) * spacing - 9.5 * spacing)},
              {QStringLiteral("kTimeGenPosY"), Value(((i / 20) % 10) * spacing - 4.5 * spacing)},
              {QStringLiteral("kTimeGenRotX"), Value((i * 7) % 360)},
              {QStringLiteral("kTimeGenRotY"), Value((i * 13) % 360)},
              {QStringLiteral("kTimeGenSizX"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenSizY"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenSizZ"), Value(spacing / 2)}};
    Dict cast{{QStringLiteral("className"), Value(QString::fromLatin1(kIdleBenchKinds[i % 10]))}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(1000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(2)},
                {QStringLiteral("name"), Value(QStringLiteral("Object %1").arg(i))},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// Percent of one core the process used over the next seconds.
double idleBenchCoreShare(qint64 pid, double seconds)
{
    const double before = benchfigures::processCpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = benchfigures::processCpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (before < 0 || after < 0)
        return -1;
    return 100.0 * (after - before) / wall;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    QTemporaryDir home;
    const QString document = home.filePath(QStringLiteral("Idle.anm"));
    {
        benchstage::StageDocument stage;
        if (!stage.show(800, 600, false)) {
            std::fprintf(stderr, "bench_idle: no OpenGL stage view (is there an X display?)\n");
            return 1;
        }
        Array items;
        for (int i = 0; i < kIdleBenchSprites; ++i)
            items.push_back(idleBenchItem(i));
        if (!stage.load(items))
            return 1;
        stage.host.SetDocumentState(document, true);
        if (!stage.doc->SaveFileTo(document)) {
            std::fprintf(stderr, "bench_idle: could not save the document\n");
            return 1;
        }
        stage.close();
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(kIdleBenchEditor, {document});
    if (!editor.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_idle: the editor did not start\n");
        return 1;
    }
    // Opening and the first drawings settle.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    if (editor.state() != QProcess::Running) {
        std::fprintf(stderr, "bench_idle: the editor ended early\n");
        return 1;
    }
    const qint64 pid = editor.processId();
    const double idle = idleBenchCoreShare(pid, 5.0);
    const std::string loadIdle = benchfigures::machineLoadText();

    editor.kill();
    editor.waitForFinished(5000);

    std::printf("editor with %d sprites, play-back stopped: %.1f%% of a core (goal 3)   [%s]\n",
        kIdleBenchSprites, idle, loadIdle.c_str());
    return idle < 0 ? 1 : 0;
}
