// SPDX-License-Identifier: MIT
// Measures what an animated arrow costs on an X server: CPU of the program and of the
// server, bytes sent per frame, pictures uploaded, and the time from start to the first
// replaced frame on screen, each against a run that replaces nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "bench/x11/ProcessCost.h"
#include "tests/support/ProgramFiles.h"
#include "tests/x11/TestDesk.h"
#include "tests/x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace std::chrono_literals;
using tavirune::x11bench::cpu_seconds;
using tavirune::x11test::CursorImage;
using tavirune::x11test::TestDesk;
using tavirune::x11test::XvfbServer;

// Both constants are row numbers in AnimTable, the same numbers the settings file stores. They
// must keep pointing at a one-tick animation and a still picture, or the printed headings no
// longer fit what was run.
constexpr int kRadioactiveArrow = 10;  // six frames, one tick each: a new frame every 50 ms
constexpr int kLightningBolt = 32;     // a still picture

// Takes the running total of bytes the process has passed to write calls, whatever they went to,
// so only the difference between two readings means anything. A process whose file cannot be
// opened gives 0.
unsigned long long bytes_written(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value) {
        // The stream splits at white space, so the colon stays part of the key.
        if (key == "wchar:")
            return value;
    }
    return 0;
}

// Reads pairs of a name and a number until the first one that does not parse. An absent file gives
// an empty map, and a repeated name keeps its last value.
std::map<std::string, unsigned long long> read_stats(const std::string& path) {
    std::map<std::string, unsigned long long> stats;
    std::ifstream in(path);
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value)
        stats[key] = value;
    return stats;
}

// CPU seconds, bytes and frames cover the measuring window alone, while stats holds the program's
// own counters for its whole run.
struct Result {
    // Stays at -1 when the arrow is not replaced, since there is then no first frame to wait for.
    double startup_ms = -1;
    double program_cpu = 0;
    double server_cpu = 0;
    unsigned long long bytes = 0;
    int frames_seen = 0;
    std::map<std::string, unsigned long long> stats;
};

// What a run sets beyond the arrow: the I-beam's row, the desktop's cursor size, and a GTK4
// window whose entry the pointer enters and leaves ten times a second.
struct Options {
    int ibeam_row = 0;
    int cursor_size = 24;
    bool gtk4 = false;
};

