// SPDX-License-Identifier: MIT
// Theme mode under a real compositor: a headless sway draws its own pointer from the theme
// Tavirune selects, and from the user's theme again once Tavirune has ended. sway runs as an
// unprivileged user with that user's home, runtime folder and configuration, and no
// XCURSOR_PATH: it finds the theme in ~/.icons as every cursor loader does. Tavirune runs as
// root in the same home. A small Wayland client gives sway's seat a pointer; grim takes the
// screenshots, pointer included. Xvfb stands in for XWayland.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "engine/catalogue.h"
#include "platform/cursortheme/Desktops.h"
#include "platform/cursortheme/SwayConfig.h"
#include "platform/gdi/Png.h"
#include "platform/posix/Process.h"
#include "tests/wayland/WaylandKit.h"
#include "tests/x11/ProgramKit.h"
#include "tests/x11/XvfbFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::cursortheme::desktop_named;
using platform::cursortheme::DesktopContext;
using platform::cursortheme::DesktopRow;
using platform::cursortheme::kSwayIncludeName;
using platform::cursortheme::settle_desktop;
using platform::cursortheme::ThemeSetting;
using platform::gdi::Surface;
using platform::posix::tool_on_path;
using tavirune::waylandtest::make_folder_for;
using tavirune::waylandtest::ScratchFolder;
using tavirune::waylandtest::square_around;
using tavirune::x11test::ChildProcess;
using tavirune::x11test::ChildSetup;
using tavirune::x11test::Environment;
using tavirune::x11test::Frame;
using tavirune::x11test::frames_of;
using tavirune::x11test::kNobody;
using tavirune::x11test::kPatience;
using tavirune::x11test::Pipes;
using tavirune::x11test::Program;
using tavirune::x11test::run_to_end;
using tavirune::x11test::ScopedVariables;
using tavirune::x11test::Variables;
using tavirune::x11test::wait_until;
using tavirune::x11test::XvfbTest;

constexpr int kBomb = 12;  // 21 frames; sway 1.7 shows frame 0 alone
constexpr int kWidth = 320, kHeight = 240;
constexpr int kPointerX = 100, kPointerY = 100;
constexpr const char* kUserTheme = "DMZ-White";
// The user's cursor size: the frames are compared at the size they are drawn.
constexpr const char* kUserSize = "32";

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file of the user's, as the user would have made it.
void write_user_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
    chmod(path.c_str(), 0644);
    EXPECT_EQ(chown(path.c_str(), kNobody.uid, kNobody.gid), 0) << path;
}

// A theme name that sway's command parser would cut in two unquoted, into a second command.
constexpr const char* kOddTheme = "Night Sky; workspace injected";

class SwayThemeTest : public XvfbTest {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "sway is run as another user, which needs root";
        for (const char* tool : {"sway", "swaymsg", "grim"}) {
            if (!tool_on_path(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        if (!fs::exists("/usr/bin/python3") ||
            !fs::exists(std::string("/usr/share/icons/") + kUserTheme))
            GTEST_SKIP() << "Debian's python3 or the DMZ cursor themes are not installed";
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Debian's umask for a user's session: what Tavirune writes as root in the user's home
        // (the theme, the include file) is then readable by sway, as the user.
        m_umask = umask(022);

        // Everything the user's processes read is in a folder they can reach, whatever the
        // checkout's folder allows.
        scratch = std::make_unique<ScratchFolder>("sway");
        ASSERT_FALSE(scratch->path().empty());
        home = scratch->path() + "/home";
        run = scratch->path() + "/run";
        // A home and a runtime folder of the user's own, closed to others as Debian makes them.
        ASSERT_TRUE(make_folder_for(home, kNobody, 0700));
        ASSERT_TRUE(make_folder_for(run, kNobody, 0700));
        ASSERT_TRUE(make_folder_for(home + "/.config", kNobody, 0755));
        ASSERT_TRUE(make_folder_for(home + "/.config/sway", kNobody, 0755));
        ASSERT_TRUE(make_folder_for(home + "/.config/tavirune", kNobody, 0755));
        // The user's sway configuration includes Tavirune's file, which names their theme.
        // Like many, it has an exec_always line, which sway runs again at each reload.
        include = home + "/.config/tavirune/sway-cursor.conf";
        user_include = std::string("seat * xcursor_theme ") + kUserTheme + " " + kUserSize + "\n";
        write_user_file(include, user_include);
        write_user_file(home + "/.config/sway/config",
                        sway_config(includes_our_file() ? "include ~/.config/tavirune/" +
                                                              std::string(kSwayIncludeName)
                                                        : ""));
        fs::copy_file(std::string(TAVIRUNE_SOURCE_DIR) + "/tests/wayland/virtual_pointer.py",
                      scratch->path() + "/virtual_pointer.py");
        chmod((scratch->path() + "/virtual_pointer.py").c_str(), 0644);

        // With its debug log: each command sway handles is there as sway split it.
        sway =
            as_user({"sway", "-d"}, "sway",
                    {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}}, Pipes::kNone);
        ASSERT_TRUE(wait_until(
            [&] {
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator(run, ec)) {
                    std::string name = entry.path().filename().string();
                    if (name.rfind("sway-ipc.", 0) == 0)
                        swaysock = entry.path().string();
                    else if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                        wayland = name;
                }
                return !swaysock.empty() && !wayland.empty();
            },
            kPatience))
            << sway->log();

        pointer = as_user({"/usr/bin/python3", scratch->path() + "/virtual_pointer.py",
                           std::to_string(kWidth), std::to_string(kHeight)},
                          "pointer", {{"WAYLAND_DISPLAY", wayland}}, Pipes::kBoth);
        ASSERT_EQ(pointer->hear(kPatience), std::optional<std::string>("ready")) << pointer->log();
        move_pointer(kPointerX, kPointerY);
    }

