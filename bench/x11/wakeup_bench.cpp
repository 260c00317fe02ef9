// SPDX-License-Identifier: MIT
// Measures what the X11 host's wakeups cost under Xvfb: the system calls per wakeup, counted
// through ptrace, and the CPU of the program and of the server, with nothing replaced, with the
// arrow animated and with all seven standard cursors animated; beside them, in the same run, a
// reference client that gives the server the arrow's animation as one animated cursor, which
// the server then animates by itself.
//
//   tavirune_x11_wakeup_bench path/to/tavirune [seconds]
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/x11/ProcessCost.h"
#include "tests/support/ProgramFiles.h"
#include "tests/x11/ProgramRun.h"
#include "tests/x11/TestDesk.h"
#include "tests/x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace std::chrono_literals;
using tavirune::x11bench::cpu_seconds;
using tavirune::x11bench::SyscallCounts;
using tavirune::x11bench::trace_syscalls;
using tavirune::x11test::ChildProcess;
using tavirune::x11test::ChildSetup;
using tavirune::x11test::CursorImage;
using tavirune::x11test::Ending;
using tavirune::x11test::row_named;
using tavirune::x11test::TestDesk;
using tavirune::x11test::XvfbServer;

// Rows for the seven standard cursors, in the settings file's order; 0 is "(default)".
using Rows = std::array<int, 7>;

// What one column of the table is made from. The seconds here belong to the CPU figures and the
// cursor changes; the calls were counted later, over a time of their own in calls.seconds. CPU is
// in seconds used, not yet a percentage.
struct Result {
    double seconds = 0;
    double program_cpu = 0;
    double server_cpu = 0;
    double cursor_changes = 0;  // seen on screen, per second
    SyscallCounts calls;
};

// For failures that leave nothing worth printing. A failed system call trace is not one of them:
// measure_steady reports it and goes on.
[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "x11_wakeup_bench: %s\n", what);
    std::exit(1);
}

// The cursor changes that the server reports from now on, to be counted later.
void watch_cursor(TestDesk& desk) {
    XFixesSelectCursorInput(desk.display(), DefaultRootWindow(desk.display()),
                            XFixesDisplayCursorNotifyMask);
    // The sync makes sure that the server has taken the selection before the queue is emptied;
    // what is left out this way happened before the measurement.
    XSync(desk.display(), False);
    while (XPending(desk.display()) > 0) {
        XEvent event;
        XNextEvent(desk.display(), &event);
    }
}

int count_cursor_changes(TestDesk& desk) {
    int changes = 0;
    // Brings in every event the server has sent so far; without it, changes not yet read from the
    // connection would be missed. The events are counted without a look at their type.
    XSync(desk.display(), False);
    while (XPending(desk.display()) > 0) {
        XEvent event;
        XNextEvent(desk.display(), &event);
        changes++;
    }
    return changes;
}

// One process measured: the one traced, its server, the desk on that server.
struct Case {
    // The pointers are borrowed: the desk and the result must outlive measure_steady, which writes
    // its figures through `result`.
    TestDesk* desk;
    pid_t traced;
    pid_t server;
    Result* result;
};

// Past the start and the first cycles (every picture on the server): the CPU of every case
// over the same `window`, so that the machine's load falls on all of them alike, then the
// system calls of each traced process over `trace_window`, one after the other.
void measure_steady(const std::vector<Case>& cases, std::chrono::seconds window,
                    std::chrono::seconds trace_window) {
    std::this_thread::sleep_for(2s);
    // Watching starts before the clock does, so the work of selecting the events stays out of the
    // CPU readings.
    for (const Case& c : cases)
        watch_cursor(*c.desk);
    auto started = std::chrono::steady_clock::now();
    std::vector<double> program_before, server_before;
    for (const Case& c : cases) {
        // Both vectors are filled in the order of the cases, so index i below means the same case
        // before and after.
        program_before.push_back(cpu_seconds(c.traced));
        server_before.push_back(cpu_seconds(c.server));
    }
    // One sleep serves all the cases, which is what makes their figures comparable.
    std::this_thread::sleep_for(window);
    for (size_t i = 0; i < cases.size(); ++i) {
        Result* result = cases[i].result;
        result->program_cpu = cpu_seconds(cases[i].traced) - program_before[i];
        result->server_cpu = cpu_seconds(cases[i].server) - server_before[i];
    }
    // The elapsed time is measured rather than taken from `window`, as the sleep and the readings
    // make it slightly longer. 402 changes in 20.1 seconds come out as 20 a second.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const Case& c : cases) {
        c.result->seconds = seconds;
        c.result->cursor_changes = count_cursor_changes(*c.desk) / seconds;
    }
    // Tracing stops a process twice for every call, which costs CPU on both sides, so it begins
    // only when the CPU figures of all the cases are in.
    for (const Case& c : cases) {
        c.result->calls = trace_syscalls(c.traced, trace_window);
        // The CPU figures stay good without the trace; the cells that need it show "-".
        if (!c.result->calls.ok)
            std::fprintf(stderr, "x11_wakeup_bench: no system calls counted: %s\n",
                         c.result->calls.problem.c_str());
    }
}

