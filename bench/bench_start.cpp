// The editor's start as a user sees it: a fresh process in a private home,
// timed from the moment it is spawned to its first window mapped and drawn,
// seen from outside at the X level, against a floor timed the same way:
// bench_start_floor, a bare Qt main window with one OpenGL widget that
// clears, set up as the editor is and as large as the editor's first
// window. Two kinds of start, each against the floor started the same way:
// the first one (no preferences, empty caches), and every later one, as
// from the desktop entry: still no preferences, but the caches the program
// filled before (the software renderer keeps the machine code of the
// shaders it compiled there, and Qt its pipelines) are kept, a folder for
// each program.
//
// How "mapped and drawn" is seen: this program listens to the root
// window's substructure; the first top-level window mapped (popups and
// other override-redirect windows aside) is the one timed (one taken down
// again before it was drawn does not count: the next one is). At its map, five
// 16x16 patches of it are read back (the middle and the middle of each
// quarter: whatever the server shows through a window nothing has drawn
// yet); then they are read again every millisecond, and the window counts
// as drawn when three of the five differ from what they showed at the
// map. A window holding an OpenGL widget is drawn whole by one swap, so
// the first change is the first frame. Run under a display of its own
// (scripts/own-display), with nothing else mapping windows there.
//
// Each run: wall time to the map and to the first frame, and the process's
// CPU time (all threads, user and system) at the first frame. One warm-up
// run each (which fills the kept caches), then the rounds, editor and floor
// in turn, first starts and later ones (the order swaps every round);
// medians. The figures are printed; nothing fails on them.
//
// What each part of a start costs: both programs run with the timing trace
// on (ANIMORA_TIMING_TRACE) and write a span for each part of their start
// on stderr, which this program reads: the application object with Qt's
// platform and GL set-up ("start application"), each step of the editor's
// launch ("launch ..."), the floor's window ("start window"), and from the
// end of the launch until the GL widget's first frame went to the window
// system ("start first frame shown"). Before the first of them, the
// process started and its libraries were loaded; after the last, the X
// server showed the frame and this program saw it. Their medians are
// printed beside the totals.
//
//   bench_start [--rounds=N] [--editor=PATH]
#include "bench/BenchReporter.h"
#include "tests/BuildPaths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using StartClock = std::chrono::steady_clock;

double startBenchMs(StartClock::time_point from, StartClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A part of a start and its wall time, in the order the program wrote them.
using StartParts = std::vector<std::pair<std::string, double>>;

struct StartRun {
    double mappedMs = -1;
    double drawnMs = -1;
    double cpuMs = -1;
    int width = 0;
    int height = 0;
    std::string title;
    int takenDown = 0; // windows mapped and taken down before one was drawn
    StartParts parts;
    std::string load;
    std::string error;
};

constexpr const char* kBeforeMain = "process start and libraries loaded";
constexpr const char* kShownSpan = "start first frame shown";
constexpr const char* kAfterShown = "until the X server showed it here";

// Reads the program's stderr as it comes: timing spans are kept, every
// other line goes on to this program's stderr.
class StartTrace {
public:
    explicit StartTrace(int fd) : mFd(fd) {}
    ~StartTrace() { ::close(mFd); }
    StartTrace(const StartTrace&) = delete;
    StartTrace& operator=(const StartTrace&) = delete;

    int fd() const { return mFd; }
    // Reads what is there now; false at the end of the stream.
    bool read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(mFd, buffer, sizeof buffer);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EINTR || errno == EAGAIN;
            mPending.append(buffer, size_t(n));
            for (size_t end = mPending.find('\n'); end != std::string::npos; end = mPending.find('\n')) {
                take(mPending.substr(0, end));
                mPending.erase(0, end + 1);
            }
        }
    }
    bool has(const std::string& what) const
    {
        return std::any_of(mSpans.begin(), mSpans.end(), [&](const Span& s) { return s.what == what; });
    }
    // The parts from the spawn: before the first span, each span, and
    // from the end of the last to `seenUs`.
    StartParts parts(long long spawnUs, long long seenUs) const
    {
        StartParts parts;
        if (mSpans.empty())
            return parts;
        long long first = mSpans.front().startUs, last = 0;
        for (const Span& s : mSpans) {
            first = std::min(first, s.startUs);
            last = std::max(last, s.startUs + s.lengthUs);
        }
        parts.emplace_back(kBeforeMain, double(first - spawnUs) / 1000.0);
        for (const Span& s : mSpans)
            parts.emplace_back(s.what, double(s.lengthUs) / 1000.0);
        if (has(kShownSpan))
            parts.emplace_back(kAfterShown, double(seenUs - last) / 1000.0);
        return parts;
    }

