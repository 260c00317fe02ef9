// SPDX-License-Identifier: MIT
// The real tavirune executable on a private X server: the animation on screen, the buttons,
// the ways to end it, one copy at a time, a lost server and a run that was killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/catalogue.h"
#include "platform/gdi/Png.h"
#include "platform/user/Cursors.h"
#include "tests/support/ProgramFiles.h"
#include "tests/x11/ProgramKit.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

using tavirune::x11test::CursorImage;
using tavirune::x11test::Frame;
using tavirune::x11test::frame_on_screen;
using tavirune::x11test::frames_of;
using tavirune::x11test::kPatience;
using tavirune::x11test::Program;
using tavirune::x11test::theme_picture;
using tavirune::x11test::wait_until;
using tavirune::x11test::XvfbTest;
using namespace std::chrono_literals;

constexpr int kKnot = 1;    // "Arrow - Animated Knot": 17 frames, 3 ticks each
constexpr int kDrill = 34;  // "Drill (turns while mouse button pressed)": 4 frames, 1 tick

using Settings = std::vector<int>;

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct FrameRun {
    int frame;
    double start_ms;
};

// Watches the cursor on screen for a while and gathers the frames shown, run by run.
std::vector<FrameRun> watch(tavirune::x11test::TestDesk& desk, const std::vector<Frame>& frames,
                            std::chrono::milliseconds duration, int* unknown_samples) {
    std::vector<FrameRun> runs;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < duration) {
        int k = frame_on_screen(desk.screen_cursor(), frames);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (k < 0)
            ++*unknown_samples;
        else if (runs.empty() || runs.back().frame != k)
            runs.push_back(FrameRun{k, ms});
        std::this_thread::sleep_for(4ms);
    }
    return runs;
}

class TaviruneBinaryTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        config = dir + "/config";
        std::filesystem::create_directories(config + "/tavirune");
        theme_arrow = theme_picture(platform::user::kArrow);
    }

    std::string settings_path() const { return tavirune::test::SettingsPath(config + "/tavirune"); }

    static ino_t inode(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    void write_settings(const Settings& rows) {
        tavirune::test::WriteSettings(config + "/tavirune", rows);
    }

    std::optional<Settings> read_settings() const {
        return tavirune::test::ReadSettingsWords(config + "/tavirune");
    }

    std::unique_ptr<Program> start(const std::string& name = "tavirune") {
        return std::make_unique<Program>(config, dir + "/" + name + ".log");
    }

    bool wait_for_frame(const std::vector<Frame>& frames, int frame = -1) {
        return wait_until(
            [&] {
                int k = frame_on_screen(desk->screen_cursor(), frames);
                return frame < 0 ? k >= 0 : k == frame;
            },
            kPatience);
    }

    unsigned long main_window() {
        unsigned long window = 0;
        wait_until([&] { return (window = desk->find_window("TaviRune", "Tavirune")) != 0; },
                   kPatience);
        return window;
    }

    // Restores the minimised window from the task list, and Alt+letter once it has the
    // keyboard; whether it took the keyboard.
    bool restore_and_press_alt(unsigned long window, unsigned long keysym) {
        XMapWindow(desk->display(), window);
        XSync(desk->display(), False);
        bool focused = wait_until(
            [&] {
                Window focus = None;
                int revert = 0;
                XGetInputFocus(desk->display(), &focus, &revert);
                return focus == window;
            },
            kPatience);
        if (!focused)
            return false;
        desk->key(XK_Alt_L, true);
        desk->key(keysym, true);
        desk->key(keysym, false);
        desk->key(XK_Alt_L, false);
        return true;
    }

    // Our box with this title once it is on screen, or 0.
    unsigned long box_on_screen(const char* title) {
        unsigned long box = 0;
        bool shown = wait_until(
            [&] {
                box = desk->find_window("TaviRune", title);
                return box != 0 && desk->viewable(box);
            },
            kPatience);
        return shown ? box : 0;
    }

    bool theme_arrow_on_screen() {
        CursorImage shown = desk->screen_cursor();
        return shown.pixels == theme_arrow.pixels && shown.hot_x == theme_arrow.hot_x &&
               shown.hot_y == theme_arrow.hot_y;
    }

    // A run that animated the arrow and was killed, so that its picture stays on the desktop.
    ::testing::AssertionResult leave_a_killed_run() {
        desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
        write_settings({kKnot, 0, 0, 0, 0, 0, 0});
        auto killed = start("killed");
        if (!wait_for_frame(frames_of(kKnot)))
            return ::testing::AssertionFailure() << "the arrow never animated" << killed->log();
        killed->signal(SIGKILL);
        if (killed->wait_exit(kPatience) != std::optional<int>(128 + SIGKILL))
            return ::testing::AssertionFailure() << "the run did not die of SIGKILL";
        if (theme_arrow_on_screen())
            return ::testing::AssertionFailure() << "nothing was left behind to put back";
        return ::testing::AssertionSuccess();
    }

    // Restores the minimised main window from the task list, then Alt+I for "&Install..." and
    // Return for its OK.
    ::testing::AssertionResult install_from_keyboard() {
        unsigned long window = main_window();
        if (window == 0)
            return ::testing::AssertionFailure() << "no main window";
        if (!restore_and_press_alt(window, XK_i))
            return ::testing::AssertionFailure() << "the restored window did not take the keyboard";
        if (box_on_screen("Install Tavirune") == 0)
            return ::testing::AssertionFailure() << "no install prompt";
        desk->key(XK_Return, true);
        desk->key(XK_Return, false);
        return ::testing::AssertionSuccess();
    }

    // Whether an entry in the autostart folder comes to run this program file.
    bool autostart_runs(const std::string& program) {
        std::string expected = "\nExec=" + std::filesystem::canonical(program).string() + "\n";
        return wait_until(
            [&] {
                std::error_code error;
                for (const auto& entry :
                     std::filesystem::directory_iterator(config + "/autostart", error)) {
                    if (text_of(entry.path()).find(expected) != std::string::npos)
                        return true;
                }
                return false;
            },
            kPatience);
    }

    std::string config;
    CursorImage theme_arrow;
};