// `before` has to be taken before the client starts, or its first frame could already be the
// picture compared with. Only the pixels are compared.
void wait_for_change(TestDesk& desk, const CursorImage& before) {
    if (!tavirune::x11test::wait_until([&] { return desk.screen_cursor().pixels != before.pixels; },
                                       10s))
        give_up("the cursor on screen did not change");
}

// The program with these rows, the pointer over a window that shows the arrow; with `bare`,
// the bare loop beside it on a server of its own, measured over the same window.
Result measure_program(const std::string& binary, const std::string& dir, const char* name,
                       const Rows& rows, std::chrono::seconds window,
                       std::chrono::seconds trace_window, Result* bare = nullptr) {
    XvfbServer server;
    if (!server.ok())
        give_up("Xvfb did not start");
    // Set before the program starts, as its own setup names only XDG_CONFIG_HOME. Each case
    // overwrites the value of the one before.
    setenv("DISPLAY", server.display().c_str(), 1);
    std::string config = dir + "/" + name;
    std::filesystem::create_directories(config + "/tavirune");
    // The directory's name is given by the case, so no run finds the settings or the log of
    // another.
    tavirune::test::WriteSettings(config + "/tavirune", std::vector<int>(rows.begin(), rows.end()));
    TestDesk desk(server.display());
    desk.open_pointer_window("left_ptr", 0, 0, 400, 300);
    // The theme's own arrow, taken while the program is not yet running, to tell later that the
    // animation has begun.
    CursorImage theme = desk.screen_cursor();

    ChildSetup setup({binary}, config + "/log");
    setup.environment = {{"XDG_CONFIG_HOME", config}};
    setup.ending = Ending::kTerminate;
    ChildProcess program(setup);
    if (!tavirune::x11test::wait_until(
            [&] { return desk.find_window("TaviRune", "Tavirune") != 0; }, 10s))
        give_up("tavirune's window did not come");
    // The first row is the arrow's, and the pointer is over a window that shows the arrow, so only
    // that row can change the picture on screen. When it is 0 there is no change to wait for.
    if (rows[0] != 0)
        wait_for_change(desk, theme);
    Result result;
    std::vector<Case> cases = {{&desk, program.pid(), server.pid(), &result}};
    // Declared outside the `if`, so that the second server, its desk and the loop live on through
    // measure_steady. They go in reverse order: the loop first, its server last.
    std::optional<XvfbServer> bare_server;
    std::optional<TestDesk> bare_desk;
    std::optional<ChildProcess> bare_loop;
    if (bare != nullptr) {
        bare_server.emplace();
        if (!bare_server->ok())
            give_up("Xvfb did not start");
        bare_desk.emplace(bare_server->display());
        ChildSetup loop_setup({TAVIRUNE_BARE_LOOP}, dir + "/bare-loop.log");
        // The loop is given its display by name, since DISPLAY in this process points to the
        // program's server.
        loop_setup.environment = {{"DISPLAY", bare_server->display()}};
        loop_setup.ending = Ending::kTerminate;
        bare_loop.emplace(loop_setup);
        cases.push_back({&*bare_desk, bare_loop->pid(), bare_server->pid(), bare});
    }
    measure_steady(cases, window, trace_window);
    // The figures are complete by now, so a program that won't end within 10 seconds earns a
    // message and not a failure.
    program.signal(SIGTERM);
    if (!program.wait_exit(10s))
        std::fprintf(stderr, "x11_wakeup_bench: tavirune did not end on SIGTERM\n");
    return result;
}