private:
    struct Span {
        std::string what;
        long long startUs = 0;
        long long lengthUs = 0;
    };
    // "timing <thread> <what> <number> <start µs> <length µs>"; the
    // program's other spans (its clock's ticks) are no part of the start.
    void take(const std::string& line)
    {
        if (line.rfind("timing ", 0) != 0) {
            std::fprintf(stderr, "%s\n", line.c_str());
            return;
        }
        const size_t lengthAt = line.rfind(' '), startAt = line.rfind(' ', lengthAt - 1),
                     numberAt = line.rfind(' ', startAt - 1), threadEnd = line.find(' ', 7);
        if (threadEnd == std::string::npos || numberAt == std::string::npos || numberAt <= threadEnd)
            return;
        Span s;
        s.what = line.substr(threadEnd + 1, numberAt - threadEnd - 1);
        if (s.what.rfind("start ", 0) != 0 && s.what.rfind("launch ", 0) != 0)
            return;
        s.startUs = std::atoll(line.c_str() + startAt + 1);
        s.lengthUs = std::atoll(line.c_str() + lengthAt + 1);
        mSpans.push_back(std::move(s));
    }
    int mFd;
    std::string mPending;
    std::vector<Span> mSpans;
};

long long steadyMicroseconds(StartClock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

class StartWatcher {
public:
    StartWatcher()
        : mConnection(xcb_connect(nullptr, &mScreenNumber))
    {
        if (xcb_connection_has_error(mConnection))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(mConnection));
        for (int i = 0; i < mScreenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        mRoot = it.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(mConnection, mRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(mConnection);
    }
    ~StartWatcher() { xcb_disconnect(mConnection); }

    bool connected() const { return xcb_connection_has_error(mConnection) == 0; }

    // Spawns the program with the environment given and watches its first
    // window; the process is ended once it is drawn.
    StartRun run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment)
    {
        drainEvents();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        StartRun result;
        int errors[2] = {-1, -1};
        if (::pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
            result.error = "no pipe for the program's stderr";
            return result;
        }
        StartTrace trace(errors[0]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        pid_t pid = 0;
        const StartClock::time_point start = StartClock::now();
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(errors[1]);
        if (spawned != 0) {
            result.error = "could not spawn " + program;
            return result;
        }
        watch(pid, start, result, trace);
        if (result.error.empty()) {
            // The span of the frame shown may still be on its way.
            const StartClock::time_point seen =
                start + std::chrono::microseconds(static_cast<long long>(result.drawnMs * 1000.0));
            const StartClock::time_point until = StartClock::now() + std::chrono::milliseconds(500);
            pollfd fd{trace.fd(), POLLIN, 0};
            while (!trace.has(kShownSpan) && StartClock::now() < until && trace.read())
                ::poll(&fd, 1, 10);
            result.parts = trace.parts(steadyMicroseconds(start), steadyMicroseconds(seen));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        result.load = benchfigures::machineLoadText();
        // Its windows go with its connection; their events are not the next run's.
        drainEvents();
        return result;
    }

private:
    static constexpr int kPatch = 16;
    static constexpr int kPatches = 5;
    using Patches = std::array<QByteArray, kPatches>;

    void watch(pid_t pid, StartClock::time_point start, StartRun& result, StartTrace& trace)
    {
        const StartClock::time_point deadline = start + std::chrono::seconds(60);
        xcb_window_t window = XCB_NONE;
        Patches shownAtMap;
        pollfd fds[2] = {{xcb_get_file_descriptor(mConnection), POLLIN, 0}, {trace.fd(), POLLIN, 0}};
        while (StartClock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                trace.read();
                result.error = "the program ended before its first window was drawn";
                return;
            }
            ::poll(fds, 2, 1);
            trace.read();
            while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (map->event == mRoot && !map->override_redirect) {
                        window = map->window;
                        result.mappedMs = startBenchMs(start, StartClock::now());
                        shownAtMap = readPatches(window, result.width, result.height);
                    }
                } else if ((type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) && window != XCB_NONE) {
                    // A window taken down before it was drawn was not the first one shown.
                    const xcb_window_t gone = type == XCB_UNMAP_NOTIFY
                        ? reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window
                        : reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                    if (gone == window) {
                        ++result.takenDown;
                        window = XCB_NONE;
                    }
                } else if (type == XCB_CONFIGURE_NOTIFY && window != XCB_NONE) {
                    const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    // Resized before its first frame: what shows through is read anew.
                    if (configure->window == window
                        && (configure->width != result.width || configure->height != result.height))
                        shownAtMap = readPatches(window, result.width, result.height);
                }
                std::free(event);
            }
            if (xcb_connection_has_error(mConnection)) {
                result.error = "the X connection broke";
                return;
            }
            if (window == XCB_NONE)
                continue;
            int width = result.width;
            int height = result.height;
            const Patches now = readPatches(window, width, height);
            if (width != result.width || height != result.height) {
                shownAtMap = now;
                result.width = width;
                result.height = height;
                continue;
            }
            int changed = 0;
            for (int i = 0; i < kPatches; ++i)
                changed += !now[i].isEmpty() && now[i] != shownAtMap[i];
            if (changed >= 3) {
                result.drawnMs = startBenchMs(start, StartClock::now());
                const double cpu = benchfigures::processCpuSeconds(pid);
                result.cpuMs = cpu < 0 ? -1 : 1000.0 * cpu;
                result.title = windowTitle(window);
                return;
            }
        }
        if (window == XCB_NONE) {
            result.error = "no window was mapped in 60 s";
            return;
        }
        int width = 0;
        int height = 0;
        const Patches now = readPatches(window, width, height);
        int unread = 0;
        for (const QByteArray& patch : now)
            unread += patch.isEmpty();
        char text[200];
        std::snprintf(text, sizeof text, "window 0x%x \"%s\" (%dx%d, %d patches unreadable) was not drawn in 60 s",
                      window, windowTitle(window).c_str(), width, height, unread);
        result.error = text;
    }

    // The patches of the window as it is now; its size is updated.
    Patches readPatches(xcb_window_t window, int& width, int& height)
    {
        Patches patches;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, window), nullptr);
        if (!geometry)
            return patches;
        width = geometry->width;
        height = geometry->height;
        std::free(geometry);
        const int side = std::min({kPatch, width / 4, height / 4});
        if (side < 1)
            return patches;
        const int centres[kPatches][2] = {{width / 2, height / 2},
                                          {width / 4, height / 4},
                                          {3 * width / 4, height / 4},
                                          {width / 4, 3 * height / 4},
                                          {3 * width / 4, 3 * height / 4}};
        xcb_get_image_cookie_t cookies[kPatches];
        for (int i = 0; i < kPatches; ++i)
            cookies[i] = xcb_get_image(mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                       int16_t(centres[i][0] - side / 2), int16_t(centres[i][1] - side / 2),
                                       uint16_t(side), uint16_t(side), ~0u);
        for (int i = 0; i < kPatches; ++i) {
            xcb_generic_error_t* error = nullptr;
            xcb_get_image_reply_t* image = xcb_get_image_reply(mConnection, cookies[i], &error);
            if (image) {
                patches[i] = QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                                        xcb_get_image_data_length(image));
                std::free(image);
            }
            std::free(error);
        }
        return patches;
    }

    std::string windowTitle(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection,
            xcb_get_property(mConnection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string title;
        if (reply) {
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return title;
    }

    void drainEvents()
    {
        roundTrip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
            std::free(event);
    }

    // A round trip: every event the server made before it has arrived.
    void roundTrip()
    {
        std::free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
    }

    int mScreenNumber = 0;
    xcb_connection_t* mConnection;
    xcb_window_t mRoot = XCB_NONE;
};

// The process's environment with a private home, made afresh for each run,
// and its caches there too, or in `caches` when given (kept between runs).
std::vector<std::string> startBenchEnvironment(const QTemporaryDir& home, const std::string& caches)
{
    const std::string path = home.path().toStdString();
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"HOME", path + "/home"},
        {"XDG_CONFIG_HOME", path + "/config"},
        {"XDG_DATA_HOME", path + "/data"},
        {"XDG_CACHE_HOME", caches.empty() ? path + "/cache" : caches},
        {"XDG_RUNTIME_DIR", path}, // the folder is the user's alone (0700)
        {"ANIMORA_TIMING_TRACE", "1"}, // the parts of the start, on stderr
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (std::none_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == name; }))
            environment.push_back(entry);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back(name + "=" + value);
    return environment;
}

double startBenchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct StartSeries {
    std::vector<double> mapped, drawn, cpu;
    std::vector<std::string> partNames; // in the order first written
    std::map<std::string, std::vector<double>> parts;
    void add(const StartRun& r)
    {
        mapped.push_back(r.mappedMs);
        drawn.push_back(r.drawnMs);
        cpu.push_back(r.cpuMs);
        for (const auto& [what, ms] : r.parts) {
            if (!parts.count(what))
                partNames.push_back(what);
            parts[what].push_back(ms);
        }
    }
};

// The medians of the parts of the starts, side by side: the editor's in
// their order, the floor's own after them.
void printStartParts(const std::vector<std::pair<std::string, const StartSeries*>>& columns)
{
    std::vector<std::string> names;
    bool afterShown = false;
    for (const auto& [label, series] : columns)
        for (const std::string& what : series->partNames) {
            if (what == kAfterShown)
                afterShown = true;
            else if (std::find(names.begin(), names.end(), what) == names.end())
                names.push_back(what);
        }
    if (afterShown)
        names.push_back(kAfterShown);
    if (names.empty()) {
        std::printf("(no timing spans came from the programs: their parts are not known)\n");
        return;
    }
    const auto cell = [](const StartSeries& series, const std::string& what) {
        const auto it = series.parts.find(what);
        char text[32];
        if (it == series.parts.end())
            std::snprintf(text, sizeof text, "%9s", "-");
        else
            std::snprintf(text, sizeof text, "%9.1f", startBenchMedian(it->second));
        return std::string(text);
    };
    std::printf("\nwhat each part of the start costs, medians, ms wall (the programs' timing spans):\n");
    std::printf("  %-46s", "");
    for (const auto& column : columns)
        std::printf(" %9s", column.first.c_str());
    std::printf("\n");
    for (const std::string& what : names) {
        std::printf("  %-46s", what.c_str());
        for (const auto& column : columns)
            std::printf(" %s", cell(*column.second, what).c_str());
        std::printf("\n");
    }
}