TEST_F(TaviruneBinaryTest, ShowsTheArrowsFramesInOrderAtTheRowsSpeed) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    ASSERT_TRUE(theme_arrow_on_screen());
    write_settings({kKnot, 0, 0, 0, 0, 0, 0});
    auto program = start();
    std::vector<Frame> frames = frames_of(kKnot);
    ASSERT_TRUE(wait_for_frame(frames)) << program->log();
    EXPECT_EQ(desk->screen_cursor().name, "left_ptr");

    int unknown = 0;
    std::vector<FrameRun> runs = watch(*desk, frames, 2500ms, &unknown);
    EXPECT_EQ(unknown, 0) << "pictures on screen that are no frame of the row";
    ASSERT_GE(runs.size(), 10u) << "the arrow hardly moved";
    int steps = 0, single_steps = 0;
    for (size_t i = 1; i < runs.size(); ++i) {
        int step = (runs[i].frame - runs[i - 1].frame + 17) % 17;
        EXPECT_TRUE(step == 1 || step == 2)
            << "frame " << runs[i - 1].frame << " then " << runs[i].frame;
        steps += step;
        single_steps += step == 1;
    }
    EXPECT_GE(single_steps * 10, static_cast<int>(runs.size() - 1) * 8)
        << "too many frames went unseen";
    // Three 50 ms ticks a frame, late ticks allowed for.
    double period = (runs.back().start_ms - runs.front().start_ms) / steps;
    EXPECT_GE(period, 110.0);
    EXPECT_LE(period, 260.0);
}

TEST_F(TaviruneBinaryTest, DrillTurnsWhileAButtonIsHeld) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    write_settings({kDrill, 0, 0, 0, 0, 0, 0});
    auto program = start();
    std::vector<Frame> frames = frames_of(kDrill);
    ASSERT_TRUE(wait_for_frame(frames, 0)) << program->log();
    int unknown = 0;
    std::vector<FrameRun> resting = watch(*desk, frames, 400ms, &unknown);
    ASSERT_EQ(resting.size(), 1u) << "the drill turned with no button held";
    EXPECT_EQ(resting[0].frame, 0);

    desk->button(1, true);
    std::vector<FrameRun> turning = watch(*desk, frames, 800ms, &unknown);
    desk->button(1, false);
    // Once it starts it turns through frames 1 to 3 and never rests on 0.
    size_t first = turning.size() > 0 && turning[0].frame == 0 ? 1 : 0;
    ASSERT_GE(turning.size(), first + 4) << "the drill did not turn";
    for (size_t i = first; i < turning.size(); ++i)
        EXPECT_NE(turning[i].frame, 0) << "run " << i;

    EXPECT_TRUE(wait_for_frame(frames, 0)) << "the drill did not come to rest";
    std::vector<FrameRun> after = watch(*desk, frames, 400ms, &unknown);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].frame, 0);
    EXPECT_EQ(unknown, 0);
}

enum class Ending { Close, Term, Int, Hup };

class TaviruneEndingTest : public TaviruneBinaryTest,
                           public ::testing::WithParamInterface<Ending> {};

TEST_P(TaviruneEndingTest, PutsTheThemeBackAndSavesTheChoices) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    const Settings choices{kKnot, 12, 15, 19, 20, 25, 26};
    write_settings(choices);
    auto program = start();
    ASSERT_TRUE(wait_for_frame(frames_of(kKnot))) << program->log();
    // The file is written again at the end, with the choices in force.
    std::filesystem::remove(settings_path());
    switch (GetParam()) {
        case Ending::Close:
            // Minimised without a window manager, the window is not mapped, so the close comes
            // straight to it, as a window manager's would.
            desk->send_delete_window(main_window());
            break;
        case Ending::Term:
            program->signal(SIGTERM);
            break;
        case Ending::Int:
            program->signal(SIGINT);
            break;
        case Ending::Hup:
            program->signal(SIGHUP);
            break;
    }
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_TRUE(theme_arrow_on_screen()) << "the theme's arrow is not back";
    EXPECT_EQ(desk->screen_cursor().name, "left_ptr");
    EXPECT_EQ(read_settings(), std::optional<Settings>(choices));
}

std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
    static const char* const names[] = {"Close", "Term", "Int", "Hup"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, TaviruneEndingTest,
                         ::testing::Values(Ending::Close, Ending::Term, Ending::Int, Ending::Hup),
                         ending_name);

