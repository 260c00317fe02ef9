// Measures what an animated arrow costs on an X server: CPU of the program and of the
// server, bytes sent per frame, pictures uploaded, and the time from start to the first
// replaced frame on screen, each against a run that replaces nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/x11/TestDesk.h"
#include "tests/x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace std::chrono_literals;
using tavirune::x11test::CursorImage;
using tavirune::x11test::TestDesk;
using tavirune::x11test::XvfbServer;

constexpr int kRadioactiveArrow = 10;  // six frames, one tick each: a new frame every 50 ms

double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

unsigned long long bytes_written(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value) {
        if (key == "wchar:")
            return value;
    }
    return 0;
}

std::map<std::string, unsigned long long> read_stats(const std::string& path) {
    std::map<std::string, unsigned long long> stats;
    std::ifstream in(path);
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value)
        stats[key] = value;
    return stats;
}

struct Result {
    double startup_ms = -1;
    double program_cpu = 0;
    double server_cpu = 0;
    unsigned long long bytes = 0;
    int frames_seen = 0;
    std::map<std::string, unsigned long long> stats;
};

Result measure(const std::string& binary, const std::string& dir, int arrow_row,
               std::chrono::seconds window) {
    Result result;
    XvfbServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "x11_bench: Xvfb did not start\n");
        std::exit(1);
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    std::string config = dir + "/config-" + std::to_string(arrow_row);
    std::filesystem::create_directories(config + "/tavirune");
    {
        std::ofstream out(config + "/tavirune/TAVIRUNE.DAT", std::ios::binary);
        char bytes[14] = {};
        bytes[0] = static_cast<char>(arrow_row);
        out.write(bytes, sizeof bytes);
    }
    std::string stats_path = config + "/stats";
    TestDesk desk(server.display());
    desk.open_pointer_window("left_ptr", 0, 0, 400, 300);
    CursorImage theme = desk.screen_cursor();

    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("TAVIRUNE_X11_STATS", stats_path.c_str(), 1);
        execl(binary.c_str(), "tavirune", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (arrow_row != 0) {
        tavirune::x11test::wait_until([&] { return desk.screen_cursor().pixels != theme.pixels; },
                                      10s);
        result.startup_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
    }
    // Past the first cycles, every picture is on the server already.
    std::this_thread::sleep_for(2s);
    XFixesSelectCursorInput(desk.display(), DefaultRootWindow(desk.display()),
                            XFixesDisplayCursorNotifyMask);
    XSync(desk.display(), False);
    while (XPending(desk.display()) > 0) {
        XEvent event;
        XNextEvent(desk.display(), &event);
    }
    double program_before = cpu_seconds(pid), server_before = cpu_seconds(server.pid());
    unsigned long long bytes_before = bytes_written(pid);
    std::this_thread::sleep_for(window);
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

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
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
    std::string dir =
        std::filesystem::temp_directory_path() / ("tavirune-x11-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    tavirune::x11test::install_test_theme(dir + "/icons");

    Result animated = measure(binary, dir, kRadioactiveArrow, window);
    Result still = measure(binary, dir, 0, window);
    std::filesystem::remove_all(dir);

    double seconds = static_cast<double>(window.count());
    std::printf("X11 host under Xvfb, %.0f s each, pointer over a window with the arrow\n\n",
                seconds);
    std::printf("%-34s %14s %14s\n", "", "one-tick arrow", "not replaced");
    std::printf("%-34s %13.1f%% %13.1f%%\n", "tavirune CPU", 100 * animated.program_cpu / seconds,
                100 * still.program_cpu / seconds);
    std::printf("%-34s %13.1f%% %13.1f%%\n", "Xvfb CPU", 100 * animated.server_cpu / seconds,
                100 * still.server_cpu / seconds);
    std::printf("%-34s %14d %14d\n", "cursor changes seen on screen", animated.frames_seen,
                still.frames_seen);
    std::printf("%-34s %14llu %14llu\n", "bytes sent to the server", animated.bytes, still.bytes);
    if (animated.frames_seen > 0)
        std::printf("%-34s %14.0f\n", "bytes per frame",
                    static_cast<double>(animated.bytes) / animated.frames_seen);
    std::printf("%-34s %14llu %14llu\n", "pushes in the whole run", animated.stats["pushes"],
                still.stats["pushes"]);
    std::printf("%-34s %14llu %14llu\n", "pictures uploaded in the whole run",
                animated.stats["pictures_uploaded"], still.stats["pictures_uploaded"]);
    std::printf("%-34s %14llu %14llu\n", "picture bytes in the whole run",
                animated.stats["upload_bytes"], still.stats["upload_bytes"]);
    std::printf("%-34s %14.0f\n", "start to first frame on screen (ms)", animated.startup_ms);
    std::printf("%-34s %14llu\n", "first push after start (ms)", animated.stats["first_push_ms"]);
    return 0;
}