    void TearDown() override {
        pointer.reset();
        sway.reset();
        scratch.reset();
        if (m_umask)
            umask(*m_umask);
        XvfbTest::TearDown();
    }

    // Whether the user's configuration includes Tavirune's file.
    virtual bool includes_our_file() const { return true; }

    // The user's sway configuration with this line added.
    std::string sway_config(const std::string& line) const {
        return "output HEADLESS-1 resolution " + std::to_string(kWidth) + "x" +
               std::to_string(kHeight) + "\nseat seat0 fallback true\nexec_always echo >> " + home +
               "/loads\n" + line + "\n";
    }

    // How many times sway has run the configuration's exec_always line: once for each time
    // it read the configuration.
    size_t load_count() const { return sway_log_lines("] Executing echo >> ").size(); }

    // Runs swaymsg as the user; whether it succeeded.
    bool swaymsg(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{"swaymsg"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run_to_end(user_setup(argv, "swaymsg", {{"SWAYSOCK", swaysock}}), kPatience).ok();
    }

    // The number of loads once sway has done every reload it was asked for until now (it
    // reloads later, when idle, in the order asked): a reload of the test's own is asked for
    // and waited for, and left out of the count.
    size_t loads_settled() {
        EXPECT_TRUE(swaymsg({"reload"}));
        ++m_own_reloads;
        EXPECT_TRUE(wait_until(
            [&] { return load_count() == 1 + sway_log_lines("Handling command 'reload'").size(); },
            kPatience))
            << sway->log();
        return load_count() - m_own_reloads;
    }

    // The lines of sway's log that hold this text.
    std::vector<std::string> sway_log_lines(const std::string& text) const {
        std::vector<std::string> lines;
        std::stringstream log(sway->log());
        std::string line;
        while (std::getline(log, line)) {
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    // What the user's own processes get: their home and runtime folder, and these variables.
    ChildSetup user_setup(const std::vector<std::string>& argv, const std::string& name,
                          const Variables& more) const {
        ChildSetup setup(argv, dir + "/" + name + ".log");
        setup.environment = {{"HOME", home}, {"XDG_RUNTIME_DIR", run}, {"PATH", "/usr/bin:/bin"}};
        setup.environment.insert(setup.environment.end(), more.begin(), more.end());
        setup.base = Environment::kOnly;
        setup.user = kNobody;
        setup.cwd = home;
        return setup;
    }

    std::unique_ptr<ChildProcess> as_user(const std::vector<std::string>& argv,
                                          const std::string& name, const Variables& more,
                                          Pipes pipes) const {
        ChildSetup setup = user_setup(argv, name, more);
        setup.pipes = pipes;
        return std::make_unique<ChildProcess>(setup);
    }

    // The session as Tavirune gets it: the same home, sway's variables, no XCURSOR_PATH, no
    // XDG_CONFIG_HOME or XDG_DATA_HOME.
    Variables session() const {
        return {{"HOME", home},
                {"PATH", "/usr/bin:/bin"},
                {"XDG_RUNTIME_DIR", run},
                {"WAYLAND_DISPLAY", wayland},
                {"SWAYSOCK", swaysock},
                {"XDG_CURRENT_DESKTOP", "sway"},
                {"XDG_SESSION_TYPE", "wayland"},
                {"XCURSOR_THEME", kUserTheme},
                {"XCURSOR_SIZE", kUserSize},
                {"DISPLAY", server->display()}};
    }

    void move_pointer(int x, int y) {
        pointer->say("move " + std::to_string(x) + " " + std::to_string(y));
        EXPECT_EQ(pointer->hear(kPatience), std::optional<std::string>("moved"));
    }

    // The screen with sway's pointer on it, kept as `name`.png in the test's folder.
    std::optional<Surface> screenshot(const std::string& name) {
        tavirune::x11test::ToolRun shot = run_to_end(
            user_setup({"grim", "-c", "-"}, "grim", {{"WAYLAND_DISPLAY", wayland}}), kPatience);
        if (!shot.ok())
            return std::nullopt;
        std::string path = dir + "/" + name + ".png";
        std::ofstream(path, std::ios::binary) << shot.output;
        return platform::gdi::read_png(path);
    }

    // The pointer drawn again where it is (sway draws a new theme's picture when it moves).
    std::optional<Surface> fresh_screenshot(const std::string& name) {
        move_pointer(kPointerX + 1, kPointerY + 1);
        move_pointer(kPointerX, kPointerY);
        return screenshot(name);
    }

    std::unique_ptr<ScratchFolder> scratch;
    std::string home, run, include, user_include, swaysock, wayland;
    std::unique_ptr<ChildProcess> sway;
    std::unique_ptr<ChildProcess> pointer;

private:
    std::optional<mode_t> m_umask;
    size_t m_own_reloads = 0;
};

// Whether the frame's opaque pixels are on screen with its hot spot at the pointer, give or
// take a pixel: black where the frame is black, white where it is white.
bool frame_at_pointer(const Surface& surface, const Frame& frame) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            bool all = true;
            int opaque = 0;
            for (int y = 0; y < 32 && all; ++y) {
                for (int x = 0; x < 32 && all; ++x) {
                    if (frame.and_bit(x, y))
                        continue;
                    ++opaque;
                    int sx = kPointerX - frame.hot_x + x + dx,
                        sy = kPointerY - frame.hot_y + y + dy;
                    uint32_t want = frame.xor_bit(x, y) ? 0xFFFFFFu : 0u;
                    all = surface.contains(sx, sy) && (surface.pixel(sx, sy) & 0xFFFFFF) == want;
                }
            }
            if (all && opaque > 0)
                return true;
        }
    }
    return false;
}