TEST_F(TaviruneBinaryTest, SecondCopyBringsTheFirstForwardAndTouchesNothing) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    write_settings({kKnot, 0, 0, 0, 0, 0, 0});
    auto first = start("first");
    std::vector<Frame> frames = frames_of(kKnot);
    ASSERT_TRUE(wait_for_frame(frames)) << first->log();
    unsigned long window = main_window();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(desk->viewable(window)) << "the first copy should start minimised";
    std::filesystem::remove(settings_path());

    auto second = start("second");
    EXPECT_EQ(second->wait_exit(kPatience), std::optional<int>(0)) << second->log();
    EXPECT_TRUE(wait_until([&] { return desk->viewable(window); }, kPatience))
        << "the first copy's window was not brought forward";
    EXPECT_FALSE(std::filesystem::exists(settings_path())) << "the second copy wrote a file";
    EXPECT_EQ(desk->find_window("TaviRune", "Tavirune"), window);
    // The first copy's cursors go on.
    EXPECT_GE(frame_on_screen(desk->screen_cursor(), frames), 0);

    first->signal(SIGTERM);
    EXPECT_EQ(first->wait_exit(kPatience), std::optional<int>(0)) << first->log();
}

// The same program under a real, reparenting window manager, which frames the window,
// iconifies and restores it and closes it on the user's behalf.
class TaviruneUnderWindowManagerTest : public TaviruneBinaryTest {
protected:
    static constexpr const char* kWindowManager = "/usr/bin/openbox";

