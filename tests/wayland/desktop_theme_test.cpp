// SPDX-License-Identifier: MIT
// The pictures as a cursor theme: the exported theme read back with libXcursor, and theme
// mode on a Wayland session with GNOME's real settings store (dconf over D-Bus), Xvfb standing
// in for XWayland.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "engine/catalogue.h"
#include "platform/gdi/Png.h"
#include "platform/user/Cursors.h"
#include "platform/theme/CursorInk.h"
#include "platform/theme/CursorNames.h"
#include "platform/cursortheme/DesktopTheme.h"
#include "platform/posix/Process.h"
#include "tests/wayland/WaylandKit.h"
#include "tests/x11/ProgramKit.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using platform::posix::run_tool;
using tavirune::waylandtest::SessionBus;
using tavirune::x11test::click_replacement_row;
using tavirune::x11test::CursorImage;
using tavirune::x11test::Frame;
using tavirune::x11test::frame_on_screen;
using tavirune::x11test::frames_of;
using tavirune::x11test::kPatience;
using tavirune::x11test::open_settings_window;
using tavirune::x11test::Program;
using tavirune::x11test::shows;
using tavirune::x11test::theme_picture;
using tavirune::x11test::wait_until;
using tavirune::x11test::XvfbServer;
using tavirune::x11test::XvfbTest;

constexpr int kBomb = 12;     // 21 frames, 6 ticks; the hot spot moves at frame 16
constexpr int kTetris = 13;   // 46 frames, the longest row
constexpr int kSyringe = 31;  // moves only while a button is held
constexpr int kDrill = 34;    // likewise
constexpr int kRadioactiveNS = 22;

struct ImagesDeleter {
    void operator()(XcursorImages* images) const { XcursorImagesDestroy(images); }
};
using Images = std::unique_ptr<XcursorImages, ImagesDeleter>;

CursorImage picture_of(const XcursorImage* image) {
    CursorImage picture;
    picture.width = static_cast<int>(image->width);
    picture.height = static_cast<int>(image->height);
    picture.hot_x = static_cast<int>(image->xhot);
    picture.hot_y = static_cast<int>(image->yhot);
    picture.pixels.assign(image->pixels, image->pixels + image->width * image->height);
    return picture;
}

// The 64-pixel picture is the 32-pixel one with every pixel doubled, hot spot included; an
// inverted pixel of the frame is the checker drawn at 64 pixels.
bool doubles(const XcursorImage* big, const XcursorImage* small, const Frame& frame) {
    if (big->width != 64 || big->height != 64 || big->xhot != 2 * small->xhot ||
        big->yhot != 2 * small->yhot)
        return false;
    for (unsigned y = 0; y < 64; ++y) {
        for (unsigned x = 0; x < 64; ++x) {
            bool inverted = frame.and_bit(static_cast<int>(x / 2), static_cast<int>(y / 2)) &&
                            frame.xor_bit(static_cast<int>(x / 2), static_cast<int>(y / 2));
            uint32_t expected = inverted ? platform::theme::ink(true, true, static_cast<int>(x),
                                                                static_cast<int>(y))
                                         : small->pixels[(y / 2) * 32 + x / 2];
            if (big->pixels[y * 64 + x] != expected)
                return false;
        }
    }
    return true;
}

// What a theme file of a cursor holds: the first image of each size, or nothing.
std::optional<CursorImage> first_picture(const std::string& file) {
    Images images(XcursorFilenameLoadImages(file.c_str(), 32));
    if (!images || images->nimage < 1)
        return std::nullopt;
    return picture_of(images->images[0]);
}

// Frame 0 of the row, as a theme file shows it.
bool file_shows_row(const std::string& file, int row) {
    std::optional<CursorImage> picture = first_picture(file);
    return picture && shows(*picture, frames_of(row)[0]);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --- The exported theme ------------------------------------------------------------------

class ThemeExportTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        config = dir + "/config";
        fs::create_directories(config + "/tavirune");
    }

    // Runs `tavirune --export-theme target` without a display; its exit code.
    std::optional<int> export_to(const std::string& target) {
        program = std::make_unique<Program>(config, dir + "/export.log", false,
                                            std::vector<std::string>{"--export-theme", target});
        return program->wait_exit(kPatience);
    }

    std::string config;
    std::unique_ptr<Program> program;
};

TEST_F(ThemeExportTest, EveryNameReadsBackWithItsFramesDelaysAndHotSpots) {
    const std::vector<int> choices{kBomb, kTetris, 0, kSyringe, kRadioactiveNS, 0, kDrill};
    tavirune::test::WriteSettings(config + "/tavirune", choices);
    // Under the test theme's folder, which XCURSOR_PATH names.
    std::string theme = dir + "/icons/Exported";
    ASSERT_EQ(export_to(theme), std::optional<int>(0)) << program->log();
    EXPECT_NE(program->output().find(theme + "/index.theme"), std::string::npos)
        << program->output();
    EXPECT_NE(read_text(theme + "/index.theme").find("Inherits=tavitest\n"), std::string::npos);

    for (int i = 0; i < 7; ++i) {
        int row = choices[static_cast<size_t>(i)];
        std::span<const char* const> names = platform::theme::cursor_names(i);
        for (size_t n = 0; n < names.size(); ++n) {
            SCOPED_TRACE(std::string(names[n]) + " of standard cursor " + std::to_string(i));
            Images small(XcursorLibraryLoadImages(names[n], "Exported", 32));
            ASSERT_TRUE(small);
            if (row == 0) {
                // Not replaced: the inherited theme's own cursor, and no file of ours.
                CursorImage expected = theme_picture(i);
                CursorImage loaded = picture_of(small->images[0]);
                EXPECT_EQ(loaded.pixels, expected.pixels);
                // Linked to the inherited theme's own file, for loaders that ignore Inherits=.
                fs::path link = theme + "/cursors/" + names[n];
                if (fs::exists(fs::symlink_status(link))) {
                    EXPECT_TRUE(fs::is_symlink(link));
                    EXPECT_EQ(fs::read_symlink(link).string().rfind(dir + "/icons/tavitest/", 0),
                              0u)
                        << fs::read_symlink(link);
                }
                continue;
            }
            EXPECT_EQ(fs::is_symlink(theme + "/cursors/" + names[n]), n > 0);
            std::vector<Frame> frames = frames_of(row);
            // A row that moves only while a button is held rests on frame 0.
            bool resting = FollowsButtons(AnimTable[row].idFirstFrame) != FALSE;
            size_t expected_frames = resting ? 1 : frames.size();
            ASSERT_EQ(static_cast<size_t>(small->nimage), expected_frames);
            Images big(XcursorLibraryLoadImages(names[n], "Exported", 64));
            ASSERT_TRUE(big);
            ASSERT_EQ(static_cast<size_t>(big->nimage), expected_frames);
            for (size_t k = 0; k < expected_frames; ++k) {
                const XcursorImage* image = small->images[k];
                EXPECT_TRUE(shows(picture_of(image), frames[k])) << "frame " << k;
                EXPECT_EQ(image->delay,
                          static_cast<XcursorUInt>(AnimTable[row].nTicksPerFrame * 50));
                EXPECT_TRUE(doubles(big->images[k], image, frames[k])) << "frame " << k;
                EXPECT_EQ(big->images[k]->delay, image->delay);
            }
        }
    }
    // The Bomb's hot spot moves at frame 16, and the theme's frames say so.
    Images bomb(XcursorLibraryLoadImages("left_ptr", "Exported", 32));
    ASSERT_TRUE(bomb);
    ASSERT_EQ(bomb->nimage, 21);
    EXPECT_EQ(bomb->images[15]->xhot, 17u);
    EXPECT_EQ(bomb->images[15]->yhot, 20u);
    EXPECT_EQ(bomb->images[16]->xhot, 14u);
    EXPECT_EQ(bomb->images[16]->yhot, 14u);
}