void printStartRun(const char* who, int round, const StartRun& r)
{
    std::printf("%-13s round %d: mapped %6.1f ms, drawn %6.1f ms, CPU %6.1f ms, window %dx%d \"%s\"%s   [%s]\n", who,
                round, r.mappedMs, r.drawnMs, r.cpuMs, r.width, r.height, r.title.c_str(),
                r.takenDown ? " (after a window taken down undrawn)" : "", r.load.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    std::string editor;
    benchoptions::Options options(
        "bench_start",
        "The editor's start, from its spawn to its first window mapped and drawn, seen at the X level,\n"
        "against a bare Qt window with a GL widget started the same way (goal 1.5x): first starts and\n"
        "later ones. Run it on a display of its own: scripts/own-display bench/bench_start");
    options.number("rounds", "rounds (default 7)", &rounds)
        .text("editor", "PROGRAM",
              "another build's editor, side by side (the one built beside this\n"
              "                             program unless told)",
              &editor);
    options.parse(argc, argv);
    if (editor.empty())
        editor = buildpaths::value("editor").toStdString();

    StartWatcher watcher;
    if (!watcher.connected()) {
        std::fprintf(stderr, "bench_start: no X display; run it as scripts/own-display bench/bench_start\n");
        return 2;
    }
    const std::string floor = buildpaths::value("start_floor").toStdString();
    // The caches kept for later starts, one folder for each program.
    QTemporaryDir caches;
    const std::string editorCaches = caches.filePath(QStringLiteral("editor")).toStdString();
    const std::string floorCaches = caches.filePath(QStringLiteral("floor")).toStdString();

    struct Kind {
        bool editor;
        bool later;
        StartSeries series;
        const char* name() const { return editor ? (later ? "editor, later" : "editor") : (later ? "floor, later" : "floor"); }
    };
    Kind kinds[] = {{true, false, {}}, {false, false, {}}, {true, true, {}}, {false, true, {}}};
    std::vector<std::string> floorSize;
    const auto runOne = [&](Kind& kind, int round, bool keep) {
        QTemporaryDir home;
        const std::string& kept = kind.later ? (kind.editor ? editorCaches : floorCaches) : std::string();
        const StartRun r = kind.editor ? watcher.run(editor, {}, startBenchEnvironment(home, kept))
                                       : watcher.run(floor, floorSize, startBenchEnvironment(home, kept));
        if (!r.error.empty()) {
            std::fprintf(stderr, "bench_start: %s: %s\n", kind.name(), r.error.c_str());
            return false;
        }
        if (kind.editor && floorSize.empty())
            floorSize = {std::to_string(r.width), std::to_string(r.height)};
        printStartRun(kind.name(), round, r);
        if (keep)
            kind.series.add(r);
        return true;
    };

    // Warm-up: the libraries in the page cache, the editor's window size,
    // the kept caches filled.
    for (Kind& kind : kinds)
        if (!runOne(kind, 0, false))
            return 1;
    for (int round = 1; round <= rounds; ++round) {
        for (int k = 0; k < 4; ++k) {
            Kind& kind = kinds[round % 2 == 1 ? k : 3 - k];
            if (!runOne(kind, round, true))
                return 1;
        }
    }
    const std::string load = benchfigures::machineLoadText();
    std::printf("\nmedians of %d rounds, window %sx%s:\n", rounds, floorSize[0].c_str(), floorSize[1].c_str());
    for (bool later : {false, true}) {
        const StartSeries& e = kinds[later ? 2 : 0].series;
        const StartSeries& f = kinds[later ? 3 : 1].series;
        const double editorDrawn = startBenchMedian(e.drawn), floorDrawn = startBenchMedian(f.drawn);
        const double editorCpu = startBenchMedian(e.cpu), floorCpu = startBenchMedian(f.cpu);
        std::printf("%s:\n", later ? "every later start (caches kept)" : "the first start (empty caches)");
        std::printf("  editor start to first window: mapped %.1f ms, drawn %.1f ms wall, %.1f ms CPU\n",
                    startBenchMedian(e.mapped), editorDrawn, editorCpu);
        std::printf("  floor (bare window, GL widget): mapped %.1f ms, drawn %.1f ms wall, %.1f ms CPU\n",
                    startBenchMedian(f.mapped), floorDrawn, floorCpu);
        std::printf("  editor / floor: %.2fx wall, %.2fx CPU (goal 1.5x)   [%s]\n",
                    floorDrawn > 0 ? editorDrawn / floorDrawn : 0, floorCpu > 0 ? editorCpu / floorCpu : 0,
                    load.c_str());
    }
    printStartParts({{"editor", &kinds[0].series},
                     {"floor", &kinds[1].series},
                     {"ed. later", &kinds[2].series},
                     {"fl. later", &kinds[3].series}});
    return 0;
}