    void SetUp() override {
        if (!std::filesystem::exists(kWindowManager))
            GTEST_SKIP() << kWindowManager << " is not installed (scripts/setup.sh installs it)";
        TaviruneBinaryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string home = dir + "/wm-home";
        std::filesystem::create_directories(home);
        tavirune::x11test::ChildSetup setup({kWindowManager, "--sm-disable"}, dir + "/openbox.log");
        setup.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home}};
        setup.ending = tavirune::x11test::Ending::kTerminate;
        m_wm = std::make_unique<tavirune::x11test::ChildProcess>(setup);
        ASSERT_TRUE(wait_until([&] { return window_manager_running(); }, kPatience))
            << "the window manager did not start";
    }

    void TearDown() override {
        m_wm.reset();
        TaviruneBinaryTest::TearDown();
    }

    bool window_manager_running() {
        Display* dpy = desk->display();
        std::vector<unsigned long> check =
            desk->property_values(DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK");
        if (check.empty() || desk->property_values(check[0], "_NET_SUPPORTING_WM_CHECK").empty())
            return false;
        // The client list comes once the window manager has taken over the screen's windows.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False),
                           0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data != nullptr)
            XFree(data);
        return type != None;
    }

    // The program's main window among the window manager's clients (a framed window is not
    // a child of the root).
    unsigned long managed_main_window() {
        unsigned long found = 0;
        wait_until(
            [&] {
                Display* dpy = desk->display();
                for (unsigned long w :
                     desk->property_values(DefaultRootWindow(dpy), "_NET_CLIENT_LIST")) {
                    XClassHint hint{};
                    if (XGetClassHint(dpy, w, &hint) == 0)
                        continue;
                    bool ours =
                        hint.res_class != nullptr && std::strcmp(hint.res_class, "TaviRune") == 0;
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                    if (ours && desk->property_text(w, "WM_NAME") == "Tavirune")
                        found = w;
                }
                return found != 0;
            },
            kPatience);
        return found;
    }

    // What the screen holds, for a failure: the window manager's list, and the windows on the
    // root and one level below it (a frame's client) that have a class, a title or a WM_STATE.
    std::string windows_report() {
        Display* dpy = desk->display();
        std::ostringstream out;
        out << "\n_NET_CLIENT_LIST:";
        for (unsigned long w : desk->property_values(DefaultRootWindow(dpy), "_NET_CLIENT_LIST"))
            out << " 0x" << std::hex << w << std::dec;
        int unnamed = 0;
        auto describe = [&](Window w, const char* indent) {
            XClassHint hint{};
            std::string names;
            if (XGetClassHint(dpy, w, &hint) != 0) {
                names = std::string(hint.res_name ? hint.res_name : "") + "/" +
                        (hint.res_class ? hint.res_class : "");
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            std::string title = desk->property_text(w, "WM_NAME");
            if (names.empty() && title.empty() && wm_state(w) < 0) {
                ++unnamed;
                return;
            }
            XWindowAttributes attributes{};
            XGetWindowAttributes(dpy, w, &attributes);
            out << "\n"
                << indent << "0x" << std::hex << w << std::dec << " " << names << " \"" << title
                << "\" map_state " << attributes.map_state << " override_redirect "
                << attributes.override_redirect << " WM_STATE " << wm_state(w);
        };
        Window root = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) != 0) {
            for (unsigned int i = 0; i < n; ++i) {
                describe(children[i], "  ");
                Window* inner = nullptr;
                unsigned int m = 0;
                if (XQueryTree(dpy, children[i], &root, &parent, &inner, &m) != 0) {
                    for (unsigned int j = 0; j < m; ++j)
                        describe(inner[j], "    ");
                    if (inner != nullptr)
                        XFree(inner);
                }
            }
            if (children != nullptr)
                XFree(children);
        }
        out << "\n(and " << unnamed << " windows without a class, title or WM_STATE)\n";
        return out.str();
    }

    // Why the program's window is not among the window manager's clients.
    std::string not_managed_report(Program& program) {
        std::optional<int> ended = program.wait_exit(std::chrono::milliseconds(0));
        std::string state = ended ? "the program ended with " + std::to_string(*ended)
                                  : std::string("the program still runs");
        return state + "\nits log:\n" + program.log() + "\nopenbox's log:\n" + wm_log() +
               windows_report();
    }

    long wm_state(unsigned long window) {
        std::vector<unsigned long> state = desk->property_values(window, "WM_STATE");
        return state.empty() ? -1 : static_cast<long>(state[0]);
    }

    // A request to the window manager about a client, as a task list sends it.
    void ask_window_manager(unsigned long window, const char* message, long value) {
        Display* dpy = desk->display();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(dpy, message, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = value;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(dpy, False);
    }

    void restore(unsigned long window) { ask_window_manager(window, "_NET_ACTIVE_WINDOW", 2); }
    void iconify(unsigned long window) {
        ask_window_manager(window, "WM_CHANGE_STATE", IconicState);
    }

    bool shown(unsigned long window) {
        return wait_until([&] { return desk->viewable(window) && wm_state(window) == NormalState; },
                          kPatience);
    }

    std::string wm_log() const {
        std::ifstream in(dir + "/openbox.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<tavirune::x11test::ChildProcess> m_wm;
};

TEST_F(TaviruneUnderWindowManagerTest, MinimiseThroughTheFrameSavesAndRestoreShowsTheWindow) {
    const Settings choices{kKnot, 12, 15, 19, 20, 25, 26};
    write_settings(choices);
    auto program = start();
    unsigned long window = managed_main_window();
    ASSERT_NE(window, 0u) << not_managed_report(*program);
    EXPECT_TRUE(wait_until([&] { return wm_state(window) == IconicState; }, kPatience))
        << "the program should start as an icon";
    EXPECT_FALSE(desk->viewable(window));

    // Restored through the window manager: the menu bar and client area, in a frame.
    restore(window);
    ASSERT_TRUE(shown(window)) << program->log();
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(desk->display(), window, &attributes), 0);
    EXPECT_EQ(attributes.width, 348);
    EXPECT_EQ(attributes.height, 327);

    // The window manager iconifies it: the program minimises, and saves its choices.
    std::filesystem::remove(settings_path());
    iconify(window);
    EXPECT_TRUE(
        wait_until([&] { return read_settings() == std::optional<Settings>(choices); }, kPatience))
        << "a minimise through the window manager did not save the settings";
    EXPECT_TRUE(wait_until([&] { return !desk->viewable(window); }, kPatience));
    EXPECT_EQ(wm_state(window), IconicState);

    // Shown again, and closed from the window manager.
    restore(window);
    EXPECT_TRUE(shown(window)) << "the window did not come back after the minimise";
    ask_window_manager(window, "_NET_CLOSE_WINDOW", 2);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(read_settings(), std::optional<Settings>(choices));
}

// The user minimises and restores faster than the program follows: every change reaches the
// program in the end, and nothing the program sends late undoes the user's last one.
TEST_F(TaviruneUnderWindowManagerTest, QuickMinimisesAndRestoresAreNeverLost) {
    const Settings choices{kKnot, 12, 15, 19, 20, 25, 26};
    write_settings(choices);
    auto program = start();
    unsigned long window = managed_main_window();
    ASSERT_NE(window, 0u) << not_managed_report(*program);
    ASSERT_TRUE(wait_until([&] { return wm_state(window) == IconicState; }, kPatience));

    for (int i = 0; i < 5; ++i) {
        restore(window);
        iconify(window);
    }
    restore(window);
    ASSERT_TRUE(shown(window)) << program->log();

    // The program is restored too: it takes the next minimise, and saves on it.
    std::filesystem::remove(settings_path());
    iconify(window);
    EXPECT_TRUE(
        wait_until([&] { return read_settings() == std::optional<Settings>(choices); }, kPatience))
        << "the program missed a restore" << program->log();
    EXPECT_TRUE(wait_until([&] { return !desk->viewable(window); }, kPatience));
    EXPECT_EQ(wm_state(window), IconicState);

    // And the other way round: quick changes that end on a minimise leave it an icon, which
    // the next restore shows and a close ends.
    restore(window);
    iconify(window);
    restore(window);
    iconify(window);
    std::filesystem::remove(settings_path());
    restore(window);
    ASSERT_TRUE(shown(window)) << program->log();
    iconify(window);
    EXPECT_TRUE(
        wait_until([&] { return read_settings() == std::optional<Settings>(choices); }, kPatience))
        << "the program missed a minimise or a restore" << program->log();
    restore(window);
    ASSERT_TRUE(shown(window)) << program->log();
    ask_window_manager(window, "_NET_CLOSE_WINDOW", 2);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
}

TEST_F(TaviruneBinaryTest, LostServerEndsTheProgramAfterSavingTheChoices) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    const Settings choices{kKnot, 0, 3, 0, 0, 0, 7};
    write_settings(choices);
    auto program = start();
    ASSERT_TRUE(wait_for_frame(frames_of(kKnot))) << program->log();
    std::filesystem::remove(settings_path());
    desk.reset();
    server->kill_now();
    // A program that waited for the server would be ended by its own alarm, a signal.
    std::optional<int> code = program->wait_exit(kPatience);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_NE(*code, 0);
    EXPECT_LT(*code, 128) << "ended by a signal";
    EXPECT_NE(program->log().find("lost"), std::string::npos) << program->log();
    EXPECT_EQ(read_settings(), std::optional<Settings>(choices));
}