TEST_F(SwayThemeTest, SwaysOwnPointerShowsOurPictureWhileWeRunAndTheUsersThemeAfter) {
    std::optional<Surface> before = fresh_screenshot("before");
    ASSERT_TRUE(before) << "grim took no screenshot";
    Frame bomb = frames_of(kBomb)[0];
    ASSERT_FALSE(frame_at_pointer(*before, bomb));

    tavirune::test::WriteSettings(home + "/.config/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    Program program(session(), dir + "/tavirune.log");
    ASSERT_TRUE(wait_until([&] { return read_text(include) != user_include; }, kPatience))
        << program.log();
    EXPECT_EQ(read_text(include).rfind("seat * xcursor_theme \"Tavirune-", 0), 0u)
        << read_text(include);
    std::optional<Surface> during;
    EXPECT_TRUE(wait_until(
        [&] {
            during = fresh_screenshot("during");
            return during && frame_at_pointer(*during, bomb);
        },
        kPatience))
        << "sway's pointer does not show frame 0 of the Bomb; " << program.log();

    program.signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    EXPECT_EQ(read_text(include), user_include);
    std::vector<uint32_t> user_pointer = square_around(*before, kPointerX, kPointerY);
    std::optional<Surface> after;
    EXPECT_TRUE(wait_until(
        [&] {
            after = fresh_screenshot("after");
            return after && square_around(*after, kPointerX, kPointerY) == user_pointer;
        },
        kPatience))
        << "sway's pointer is not the user's again";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home + "/.icons", ec))
        ADD_FAILURE() << "a theme folder of ours stays: " << entry.path();
}

