// SPDX-License-Identifier: MIT
// Real, unmodified clients on a private X server: xterm, GTK3, GTK4, Qt5 and xlogo (an Xt
// window with no cursor of its own) started before and after the program, with no window
// manager, under twm, openbox and i3. The pointer visits their text areas and plain areas, a
// title bar and the desktop: each place shows the program's picture while it runs (or is a
// stated limit) and exactly the theme's picture after it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/user/Cursors.h"
#include "tests/x11/ProgramKit.h"
#include "tests/x11/ProgramRun.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

namespace {

using tavirune::x11test::ChildProcess;
using tavirune::x11test::CursorImage;
using tavirune::x11test::frame_on_screen;
using tavirune::x11test::frames_of;
using tavirune::x11test::kPatience;
using tavirune::x11test::Program;
using tavirune::x11test::row_named;
using tavirune::x11test::theme_picture;
using tavirune::x11test::wait_until;
using tavirune::x11test::XvfbTest;
using namespace std::chrono_literals;

enum class WindowManager { Bare, Twm, Openbox, I3 };

struct DeskCase {
    const char* name;
    WindowManager window_manager;
    const char* arrow_row;  // a still picture or an animation for each of the two cursors
    const char* ibeam_row;
};

const DeskCase kCases[] = {
    {"NoWindowManager", WindowManager::Bare, "Arrow - Knot", "Arrow - Animated Knot"},
    {"Twm", WindowManager::Twm, "Arrow - Animated Knot", "Lightning Bolt"},
    {"Openbox", WindowManager::Openbox, "Arrow - Knot", "Lightning Bolt"},
    {"I3", WindowManager::I3, "Arrow - Animated Knot", "Lightning Bolt"},
};

// For the test's name in listings.
void PrintTo(const DeskCase& desk_case, std::ostream* out) {
    *out << desk_case.name;
}

enum class Toolkit { Xterm, Gtk3, Gtk4, Qt5, Xlogo };
const char* const kToolkitNames[] = {"xterm", "gtk3", "gtk4", "qt5", "xlogo"};

struct Client {
    Toolkit toolkit;
    std::string title;
    std::unique_ptr<ChildProcess> process;
    unsigned long window = 0;
};

// A place on screen that the pointer visits, and the standard cursor it shows there.
struct Place {
    std::string label;
    int std_index = 0;
    const Client* client = nullptr;  // the window to raise first; none for the desktop
    int x = 0, y = 0;                // relative to the client window, or to the screen
    bool above_client = false;       // on the client's frame, above its window
};

// GTK4 sets its cursors for the pointer device (XIDefineCursor) and makes the entry's at its
// first enter. One made after the program's last push shows at that enter as the theme has
// it; the push that follows at once rewrites GTK4's cursor, so every later enter shows the
// picture.
const char* kFirstEnterLimit =
    "GTK4 makes this cursor at the first enter and sets it for the pointer device, which a "
    "change by name does not reach until GTK4 sets it again (the next enter)";

// The windows of other clients come and go while the test walks them (a window manager's
// passing windows, a toolkit's): one that has gone is no error.
XErrorHandler g_previous_error_handler = nullptr;

int ignore_gone_windows(Display* dpy, XErrorEvent* event) {
    if (event->error_code == BadWindow)
        return 0;
    return g_previous_error_handler(dpy, event);
}

bool first_enter_limit(const Place& place) {
    return place.client != nullptr && place.client->toolkit == Toolkit::Gtk4 &&
           place.std_index == platform::user::kIBeam;
}

class RealClientsTest : public XvfbTest, public ::testing::WithParamInterface<DeskCase> {
protected:
    void SetUp() override {
        for (const char* tool :
             {"/usr/bin/xterm", "/usr/bin/xlogo", "/usr/bin/python3", "/usr/bin/xsetroot"}) {
            if (!std::filesystem::exists(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        }
        const char* wm = window_manager_binary();
        if (wm != nullptr && !std::filesystem::exists(wm))
            GTEST_SKIP() << wm << " is not installed (scripts/setup.sh installs it)";
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_previous_error_handler = XSetErrorHandler(ignore_gone_windows);
        home = dir + "/home";
        std::filesystem::create_directories(home + "/.config");
        std::filesystem::create_directories(dir + "/run");
        chmod((dir + "/run").c_str(), 0700);
        config = dir + "/config";
        std::filesystem::create_directories(config + "/tavirune");
        environment = {{"HOME", home},
                       {"XDG_CONFIG_HOME", home + "/.config"},
                       {"XDG_RUNTIME_DIR", dir + "/run"},
                       {"GDK_BACKEND", "x11"},
                       {"GSK_RENDERER", "cairo"},
                       {"GTK_CSD", "0"},
                       {"GTK_A11Y", "none"},
                       {"NO_AT_BRIDGE", "1"},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"QT_ACCESSIBILITY", "0"},
                       {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
        // As a session's start-up does, so that the desktop shows the theme's arrow.
        ChildProcess xsetroot({"/usr/bin/xsetroot", "-cursor_name", "left_ptr"},
                              dir + "/xsetroot.log", environment);
        ASSERT_EQ(xsetroot.wait_exit(kPatience), std::optional<int>(0)) << xsetroot.log();
        start_window_manager();
    }

    void TearDown() override {
        clients.clear();
        wm.reset();
        if (!short_runtime.empty())
            std::filesystem::remove_all(short_runtime);
        XvfbTest::TearDown();
        if (g_previous_error_handler != nullptr)
            XSetErrorHandler(g_previous_error_handler);
        g_previous_error_handler = nullptr;
    }

    const char* window_manager_binary() const {
        switch (GetParam().window_manager) {
            case WindowManager::Twm:
                return "/usr/bin/twm";
            case WindowManager::Openbox:
                return "/usr/bin/openbox";
            case WindowManager::I3:
                return "/usr/bin/i3";
            case WindowManager::Bare:
                break;
        }
        return nullptr;
    }

    void start_window_manager() {
        const char* binary = window_manager_binary();
        if (binary == nullptr)
            return;
        std::vector<std::string> argv = {binary};
        auto wm_environment = environment;
        if (GetParam().window_manager == WindowManager::Twm) {
            // Windows go where their programs ask, or anywhere, never where the user points.
            std::ofstream(dir + "/twmrc") << "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\n";
            argv.insert(argv.end(), {"-f", dir + "/twmrc"});
        } else if (GetParam().window_manager == WindowManager::I3) {
            ASSERT_NO_FATAL_FAILURE(start_i3_session(&argv, &wm_environment));
        } else {
            argv.emplace_back("--sm-disable");
        }
        wm = std::make_unique<ChildProcess>(argv, dir + "/wm.log", wm_environment);
        Display* dpy = desk->display();
        ASSERT_TRUE(wait_until(
            [&] {
                XWindowAttributes attributes{};
                XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &attributes);
                return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
            },
            kPatience))
            << "the window manager did not start: " << wm->log();
        if (GetParam().window_manager == WindowManager::I3) {
            // i3 sets the desktop's cursor once it manages the screen: the theme's arrow,
            // loaded through xcb-cursor, which gives it no name.
            desk->move_pointer(1000, 740);
            EXPECT_TRUE(wait_until(
                [&] {
                    CursorImage shown = desk->screen_cursor();
                    return shown.name.empty() && shown.pixels == theme_picture(0).pixels;
                },
                kPatience))
                << "the desktop shows " << desk->screen_cursor().name << ": " << wm->log();
        }
    }

    // What i3 needs of the session: the cursor theme in the X resources, where xcb-cursor
    // looks for it (it does not read XCURSOR_THEME), as a session's ~/.Xresources sets it; a
    // runtime folder with a short path, as /run/user/UID is, for its IPC socket (a socket's
    // path is at most 107 bytes); and a configuration of its own: every window floating where
    // it asks to be (the two GTK4 windows, which cannot ask, where the others are not), no bar.
    // i3 maps a window that asks to start minimised as a normal one, so the program's window
    // goes to the scratchpad, as an i3 user keeps a program that works in the background.
    void start_i3_session(std::vector<std::string>* argv,
                          std::vector<std::pair<std::string, std::string>>* wm_environment) {
        char run[] = "/tmp/tavirune-i3-XXXXXX";
        ASSERT_NE(mkdtemp(run), nullptr);
        short_runtime = run;
        for (auto& [name, value] : *wm_environment) {
            if (name == "XDG_RUNTIME_DIR")
                value = short_runtime;
        }
        std::ofstream(home + "/.Xresources") << "Xcursor.theme: tavitest\n";
        ChildProcess xrdb({"/usr/bin/xrdb", "-nocpp", "-merge", home + "/.Xresources"},
                          dir + "/xrdb.log", environment);
        ASSERT_EQ(xrdb.wait_exit(kPatience), std::optional<int>(0)) << xrdb.log();
        std::ofstream(dir + "/i3config")
            << "# i3 config file (v4)\n"
               "font pango:DejaVu Sans 8\n"
               "for_window [class=\".*\"] floating enable\n"
               "for_window [title=\"^before-gtk4$\"] move position 530 40\n"
               "for_window [title=\"^after-gtk4$\"] move position 530 300\n"
               "for_window [class=\"^TaviRune$\"] move scratchpad\n";
        argv->insert(argv->end(), {"-c", dir + "/i3config"});
    }

    // The toolkit's window at a place of the screen that it asks for (GTK4 cannot ask).
    void start_client(Toolkit toolkit, const std::string& title, int x, int y) {
        auto client = std::make_unique<Client>();
        client->toolkit = toolkit;
        client->title = title;
        std::vector<std::string> argv;
        if (toolkit == Toolkit::Xterm) {
            argv = {"/usr/bin/xterm", "-geometry",
                    "34x9+" + std::to_string(x) + "+" + std::to_string(y), "-title", title};
        } else if (toolkit == Toolkit::Xlogo) {
            argv = {"/usr/bin/xlogo", "-geometry",
                    "200x150+" + std::to_string(x) + "+" + std::to_string(y), "-title", title};
        } else {
            argv = {"/usr/bin/python3",
                    std::string(TAVIRUNE_X11_CLIENTS) + "/toolkit_window.py",
                    kToolkitNames[static_cast<int>(toolkit)],
                    title,
                    std::to_string(x),
                    std::to_string(y)};
        }
        client->process =
            std::make_unique<ChildProcess>(argv, dir + "/" + title + ".log", environment);
        clients.push_back(std::move(client));
    }

    // A row of windows at y; the xlogo windows share a row of their own below the rows.
    void start_clients(const std::string& when, int y, int xlogo_x) {
        start_client(Toolkit::Xterm, when + "-xterm", 10, y);
        start_client(Toolkit::Gtk3, when + "-gtk3", 270, y);
        start_client(Toolkit::Gtk4, when + "-gtk4", 530, y);
        start_client(Toolkit::Qt5, when + "-qt5", 790, y);
        start_client(Toolkit::Xlogo, when + "-xlogo", xlogo_x, 520);
    }

    const Client* client_of(Toolkit toolkit) const {
        for (const auto& client : clients) {
            if (client->toolkit == toolkit)
                return client.get();
        }
        return nullptr;
    }

    // Waits until every client's window is on screen.
    void wait_for_clients() {
        for (auto& client : clients) {
            ASSERT_TRUE(wait_until(
                [&] {
                    if (client->window == 0)
                        client->window =
                            find_by_title(DefaultRootWindow(desk->display()), client->title);
                    return client->window != 0 && desk->viewable(client->window);
                },
                kPatience))
                << client->title << " did not show its window: " << client->process->log();
        }
    }

    unsigned long find_by_title(unsigned long window, const std::string& title) {
        if (desk->property_text(window, "WM_NAME") == title ||
            desk->property_text(window, "_NET_WM_NAME") == title)
            return window;
        Window root = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        unsigned long found = 0;
        if (XQueryTree(desk->display(), window, &root, &parent, &children, &n) == 0)
            return 0;
        for (unsigned int i = 0; i < n && found == 0; ++i)
            found = find_by_title(children[i], title);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // The child of the root at a point of the screen, or 0 for the bare desktop.
    unsigned long top_at(int x, int y) {
        Display* dpy = desk->display();
        Window child = None;
        int cx = 0, cy = 0;
        XTranslateCoordinates(dpy, DefaultRootWindow(dpy), DefaultRootWindow(dpy), x, y, &cx, &cy,
                              &child);
        return child;
    }

    unsigned long top_of(unsigned long window) {
        Display* dpy = desk->display();
        for (;;) {
            Window root = None, parent = None, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(dpy, window, &root, &parent, &children, &n) == 0)
                return 0;
            if (children != nullptr)
                XFree(children);
            if (parent == root)
                return window;
            window = parent;
        }
    }

    // The window manager's own places beside an xterm: its title bar and the desktop.
    void window_manager_places(std::vector<Place>* list) {
        start_client(Toolkit::Xterm, "xterm", 10, 40);
        ASSERT_NO_FATAL_FAILURE(wait_for_clients());
        *list = places();
        std::erase_if(*list,
                      [](const Place& place) { return place.std_index != platform::user::kArrow; });
        ASSERT_EQ(list->size(), 2u);
    }

    std::vector<Place> places() {
        std::vector<Place> list;
        for (const auto& client : clients) {
            const Client* c = client.get();
            if (c->toolkit == Toolkit::Xterm) {
                list.push_back({c->title + " text area", platform::user::kIBeam, c, 100, 60});
                if (GetParam().window_manager != WindowManager::Bare)
                    list.push_back(
                        {c->title + " title bar", platform::user::kArrow, c, 100, 0, true});
            } else if (c->toolkit == Toolkit::Xlogo) {
                list.push_back({c->title + " plain area", platform::user::kArrow, c, 100, 75});
            } else {
                list.push_back({c->title + " entry", platform::user::kIBeam, c, 120, 20});
                list.push_back({c->title + " plain area", platform::user::kArrow, c, 120, 100});
            }
        }
        // The desktop: a spot that no window covers.
        for (int y : {700, 740, 520, 560}) {
            for (int x : {40, 300, 600, 1000}) {
                if (top_at(x, y) == 0) {
                    list.push_back({"desktop", platform::user::kArrow, nullptr, x, y});
                    return list;
                }
            }
        }
        ADD_FAILURE() << "no free spot on the desktop";
        return list;
    }

    // Brings the place's window to the top and puts the pointer there.
    bool visit(const Place& place) {
        Display* dpy = desk->display();
        int x = place.x, y = place.y;
        if (place.client != nullptr) {
            unsigned long top = top_of(place.client->window);
            int wx = 0, wy = 0, tx = 0, ty = 0;
            desk->position(place.client->window, &wx, &wy);
            desk->position(top, &tx, &ty);
            x += wx;
            y = place.above_client ? (ty + wy) / 2 : y + wy;
            // Raised again while it is not on top: a client may map or raise a window of its
            // own over it meanwhile.
            if (!wait_until(
                    [&] {
                        XRaiseWindow(dpy, place.client->window);
                        XSync(dpy, False);
                        return top_at(x, y) == top;
                    },
                    kPatience))
                return false;
        }
        // Through the pixel beside it, so that each visit is a move that the client sees, also
        // when the pointer is there already: a toolkit that sets its window's cursor as the
        // pointer crosses its widgets (Qt) keeps the last widget's cursor until it sees one.
        desk->move_pointer(x + 1, y);
        desk->move_pointer(x, y);
        return true;
    }

    bool shows_ours(int std_index, const std::vector<tavirune::x11test::Frame>& frames) {
        (void)std_index;
        return frame_on_screen(desk->screen_cursor(), frames) >= 0;
    }

    bool shows_theme(int std_index) {
        CursorImage shown = desk->screen_cursor(), theme = theme_picture(std_index);
        return shown.pixels == theme.pixels && shown.hot_x == theme.hot_x &&
               shown.hot_y == theme.hot_y;
    }

    std::string home, config, short_runtime;
    std::vector<std::pair<std::string, std::string>> environment;
    std::unique_ptr<ChildProcess> wm;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_P(RealClientsTest, EveryPlaceShowsThePictureWhileRunningAndTheThemeAfter) {
    const DeskCase& desk_case = GetParam();
    int arrow_row = row_named(desk_case.arrow_row), ibeam_row = row_named(desk_case.ibeam_row);
    ASSERT_GE(arrow_row, 0);
    ASSERT_GE(ibeam_row, 0);
    std::vector<tavirune::x11test::Frame> frames[3] = {
        frames_of(arrow_row), {}, frames_of(ibeam_row)};

    start_clients("before", 40, 10);
    ASSERT_NO_FATAL_FAILURE(wait_for_clients());
    tavirune::test::WriteSettings(config + "/tavirune", {arrow_row, 0, ibeam_row, 0, 0, 0, 0});
    Program program(config, dir + "/tavirune.log");
    // Started once its arrow shows over a window that names its own cursor.
    Place started{"", platform::user::kArrow, client_of(Toolkit::Qt5), 120, 100};
    ASSERT_TRUE(visit(started));
    ASSERT_TRUE(wait_until([&] { return shows_ours(0, frames[0]); }, kPatience)) << program.log();
    start_clients("after", 300, 270);
    ASSERT_NO_FATAL_FAILURE(wait_for_clients());

    std::vector<Place> visited = places();
    for (const Place& place : visited) {
        SCOPED_TRACE(place.label);
        ASSERT_TRUE(visit(place)) << "the window did not come to the top";
        const auto& expected = frames[place.std_index];
        if (first_enter_limit(place) && !shows_ours(place.std_index, expected)) {
            std::printf("limit: %s (%s): %s\n", place.label.c_str(), desk_case.name,
                        kFirstEnterLimit);
            // Out and in again, until the push that followed the first enter is in.
            Place elsewhere = place;
            elsewhere.y = 100;
            EXPECT_TRUE(wait_until(
                [&] {
                    return visit(elsewhere) && visit(place) &&
                           wait_until([&] { return shows_ours(place.std_index, expected); }, 1s);
                },
                kPatience))
                << "a later enter did not show the picture either";
            continue;
        }
        // Visited again while waiting: without a window manager a client may restack its
        // window over the place.
        EXPECT_TRUE(wait_until(
            [&] { return visit(place) && shows_ours(place.std_index, expected); }, kPatience))
            << "shows " << desk->screen_cursor().name << ", not the program's picture";
    }

    program.signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    for (const Place& place : visited) {
        SCOPED_TRACE(place.label);
        ASSERT_TRUE(visit(place));
        EXPECT_TRUE(
            wait_until([&] { return visit(place) && shows_theme(place.std_index); }, kPatience))
            << "shows " << desk->screen_cursor().name << ", not the theme's picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, RealClientsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DeskCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// The window manager's own cursors on its frames and on the desktop, replaced for the pointer
// device, are put back after a kill by `tavirune --restore` and by the next run. A program's own
// window is never changed.
class WindowManagerCursorsTest : public RealClientsTest {};

TEST_P(WindowManagerCursorsTest, RestoreAndTheNextRunAfterAKillPutTheWindowManagersCursorsBack) {
    int still = row_named("Arrow - Knot");
    std::vector<tavirune::x11test::Frame> frames = frames_of(still);
    std::vector<Place> visited;
    ASSERT_NO_FATAL_FAILURE(window_manager_places(&visited));
    Display* dpy = desk->display();
    auto noted = [&] {
        return !desk->property_values(DefaultRootWindow(dpy), "_TAVIRUNE_DEVICE_CURSORS").empty();
    };
    auto leave_a_killed_run = [&](const std::string& name) {
        tavirune::test::WriteSettings(config + "/tavirune", {still, 0, 0, 0, 0, 0, 0});
        Program killed(config, dir + "/" + name + ".log");
        for (const Place& place : visited) {
            SCOPED_TRACE(place.label);
            ASSERT_TRUE(visit(place));
            ASSERT_TRUE(wait_until([&] { return shows_ours(0, frames); }, kPatience))
                << killed.log();
        }
        ASSERT_TRUE(noted());
        killed.signal(SIGKILL);
        ASSERT_EQ(killed.wait_exit(kPatience), std::optional<int>(128 + SIGKILL));
        ASSERT_TRUE(visit(visited.back()));
        ASSERT_TRUE(shows_ours(0, frames)) << "nothing was left behind to put back";
    };

    ASSERT_NO_FATAL_FAILURE(leave_a_killed_run("killed"));
    Program restore(config, dir + "/restore.log", true, {"--restore"});
    EXPECT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    for (const Place& place : visited) {
        ASSERT_TRUE(visit(place));
        EXPECT_TRUE(shows_theme(0)) << place.label << " after --restore";
    }
    EXPECT_FALSE(noted());

    ASSERT_NO_FATAL_FAILURE(leave_a_killed_run("killed-again"));
    // The next run leaves the arrow alone, so only its start-up can put the theme back.
    tavirune::test::WriteSettings(config + "/tavirune", {0, 0, 0, 0, 0, 0, 0});
    Program next(config, dir + "/next.log");
    for (const Place& place : visited) {
        SCOPED_TRACE(place.label);
        ASSERT_TRUE(visit(place));
        EXPECT_TRUE(wait_until([&] { return shows_theme(0); }, kPatience)) << next.log();
    }
    EXPECT_TRUE(wait_until([&] { return !noted(); }, kPatience));
    next.signal(SIGTERM);
    EXPECT_EQ(next.wait_exit(kPatience), std::optional<int>(0)) << next.log();
    for (const Place& place : visited) {
        ASSERT_TRUE(visit(place));
        EXPECT_TRUE(shows_theme(0)) << place.label;
    }
}

// A program that makes its cursor as i3 does, without a name, from the theme's arrow: its window
// keeps the theme's arrow while the window manager's around it show the picture.
TEST_P(WindowManagerCursorsTest, AProgramsOwnUnnamedArrowIsLeftAlone) {
    Display* dpy = desk->display();
    int still = row_named("Arrow - Knot"), ibeam = row_named("Lightning Bolt");
    std::vector<tavirune::x11test::Frame> frames = frames_of(still);
    start_client(Toolkit::Xterm, "xterm", 10, 40);
    ASSERT_NO_FATAL_FAILURE(wait_for_clients());
    std::vector<Place> visited = places();
    ASSERT_EQ(visited.size(), 3u);
    const Place &text_area = visited[0], &title_bar = visited[1], &desktop = visited[2];

    XcursorImage* arrow =
        XcursorLibraryLoadImage("left_ptr", XcursorGetTheme(dpy), XcursorGetDefaultSize(dpy));
    ASSERT_NE(arrow, nullptr);
    Cursor unnamed = XcursorImageLoadCursor(dpy, arrow);
    XcursorImageDestroy(arrow);
    Client own;
    own.title = "own-unnamed-arrow";
    own.window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 300, 300, 200, 150, 0, 0,
                                     WhitePixel(dpy, DefaultScreen(dpy)));
    XStoreName(dpy, own.window, own.title.c_str());
    XDefineCursor(dpy, own.window, unnamed);
    XMapWindow(dpy, own.window);
    ASSERT_TRUE(wait_until([&] { return desk->viewable(own.window); }, kPatience));
    Place own_place{own.title, platform::user::kArrow, &own, 100, 75};
    auto shows_own = [&] {
        CursorImage shown = desk->screen_cursor();
        return shown.name.empty() && shows_theme(0);
    };
    ASSERT_TRUE(visit(own_place));
    ASSERT_TRUE(wait_until(shows_own, kPatience)) << "shows " << desk->screen_cursor().name;

    // Running once xterm's I-beam shows its picture; then the program's window, and straight
    // from there the desktop, where the window manager's arrow looks the same.
    tavirune::test::WriteSettings(config + "/tavirune", {still, 0, ibeam, 0, 0, 0, 0});
    Program program(config, dir + "/tavirune.log");
    ASSERT_TRUE(visit(text_area));
    ASSERT_TRUE(
        wait_until([&] { return shows_ours(platform::user::kIBeam, frames_of(ibeam)); }, kPatience))
        << program.log();
    ASSERT_TRUE(visit(own_place));
    ASSERT_TRUE(visit(desktop));
    EXPECT_TRUE(wait_until([&] { return shows_ours(0, frames); }, kPatience)) << program.log();
    // The program's window, then a place that shows the picture, which the program can only
    // have followed after the program's window.
    ASSERT_TRUE(visit(own_place));
    ASSERT_TRUE(visit(title_bar));
    EXPECT_TRUE(wait_until([&] { return shows_ours(0, frames); }, kPatience)) << program.log();
    ASSERT_TRUE(visit(own_place));
    EXPECT_TRUE(shows_own()) << "the program's own window shows " << desk->screen_cursor().name;

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    XDestroyWindow(dpy, own.window);
    XFreeCursor(dpy, unnamed);
}

// The window manager's cursors that were core window cursors (i3's, on its frames and on the
// desktop) are its own again after the end: a change it makes later, here the test's request
// in its place, shows, and is not hidden under a cursor the program put back.
class WindowManagerLaterChangesTest : public RealClientsTest {};

TEST_P(WindowManagerLaterChangesTest, AfterTheEndTheWindowManagersLaterCursorChangesShow) {
    int still = row_named("Arrow - Knot");
    std::vector<tavirune::x11test::Frame> frames = frames_of(still);
    std::vector<Place> visited;
    ASSERT_NO_FATAL_FAILURE(window_manager_places(&visited));
    tavirune::test::WriteSettings(config + "/tavirune", {still, 0, 0, 0, 0, 0, 0});
    Program program(config, dir + "/tavirune.log");
    for (const Place& place : visited) {
        SCOPED_TRACE(place.label);
        ASSERT_TRUE(visit(place));
        ASSERT_TRUE(wait_until([&] { return shows_ours(0, frames); }, kPatience)) << program.log();
    }
    program.signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();

    Display* dpy = desk->display();
    Cursor later = XcursorLibraryLoadCursor(dpy, "watch");
    for (const Place& place : visited) {
        SCOPED_TRACE(place.label);
        ASSERT_TRUE(visit(place));
        EXPECT_TRUE(shows_theme(platform::user::kArrow)) << "shows " << desk->screen_cursor().name;
        // The window manager's own window there: the frame around the client, or the root.
        Window own =
            place.client != nullptr ? top_of(place.client->window) : DefaultRootWindow(dpy);
        XDefineCursor(dpy, own, later);
        XSync(dpy, False);
        EXPECT_TRUE(wait_until([&] { return visit(place) && shows_theme(platform::user::kWait); },
                               kPatience))
            << "shows " << desk->screen_cursor().name << ", not the window manager's new cursor";
    }
    XFreeCursor(dpy, later);
}

INSTANTIATE_TEST_SUITE_P(I3, WindowManagerLaterChangesTest, ::testing::Values(kCases[3]),
                         [](const ::testing::TestParamInfo<DeskCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowManagerCursorsTest,
                         ::testing::Values(kCases[2], kCases[3]),
                         [](const ::testing::TestParamInfo<DeskCase>& info) {
                             return std::string(info.param.name);
                         });

// A window manager that ends takes its windows with it, and the next client to connect gets its
// resource-id base and so, window by window, its ids: a window that the program overrode for
// the window manager must not pass for that client's window of the same id, while the program
// runs, when it ends, or at `--restore` after a kill.
class WindowManagerRestartTest : public RealClientsTest {
protected:
    enum class Ending { kTerminated, kKilledThenRestored };

    // The overridden windows in the root window's record (the root itself left out).
    std::vector<unsigned long> overridden_windows() {
        Display* dpy = desk->display();
        std::vector<unsigned long> values =
            desk->property_values(DefaultRootWindow(dpy), "_TAVIRUNE_DEVICE_CURSORS");
        std::vector<unsigned long> windows;
        for (size_t k = 0; k + 6 <= values.size(); k += 6) {
            if (values[k] != DefaultRootWindow(dpy))
                windows.push_back(values[k]);
        }
        return windows;
    }

    void run(Ending ending) {
        int animated = row_named("Arrow - Animated Knot");
        std::vector<tavirune::x11test::Frame> frames = frames_of(animated);
        start_client(Toolkit::Xterm, "xterm", 10, 40);
        ASSERT_NO_FATAL_FAILURE(wait_for_clients());
        std::vector<Place> visited = places();
        auto bar = std::find_if(visited.begin(), visited.end(),
                                [](const Place& place) { return place.above_client; });
        auto desktop = std::find_if(visited.begin(), visited.end(),
                                    [](const Place& place) { return place.client == nullptr; });
        ASSERT_NE(bar, visited.end());
        ASSERT_NE(desktop, visited.end());

        tavirune::test::WriteSettings(config + "/tavirune", {animated, 0, 0, 0, 0, 0, 0});
        auto program = std::make_unique<Program>(config, dir + "/tavirune.log");
        ASSERT_TRUE(visit(*bar));
        ASSERT_TRUE(wait_until([&] { return shows_ours(0, frames); }, kPatience)) << program->log();
        ASSERT_TRUE(wait_until([&] { return !overridden_windows().empty(); }, kPatience))
            << "the title bar was not overridden: " << program->log();
        unsigned long frame = overridden_windows().front();
        if (ending == Ending::kKilledThenRestored) {
            program->signal(SIGKILL);
            ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(128 + SIGKILL));
        }

        wm->signal(SIGTERM);
        ASSERT_TRUE(wm->wait_exit(kPatience)) << wm->log();
        if (ending == Ending::kTerminated) {
            // Forgotten as soon as it went.
            EXPECT_TRUE(wait_until([&] { return overridden_windows().empty(); }, kPatience))
                << program->log();
        }

        // The next client: the window manager's id base, and a window of the frame's id with
        // the I-beam of its own.
        Display* next = XOpenDisplay(nullptr);
        ASSERT_NE(next, nullptr);
        std::unique_ptr<Display, int (*)(Display*)> closer(next, XCloseDisplay);
        Cursor ibeam = XcursorLibraryLoadCursor(next, "xterm");
        unsigned long id = XAllocID(next);
        int count = 0;
        XResClient* ids = nullptr;
        bool same_base = false;
        if (XResQueryClients(next, &count, &ids)) {
            for (int k = 0; k < count; ++k) {
                if ((id & ~ids[k].resource_mask) == ids[k].resource_base)
                    same_base = (frame & ~ids[k].resource_mask) == ids[k].resource_base;
            }
            XFree(ids);
        }
        ASSERT_TRUE(same_base) << "the next client did not get the window manager's ids";
        ASSERT_LT(id, frame);
        // Xlib has the next id ready after each request.
        while (id + 1 < frame) {
            XNoOp(next);
            id = XAllocID(next);
        }
        XNoOp(next);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.cursor = ibeam;
        Window window =
            XCreateWindow(next, DefaultRootWindow(next), 400, 400, 200, 150, 0, CopyFromParent,
                          InputOutput, nullptr, CWOverrideRedirect | CWCursor, &attributes);
        ASSERT_EQ(window, frame);
        XMapRaised(next, window);
        XSync(next, False);
        Place reused{"the next client's window", platform::user::kIBeam, nullptr, 500, 470};

        if (ending == Ending::kTerminated) {
            // Beside it a window of the standard arrow keeps showing new frames meanwhile, the
            // window of the frame's id its own I-beam.
            attributes.cursor = XcursorLibraryLoadCursor(next, "left_ptr");
            Window beside =
                XCreateWindow(next, DefaultRootWindow(next), 650, 400, 200, 150, 0, CopyFromParent,
                              InputOutput, nullptr, CWOverrideRedirect | CWCursor, &attributes);
            XMapRaised(next, beside);
            XSync(next, False);
            Place arrow{"a window with the arrow", platform::user::kArrow, nullptr, 750, 470};
            std::set<std::vector<uint32_t>> seen;
            while (seen.size() < 3 && !HasFailure()) {
                ASSERT_TRUE(wait_until(
                    [&] {
                        visit(arrow);
                        CursorImage shown = desk->screen_cursor();
                        return frame_on_screen(shown, frames) >= 0 &&
                               seen.insert(shown.pixels).second;
                    },
                    kPatience))
                    << "the arrow did not show a new frame: " << program->log();
                visit(reused);
                EXPECT_TRUE(shows_theme(platform::user::kIBeam))
                    << "shows " << desk->screen_cursor().name;
            }
            ASSERT_FALSE(HasFailure());
            // The desktop, which kept the ended window manager's cursor with one of our frames
            // on it, follows the frames as well, and shows the theme's arrow at the end.
            std::set<std::vector<uint32_t>> on_desktop;
            EXPECT_TRUE(wait_until(
                [&] {
                    visit(*desktop);
                    CursorImage shown = desk->screen_cursor();
                    if (frame_on_screen(shown, frames) >= 0)
                        on_desktop.insert(shown.pixels);
                    return on_desktop.size() >= 2;
                },
                kPatience))
                << "the desktop kept one frame";
            program->signal(SIGTERM);
            ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
            visit(*desktop);
            EXPECT_TRUE(shows_theme(platform::user::kArrow))
                << "shows " << desk->screen_cursor().name;
        } else {
            Program restore(config, dir + "/restore.log", true, {"--restore"});
            ASSERT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
        }
        visit(reused);
        EXPECT_TRUE(shows_theme(platform::user::kIBeam)) << "shows " << desk->screen_cursor().name;

        EXPECT_TRUE(
            desk->property_values(DefaultRootWindow(desk->display()), "_TAVIRUNE_DEVICE_CURSORS")
                .empty());
    }
};

TEST_P(WindowManagerRestartTest, WhileRunningAndAtTheEndTheNextClientsWindowIsLeftAlone) {
    run(Ending::kTerminated);
}

TEST_P(WindowManagerRestartTest, RestoreAfterAKillLeavesTheNextClientsWindowAlone) {
    run(Ending::kKilledThenRestored);
}

INSTANTIATE_TEST_SUITE_P(Openbox, WindowManagerRestartTest, ::testing::Values(kCases[2]),
                         [](const ::testing::TestParamInfo<DeskCase>& info) {
                             return std::string(info.param.name);
                         });