TEST_F(TaviruneBinaryTest, NextRunPutsBackWhatAKilledRunLeft) {
    ASSERT_TRUE(leave_a_killed_run());

    // The next run leaves the arrow alone, so only its start-up can put the theme back.
    write_settings({0, 0, 0, 0, 0, 0, 0});
    auto next = start("next");
    EXPECT_TRUE(wait_until([&] { return theme_arrow_on_screen(); }, kPatience)) << next->log();
    next->signal(SIGTERM);
    EXPECT_EQ(next->wait_exit(kPatience), std::optional<int>(0)) << next->log();
    EXPECT_TRUE(theme_arrow_on_screen());
}

TEST_F(TaviruneBinaryTest, RestorePutsBackWhatAKilledRunLeftAndTouchesNothingElse) {
    ASSERT_TRUE(leave_a_killed_run());
    std::filesystem::remove(settings_path());

    Program restore(config, dir + "/restore.log", true, {"--restore"});
    EXPECT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_TRUE(theme_arrow_on_screen()) << "the theme's arrow is not back";
    EXPECT_EQ(desk->screen_cursor().name, "left_ptr");
    EXPECT_EQ(desk->find_window("TaviRune", "Tavirune"), 0u) << "it made a window";
    EXPECT_FALSE(std::filesystem::exists(settings_path())) << "it wrote the settings";
}