// The file is written and sway reloaded only when that changes what sway reads: a reload runs
// the user's exec_always lines again. A name with a space and a semicolon reaches sway whole.
TEST_F(SwayThemeTest, TheIncludedFileIsReloadedOnlyWhenItsTextChangesWhileItIsIncluded) {
    ScopedVariables variables({{"HOME", home},
                               {"SWAYSOCK", swaysock},
                               {"XDG_CONFIG_HOME", std::nullopt},
                               {"XCURSOR_SIZE", kUserSize}});
    DesktopContext context{home + "/.config/tavirune"};
    const DesktopRow* row = settle_desktop(desktop_named("sway"), context);
    ASSERT_EQ(row, desktop_named("sway"));
    ThemeSetting before = row->read(context);
    ASSERT_EQ(before.theme, kUserTheme);
    // The odd name is a theme the user has installed: sway loads it when given it whole.
    ASSERT_TRUE(make_folder_for(home + "/.icons", kNobody, 0755));
    fs::create_directory_symlink(std::string("/usr/share/icons/DMZ-Black"),
                                 home + "/.icons/" + kOddTheme);

    size_t loads = loads_settled();
    ASSERT_TRUE(row->set(context, kOddTheme));
    EXPECT_EQ(loads_settled(), loads + 1);
    EXPECT_EQ(row->read(context).theme, kOddTheme) << read_text(include);
    EXPECT_FALSE(
        sway_log_lines(std::string("Loaded cursor theme '") + kOddTheme + "' at size 32").empty())
        << read_text(include);
    ASSERT_TRUE(row->set(context, kOddTheme));
    EXPECT_EQ(loads_settled(), loads + 1) << "the same text again reloaded sway";
    ASSERT_TRUE(row->put_back(context, before));
    EXPECT_EQ(loads_settled(), loads + 2);
    EXPECT_EQ(read_text(include), user_include);
    ASSERT_TRUE(row->put_back(context, before));
    EXPECT_EQ(loads_settled(), loads + 2) << "putting back what is there reloaded sway";

    // The user takes the include line out (and reloads): the file is still written, but
    // sway is not reloaded for a file it does not read.
    write_user_file(home + "/.config/sway/config", sway_config(""));
    loads = loads_settled();
    ASSERT_TRUE(row->set(context, "Tavirune-1-1"));
    EXPECT_NE(read_text(include).find("Tavirune-1-1"), std::string::npos);
    EXPECT_EQ(loads_settled(), loads) << "sway was reloaded for a file it does not include";
}

// Without the include line theme mode sends sway a seat command; the user's theme, put back at
// the end, has a name that sway would cut into two commands unquoted.
class SwaySeatTest : public SwayThemeTest {
protected:
    bool includes_our_file() const override { return false; }
};

TEST_F(SwaySeatTest, AThemeNameWithASpaceAndASemicolonReachesSwayWholeInOneCommand) {
    Variables variables = session();
    for (auto& [name, value] : variables) {
        if (name == "XCURSOR_THEME")
            value = kOddTheme;
    }
    tavirune::test::WriteSettings(home + "/.config/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    Program program(variables, dir + "/tavirune.log");
    ASSERT_TRUE(wait_until(
        [&] { return !sway_log_lines("Handling command 'seat * xcursor_theme").empty(); },
        kPatience))
        << program.log();
    program.signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(0)) << program.log();
    EXPECT_EQ(program.log().find("failed"), std::string::npos) << program.log();

    std::vector<std::string> commands = sway_log_lines("Handling command '");
    std::vector<std::string> seat_commands = sway_log_lines("Handling command 'seat * ");
    ASSERT_EQ(seat_commands.size(), 2u) << sway->log();
    EXPECT_NE(seat_commands[1].find(kOddTheme), std::string::npos) << seat_commands[1];
    EXPECT_TRUE(sway_log_lines("Handling command 'workspace").empty()) << sway->log();
    // The seat command's arguments, as sway joins them for its log: the whole name, then the
    // size, and nothing else.
    EXPECT_EQ(
        sway_log_lines(std::string("Subcommand: xcursor_theme ") + kOddTheme + " " + kUserSize)
            .size(),
        1u)
        << sway->log();
}

}  // namespace