// The reference client animating `row` on the root window, the pointer over the root.
Result measure_reference(const std::string& dir, int row, std::chrono::seconds window,
                         std::chrono::seconds trace_window) {
    XvfbServer server;
    if (!server.ok())
        give_up("Xvfb did not start");
    setenv("DISPLAY", server.display().c_str(), 1);
    TestDesk desk(server.display());
    // No window is opened on this desk: the client sets its cursor on the root, so the pointer has
    // to be over the root for it to show.
    desk.move_pointer(200, 150);
    CursorImage before = desk.screen_cursor();
    ChildSetup setup({TAVIRUNE_REFERENCE_CURSOR, std::to_string(row)}, dir + "/reference.log");
    setup.ending = Ending::kTerminate;
    ChildProcess client(setup);
    // Once the picture differs, the animated cursor is in place and the client has little left to
    // do but wait.
    wait_for_change(desk, before);
    Result result;
    measure_steady({{&desk, client.pid(), server.pid(), &result}}, window, trace_window);
    return result;
}

// 0.05 seconds of CPU in 20 seconds give "0.250 %". The caller must see to it that the seconds are
// not 0.
std::string percent(double cpu, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f %%", 100 * cpu / seconds);
    return text;
}

// 250 calls over 100 wakeups give "2.50". Without a trace, or without a single wakeup to divide
// by, the cell is "-".
std::string per_wakeup(uint64_t count, const SyscallCounts& calls) {
    if (!calls.ok || calls.wakeups == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  static_cast<double>(count) / static_cast<double>(calls.wakeups));
    return text;
}