// A record that a killed run left names a pointer device that has gone since (a second pointer
// that was unplugged): the next start and `--restore` say so on stderr, go on, and put the
// rest back: here the desktop's device cursor, which the killed run left showing the
// hourglass.
TEST_F(TaviruneBinaryTest, ARecordedPointerDeviceThatIsGoneIsReportedAndTheRestPutBack) {
    Display* user = desk->display();
    Window root = DefaultRootWindow(user);
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    int device = 0;
    ASSERT_TRUE(XIGetClientPointer(user, None, &device));
    Cursor left_behind = XcursorLibraryLoadCursor(user, "watch");
    auto leave_a_record = [&] {
        constexpr long kGoneDevice = 77;
        XIDefineCursor(user, device, root, left_behind);
        Atom record = XInternAtom(user, "_TAVIRUNE_DEVICE_CURSORS", False);
        long left_ptr = static_cast<long>(XInternAtom(user, "left_ptr", False));
        std::vector<long> values = {static_cast<long>(root), kGoneDevice, 0, left_ptr, 0,
                                    static_cast<long>(root), device,      0, left_ptr, 0};
        XChangeProperty(user, root, record, record, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
        XSync(user, False);
        desk->move_pointer(700, 500);
        return desk->screen_cursor().pixels == theme_picture(platform::user::kWait).pixels;
    };
    auto reported = [](const std::string& log) {
        return log.find("pointer device 77") != std::string::npos &&
               log.find("gone") != std::string::npos;
    };

    ASSERT_TRUE(leave_a_record());
    Program restore(config, dir + "/restore.log", true, {"--restore"});
    EXPECT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_TRUE(reported(restore.log())) << restore.log();
    EXPECT_TRUE(theme_arrow_on_screen()) << "the desktop shows " << desk->screen_cursor().name;
    EXPECT_TRUE(desk->property_values(root, "_TAVIRUNE_DEVICE_CURSORS").empty());

    ASSERT_TRUE(leave_a_record());
    write_settings({kKnot, 0, 0, 0, 0, 0, 0});
    auto next = start("next");
    EXPECT_TRUE(wait_until([&] { return theme_arrow_on_screen(); }, kPatience)) << next->log();
    // Running on: the animation shows over the window, well after the put-back.
    desk->move_pointer(200, 150);
    EXPECT_TRUE(wait_for_frame(frames_of(kKnot))) << next->log();
    EXPECT_FALSE(next->wait_exit(0ms).has_value()) << next->log();
    EXPECT_TRUE(reported(next->log())) << next->log();
    next->signal(SIGTERM);
    EXPECT_EQ(next->wait_exit(kPatience), std::optional<int>(0)) << next->log();
    XFreeCursor(user, left_behind);
}

// The desktop's settings change the cursor theme while the program runs (the X resources on the
// root window, as a settings daemon or xrdb writes them): the end puts back the pictures of the
// theme in force then, as a program started then would load them.
TEST_F(TaviruneBinaryTest, PutsBackThePicturesOfTheThemeInForceAtTheEnd) {
    Display* user = desk->display();
    Window root = DefaultRootWindow(user);
    auto set_resources = [&](const std::string& theme) {
        std::string text = "Xcursor.theme:\t" + theme + "\nXcursor.size:\t24\n";
        XChangeProperty(user, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XSync(user, False);
    };
    // The tests' own cursor path holds the test theme alone: the installed themes' files.
    auto arrow_file = [](const std::string& theme) {
        return "/usr/share/icons/" + theme + "/cursors/left_ptr";
    };
    auto arrow_of = [&](const char* theme) {
        XcursorImage* image = XcursorFilenameLoadImage(arrow_file(theme).c_str(), 24);
        std::vector<uint32_t> pixels;
        if (image != nullptr) {
            pixels.assign(image->pixels, image->pixels + image->width * image->height);
            XcursorImageDestroy(image);
        }
        return pixels;
    };
    std::vector<uint32_t> white = arrow_of("DMZ-White"), black = arrow_of("DMZ-Black");
    if (white.empty() || black.empty())
        GTEST_SKIP() << "the DMZ cursor themes are not installed (scripts/setup.sh installs them)";
    ASSERT_NE(white, black);

    // A window with the arrow of the theme in force, named as a program's arrow is.
    set_resources("DMZ-White");
    Cursor arrow = XcursorFilenameLoadCursor(user, arrow_file("DMZ-White").c_str());
    XFixesSetCursorName(user, arrow, "left_ptr");
    Window window = XCreateSimpleWindow(user, root, 0, 0, 400, 300, 0, 0, 0);
    XDefineCursor(user, window, arrow);
    XMapRaised(user, window);
    XSync(user, False);
    desk->move_pointer(200, 150);
    ASSERT_TRUE(wait_until([&] { return desk->screen_cursor().pixels == white; }, kPatience));

    // The user's session: no cursor variables, the theme in the X resources alone.
    std::filesystem::create_directories(dir + "/home");
    write_settings({kKnot, 0, 0, 0, 0, 0, 0});
    Program program({{"DISPLAY", server->display()},
                     {"HOME", dir + "/home"},
                     {"XDG_CONFIG_HOME", config},
                     {"XDG_DATA_HOME", config + "/data"}},
                    dir + "/tavirune.log");
    ASSERT_TRUE(wait_for_frame(frames_of(kKnot))) << program.log();

    set_resources("DMZ-Black");
    program.signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    desk->move_pointer(200, 150);
    EXPECT_EQ(desk->screen_cursor().pixels, black)
        << (desk->screen_cursor().pixels == white ? "the start's theme" : "another picture");
    XFreeCursor(user, arrow);
}

TEST_F(TaviruneBinaryTest, RestoreLeavesARunningCopysCursorsAlone) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    write_settings({kKnot, 0, 0, 0, 0, 0, 0});
    auto running = start("running");
    std::vector<Frame> frames = frames_of(kKnot);
    ASSERT_TRUE(wait_for_frame(frames)) << running->log();

    Program restore(config, dir + "/restore.log", true, {"--restore"});
    EXPECT_EQ(restore.wait_exit(kPatience), std::optional<int>(4)) << restore.log();
    EXPECT_NE(restore.log().find("another copy is running"), std::string::npos) << restore.log();
    EXPECT_TRUE(wait_for_frame(frames)) << "the running copy's arrow was taken away";
    EXPECT_FALSE(theme_arrow_on_screen());
    running->signal(SIGTERM);
    EXPECT_EQ(running->wait_exit(kPatience), std::optional<int>(0)) << running->log();
    EXPECT_TRUE(theme_arrow_on_screen());
}

TEST_F(TaviruneBinaryTest, InstallFromTheKeyboardAddsAnAutostartEntryForThisExecutable) {
    auto program = start();
    ASSERT_TRUE(install_from_keyboard()) << program->log();
    EXPECT_TRUE(autostart_runs(TAVIRUNE_BINARY)) << "no autostart entry runs " << TAVIRUNE_BINARY;
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
}

TEST_F(TaviruneBinaryTest, FatalErrorShowsItsBoxThenEndsWithTheThemeInPlace) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    // With no home at all there is no folder for the settings file.
    Program program("", dir + "/tavirune.log");
    unsigned long box = box_on_screen("ASSERTION FAILED");
    ASSERT_NE(box, 0u) << program.log();
    desk->send_delete_window(box);
    std::optional<int> code = program.wait_exit(kPatience);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_LT(*code, 128) << "ended by a signal";
    EXPECT_NE(program.log().find("ABNORMAL PROGRAM TERMINATION"), std::string::npos)
        << program.log();
    EXPECT_TRUE(theme_arrow_on_screen());
}