// Every entry under a folder, by its path there: a file's bytes, a link's target, or a folder.
std::map<std::string, std::string> folder_snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string path = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            entries[path] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[path] = "folder";
        else
            entries[path] = "file " + read_text(entry.path().string());
    }
    return entries;
}

TEST_F(ThemeExportTest, ASecondExportReplacesTheFirstAndAnEmptyFolderIsWritten) {
    std::string theme = dir + "/icons/Exported";
    fs::create_directories(theme);
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, kTetris, 0, 0, 0, 0, 0});
    ASSERT_EQ(export_to(theme), std::optional<int>(0)) << program->log();
    tavirune::test::WriteSettings(config + "/tavirune", {0, 0, 0, 0, 0, 0, kBomb});
    ASSERT_EQ(export_to(theme), std::optional<int>(0)) << program->log();
    for (const auto& entry : fs::directory_iterator(theme + "/cursors")) {
        std::string name = entry.path().filename().string();
        int index = platform::theme::std_index_for_name(name);
        SCOPED_TRACE(name);
        if (index == 6) {
            EXPECT_TRUE(file_shows_row(entry.path().string(), kBomb));
        } else {
            // Everything else is the inherited theme's, linked in.
            EXPECT_TRUE(fs::is_symlink(entry.path()));
            EXPECT_EQ(fs::read_symlink(entry.path()).string().rfind(dir + "/icons/tavitest/", 0),
                      0u);
        }
    }
    // The list names exactly what is there, so that the next export may replace it.
    std::string list = read_text(theme + "/.tavirune-files");
    for (const auto& [path, what] : folder_snapshot(theme)) {
        if (path == ".tavirune-files")
            continue;
        EXPECT_NE(list.find("\n" + path + (what == "folder" ? "/" : "") + "\n"), std::string::npos)
            << path << " is not in the list:\n"
            << list;
    }
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list.substr(list.size() - 4), "end\n");
}

// A folder that holds anything Tavirune did not list there is left exactly as it is: a
// user's own theme, an export the user added a file to, an export whose list was cut short.
TEST_F(ThemeExportTest, AFolderThatIsNotWhollyAnEarlierExportIsRefusedAndLeftAsItIs) {
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"a user's own theme",
         [](const std::string& theme) {
             fs::create_directories(theme + "/cursors");
             std::ofstream(theme + "/cursors/left_ptr") << "the user's own pointer";
             fs::create_symlink("left_ptr", theme + "/cursors/hand2");
             std::ofstream(theme + "/cursors/pirate") << "a cursor we never write";
             std::ofstream(theme + "/index.theme")
                 << "[Icon Theme]\nName=Mine\nComment=Drawn by hand\nInherits=tavitest\n";
         }},
        {"an export with a file the user added",
         [this](const std::string& theme) {
             ASSERT_EQ(export_to(theme), std::optional<int>(0)) << program->log();
             std::ofstream(theme + "/cursors/mine") << "added by hand";
         }},
        {"an export whose list was cut short",
         [this](const std::string& theme) {
             ASSERT_EQ(export_to(theme), std::optional<int>(0)) << program->log();
             std::string list = read_text(theme + "/.tavirune-files");
             std::ofstream(theme + "/.tavirune-files", std::ios::trunc)
                 << list.substr(0, list.size() / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string theme = dir + "/icons/" + std::to_string(&c - cases.data());
        c.make(theme);
        std::map<std::string, std::string> before = folder_snapshot(theme);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(export_to(theme), std::optional<int>(1));
        std::string log = program->log();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(theme), std::string::npos) << log;
        EXPECT_EQ(folder_snapshot(theme), before);
    }
}

TEST_F(ThemeExportTest, AFolderThatCannotBeWrittenIsRefusedWithExitCode1) {
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    std::string file = dir + "/not-a-folder";
    std::ofstream(file) << "x";
    EXPECT_EQ(export_to(file), std::optional<int>(1));
    EXPECT_NE(program->log().find(file), std::string::npos) << program->log();
    EXPECT_NE(program->log().find("not a folder"), std::string::npos) << program->log();

    EXPECT_EQ(export_to(file + "/below/Theme"), std::optional<int>(1));
    EXPECT_NE(program->log().find("cannot export the theme"), std::string::npos) << program->log();
    EXPECT_EQ(export_to(""), std::optional<int>(1));
}

// --- GNOME's settings store --------------------------------------------------------------

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "cursor-theme";
constexpr const char* kPath = "/org/gnome/desktop/interface/cursor-theme";