// The label is padded to 34 characters and each cell is set to the right in 12, so rows line up as
// long as they pass their cells in the order of the heading.
void print_row(const std::string& label, const std::vector<std::string>& cells) {
    std::printf("%-34s", label.c_str());
    for (const std::string& cell : cells)
        std::printf(" %12s", cell.c_str());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/tavirune [seconds]\n", argv[0]);
        return 2;
    }
    std::string binary = argv[1];
    // atoi gives 0 for text that is not a number, so such an argument is turned down by the check
    // below, along with 0 and negative values.
    auto window = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 20);
    if (window.count() < 1)
        give_up("seconds must be 1 or more");
    // The count of calls settles within a few seconds: a hundred wakeups at the least.
    auto trace_window = std::min(window, std::chrono::seconds(5));
    // The process id keeps two runs at the same time out of each other's directory.
    std::string dir = std::filesystem::temp_directory_path() /
                      ("tavirune-x11-wakeup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    const int arrow = row_named("Arrow - Radioactive");
    // The arrow must come first, since measure_program looks at rows[0] to decide whether to wait
    // for a change.
    const Rows all_seven = {arrow,
                            row_named("Hourglass - Radioactive"),
                            row_named("Pacman"),
                            row_named("Size - Radioactive - W/E"),
                            row_named("Size - Radioactive - N/S"),
                            row_named("Size - Pulsating - NW/SE"),
                            row_named("Size - Pulsating - NE/SW")};
    // A 0 has to be refused too: it would stand for "(default)", and the case would quietly
    // animate fewer cursors than its heading says.
    for (int row : all_seven) {
        if (row <= 0)
            give_up("a row of the catalogue was not found by its name");
    }

    // The bare loop runs beside the program that replaces nothing: the two are compared.
    Result bare;
    // Rows{} is seven zeros, and Rows{arrow} below is the arrow followed by six zeros. The cases
    // run one after another, so one program's load doesn't fall into the next one's figures.
    Result nothing = measure_program(binary, dir, "nothing", Rows{}, window, trace_window, &bare);
    Result one = measure_program(binary, dir, "arrow", Rows{arrow}, window, trace_window);
    Result seven = measure_program(binary, dir, "seven", all_seven, window, trace_window);
    Result reference = measure_reference(dir, arrow, window, trace_window);
    std::filesystem::remove_all(dir);

    std::printf(
        "X11 host under Xvfb, CPU over %lld s a case, system calls over %lld s apart\n"
        "(the pointer over a window that shows the arrow; the reference animates the arrow's\n"
        "frames as one animated cursor on the root window, the pointer over the root; the bare\n"
        "loop is an X client that only wakes 20 times a second, measured over the same seconds\n"
        "as the program that replaces nothing, each on a server of its own)\n\n",
        static_cast<long long>(window.count()), static_cast<long long>(trace_window.count()));
    print_row("", {"nothing", "the arrow", "all seven", "reference", "bare loop"});
    print_row("", {"replaced", "animated", "animated", "client", "20 Hz"});
    // The same order as the headings above; all the rows built in loops depend on it.
    const std::vector<const Result*> columns = {&nothing, &one, &seven, &reference, &bare};
    std::vector<std::string> cells;
    for (const Result* r : columns) {
        char text[32];
        // 100 wakeups in 5 seconds are "20.0". The quotient is used only if the trace succeeded.
        std::snprintf(text, sizeof text, "%.1f", r->calls.wakeups / r->calls.seconds);
        cells.push_back(r->calls.ok ? text : "-");
    }
    print_row("wakeups per second", cells);
    cells.clear();
    for (const Result* r : columns)
        cells.push_back(per_wakeup(r->calls.total, r->calls));
    print_row("system calls per wakeup", cells);
    // The names seen in any column, once each and sorted, so that every column has a cell in every
    // row. A call that a column never made shows as "0.00" there.
    std::set<std::string> names;
    for (const Result* r : columns) {
        for (const auto& [name, count] : r->calls.calls)
            names.insert(name);
    }
    for (const std::string& name : names) {
        cells.clear();
        for (const Result* r : columns) {
            auto found = r->calls.calls.find(name);
            cells.push_back(
                per_wakeup(found == r->calls.calls.end() ? 0 : found->second, r->calls));
        }
        print_row("  " + name, cells);
        bool any_failed = false;
        // The EAGAIN row is printed only when some column has such a failure. Its figures are
        // again per wakeup, not a share of the calls in the row above.
        for (const Result* r : columns)
            any_failed = any_failed || r->calls.would_block.count(name) != 0;
        if (!any_failed)
            continue;
        cells.clear();
        for (const Result* r : columns) {
            auto found = r->calls.would_block.find(name);
            cells.push_back(
                per_wakeup(found == r->calls.would_block.end() ? 0 : found->second, r->calls));
        }
        print_row("    of them failed with EAGAIN", cells);
    }
    cells.clear();
    for (const Result* r : columns) {
        char text[32];
        // Comes from the events on screen and not from the trace, so it is shown even where the
        // trace failed.
        std::snprintf(text, sizeof text, "%.1f", r->cursor_changes);
        cells.push_back(text);
    }
    print_row("cursor changes on screen per second", cells);
    print_row("tavirune CPU (% of a core)",
              {percent(nothing.program_cpu, nothing.seconds), percent(one.program_cpu, one.seconds),
               percent(seven.program_cpu, seven.seconds), "-", "-"});
    // This row also carries the bare loop's CPU, in the last column; the dashes keep the cells
    // under their headings.
    print_row("reference client CPU",
              {"-", "-", "-", percent(reference.program_cpu, reference.seconds),
               percent(bare.program_cpu, bare.seconds)});
    cells.clear();
    for (const Result* r : columns)
        cells.push_back(percent(r->server_cpu, r->seconds));
    print_row("Xvfb CPU", cells);
    cells.clear();
    // Program and server added up: the fair measure between a program that sends each frame and a
    // client that leaves the work to the server.
    for (const Result* r : columns)
        cells.push_back(percent(r->program_cpu + r->server_cpu, r->seconds));
    print_row("together", cells);

    // Both are fractions of a core, each over its own seconds, so cases of slightly different
    // length can be divided by each other.
    double animated = (one.program_cpu + one.server_cpu) / one.seconds;
    double by_itself = (reference.program_cpu + reference.server_cpu) / reference.seconds;
    std::printf("\nsystem calls per idle wakeup (nothing replaced): %s (goal 1)\n",
                per_wakeup(nothing.calls.total, nothing.calls).c_str());
    double idle = nothing.program_cpu / nothing.seconds;
    double floor = bare.program_cpu / bare.seconds;
    // A CPU time of 0 below the line prints 0.00 instead of dividing by it; such a 0.00 means no
    // result, not a good one.
    std::printf("ratio, tavirune with nothing replaced / the bare loop: %.2f (goal <= 1.3)\n",
                floor > 0 ? idle / floor : 0.0);
    std::printf(
        "ratio, (tavirune + Xvfb, the arrow animated) / (Xvfb + reference client): %.2f "
        "(goal <= 1.25)\n",
        by_itself > 0 ? animated / by_itself : 0.0);
    // The goals are only printed beside the figures: missing one doesn't change the exit code.
    return 0;
}