// TERM, INT or HUP end the program whatever box is open: the assertion box shown while the
// main window is being made, or the About box over the restored window. The close could not
// run, so the choices are not saved and the exit code says so; the cursors are put back.
TEST_F(TaviruneBinaryTest, ASignalEndsTheProgramWithABoxOpen) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    {
        // The settings folder is taken by a file: the assertion box, before the message loop.
        std::filesystem::remove_all(config + "/tavirune");
        std::ofstream(config + "/tavirune") << "not a folder";
        auto program = start("assertion");
        ASSERT_NE(box_on_screen("ASSERTION FAILED"), 0u) << program->log();
        EXPECT_NE(program->log().find(config + "/tavirune is a file, not a directory\n"),
                  std::string::npos)
            << program->log();
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(128 + SIGTERM))
            << program->log();
        EXPECT_TRUE(theme_arrow_on_screen());
        std::filesystem::remove(config + "/tavirune");
        std::filesystem::create_directories(config + "/tavirune");
    }
    const Settings choices{kKnot, 0, 0, 0, 0, 0, 0};
    write_settings(choices);
    auto program = start("about");
    unsigned long window = main_window();
    ASSERT_NE(window, 0u) << program->log();
    ASSERT_TRUE(wait_for_frame(frames_of(kKnot))) << program->log();
    ASSERT_TRUE(restore_and_press_alt(window, XK_a))
        << "the restored window did not take the keyboard";
    ASSERT_NE(box_on_screen("About Tavirune"), 0u) << "no About box";
    program->signal(SIGHUP);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(128 + SIGHUP)) << program->log();
    EXPECT_TRUE(theme_arrow_on_screen()) << "the theme's arrow is not back";
    EXPECT_EQ(read_settings(), std::optional<Settings>(choices));
}

// A FIFO, a directory or a link to a device in the settings file's place: the program starts
// with the standard cursors at once, says which path it could not read, ends normally, and
// leaves what is there as it was.
TEST_F(TaviruneBinaryTest, StartsWithTheDefaultsWhenTheSettingsFileIsNoFile) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "is a FIFO, not a regular file"},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         "is a directory, not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(settings_path());
        c.make(settings_path());
        std::filesystem::file_type type = std::filesystem::symlink_status(settings_path()).type();
        auto program = start("odd");
        ASSERT_NE(main_window(), 0u) << c.what << ": " << program->log();
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0))
            << c.what << ": " << program->log();
        std::string log = program->log();
        EXPECT_NE(log.find(settings_path() + " " + c.says + "; the cursors keep their defaults"),
                  std::string::npos)
            << c.what << ": " << log;
        EXPECT_NE(log.find(settings_path() + " " + c.says + "; the cursor choices are not kept"),
                  std::string::npos)
            << c.what << ": " << log;
        EXPECT_EQ(std::filesystem::symlink_status(settings_path()).type(), type) << c.what;
        EXPECT_TRUE(theme_arrow_on_screen()) << c.what;
    }
}

class TaviruneWithoutXFixesTest : public TaviruneBinaryTest {
protected:
    std::vector<std::string> server_arguments() const override { return {"-extension", "XFIXES"}; }
};

TEST_F(TaviruneWithoutXFixesTest, RunsInItsFallbackModeAndStillSavesTheChoices) {
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    const Settings choices{kKnot, 0, 0, 5, 0, 0, 0};
    write_settings(choices);
    auto program = start();
    unsigned long window = main_window();
    ASSERT_NE(window, 0u) << program->log();
    // The file is written again at the end: a new file in its place, with the choices in
    // force. (It is not removed first: the program may not have read it yet.)
    ino_t before = inode(settings_path());
    desk->send_delete_window(window);
    // Xvfb without XFIXES aborts when a client disconnects, so from here on nothing talks to
    // the server: the user's connection is left open rather than closed.
    desk.release();
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_NE(inode(settings_path()), before) << "the choices were not saved at the end";
    EXPECT_EQ(read_settings(), std::optional<Settings>(choices));
    EXPECT_NE(program->log().find("XFixes"), std::string::npos) << program->log();
}

// On a dense screen (the desktop says Xft.dpi 192) the settings window is shown doubled, sharp,
// and a click at the doubled place of a control reaches that control.
TEST_F(TaviruneBinaryTest, OnADenseScreenTheSettingsWindowIsDoubledAndClicksHitTheirControls) {
    const char resources[] = "Xft.dpi:\t192\n";
    XChangeProperty(desk->display(), DefaultRootWindow(desk->display()), XA_RESOURCE_MANAGER,
                    XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), sizeof resources - 1);
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    write_settings({0, 0, 0, 0, 0, 0, 0});
    auto program = start();
    unsigned long window = main_window();
    ASSERT_NE(window, 0u) << program->log();
    XMapWindow(desk->display(), window);
    XSync(desk->display(), False);
    // The window is 350 by 349 with its frame; the X window holds the menu bar and the client
    // area, 348 by 327, each pixel doubled.
    platform::gdi::Surface shown(0, 0, platform::gdi::Surface::Format::Rgb);
    bool drawn = wait_until(
        [&] {
            shown = desk->screenshot(window);
            // Drawn: the white menu bar over the grey client area.
            return shown.width() == 2 * 348 && shown.height() == 2 * 327 &&
                   shown.pixel(100, 10) == 0xFFFFFF && shown.pixel(690, 640) == 0xC0C0C0;
        },
        kPatience);
    ASSERT_TRUE(drawn) << shown.width() << "x" << shown.height() << program->log();
    EXPECT_TRUE(tavirune::x11test::doubled_sharply(shown)) << "blurred or shifted";
    EXPECT_TRUE(platform::gdi::write_png(shown, dir + "/settings-doubled.png"));

    int x = 0, y = 0;
    desk->position(window, &x, &y);
    const int menu_bar = 18;
    // The second row of the replacement list (client 12, 81, rows of 16 or so pixels), the
    // knotted arrow, for the arrow selected in the cursor list.
    desk->move_pointer(x + 2 * 60, y + 2 * (menu_bar + 106));
    desk->button(1, true);
    desk->button(1, false);
    EXPECT_TRUE(wait_for_frame(frames_of(kKnot))) << "the click missed the row" << program->log();
    // The OK button (client 262, 26, 74 by 34) minimises the window, which saves the choice.
    std::filesystem::remove(settings_path());
    desk->move_pointer(x + 2 * 299, y + 2 * (menu_bar + 43));
    desk->button(1, true);
    desk->button(1, false);
    EXPECT_TRUE(wait_until([&] { return !desk->viewable(window); }, kPatience))
        << "the click missed the OK button";
    EXPECT_TRUE(wait_until(
        [&] {
            return read_settings() == std::optional<Settings>(Settings{kKnot, 0, 0, 0, 0, 0, 0});
        },
        kPatience));
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
}

