// What an editor left open costs the machine: the real editor process
// holding a 200-sprite document, play-back stopped, nobody touching it.
//
// The editor runs with ANIMORA_TIMING_TRACE set, so it says on stderr when
// its document has opened ("open") and each time its clock draws the stage
// ("clock"). The sample starts once the document is open, its first frame
// drawn and the clock quiet for two seconds (at most twenty after the
// first frame), and lasts 30 s: the CPU time of all the process's threads
// (the software renderer's included) and their wake-ups (voluntary
// context switches, summed over the threads, from /proc), and the frames
// the clock drew meanwhile.
//
// Goal: under 1% of one core and under 20 wake-ups a second. The figures
// are printed with the machine's load; nothing fails on them. Needs an X
// display (the editor does not start without one).
//
//   bench_idle [--editor=PATH]
#include "bench/BenchEditorProcess.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchStageDocument.h"
#include "tests/BuildPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kIdleBenchEditor = buildpaths::value("editor");
constexpr int kIdleBenchSprites = 200;
constexpr double kIdleBenchSampleSeconds = 30;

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

struct IdleBenchSample {
    double coreShare = -1;   // percent of one core
    double wakeUps = -1;     // a second
    int framesDrawn = 0;
    double seconds = 0;
};

// Voluntary context switches of each thread of the process.
std::map<long long, long long> idleBenchThreadWakeUps(qint64 pid)
{
    std::map<long long, long long> counts;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                counts[tid.toLongLong()] = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return counts;
}

// Wake-ups between two readings: a thread that ended in between is not
// counted, one that began is counted from zero.
long long idleBenchWakeUpsBetween(const std::map<long long, long long>& before,
                                  const std::map<long long, long long>& after)
{
    long long total = 0;
    for (const auto& [tid, count] : after) {
        const auto was = before.find(tid);
        total += count - (was == before.end() ? 0 : was->second);
    }
    return total;
}

using IdleBenchEditor = benchfigures::EditorProcess;

// Waits until the document is open, drawn and the clock quiet; false when
// the editor ended or never opened it.
bool idleBenchWaitForOpenDocument(IdleBenchEditor& editor)
{
    constexpr double kOpenLimitSeconds = 180;
    constexpr double kQuietSeconds = 2;
    constexpr double kSettleLimitSeconds = 20;
    while (editor.running() && editor.firstFrameAt < 0 && editor.secondsSinceStart() < kOpenLimitSeconds)
        editor.read(100);
    if (editor.firstFrameAt < 0) {
        std::fprintf(stderr, "bench_idle: the editor %s\n",
                     !editor.running()           ? "ended before its document was drawn"
                     : editor.opens == 0         ? "did not open the document"
                                                 : "opened the document but never drew it");
        return false;
    }
    while (editor.running() && editor.secondsSinceStart() - editor.lastDrawingAt < kQuietSeconds
           && editor.secondsSinceStart() - editor.firstFrameAt < kSettleLimitSeconds)
        editor.read(100);
    if (!editor.running()) {
        std::fprintf(stderr, "bench_idle: the editor ended early\n");
        return false;
    }
    return true;
}

IdleBenchSample idleBenchSample(IdleBenchEditor& editor, double seconds)
{
    IdleBenchSample sample;
    const qint64 pid = editor.pid();
    const long long drawnBefore = editor.clockDrawings;
    const double cpuBefore = benchfigures::processCpuSeconds(pid);
    const auto wakeUpsBefore = idleBenchThreadWakeUps(pid);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds));
    // The editor's stderr is drained all along: a full pipe would stop it.
    while (std::chrono::steady_clock::now() < end && editor.running()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        editor.read(int(std::clamp<long long>(left.count(), 1, 200)));
    }
    const double cpuAfter = benchfigures::processCpuSeconds(pid);
    const auto wakeUpsAfter = idleBenchThreadWakeUps(pid);
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    editor.read(0);
    if (!editor.running() || cpuBefore < 0 || cpuAfter < 0)
        return sample;
    sample.coreShare = 100.0 * (cpuAfter - cpuBefore) / sample.seconds;
    sample.wakeUps = double(idleBenchWakeUpsBetween(wakeUpsBefore, wakeUpsAfter)) / sample.seconds;
    sample.framesDrawn = int(editor.clockDrawings - drawnBefore);
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    std::string editorOption;
    benchoptions::Options options(
        "bench_idle",
        "What an editor left open costs: the editor process holding a 200-sprite document, play-back\n"
        "stopped, sampled for 30 s once it is quiet (goal under 1% of a core and under 20 wake-ups a\n"
        "second). Needs an X display.");
    options.text("editor", "PROGRAM", "the editor to run (the one built beside this program unless told)",
                 &editorOption);
    options.parse(argc, argv);
    // The editor needs an X display, and so does the stage that writes the
    // document: without one, say so rather than fail inside GL.
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || (!platformName.isEmpty() && !platformName.startsWith("xcb"))) {
        std::fprintf(stderr,
                     "bench_idle: no X display (DISPLAY unset, or QT_QPA_PLATFORM is not xcb): the editor cannot "
                     "start. Not run; run it under an X display (scripts/own-display).\n");
        return 2;
    }
    const QString editorProgram =
        editorOption.empty() ? QString(kIdleBenchEditor) : QString::fromLocal8Bit(editorOption.c_str());
    QApplication app(argc, argv);
    if (!benchfigures::requireStageGL("bench_idle"))
        return 2;
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    QTemporaryDir home;
    const QString document = home.filePath(QStringLiteral("Idle.anm"));
    {
        benchstage::StageDocument stage;
        if (!stage.show(800, 600, false)) {
            std::fprintf(stderr, "bench_idle: no OpenGL stage view (is there an X display?)\n");
            return 2;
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
    IdleBenchEditor editor(environment);
    if (!editor.start(editorProgram, {document})) {
        std::fprintf(stderr, "bench_idle: the editor did not start\n");
        return 1;
    }
    if (!idleBenchWaitForOpenDocument(editor))
        return 1;
    const std::string loadOpen = benchfigures::machineLoadText();
    const double sampleFrom = editor.secondsSinceStart();
    const IdleBenchSample idle = idleBenchSample(editor, kIdleBenchSampleSeconds);
    const std::string loadIdle = benchfigures::machineLoadText();
    if (idle.coreShare < 0) {
        std::fprintf(stderr, "bench_idle: the editor ended while it was sampled\n");
        return 1;
    }

    std::printf("editor with %d sprites: document open %.1f s after the launch, first frame at %.1f s   [%s]\n",
                kIdleBenchSprites, editor.openedAt, editor.firstFrameAt, loadOpen.c_str());
    std::printf("play-back stopped, %.0f s from %.1f s: %.2f%% of a core (goal < 1), %.1f wake-ups a second "
                "(goal < 20), %d frames drawn   [%s]\n",
                idle.seconds, sampleFrom, idle.coreShare, idle.wakeUps, idle.framesDrawn, loadIdle.c_str());
    return 0;
}
