// The editor's start as a user sees it: a fresh process in a private home
// (a first start: no preferences, empty caches), timed from the moment it
// is spawned to its first window mapped and drawn, seen from outside at the
// X level, against a floor timed the same way: bench_start_floor, a bare Qt
// main window with one OpenGL widget that clears, set up as the editor is
// and as large as the editor's first window.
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
// run each, then the rounds, editor and floor in turn (the order swaps
// every round); medians. The figures are printed; nothing fails on them.
//
//   bench_start [--rounds N] [--editor PATH]
#include "bench/BenchReporter.h"
#include "tests/BuildPaths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

struct StartRun {
    double mappedMs = -1;
    double drawnMs = -1;
    double cpuMs = -1;
    int width = 0;
    int height = 0;
    std::string title;
    int takenDown = 0; // windows mapped and taken down before one was drawn
    std::string load;
    std::string error;
};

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
        pid_t pid = 0;
        const StartClock::time_point start = StartClock::now();
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            result.error = "could not spawn " + program;
            return result;
        }
        watch(pid, start, result);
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

    void watch(pid_t pid, StartClock::time_point start, StartRun& result)
    {
        const StartClock::time_point deadline = start + std::chrono::seconds(60);
        xcb_window_t window = XCB_NONE;
        Patches shownAtMap;
        pollfd fd{xcb_get_file_descriptor(mConnection), POLLIN, 0};
        while (StartClock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                result.error = "the program ended before its first window was drawn";
                return;
            }
            ::poll(&fd, 1, 1);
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

// The process's environment with a private home, made afresh for each run.
std::vector<std::string> startBenchEnvironment(const QTemporaryDir& home)
{
    const std::string path = home.path().toStdString();
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"HOME", path + "/home"},
        {"XDG_CONFIG_HOME", path + "/config"},
        {"XDG_DATA_HOME", path + "/data"},
        {"XDG_CACHE_HOME", path + "/cache"},
        {"XDG_RUNTIME_DIR", path}, // the folder is the user's alone (0700)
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
    void add(const StartRun& r)
    {
        mapped.push_back(r.mappedMs);
        drawn.push_back(r.drawnMs);
        cpu.push_back(r.cpuMs);
    }
};

void printStartRun(const char* who, int round, const StartRun& r)
{
    std::printf("%-7s round %d: mapped %6.1f ms, drawn %6.1f ms, CPU %6.1f ms, window %dx%d \"%s\"%s   [%s]\n", who,
                round, r.mappedMs, r.drawnMs, r.cpuMs, r.width, r.height, r.title.c_str(),
                r.takenDown ? " (after a window taken down undrawn)" : "", r.load.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    std::string editor = buildpaths::value("editor").toStdString();
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--editor") == 0) // another build, side by side
            editor = argv[i + 1];
    }

    StartWatcher watcher;
    if (!watcher.connected()) {
        std::fprintf(stderr, "bench_start: no X display; run it as scripts/own-display bench/bench_start\n");
        return 2;
    }
    const std::string floor = buildpaths::value("start_floor").toStdString();

    std::vector<std::string> floorSize;
    const auto runOne = [&](bool isEditor, int round, StartSeries* series) {
        QTemporaryDir home;
        const StartRun r = isEditor ? watcher.run(editor, {}, startBenchEnvironment(home))
                                    : watcher.run(floor, floorSize, startBenchEnvironment(home));
        if (!r.error.empty()) {
            std::fprintf(stderr, "bench_start: %s: %s\n", isEditor ? "editor" : "floor", r.error.c_str());
            return false;
        }
        if (isEditor && floorSize.empty())
            floorSize = {std::to_string(r.width), std::to_string(r.height)};
        printStartRun(isEditor ? "editor" : "floor", round, r);
        if (series)
            series->add(r);
        return true;
    };

    // Warm-up: the libraries in the page cache, the editor's window size.
    if (!runOne(true, 0, nullptr) || !runOne(false, 0, nullptr))
        return 1;
    StartSeries editorRuns, floorRuns;
    for (int round = 1; round <= rounds; ++round) {
        const bool editorFirst = round % 2 == 1;
        for (int k = 0; k < 2; ++k) {
            const bool isEditor = (k == 0) == editorFirst;
            if (!runOne(isEditor, round, isEditor ? &editorRuns : &floorRuns))
                return 1;
        }
    }
    const double editorDrawn = startBenchMedian(editorRuns.drawn);
    const double floorDrawn = startBenchMedian(floorRuns.drawn);
    const double editorCpu = startBenchMedian(editorRuns.cpu);
    const double floorCpu = startBenchMedian(floorRuns.cpu);
    const std::string load = benchfigures::machineLoadText();
    std::printf("\nmedians of %d rounds, window %sx%s:\n", rounds, floorSize[0].c_str(), floorSize[1].c_str());
    std::printf("editor start to first window: mapped %.1f ms, drawn %.1f ms wall, %.1f ms CPU\n",
                startBenchMedian(editorRuns.mapped), editorDrawn, editorCpu);
    std::printf("floor (bare window, GL widget): mapped %.1f ms, drawn %.1f ms wall, %.1f ms CPU\n",
                startBenchMedian(floorRuns.mapped), floorDrawn, floorCpu);
    std::printf("editor / floor: %.2fx wall, %.2fx CPU (goal 1.5x)   [%s]\n", floorDrawn > 0 ? editorDrawn / floorDrawn : 0,
                floorCpu > 0 ? editorCpu / floorCpu : 0, load.c_str());
    return 0;
}