// Installed the way a package installs it, under a DESTDIR, the program runs from there: it
// needs nothing from the build tree, and the startup entry it writes runs the installed file.
TEST_F(TaviruneBinaryTest, InstalledIntoADestdirRunsAndItsStartupEntryRunsTheInstalledFile) {
    const std::string root = dir + "/root";
    const std::string command = "DESTDIR='" + root + "' '" + CMAKE_COMMAND + "' --install '" +
                                TAVIRUNE_BUILD_DIR + "' --prefix /usr > '" + dir +
                                "/install.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << text_of(dir + "/install.log");
    const std::string installed = root + "/usr/bin/tavirune";
    ASSERT_TRUE(std::filesystem::exists(installed)) << text_of(dir + "/install.log");
    ASSERT_TRUE(std::filesystem::exists(
        root + "/usr/share/applications/io.github.tavirune.tavirune.desktop"));

    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    write_settings({kKnot, 0, 0, 0, 0, 0, 0});
    Program program(config, dir + "/installed.log", true, {}, installed);
    ASSERT_TRUE(wait_for_frame(frames_of(kKnot))) << program.log();
    ASSERT_TRUE(install_from_keyboard()) << program.log();
    EXPECT_TRUE(autostart_runs(installed)) << "no autostart entry runs " << installed;
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    EXPECT_TRUE(theme_arrow_on_screen());
}

// Without a display, so that an option that opened one would fail with a word on DISPLAY: help
// and version answer on stdout; a command line that cannot be read gets one line of error and
// the usage on stderr, and code 2.
TEST(TaviruneWithoutDisplay, AnswersItsCommandLineWithoutTheDisplay) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;    // how stdout starts
        std::string error;  // how stderr starts
    };
    const std::string usage = "Usage: tavirune [OPTION]\n";
    const Case cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"--version"}, 0, "tavirune " TAVIRUNE_VERSION "\n", ""},
        {{"--ignored", "arguments"}, 2, "", "tavirune: unknown option '--ignored'\n" + usage},
        {{"stray"}, 2, "", "tavirune: unexpected argument 'stray'\n" + usage},
        {{"--restore", "--help"}, 2, "", "tavirune: one option at a time"},
        {{"--version=2"}, 2, "", "tavirune: option '--version' takes no argument\n" + usage},
    };
    std::string dir = tavirune::test::TestDirectory("x11-command-line");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Program program(dir, dir + "/tavirune.log", /*with_display=*/false, c.arguments);
        EXPECT_EQ(program.wait_exit(kPatience), std::optional<int>(c.code));
        EXPECT_EQ(program.output().substr(0, c.out.size()), c.out) << program.output();
        EXPECT_EQ(program.log().substr(0, c.error.size()), c.error) << program.log();
        if (c.out.empty()) {
            EXPECT_EQ(program.output(), "");
        }
        if (c.error.empty()) {
            EXPECT_EQ(program.log(), "");
        }
    }
    Program help(dir, dir + "/help.log", false, {"--help"});
    ASSERT_EQ(help.wait_exit(kPatience), std::optional<int>(0));
    for (const char* option : {"--help", "--version", "--restore"})
        EXPECT_NE(help.output().find(std::string("\n  ") + option + " "), std::string::npos)
            << option;
    // It fits a terminal of 80 columns.
    std::stringstream lines(help.output());
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
}

// No display has an exit code of its own, apart from a command line that cannot be read (2).
TEST(TaviruneWithoutDisplay, SaysSoAndExitsWithCode6) {
    std::string dir = tavirune::test::TestDirectory("x11-no-display");
    Program program(dir, dir + "/tavirune.log", /*with_display=*/false);
    EXPECT_EQ(program.wait_exit(kPatience), std::optional<int>(6));
    EXPECT_NE(program.log().find("DISPLAY"), std::string::npos) << program.log();
    Program ended(dir, dir + "/ended.log", /*with_display=*/false, {"--"});
    EXPECT_EQ(ended.wait_exit(kPatience), std::optional<int>(6)) << ended.log();
    Program stray(dir, dir + "/stray.log", /*with_display=*/false, {"--", "--help"});
    EXPECT_EQ(stray.wait_exit(kPatience), std::optional<int>(2)) << stray.log();
}

}  // namespace