// Searches depth first from the given window and returns the first one whose name equals the
// title, or 0. Window managers may wrap a client window in a frame, so looking at the root's
// direct children would not be enough.
unsigned long find_titled(Display* dpy, unsigned long window, const char* title) {
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) != 0 && name != nullptr) {
        bool found = std::strcmp(name, title) == 0;
        XFree(name);
        if (found)
            return window;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    unsigned long found = 0;
    if (XQueryTree(dpy, window, &root, &parent, &children, &n) == 0)
        return 0;
    // A match ends the loop without returning, so the child list is still freed below.
    for (unsigned int i = 0; i < n && found == 0; ++i)
        found = find_titled(dpy, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Does one complete run with its own X server, settings folder and program process, so no run
// inherits pictures already uploaded by another. The order matters: desk and optional GTK4 window
// first, then the baseline cursor, the program, a warm-up, and only then the counters around the
// window.
Result measure(const std::string& binary, const std::string& dir, int arrow_row,
               std::chrono::seconds window, const Options& options = {}) {
    Result result;
    XvfbServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "x11_bench: Xvfb did not start\n");
        std::exit(1);
    }
    // Set in this process before either fork, so that the GTK4 client and the program both inherit
    // them. Each run overwrites the values of the one before.
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("XCURSOR_SIZE", std::to_string(options.cursor_size).c_str(), 1);
    // Every varying option is part of the name, so runs do not share settings or stats: the plain
    // arrow run gets config-10-0-24 and the GTK4 run config-0-32-24-gtk4.
    std::string config = dir + "/config-" + std::to_string(arrow_row) + "-" +
                         std::to_string(options.ibeam_row) + "-" +
                         std::to_string(options.cursor_size) + (options.gtk4 ? "-gtk4" : "");
    std::filesystem::create_directories(config + "/tavirune");
    // The values follow the order of the standard cursors, with the arrow first and the I-beam
    // third.
    tavirune::test::WriteSettings(config + "/tavirune",
                                  {arrow_row, 0, options.ibeam_row, 0, 0, 0, 0});
    std::string stats_path = config + "/stats";
    TestDesk desk(server.display());
    desk.open_pointer_window("left_ptr", 0, 0, 400, 300);
    pid_t client = -1;
    int entry_x = 0, entry_y = 0;
    if (options.gtk4) {
        client = fork();
        if (client == 0) {
            // These settings touch only the child: X11 even inside a Wayland session, drawing
            // without OpenGL, and no accessibility bus.
            setenv("GDK_BACKEND", "x11", 1);
            setenv("GSK_RENDERER", "cairo", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("GTK_A11Y", "none", 1);
            execl("/usr/bin/python3", "python3", TAVIRUNE_X11_CLIENTS "/toolkit_window.py", "gtk4",
                  "bench-gtk4", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit keeps the forked copy from running the parent's
            // exit handlers or flushing its buffered output a second time.
            _exit(127);
        }
        unsigned long gtk_window = 0;
        tavirune::x11test::wait_until(
            [&] {
                gtk_window =
                    find_titled(desk.display(), DefaultRootWindow(desk.display()), "bench-gtk4");
                return gtk_window != 0 && desk.viewable(gtk_window);
            },
            30s);
        XRaiseWindow(desk.display(), gtk_window);
        desk.position(gtk_window, &entry_x, &entry_y);
    }
    // Must be taken before the program starts, as the wait below recognises the first replaced
    // frame by its difference from these pixels.
    CursorImage theme = desk.screen_cursor();

    // The clock starts before the fork, so process creation and loading count towards the startup
    // time.
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("TAVIRUNE_X11_STATS", stats_path.c_str(), 1);
        execl(binary.c_str(), "tavirune", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Row 0 leaves the theme's arrow in place, so waiting for a change would only use up the
    // timeout.
    if (arrow_row != 0) {
        tavirune::x11test::wait_until([&] { return desk.screen_cursor().pixels != theme.pixels; },
                                      10s);
        result.startup_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
    }
    // Past the first cycles, every picture is on the server already.
    std::this_thread::sleep_for(2s);
    // Notifications are requested only now, and the queue is emptied after a round trip to the
    // server, so changes from startup and warm-up are not counted as frames.
    XFixesSelectCursorInput(desk.display(), DefaultRootWindow(desk.display()),
                            XFixesDisplayCursorNotifyMask);
    XSync(desk.display(), False);
    while (XPending(desk.display()) > 0) {
        XEvent event;
        XNextEvent(desk.display(), &event);
    }
    double program_before = cpu_seconds(pid), server_before = cpu_seconds(server.pid());
    unsigned long long bytes_before = bytes_written(pid);
    if (options.gtk4) {
        // In and out of the entry: ten enters a second.
        auto end = std::chrono::steady_clock::now() + window;
        // Even steps aim 20 pixels below the window's origin and odd steps 100. Two stops of 50 ms
        // make a 100 ms round trip, hence ten enters a second.
        for (int k = 0; std::chrono::steady_clock::now() < end; ++k) {
            desk.move_pointer(entry_x + 120, entry_y + (k % 2 == 0 ? 20 : 100));
            std::this_thread::sleep_for(50ms);
        }
    } else {
        std::this_thread::sleep_for(window);
    }
    // Read before the event queue is emptied, to keep that work out of the measured interval.
    double program_after = cpu_seconds(pid), server_after = cpu_seconds(server.pid());
    unsigned long long bytes_after = bytes_written(pid);
    while (XPending(desk.display()) > 0) {
        XEvent event;
        XNextEvent(desk.display(), &event);
        result.frames_seen++;
    }
    result.program_cpu = program_after - program_before;
    result.server_cpu = server_after - server_before;
    result.bytes = bytes_after - bytes_before;

    // The program is asked to end and waited for before its stats are read, so anything it writes
    // while shutting down is included.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The test also protects the kill: with a pid of -1, the signal would go to every process this
    // user may signal.
    if (client > 0) {
        kill(client, SIGTERM);
        waitpid(client, nullptr, 0);
    }
    result.stats = read_stats(stats_path);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/tavirune [seconds]\n", argv[0]);
        return 2;
    }
    std::string binary = argv[1];
    auto window = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 10);
    // The process id keeps benchmarks running at the same time out of each other's folders.
    std::string dir =
        std::filesystem::temp_directory_path() / ("tavirune-x11-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    tavirune::x11test::install_test_theme(dir + "/icons");

    Result animated = measure(binary, dir, kRadioactiveArrow, window);
    Result still = measure(binary, dir, 0, window);
    // Differs from the first run only in cursor size, so the two can be compared directly.
    Result large = measure(binary, dir, kRadioactiveArrow, window, Options{0, 64, false});
    Result gtk4 = measure(binary, dir, 0, window, Options{kLightningBolt, 24, true});
    // The stats files are already copied into the results, so the folder can go before printing.
    std::filesystem::remove_all(dir);

    // CPU shares are CPU seconds over this length: 0.5 s used in a 10 s window prints as 5.0%,
    // where 100% is one core fully busy.
    double seconds = static_cast<double>(window.count());
    std::printf("X11 host under Xvfb, %.0f s each, pointer over a window with the arrow\n\n",
                seconds);
    std::printf("%-34s %14s %14s\n", "", "one-tick arrow", "not replaced");
    std::printf("%-34s %13.1f%% %13.1f%%\n", "tavirune CPU", 100 * animated.program_cpu / seconds,
                100 * still.program_cpu / seconds);
    std::printf("%-34s %13.1f%% %13.1f%%\n", "Xvfb CPU", 100 * animated.server_cpu / seconds,
                100 * still.server_cpu / seconds);
    // With a new frame every 50 ms, the one-tick arrow should come to about 200 changes in 10 s.
    std::printf("%-34s %14d %14d\n", "cursor changes seen on screen", animated.frames_seen,
                still.frames_seen);
    std::printf("%-34s %14llu %14llu\n", "bytes sent to the server", animated.bytes, still.bytes);
    // Left out when no change was seen, as the division would have no frames to divide by.
    if (animated.frames_seen > 0)
        std::printf("%-34s %14.0f\n", "bytes per frame",
                    static_cast<double>(animated.bytes) / animated.frames_seen);
    // Indexing the map yields 0 for a counter the program did not report, so a missing name prints
    // as 0.
    std::printf("%-34s %14llu %14llu\n", "pushes in the whole run", animated.stats["pushes"],
                still.stats["pushes"]);
    std::printf("%-34s %14llu %14llu\n", "pictures uploaded in the whole run",
                animated.stats["pictures_uploaded"], still.stats["pictures_uploaded"]);
    std::printf("%-34s %14llu %14llu\n", "picture bytes in the whole run",
                animated.stats["upload_bytes"], still.stats["upload_bytes"]);
    std::printf("%-34s %14.0f\n", "start to first frame on screen (ms)", animated.startup_ms);
    std::printf("%-34s %14llu\n", "first push after start (ms)", animated.stats["first_push_ms"]);
    std::printf("%-34s %14llu %14llu\n", "catch-ups in the whole run", animated.stats["catch_ups"],
                still.stats["catch_ups"]);

    std::printf("\nThe one-tick arrow at cursor size 64 (pictures drawn at 64 x 64)\n");
    std::printf("%-34s %13.1f%%\n", "tavirune CPU", 100 * large.program_cpu / seconds);
    std::printf("%-34s %13.1f%%\n", "Xvfb CPU", 100 * large.server_cpu / seconds);
    if (large.frames_seen > 0)
        std::printf("%-34s %14.0f\n", "bytes per frame",
                    static_cast<double>(large.bytes) / large.frames_seen);
    std::printf("%-34s %14llu\n", "pictures uploaded in the whole run",
                large.stats["pictures_uploaded"]);
    std::printf("%-34s %14llu\n", "picture bytes in the whole run", large.stats["upload_bytes"]);

    std::printf("\nA still I-beam; the pointer enters and leaves a GTK4 entry 10 times a second\n");
    std::printf("%-34s %13.1f%%\n", "tavirune CPU", 100 * gtk4.program_cpu / seconds);
    std::printf("%-34s %13.1f%%\n", "Xvfb CPU", 100 * gtk4.server_cpu / seconds);
    std::printf("%-34s %14.1f\n", "catch-ups per second",
                static_cast<double>(gtk4.stats["catch_ups"]) / seconds);
    std::printf("%-34s %14.1f\n", "cursor changes seen per second",
                static_cast<double>(gtk4.frames_seen) / seconds);
    return 0;
}