bool have_gnome_store() {
    using platform::posix::tool_on_path;
    return tool_on_path("dbus-run-session") && tool_on_path("dconf") && tool_on_path("gsettings") &&
           fs::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml");
}

// A user's GNOME session without the compositor: its own home, a session bus from
// dbus-run-session with the real dconf service behind it, and Xvfb as the XWayland that
// Tavirune's window runs on.
class GnomeThemeTest : public XvfbTest {
protected:
    void SetUp() override {
        if (!have_gnome_store())
            GTEST_SKIP() << "dbus-run-session, dconf or the GNOME schemas are not installed";
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        config = dir + "/config";
        // A user's environment: no XCURSOR_PATH, so themes go where libXcursor looks first.
        unsetenv("XCURSOR_PATH");
        icons = dir + "/home/.icons";
        fs::create_directories(config + "/tavirune");
        std::string run = dir + "/run";
        fs::create_directories(run);
        chmod(run.c_str(), 0700);
        // The bus starts dconf-service with these, so they are set before it starts.
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        tavirune::x11test::Variables bus_variables{{"HOME", dir + "/home"},
                                                   {"XDG_CONFIG_HOME", config},
                                                   {"XDG_DATA_HOME", config + "/data"},
                                                   {"XDG_RUNTIME_DIR", run},
                                                   {"PATH", "/usr/bin:/bin"}};
        // The session's dconf profile, for the bus's dconf service and every program.
        std::string profile = session_profile();
        if (!profile.empty()) {
            setenv("DCONF_PROFILE", profile.c_str(), 1);
            bus_variables.emplace_back("DCONF_PROFILE", profile);
        }
        m_bus = std::make_unique<SessionBus>(bus_variables, dir + "/session-bus.log");
        ASSERT_TRUE(m_bus->ok()) << "no session bus: " << read_text(dir + "/session-bus.log");
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().c_str(), 1);
        desk->open_pointer_window("left_ptr", 0, 0, 400, 300);
    }

    void TearDown() override {
        m_bus.reset();
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                 "DBUS_SESSION_BUS_ADDRESS", "DCONF_PROFILE"})
            unsetenv(name);
        XvfbTest::TearDown();
    }

    // A dconf profile for the session (an absolute path), or none for dconf's own.
    virtual std::string session_profile() { return ""; }

    std::string dconf_read() { return run_tool({"dconf", "read", kPath}).output; }
    void gsettings_set(const std::string& value) {
        ASSERT_TRUE(run_tool({"gsettings", "set", kSchema, kKey, value}).ok());
    }
    std::string gsettings_get() { return run_tool({"gsettings", "get", kSchema, kKey}).output; }

    // The theme that the setting names while Tavirune runs, once it names one of ours.
    std::string wait_for_our_theme(const std::string& other_than = "") {
        std::string name;
        wait_until(
            [&] {
                std::string value = dconf_read();
                if (value.rfind("'Tavirune-", 0) != 0)
                    return false;
                name = value.substr(1, value.find('\'', 1) - 1);
                return name != other_than;
            },
            kPatience);
        return name;
    }

    std::vector<std::string> our_folders() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(icons, ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string record() const {
        return config + "/tavirune/" + platform::cursortheme::kRecordName;
    }

    std::unique_ptr<Program> start(const std::string& name = "tavirune") {
        return std::make_unique<Program>(config, dir + "/" + name + ".log");
    }

    std::string config;
    std::string icons;

private:
    std::unique_ptr<SessionBus> m_bus;
};

TEST_F(GnomeThemeTest, ASetThemeComesBackAfterTermAndAChangeOfChoiceIsANewTheme) {
    gsettings_set("DMZ-Black");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto program = start();
    std::string first = wait_for_our_theme();
    ASSERT_FALSE(first.empty()) << program->log();
    std::string folder = icons + "/" + first;
    EXPECT_TRUE(file_shows_row(folder + "/cursors/left_ptr", kBomb));
    // A cursor left at (default) is the inherited theme's own file, linked in.
    EXPECT_EQ(fs::read_symlink(folder + "/cursors/watch"),
              fs::path("/usr/share/icons/DMZ-Black/cursors/watch"));
    EXPECT_NE(read_text(folder + "/index.theme").find("Inherits=DMZ-Black\n"), std::string::npos);
    // The windows of the X server (XWayland's) still get the pictures through XFixes.
    EXPECT_TRUE(wait_until(
        [&] { return frame_on_screen(desk->screen_cursor(), frames_of(kBomb)) >= 0; }, kPatience));

    // A pick in the settings window: restored, and a click on a row of the replacement list.
    unsigned long window = open_settings_window(*desk);
    ASSERT_NE(window, 0u) << "the settings window did not show";
    platform::gdi::write_png(desk->screenshot(window), dir + "/settings-window.png");
    ASSERT_TRUE(click_replacement_row(*desk, window, kBomb, kBomb - 1))
        << "the list does not show its selection (see settings-window.png)";
    std::string second = wait_for_our_theme(first);
    ASSERT_NE(second, first) << "the change of choice did not make a new theme";
    EXPECT_TRUE(wait_until([&] { return !fs::exists(folder); }, kPatience))
        << "the old theme folder stays";
    // What the new theme holds, to compare with the choices the program saves at its end.
    std::string changed = icons + "/" + second + "/cursors/";
    std::array<std::optional<CursorImage>, 7> held;
    for (int i = 0; i < 7; ++i) {
        std::string file = changed + platform::theme::cursor_names(i)[0];
        held[static_cast<size_t>(i)] = fs::is_symlink(file) ? std::nullopt : first_picture(file);
    }

    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(dconf_read(), "'DMZ-Black'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
    std::optional<std::vector<int>> saved = tavirune::test::ReadSettingsWords(config + "/tavirune");
    ASSERT_TRUE(saved);
    EXPECT_NE((*saved)[0], kBomb);
    for (int i = 0; i < 7; ++i) {
        int row = (*saved)[static_cast<size_t>(i)];
        const std::optional<CursorImage>& picture = held[static_cast<size_t>(i)];
        if (row == 0)
            EXPECT_FALSE(picture) << "cursor " << i << ": a file of ours, not a link";
        else
            EXPECT_TRUE(picture && shows(*picture, frames_of(row)[0])) << "cursor " << i;
    }
}

TEST_F(GnomeThemeTest, AnUnsetThemeIsResetAfterAClose) {
    ASSERT_EQ(dconf_read(), "");
    std::string standard = gsettings_get();
    tavirune::test::WriteSettings(config + "/tavirune", {0, kTetris, 0, 0, 0, 0, 0});
    auto program = start();
    std::string name = wait_for_our_theme();
    ASSERT_FALSE(name.empty()) << program->log();
    EXPECT_TRUE(file_shows_row(icons + "/" + name + "/cursors/watch", kTetris));
    // The theme inherits what the desktop showed: the schema's default.
    EXPECT_NE(read_text(icons + "/" + name + "/index.theme")
                  .find("Inherits=" + standard.substr(1, standard.find('\'', 1) - 1) + "\n"),
              std::string::npos);

    unsigned long window = 0;
    ASSERT_TRUE(wait_until(
        [&] { return (window = desk->find_window("TaviRune", "Tavirune")) != 0; }, kPatience));
    desk->send_delete_window(window);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(dconf_read(), "") << "set to the default's name instead of reset";
    EXPECT_EQ(gsettings_get(), standard);
    EXPECT_TRUE(our_folders().empty());
}

TEST_F(GnomeThemeTest, AKilledRunIsPutBackByTheNextStart) {
    gsettings_set("DMZ-White");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto killed = start("killed");
    std::string left = wait_for_our_theme();
    ASSERT_FALSE(left.empty()) << killed->log();
    killed->signal(SIGKILL);
    EXPECT_EQ(killed->wait_exit(kPatience), std::optional<int>(128 + SIGKILL));
    EXPECT_EQ(dconf_read(), "'" + left + "'\n");
    EXPECT_TRUE(fs::exists(record()));

    auto next = start("next");
    std::string name = wait_for_our_theme(left);
    ASSERT_FALSE(name.empty()) << next->log();
    EXPECT_FALSE(fs::exists(icons + "/" + left)) << "the killed run's theme stays";
    // The setting was put back before this run read it.
    EXPECT_NE(read_text(icons + "/" + name + "/index.theme").find("Inherits=DMZ-White\n"),
              std::string::npos);
    next->signal(SIGTERM);
    ASSERT_EQ(next->wait_exit(kPatience), std::optional<int>(0)) << next->log();
    EXPECT_EQ(dconf_read(), "'DMZ-White'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

// The daemon of the test's session bus, by the bus's own answer.
pid_t bus_daemon() {
    platform::posix::ToolResult reply = platform::posix::run_tool(
        {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
         "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.DBus"});
    size_t at = reply.output.find("uint32 ");
    return reply.ok() && at != std::string::npos ? std::atoi(reply.output.c_str() + at + 7) : -1;
}

TEST_F(GnomeThemeTest, AThemeTheUserChoseMeanwhileStays) {
    gsettings_set("DMZ-Black");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto program = start();
    ASSERT_FALSE(wait_for_our_theme().empty()) << program->log();
    gsettings_set("DMZ-White");
    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(dconf_read(), "'DMZ-White'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

// The session bus stops answering while Tavirune runs: gsettings and dconf hang. SIGTERM still
// ends it in time; the setting, which still names our theme, is kept in the record; once the
// bus is back, `tavirune --restore` puts it back.
TEST_F(GnomeThemeTest, AHungSettingsStoreKeepsTheRecordForRestore) {
    gsettings_set("DMZ-Black");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto program = start();
    std::string ours = wait_for_our_theme();
    ASSERT_FALSE(ours.empty()) << program->log();
    pid_t daemon = bus_daemon();
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(kill(daemon, SIGSTOP), 0);
    auto asked = std::chrono::steady_clock::now();
    program->signal(SIGTERM);
    std::optional<int> code = program->wait_exit(std::chrono::seconds(15));
    auto took = std::chrono::steady_clock::now() - asked;
    kill(daemon, SIGCONT);
    ASSERT_EQ(code, std::optional<int>(5)) << program->log();
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_NE(program->log().find("keeps it"), std::string::npos) << program->log();
    ASSERT_TRUE(fs::exists(record()));
    EXPECT_EQ(dconf_read(), "'" + ours + "'\n");
    EXPECT_TRUE(fs::exists(icons + "/" + ours)) << "the theme the setting names went";

    Program restore(config, dir + "/restore.log", false, {"--restore"});
    ASSERT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_EQ(dconf_read(), "'DMZ-Black'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(GnomeThemeTest, RestoreAfterAKillPutsTheUnsetSettingBackWithoutADisplay) {
    ASSERT_EQ(dconf_read(), "");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto killed = start("killed");
    ASSERT_FALSE(wait_for_our_theme().empty()) << killed->log();
    killed->signal(SIGKILL);
    killed->wait_exit(kPatience);
    Program restore(config, dir + "/restore.log", false, {"--restore"});
    ASSERT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_EQ(dconf_read(), "");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(GnomeThemeTest, TheUsersChoiceMeanwhileWinsOverTheNextChangeOfChoice) {
    gsettings_set("DMZ-Black");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto program = start();
    std::string first = wait_for_our_theme();
    ASSERT_FALSE(first.empty()) << program->log();
    // The user picks a theme in the desktop's settings, then a new picture in Tavirune's.
    gsettings_set("DMZ-White");
    unsigned long window = open_settings_window(*desk);
    ASSERT_NE(window, 0u) << "the settings window did not show";
    ASSERT_TRUE(click_replacement_row(*desk, window, kBomb, kBomb - 1));
    std::string second = wait_for_our_theme(first);
    ASSERT_FALSE(second.empty()) << program->log();
    // The new theme is drawn over the user's new choice.
    EXPECT_NE(read_text(icons + "/" + second + "/index.theme").find("Inherits=DMZ-White\n"),
              std::string::npos);
    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(dconf_read(), "'DMZ-White'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

// Whether a process runs (a zombie has ended).
bool process_runs(pid_t pid) {
    std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// gsettings hangs when it is asked to choose a theme of ours while a file says so, holding a
// child of its own: the desktop's tool that does not answer.
std::string hanging_gsettings(const std::string& dir) {
    std::string bin = dir + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/gsettings") << "#!/bin/sh\n"
                                         "if [ \"$1\" = set ] && [ -e '"
                                      << dir
                                      << "/hold' ]; then\n"
                                         "  case \"$4\" in Tavirune-*)\n"
                                         "    sleep 300 & echo $! > '"
                                      << dir
                                      << "/hung'; wait; exit 1;;\n"
                                         "  esac\n"
                                         "fi\n"
                                         "exec /usr/bin/gsettings \"$@\"\n";
    fs::permissions(bin + "/gsettings", fs::perms::owner_all);
    return bin;
}

// While the desktop's tool hangs over a change of choice, the cursor keeps animating on the X
// server; a SIGKILL of Tavirune then ends the tool and what it started, and --restore puts the
// setting back.
TEST_F(GnomeThemeTest, AHungToolStopsNeitherTheAnimationNorOutlivesTheProgram) {
    gsettings_set("DMZ-Black");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    std::string bin = hanging_gsettings(dir);
    std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    auto program = start();
    setenv("PATH", path.c_str(), 1);
    std::string first = wait_for_our_theme();
    ASSERT_FALSE(first.empty()) << program->log();
    std::ofstream(dir + "/hold") << "hold";
    unsigned long window = open_settings_window(*desk);
    ASSERT_NE(window, 0u) << "the settings window did not show";
    ASSERT_TRUE(click_replacement_row(*desk, window, kBomb, kBomb - 1));
    pid_t hung = 0;
    ASSERT_TRUE(wait_until([&] { return (hung = std::atoi(read_text(dir + "/hung").c_str())) > 0; },
                           kPatience))
        << program->log();
    // The pointer is over the settings window: the new row animates there, counted on the
    // server, while the tool still hangs.
    // Whichever row the click gave the arrow (the list's rows are found from its highlight),
    // one of its pictures after another.
    std::map<int, std::set<int>> seen;
    std::vector<std::vector<Frame>> rows;
    for (int row = 0; row < NUM_ANIMS; ++row)
        rows.push_back(frames_of(row));
    EXPECT_TRUE(wait_until(
        [&] {
            CursorImage shown = desk->screen_cursor();
            for (int row = 1; row < NUM_ANIMS; ++row) {
                int frame = frame_on_screen(shown, rows[static_cast<size_t>(row)]);
                if (frame >= 0 && seen[row].insert(frame).second && seen[row].size() >= 4)
                    return true;
            }
            return false;
        },
        kPatience))
        << seen.size() << " rows seen";
    EXPECT_TRUE(process_runs(hung)) << "the tool was ended before the frames were counted";
    EXPECT_EQ(dconf_read(), "'" + first + "'\n");

    program->signal(SIGKILL);
    EXPECT_EQ(program->wait_exit(kPatience), std::optional<int>(128 + SIGKILL));
    EXPECT_TRUE(wait_until([&] { return !process_runs(hung); }, kPatience))
        << "the tool's child outlived Tavirune";
    Program restore(config, dir + "/restore.log", false, {"--restore"});
    ASSERT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_EQ(dconf_read(), "'DMZ-Black'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

// `tavirune --restore <&- >&-`, as a launcher may start it: the tools it runs still get their
// own standard streams, so the setting is read and put back, not taken for unset.
TEST_F(GnomeThemeTest, RestoreWithItsStandardStreamsClosedPutsTheSettingBack) {
    gsettings_set("DMZ-White");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto killed = start("killed");
    std::string ours = wait_for_our_theme();
    ASSERT_FALSE(ours.empty()) << killed->log();
    killed->signal(SIGKILL);
    killed->wait_exit(kPatience);
    Program restore(config, dir + "/restore.log", false,
                    {"-c", "exec \"$0\" --restore <&- >&-", TAVIRUNE_BINARY}, "/bin/sh");
    ASSERT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_EQ(dconf_read(), "'DMZ-White'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

// Two copies of one user on two displays: the one that has theme mode keeps it, whichever
// ends first. The second runs in a process namespace of its own, as a copy on another machine
// that shares the home folder would: it cannot see the first one's process.
TEST_F(GnomeThemeTest, TwoCopiesOnTwoDisplaysLeaveThemeModeToTheFirstInBothEndOrders) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a process namespace needs root here";
    XvfbServer other_server;
    ASSERT_TRUE(other_server.ok());
    tavirune::x11test::TestDesk other_desk(other_server.display());
    ASSERT_TRUE(other_desk.ok());
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    for (bool first_ends_first : {true, false}) {
        SCOPED_TRACE(first_ends_first ? "the first ends first" : "the second ends first");
        gsettings_set("DMZ-Black");
        auto first = start("first");
        std::string ours = wait_for_our_theme();
        ASSERT_FALSE(ours.empty()) << first->log();
        std::string display = std::getenv("DISPLAY");
        setenv("DISPLAY", other_server.display().c_str(), 1);
        auto second = std::make_unique<Program>(
            config, dir + "/second.log", true,
            std::vector<std::string>{"--pid", "--fork", "--kill-child=SIGTERM", TAVIRUNE_BINARY},
            "/usr/bin/unshare");
        setenv("DISPLAY", display.c_str(), 1);
        ASSERT_TRUE(wait_until(
            [&] { return second->log().find("another copy of Tavirune") != std::string::npos; },
            kPatience))
            << second->log();
        // Up, with its window (and its handlers: the first process of a namespace takes no
        // signal it has no handler for).
        ASSERT_TRUE(wait_until([&] { return other_desk.find_window("TaviRune", "Tavirune") != 0; },
                               kPatience));
        EXPECT_EQ(dconf_read(), "'" + ours + "'\n");
        EXPECT_TRUE(fs::exists(icons + "/" + ours));
        auto end_second = [&] {
            // unshare waits for the copy it started, which is its one child.
            std::string id = std::to_string(second->pid());
            pid_t copy = std::atoi(read_text("/proc/" + id + "/task/" + id + "/children").c_str());
            ASSERT_GT(copy, 0);
            kill(copy, SIGTERM);
            EXPECT_EQ(second->wait_exit(kPatience), std::optional<int>(0)) << second->log();
        };
        if (!first_ends_first) {
            end_second();
            EXPECT_EQ(dconf_read(), "'" + ours + "'\n");
            EXPECT_TRUE(fs::exists(icons + "/" + ours));
            EXPECT_TRUE(fs::exists(record()));
        }
        first->signal(SIGTERM);
        ASSERT_EQ(first->wait_exit(kPatience), std::optional<int>(0)) << first->log();
        EXPECT_EQ(dconf_read(), "'DMZ-Black'\n");
        if (first_ends_first)
            end_second();
        EXPECT_EQ(dconf_read(), "'DMZ-Black'\n");
        EXPECT_TRUE(our_folders().empty());
        EXPECT_FALSE(fs::exists(record()));
    }
}

TEST_F(GnomeThemeTest, ARecordThatCannotBeReadWholeIsLeftAloneAndSoIsTheSetting) {
    gsettings_set("DMZ-White");
    const std::string cut = "tavirune cursor theme record 2\npid 1\ndesktop gnome\nset 444d";
    std::ofstream(record()) << cut;
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto program = start();
    ASSERT_TRUE(
        wait_until([&] { return program->log().find("cannot be read whole") != std::string::npos; },
                   kPatience))
        << program->log();
    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(dconf_read(), "'DMZ-White'\n");
    EXPECT_EQ(read_text(record()), cut);
    EXPECT_TRUE(our_folders().empty());
}

TEST_F(GnomeThemeTest, ASettingThatCannotBeReadIsLeftAsItIs) {
    // gsettings is there, dconf is not: the user's own value cannot be told from the default.
    std::string bin = dir + "/bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/gsettings", bin + "/gsettings");
    gsettings_set("DMZ-White");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    std::string path = std::getenv("PATH");
    setenv("PATH", bin.c_str(), 1);
    auto program = start();
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(wait_until(
        [&] { return program->log().find("cannot read the gnome") != std::string::npos; },
        kPatience))
        << program->log();
    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(dconf_read(), "'DMZ-White'\n");
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_TRUE(our_folders().empty());
}

// An administrator's default for the cursor theme, in a system database that the session's
// dconf profile names after the user's own (as /etc/dconf/db/local is named), and the user's
// key unset.
class GnomeSystemDefaultTest : public GnomeThemeTest {
protected:
    std::string session_profile() override {
        std::string keys = dir + "/system-db.d";
        fs::create_directories(keys);
        std::ofstream(keys + "/00-cursor") << "[org/gnome/desktop/interface]\n"
                                              "cursor-theme='DMZ-Black'\n";
        std::string db = dir + "/system-db";
        EXPECT_TRUE(run_tool({"dconf", "compile", db, keys}).ok());
        std::string profile = dir + "/session.profile";
        std::ofstream(profile) << "user-db:user\nfile-db:" << db << "\n";
        std::ofstream(dir + "/user-only.profile") << "user-db:user\n";
        return profile;
    }

    // What the user's own database holds, the system's left out.
    std::string users_own() {
        return run_tool({"dconf", "read", kPath}, 5000,
                        {{"DCONF_PROFILE=" + dir + "/user-only.profile"}, ""})
            .output;
    }
};

TEST_F(GnomeSystemDefaultTest, TheSystemsDefaultIsNeverWrittenAsTheUsersOwn) {
    ASSERT_EQ(users_own(), "");
    ASSERT_EQ(gsettings_get(), "'DMZ-Black'\n") << "the system database is not in the profile";
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    auto program = start();
    std::string name = wait_for_our_theme();
    ASSERT_FALSE(name.empty()) << program->log();
    // The theme inherits what the desktop shows: the system's default.
    EXPECT_NE(read_text(icons + "/" + name + "/index.theme").find("Inherits=DMZ-Black\n"),
              std::string::npos);
    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
    EXPECT_EQ(users_own(), "") << "the system's default was written into the user's database";
    EXPECT_EQ(gsettings_get(), "'DMZ-Black'\n");
    EXPECT_TRUE(our_folders().empty());
    EXPECT_FALSE(fs::exists(record()));
}

// --- KDE Plasma's settings file ------------------------------------------------------------

bool have_plasma_tools() {
    using platform::posix::tool_on_path;
    return tool_on_path("dbus-run-session") && tool_on_path("plasma-apply-cursortheme") &&
           tool_on_path("kreadconfig5") && tool_on_path("kwriteconfig5") && tool_on_path("gdbus");
}

// A user's Plasma session without KWin: its own home and kcminputrc, a folder of
// $XDG_CONFIG_DIRS with the system's kcminputrc, a session bus, and Xvfb, which Plasma's tools
// fall back to. A service on the bus that only writes down its XCURSOR_THEME shows the
// environment that the bus starts programs with.
class KdeThemeTest : public XvfbTest {
protected:
    void SetUp() override {
        if (!have_plasma_tools())
            GTEST_SKIP() << "dbus-run-session, gdbus or Plasma's tools are not installed";
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        config = dir + "/config";
        system_config = dir + "/xdg";
        icons = dir + "/home/.icons";
        std::string run = dir + "/run";
        for (const std::string& folder : {config + "/tavirune", system_config, run})
            fs::create_directories(folder);
        chmod(run.c_str(), 0700);
        // It fails on purpose, so that the bus starts it again at the next call.
        std::string report = dir + "/launch-environment.sh";
        std::ofstream(report) << "#!/bin/sh\nprintf %s \"$XCURSOR_THEME\" > " << dir
                              << "/launch.tmp && mv " << dir << "/launch.tmp " << dir
                              << "/launch\nexit 1\n";
        chmod(report.c_str(), 0755);
        std::string services = run + "/dbus-1/services";
        fs::create_directories(services);
        std::ofstream(services + "/org.tavirune.LaunchEnvironment.service")
            << "[D-BUS Service]\nName=org.tavirune.LaunchEnvironment\nExec=" << report << "\n";
        unsetenv("XCURSOR_PATH");
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", system_config.c_str(), 1);
        setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_bus =
            std::make_unique<SessionBus>(tavirune::x11test::Variables{{"HOME", dir + "/home"},
                                                                      {"XDG_CONFIG_HOME", config},
                                                                      {"XDG_RUNTIME_DIR", run},
                                                                      {"PATH", "/usr/bin:/bin"}},
                                         dir + "/session-bus.log");
        ASSERT_TRUE(m_bus->ok()) << "no session bus: " << read_text(dir + "/session-bus.log");
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().c_str(), 1);
    }

    void TearDown() override {
        m_bus.reset();
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_CONFIG_DIRS",
                                 "DBUS_SESSION_BUS_ADDRESS"})
            unsetenv(name);
        XvfbTest::TearDown();
    }

    std::string user_file() const { return config + "/kcminputrc"; }

    // What the user's own kcminputrc says, as Plasma's tool reads that file alone (it prints
    // an empty line for no key).
    std::string users_own() {
        std::string value = run_tool({"kreadconfig5", "--file", user_file(), "--group", "Mouse",
                                      "--key", "cursorTheme"})
                                .output;
        return value.substr(0, value.find('\n'));
    }

    std::string wait_for_our_theme() {
        std::string name;
        wait_until(
            [&] {
                name = users_own();
                return name.rfind("Tavirune-", 0) == 0;
            },
            kPatience);
        return name.rfind("Tavirune-", 0) == 0 ? name : "";
    }

    // The XCURSOR_THEME that a program the bus starts now gets.
    std::optional<std::string> launch_theme() {
        std::string file = dir + "/launch";
        fs::remove(file);
        // A call starts the service; the answer (a failure: it never takes its name) does
        // not matter.
        run_tool({"dbus-send", "--session", "--dest=org.tavirune.LaunchEnvironment", "/",
                  "org.tavirune.Ping"});
        if (!wait_until([&] { return fs::exists(file); }, kPatience))
            return std::nullopt;
        return read_text(file);
    }

    // Waits until Plasma's tool has chosen our theme all through: the launch environment
    // names it, and the tool has ended (Tavirune then runs no tool at all). Plasma's tool goes
    // on for a while after it has written the setting.
    void wait_until_chosen(const Program& program, const std::string& ours) {
        EXPECT_TRUE(wait_until([&] { return launch_theme() == ours; }, kPatience))
            << "the programs the session starts do not get our theme";
        std::string children = "/proc/" + std::to_string(program.pid()) + "/task/" +
                               std::to_string(program.pid()) + "/children";
        EXPECT_TRUE(wait_until([&] { return read_text(children).empty(); }, kPatience));
    }

    // The theme folders that still hold a picture of ours. Plasma hands the chosen theme's
    // name to the programs it starts, so each of ours stays after the run as the user's theme
    // under that name: every cursor in it a link to the user's own.
    std::vector<std::string> our_folders() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(icons, ec)) {
            for (const auto& cursor : fs::directory_iterator(entry.path() / "cursors", ec)) {
                if (!fs::is_symlink(cursor.symlink_status())) {
                    names.push_back(entry.path().filename().string());
                    break;
                }
            }
        }
        return names;
    }

    std::string record() const {
        return config + "/tavirune/" + platform::cursortheme::kRecordName;
    }

    std::string config;
    std::string system_config;
    std::string icons;

private:
    std::unique_ptr<SessionBus> m_bus;
};

// Whatever the user's setting holds goes back exactly, into the user's own file: a system
// default is not the user's; Plasma's own default written out stays written; a theme that was
// uninstalled meanwhile is still the user's choice. The launch environment gets the theme
// Tavirune started with again.
TEST_F(KdeThemeTest, TheUsersOwnSettingIsPutBackExactly) {
    struct Case {
        const char* what;
        const char* system_file;  // the kcminputrc of $XDG_CONFIG_DIRS, if any
        const char* user_file;
        const char* inherits;  // the theme ours inherits: what Plasma showed
        const char* after;     // the user's setting after the end ("" for no key)
    };
    const Case cases[] = {
        {"a system default, nothing of the user's", "[Mouse]\ncursorTheme=DMZ-Black\n",
         "[Mouse]\ncursorSize=32\n", "DMZ-Black", ""},
        {"Plasma's default, set by the user", nullptr, "[Mouse]\ncursorTheme=breeze_cursors\n",
         "breeze_cursors", "breeze_cursors"},
        {"a theme no longer installed", nullptr, "[Mouse]\ncursorTheme=GoneCursors\n",
         "GoneCursors", "GoneCursors"},
    };
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(system_config + "/kcminputrc", ec);
        if (c.system_file != nullptr)
            std::ofstream(system_config + "/kcminputrc") << c.system_file;
        std::ofstream(user_file()) << c.user_file;
        auto program =
            std::make_unique<Program>(config, dir + "/run-" + std::to_string(++run) + ".log");
        std::string ours = wait_for_our_theme();
        ASSERT_FALSE(ours.empty()) << program->log();
        EXPECT_NE(read_text(icons + "/" + ours + "/index.theme")
                      .find("Inherits=" + std::string(c.inherits) + "\n"),
                  std::string::npos);
        wait_until_chosen(*program, ours);
        program->signal(SIGTERM);
        ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
        EXPECT_EQ(users_own(), c.after);
        if (*c.after == '\0') {
            EXPECT_EQ(read_text(user_file()).find("cursorTheme"), std::string::npos)
                << read_text(user_file());
        }
        EXPECT_FALSE(fs::exists(record()));
        EXPECT_EQ(our_folders(), std::vector<std::string>());
        EXPECT_EQ(launch_theme(), std::optional<std::string>("tavitest"));
    }
}

// The writer fails at the end: the setting, which names our theme, stays with the record and
// the theme, and `tavirune --restore` puts the user's value back once the writer works.
TEST_F(KdeThemeTest, AWriterThatFailsKeepsTheRecordForRestore) {
    std::string bin = dir + "/failing-bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/kwriteconfig5") << "#!/bin/sh\nexit 1\n";
    chmod((bin + "/kwriteconfig5").c_str(), 0755);
    std::ofstream(user_file()) << "[Mouse]\ncursorTheme=DMZ-Black\n";
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    Program program(config, dir + "/tavirune.log");
    setenv("PATH", path.c_str(), 1);
    std::string ours = wait_for_our_theme();
    ASSERT_FALSE(ours.empty()) << program.log();
    wait_until_chosen(program, ours);
    program.signal(SIGTERM);
    ASSERT_EQ(program.wait_exit(kPatience), std::optional<int>(5)) << program.log();
    EXPECT_NE(program.log().find("keeps it"), std::string::npos) << program.log();
    EXPECT_EQ(users_own(), ours);
    EXPECT_TRUE(fs::exists(record()));
    EXPECT_TRUE(fs::exists(icons + "/" + ours)) << "the theme the setting names went";

    Program restore(config, dir + "/restore.log", false, {"--restore"});
    ASSERT_EQ(restore.wait_exit(kPatience), std::optional<int>(0)) << restore.log();
    EXPECT_EQ(users_own(), "DMZ-Black");
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(our_folders(), std::vector<std::string>());
}

// The session bus stops answering before the end: the notifications get nowhere, but the
// user's value is written all the same, and that decides. SIGTERM still ends Tavirune in time.
TEST_F(KdeThemeTest, ABusThatDoesNotAnswerDoesNotStopThePutBack) {
    std::ofstream(user_file()) << "[Mouse]\ncursorTheme=DMZ-Black\n";
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    Program program(config, dir + "/tavirune.log");
    std::string ours = wait_for_our_theme();
    ASSERT_FALSE(ours.empty()) << program.log();
    wait_until_chosen(program, ours);
    pid_t daemon = bus_daemon();
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(kill(daemon, SIGSTOP), 0);
    auto asked = std::chrono::steady_clock::now();
    program.signal(SIGTERM);
    std::optional<int> code = program.wait_exit(std::chrono::seconds(15));
    auto took = std::chrono::steady_clock::now() - asked;
    kill(daemon, SIGCONT);
    ASSERT_EQ(code, std::optional<int>(0)) << program.log();
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(users_own(), "DMZ-Black");
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(our_folders(), std::vector<std::string>());
}

// --- A desktop Tavirune does not know ----------------------------------------------------

class UnknownDesktopThemeTest : public ThemeExportTest {
protected:
    void TearDown() override {
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"})
            unsetenv(name);
        ThemeExportTest::TearDown();
    }
};

TEST_F(UnknownDesktopThemeTest, GetsTheThemeAndOneLineOnHowToChooseIt) {
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    setenv("XDG_CURRENT_DESKTOP", "Elsewhere", 1);
    unsetenv("XCURSOR_PATH");
    setenv("HOME", (dir + "/home").c_str(), 1);
    unsetenv("SWAYSOCK");
    unsetenv("HYPRLAND_INSTANCE_SIGNATURE");
    tavirune::test::WriteSettings(config + "/tavirune", {kBomb, 0, 0, 0, 0, 0, 0});
    Program running(config, dir + "/tavirune.log");
    std::string theme = dir + "/home/.icons/Tavirune";
    ASSERT_TRUE(
        wait_until([&] { return running.output().find(theme) != std::string::npos; }, kPatience))
        << running.log();
    std::string said = running.output();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("\"Tavirune\""), std::string::npos) << said;
    EXPECT_TRUE(file_shows_row(theme + "/cursors/left_ptr", kBomb));
    running.signal(SIGTERM);
    ASSERT_EQ(running.wait_exit(kPatience), std::optional<int>(0)) << running.log();
    EXPECT_FALSE(fs::exists(theme));
}

// --- Which row a shape block shows --------------------------------------------------------

constexpr int kRotateWE = 19;  // the same six pictures as Rotate N/S, three frames apart
constexpr int kRotateNS = 20;

// A shape block holding frame k of a row, as the engine writes it.
platform::ShapeBlock block_of(int row, int k) {
    std::optional<platform::CursorPicture> picture = platform::theme::frame_picture(row, k);
    EXPECT_TRUE(picture);
    return picture ? platform::ShapeBlock::of(*picture) : platform::ShapeBlock{};
}

TEST(DesktopThemeChoices, ShapeBlocksTellTheRowEvenWhereTwoRowsShareAPicture) {
    fs::path scratch = fs::temp_directory_path() / ("tavirune-choices-" + std::to_string(getpid()));
    platform::cursortheme::DesktopTheme theme(nullptr, scratch.string(), scratch.string());
    platform::ShapeBlock captured = block_of(kBomb, 0);
    captured.header.xHotSpot ^= 1;  // the user's own arrow, not a picture of ours
    theme.note_captured(0, captured);
    theme.shape_changed(0, captured);
    EXPECT_EQ(theme.choices()[0], 0);

    // The Bomb on the arrow at frame 5; then the vertical arrow gets Rotate N/S, which writes
    // the shared frame 5: the very picture of frame 2 of Rotate W/E.
    theme.shape_changed(0, block_of(kBomb, 5));
    EXPECT_EQ(theme.choices()[0], kBomb);
    ASSERT_EQ(block_of(kRotateNS, 5), block_of(kRotateWE, 2));
    theme.shape_changed(4, block_of(kRotateNS, 5));
    EXPECT_EQ(theme.choices()[4], kRotateNS);
    // Its own frames as the tick steps them keep it there.
    for (int k = 0; k < 6; ++k) {
        theme.shape_changed(4, block_of(kRotateNS, k));
        EXPECT_EQ(theme.choices()[4], kRotateNS) << "frame " << k;
    }
    // The horizontal arrow gets Rotate W/E at the shared frame 2.
    theme.shape_changed(0, block_of(kBomb, 2));
    theme.shape_changed(3, block_of(kRotateWE, 2));
    EXPECT_EQ(theme.choices()[3], kRotateWE);
    // Back to the user's own.
    theme.shape_changed(0, captured);
    EXPECT_EQ(theme.choices()[0], 0);
}

TEST(DesktopThemeChoices, TheDesktopComesFromXdgCurrentDesktopWhenItsToolIsThere) {
    using platform::cursortheme::detect_desktop;
    auto name = [] {
        const platform::cursortheme::DesktopRow* row = detect_desktop();
        return std::string(row != nullptr ? row->name : "none");
    };
    unsetenv("SWAYSOCK");
    unsetenv("HYPRLAND_INSTANCE_SIGNATURE");
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    EXPECT_EQ(name(), platform::posix::tool_on_path("gsettings") ? "gnome" : "none");
    setenv("XDG_CURRENT_DESKTOP", "Elsewhere", 1);
    EXPECT_EQ(name(), "none");
    // A desktop whose tool is missing is treated as unknown.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    EXPECT_EQ(name(), "none");
    setenv("PATH", path.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
