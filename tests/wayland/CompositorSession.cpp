// SPDX-License-Identifier: MIT
// Real compositors' sessions for the tests of theme mode: GNOME Shell and KWin, headless.
#include "tests/wayland/CompositorSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/Text.h"
#include "platform/gdi/Png.h"
#include "tests/support/Scenario.h"

namespace tavirune::waylandtest {

namespace {

namespace fs = std::filesystem;
using tavirune::x11test::ChildSetup;
using tavirune::x11test::Environment;
using tavirune::x11test::kPatience;
using tavirune::x11test::Pipes;
using tavirune::x11test::run_to_end;
using tavirune::x11test::wait_until;

// A compositor's start-up, a screenshot or a D-Bus call can take long on a busy machine with
// a sanitizer build beside it; every wait ends as soon as its condition holds.
constexpr std::chrono::seconds kStartLimit{180};
constexpr std::chrono::seconds kAnswerLimit{60};

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The end of a log, for a message.
std::string tail_of(const std::string& path) {
    std::string text = read_text(path);
    return text.size() > 3000 ? "..." + text.substr(text.size() - 3000) : text;
}

// The helper's first line, once it comes; nothing when the helper or the compositor ends first
// or nothing comes in time.
std::optional<std::string> first_line(ChildProcess& helper, ChildProcess& compositor) {
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline && compositor.running()) {
        if (std::optional<std::string> line = helper.hear(std::chrono::seconds(1)))
            return line;
        if (!helper.running())
            return std::nullopt;
    }
    return std::nullopt;
}

Variables without(Variables variables, const std::string& name) {
    std::erase_if(variables, [&](const auto& variable) { return variable.first == name; });
    return variables;
}

std::string source_file(const std::string& name) {
    return std::string(TAVIRUNE_SOURCE_DIR) + "/tests/wayland/" + name;
}

}  // namespace

CompositorSession::CompositorSession(const std::string& name) : m_name(name) {}

CompositorSession::~CompositorSession() = default;

std::string CompositorSession::start() {
    m_output = tavirune::test::TestDirectory("wayland-" + m_name);
    m_scratch = std::make_unique<ScratchFolder>(m_name);
    if (m_scratch->path().empty())
        return "cannot make a folder under /tmp";
    m_home = m_scratch->path() + "/home";
    m_runtime = m_scratch->path() + "/run";
    if (!make_folder_for(m_home, std::nullopt, 0700) ||
        !make_folder_for(m_runtime, std::nullopt, 0700))
        return "cannot make the session's folders in " + m_scratch->path();
    m_xvfb = std::make_unique<XvfbServer>();
    if (!m_xvfb->ok())
        return "Xvfb did not start";
    m_desk = std::make_unique<TestDesk>(m_xvfb->display());
    if (!m_desk->ok())
        return "cannot connect to " + m_xvfb->display();
    m_bus = std::make_unique<SessionBus>(
        Variables{{"HOME", m_home}, {"PATH", "/usr/bin:/bin"}, {"XDG_RUNTIME_DIR", m_runtime}},
        m_output + "/session-bus.log");
    if (!m_bus->ok())
        return "no session bus: " + tail_of(m_output + "/session-bus.log");
    return start_compositor();
}

Variables CompositorSession::session(bool with_display) const {
    // XDG_CACHE_HOME too: Mesa, which the compositors and the programs draw with, looks up
    // the home folder in the password database, not in HOME, for a cache of its shaders.
    Variables variables = {{"HOME", m_home},
                           {"XDG_CACHE_HOME", m_home + "/.cache"},
                           {"PATH", "/usr/local/bin:/usr/bin:/bin"},
                           {"XDG_RUNTIME_DIR", m_runtime},
                           {"DBUS_SESSION_BUS_ADDRESS", m_bus ? m_bus->address() : ""},
                           {"WAYLAND_DISPLAY", kWaylandDisplay},
                           {"XDG_SESSION_TYPE", "wayland"}};
    for (const auto& variable : desktop_variables())
        variables.push_back(variable);
    if (with_display && m_xvfb)
        variables.emplace_back("DISPLAY", m_xvfb->display());
    return variables;
}

ToolRun CompositorSession::tool(const std::vector<std::string>& argv, bool with_display) {
    ChildSetup setup(argv, m_output + "/tool-" + fs::path(argv[0]).filename().string() + ".log");
    setup.environment = session(with_display);
    setup.base = Environment::kOnly;
    return run_to_end(setup, kAnswerLimit);
}

std::string CompositorSession::ask(ChildProcess& helper, const std::string& command) {
    helper.say(command);
    return helper.hear(kAnswerLimit).value_or("");
}

std::unique_ptr<ChildProcess> CompositorSession::start_helper(const std::string& name,
                                                              const std::vector<std::string>& argv,
                                                              const Variables& environment) {
    ChildSetup setup(argv, m_output + "/" + name + ".log");
    setup.environment = environment;
    setup.base = Environment::kOnly;
    setup.pipes = Pipes::kBoth;
    return std::make_unique<ChildProcess>(setup);
}

// --- GNOME Shell ---------------------------------------------------------------------------

bool GnomeShellSession::installed() {
    return access("/usr/bin/gnome-shell", X_OK) == 0;
}

GnomeShellSession::~GnomeShellSession() {
    // The driver first: it ends its remote desktop session while the shell still runs.
    m_driver.reset();
    m_shell.reset();
    m_system_bus.reset();
}

Variables GnomeShellSession::desktop_variables() const {
    return {{"XDG_CURRENT_DESKTOP", "GNOME"}};
}

std::string GnomeShellSession::start_compositor() {
    // The user's cursor size: the pictures are compared at the size they are drawn.
    if (!tool({"gsettings", "set", "org.gnome.desktop.interface", "cursor-size", "32"}).ok())
        return "gsettings cannot set the cursor size: " + tail_of(m_output + "/tool-gsettings.log");
    // The pointer is moved from the top-left corner, where the hot corner would open the
    // overview over the programs' windows.
    if (!tool({"gsettings", "set", "org.gnome.desktop.interface", "enable-hot-corners", "false"})
             .ok())
        return "gsettings cannot turn the hot corner off: " +
               tail_of(m_output + "/tool-gsettings.log");

    ChildSetup system_bus({"dbus-daemon", "--session", "--nofork",
                           "--address=unix:path=" + m_runtime + "/system-bus", "--print-address=1"},
                          m_output + "/system-bus.log");
    system_bus.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", m_home}};
    system_bus.base = Environment::kOnly;
    system_bus.pipes = Pipes::kOutput;
    m_system_bus = std::make_unique<ChildProcess>(system_bus);
    std::string system_address = m_system_bus->hear(kPatience).value_or("");
    if (system_address.rfind("unix:", 0) != 0)
        return "no second bus: " + tail_of(m_output + "/system-bus.log");

    // GNOME Shell 43 can hang for good while it starts: it starts ibus-daemon with
    // GLib.spawn_async and a child set-up written in JavaScript, which the forked child runs;
    // when another of the shell's threads held GObject's type lock at the fork, the child
    // waits for it forever and the shell for the child (seen under load in about one start of
    // five; the stacks of both are in the closing note of the change that added this). A user
    // logs in again; the test starts the shell again, and keeps each attempt's log.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        std::string problem = start_shell(system_address);
        if (problem.empty())
            break;
        m_driver.reset();
        m_shell.reset();
        for (const char* log : {"gnome-shell", "driver"}) {
            std::error_code ec;
            fs::rename(m_output + "/" + log + ".log",
                       m_output + "/" + log + "-attempt-" + std::to_string(attempt) + ".log", ec);
        }
        if (attempt == kAttempts)
            return problem;
        std::cout << "[ note     ] " << problem << "; started again" << std::endl;
    }
    PointerPlace arrow = arrow_place();
    if (!move_pointer(arrow.x, arrow.y))
        return "the pointer does not move: " + tail_of(m_output + "/driver.log");
    return "";
}

std::string GnomeShellSession::start_shell(const std::string& system_address) {
    // Without logind, mutter uses its own stand-in only when /run/systemd says that systemd
    // is not running: the shell gets an empty one in a mount namespace of its own.
    ChildSetup shell({"unshare", "-m", "sh", "-c",
                      "if [ -d /run/systemd ]; then mount -t tmpfs none /run/systemd || exit 1; "
                      "fi; exec gnome-shell --headless --wayland --no-x11 --unsafe-mode "
                      "--virtual-monitor " +
                          std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                          " --wayland-display " + kWaylandDisplay},
                     m_output + "/gnome-shell.log");
    shell.environment = without(without(session(false), "WAYLAND_DISPLAY"), "DISPLAY");
    shell.environment.emplace_back("DBUS_SYSTEM_BUS_ADDRESS", system_address);
    shell.base = Environment::kOnly;
    m_shell = std::make_unique<ChildProcess>(shell);

    m_driver = start_helper(
        "driver", {"/usr/bin/python3", source_file("session_driver.py"), "gnome"}, session());
    if (first_line(*m_driver, *m_shell) != std::optional<std::string>("ready"))
        return "GNOME Shell did not come up: " + tail_of(m_output + "/gnome-shell.log") +
               tail_of(m_output + "/driver.log");
    return "";
}

PointerPlace GnomeShellSession::arrow_place() const {
    // The desktop's background, with no window open: the shell's own cursor.
    return {"the desktop", 300, 200, 0};
}

std::vector<PointerPlace> GnomeShellSession::edges() const {
    // mutter asks the theme for its window edges' names (top_side, left_side) through the
    // same call that a window edge makes.
    PointerPlace arrow = arrow_place();
    return {{"top_side (Meta.Cursor.NORTH_RESIZE)", arrow.x, arrow.y, 4},
            {"left_side (Meta.Cursor.WEST_RESIZE)", arrow.x, arrow.y, 3}};
}

bool GnomeShellSession::show_edge(const PointerPlace& edge) {
    return move_pointer(edge.x, edge.y) &&
           ask(*m_driver, edge.std_index == 4 ? "cursor NORTH_RESIZE" : "cursor WEST_RESIZE") ==
               "ok";
}

void GnomeShellSession::leave_edge() {
    ask(*m_driver, "cursor DEFAULT");
}

bool GnomeShellSession::move_pointer(int x, int y) {
    std::string where = std::to_string(x) + " " + std::to_string(y);
    return ask(*m_driver, "to " + where) == "ok " + where;
}

std::optional<Surface> GnomeShellSession::screenshot(const std::string& name, bool with_pointer) {
    std::string path = m_output + "/" + name + ".png";
    if (ask(*m_driver, "shot " + path + (with_pointer ? " 1" : " 0")) != "ok")
        return std::nullopt;
    return platform::gdi::read_png(path);
}

bool GnomeShellSession::choose_theme(const std::optional<std::string>& theme) {
    if (theme)
        return tool({"gsettings", "set", "org.gnome.desktop.interface", "cursor-theme", *theme})
            .ok();
    return tool({"gsettings", "reset", "org.gnome.desktop.interface", "cursor-theme"}).ok();
}

std::optional<std::string> GnomeShellSession::chosen_theme() {
    // dconf tells an unset key from one set to the default.
    ToolRun read = tool({"dconf", "read", "/org/gnome/desktop/interface/cursor-theme"});
    if (!read.ok())
        return "?";
    std::string value(platform::trimmed(read.output));
    if (value.empty())
        return std::nullopt;
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.substr(1, value.size() - 2);
    return value;
}

// --- KWin ----------------------------------------------------------------------------------

bool KwinSession::installed() {
    return access("/usr/bin/kwin_wayland", X_OK) == 0;
}

KwinSession::~KwinSession() {
    m_driver.reset();
    m_windows.reset();
    m_pointer.reset();
    m_kwin.reset();
}

Variables KwinSession::desktop_variables() const {
    // As Plasma's start-up sets them.
    return {
        {"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_FULL_SESSION", "true"}, {"KDE_SESSION_VERSION", "5"}};
}

namespace {

// Where the test windows go: "back" fills the screen, "front" stands on it; the pointer's
// places are on and around the front one.
constexpr int kFrontX = 200, kFrontY = 150, kFrontWidth = 600, kFrontHeight = 400;
constexpr uint32_t kBackColour = 0x3C78B4, kFrontColour = 0xB4783C;

const char kPlaceWindows[] = R"(// Places the test windows and raises the front one.
var places = {
    back: {x: 0, y: 0, width: %W%, height: %H%},
    front: {x: %FX%, y: %FY%, width: %FW%, height: %FH%}
};
var clients = workspace.clientList();
for (var i = 0; i < clients.length; i++) {
    var place = places[clients[i].caption];
    if (place)
        clients[i].frameGeometry = place;
}
for (var i = 0; i < clients.length; i++) {
    if (clients[i].caption == "front")
        workspace.activeClient = clients[i];
}
)";

std::string place_windows_script() {
    std::string script = kPlaceWindows;
    const std::pair<const char*, int> values[] = {
        {"%W%", kScreenWidth}, {"%H%", kScreenHeight}, {"%FX%", kFrontX},
        {"%FY%", kFrontY},     {"%FW%", kFrontWidth},  {"%FH%", kFrontHeight},
    };
    for (const auto& [key, value] : values) {
        for (size_t at = script.find(key); at != std::string::npos; at = script.find(key))
            script.replace(at, std::string(key).size(), std::to_string(value));
    }
    return script;
}

}  // namespace

std::string KwinSession::start_compositor() {
    if (std::string(TAVIRUNE_KWIN_FAKE_POINTER).empty())
        return "the KWin pointer helper was not built: its build needs wayland-scanner, "
               "libwayland-dev and plasma-wayland-protocols (scripts/setup.sh installs them)";
    // The user's cursor size: the pictures are compared at the size they are drawn (KWin
    // scales the nearest size to it).
    fs::create_directories(m_home + "/.config");
    std::ofstream(m_home + "/.config/kcminputrc") << "[Mouse]\ncursorSize=32\n";

    std::string kwin = m_scratch->path() + "/kwin_wayland";
    std::error_code ec;
    fs::copy_file("/usr/bin/kwin_wayland", kwin, ec);
    if (ec)
        return "cannot copy kwin_wayland: " + ec.message();
    chmod(kwin.c_str(), 0755);
    // KWin starts its Xwayland and then the program given to it, with the X display's
    // variables: here one that writes them down.
    std::string xwayland_file = m_scratch->path() + "/xwayland";
    ChildSetup setup(
        {kwin, "--virtual", "--width", std::to_string(kScreenWidth), "--height",
         std::to_string(kScreenHeight), "--no-lockscreen", "--no-global-shortcuts", "--socket",
         kWaylandDisplay, "--xwayland",
         "sh -c 'printf \"%s\\n%s\\n\" \"$DISPLAY\" \"$XAUTHORITY\" > " + xwayland_file +
             ".new && mv " + xwayland_file + ".new " + xwayland_file + "'"},
        m_output + "/kwin.log");
    setup.environment = without(without(session(false), "WAYLAND_DISPLAY"), "DISPLAY");
    // The tests' own helpers may move the pointer and take screenshots.
    setup.environment.emplace_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
    setup.environment.emplace_back("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1");
    setup.base = Environment::kOnly;
    m_kwin = std::make_unique<ChildProcess>(setup);
    std::string socket = m_runtime + "/" + kWaylandDisplay;
    if (!wait_until([&] { return fs::exists(socket) || !m_kwin->running(); }, kStartLimit) ||
        !m_kwin->running())
        return "KWin did not come up: " + tail_of(m_output + "/kwin.log");

    if (!wait_until([&] { return fs::exists(xwayland_file) || !m_kwin->running(); }, kStartLimit) ||
        !m_kwin->running())
        return "KWin's Xwayland did not come up: " + tail_of(m_output + "/kwin.log");
    std::ifstream xwayland(xwayland_file);
    std::string display, xauthority;
    std::getline(xwayland, display);
    std::getline(xwayland, xauthority);
    if (display.empty())
        return "KWin started its program without DISPLAY: " + tail_of(m_output + "/kwin.log");
    m_xwayland = {{"DISPLAY", display}, {"XAUTHORITY", xauthority}};

    m_pointer = start_helper("fake-pointer", {TAVIRUNE_KWIN_FAKE_POINTER}, session(false));
    if (first_line(*m_pointer, *m_kwin) != std::optional<std::string>("ready"))
        return "no pointer: " + tail_of(m_output + "/fake-pointer.log");
    m_windows = start_helper("windows", {"/usr/bin/python3", source_file("test_windows.py")},
                             session(false));
    if (first_line(*m_windows, *m_kwin) != std::optional<std::string>("shown"))
        return "the test windows did not show: " + tail_of(m_output + "/windows.log");
    m_driver = start_helper(
        "driver", {"/usr/bin/python3", source_file("session_driver.py"), "kwin"}, session());
    if (first_line(*m_driver, *m_kwin) != std::optional<std::string>("ready"))
        return "KWin does not answer on the bus: " + tail_of(m_output + "/driver.log");

    // The windows are in KWin's list a moment after they show: placed until they are.
    std::string script = m_scratch->path() + "/place-windows.js";
    std::ofstream(script) << place_windows_script();
    std::string ran;
    bool placed = wait_until(
        [&] {
            if ((ran = ask(*m_driver, "script " + script)) != "ok")
                return false;
            std::optional<Surface> bare = screenshot("placed", false);
            return bare && (bare->pixel(kFrontX + 300, kFrontY + 300) & 0xFFFFFF) == kFrontColour &&
                   (bare->pixel(100, kScreenHeight - 50) & 0xFFFFFF) == kBackColour;
        },
        kStartLimit);
    if (ran != "ok")
        return "KWin did not run the script that places the windows: " + ran;
    if (!placed)
        return "the test windows are not where KWin was told to put them (see placed.png)";
    PointerPlace arrow = arrow_place();
    if (!move_pointer(arrow.x, arrow.y))
        return "the pointer does not move: " + tail_of(m_output + "/fake-pointer.log");
    return "";
}

PointerPlace KwinSession::arrow_place() const {
    // The front window's title bar, which KWin draws (and the cursor over it) itself.
    return {"the title bar", kFrontX + 70, kFrontY + 8, 0};
}

std::vector<PointerPlace> KwinSession::edges() const {
    // Just outside the front window, where KWin's decoration resizes it (its top edge is the
    // title bar's, which moves the window).
    return {{"the front window's bottom edge", kFrontX + 300, kFrontY + kFrontHeight + 2, 4},
            {"the front window's left edge", kFrontX - 3, kFrontY + 200, 3}};
}

bool KwinSession::run_script(const std::string& name, const std::string& text) {
    std::string script = m_scratch->path() + "/" + name + ".js";
    std::ofstream(script) << text;
    return ask(*m_driver, "script " + script) == "ok";
}

bool KwinSession::raise_window(const std::string& title) {
    // A window is in KWin's list a moment after it shows: the caller sees in a screenshot
    // whether the script found it.
    std::string script =
        "var clients = workspace.clientList();\n"
        "for (var i = 0; i < clients.length; i++) {\n"
        "    if (clients[i].caption == \"" +
        title +
        "\") {\n"
        "        clients[i].frameGeometry = {x: " +
        std::to_string(kFrontX) + ", y: " + std::to_string(kFrontY) +
        ", width: " + std::to_string(kFrontWidth) + ", height: " + std::to_string(kFrontHeight) +
        "};\n"
        "        workspace.activeClient = clients[i];\n"
        "    }\n"
        "}\n";
    return run_script("raise", script);
}

PointerPlace KwinSession::app_place() const {
    return {"the middle of the front window", kFrontX + kFrontWidth / 2, kFrontY + kFrontHeight / 2,
            0};
}

bool KwinSession::show_edge(const PointerPlace& edge) {
    return move_pointer(edge.x, edge.y);
}

void KwinSession::leave_edge() {
    PointerPlace arrow = arrow_place();
    move_pointer(arrow.x, arrow.y);
}

bool KwinSession::move_pointer(int x, int y) {
    return ask(*m_pointer, "to " + std::to_string(x) + " " + std::to_string(y)) == "ok";
}

std::optional<Surface> KwinSession::screenshot(const std::string& name, bool with_pointer) {
    std::string path = m_output + "/" + name + ".png";
    if (ask(*m_driver, "shot " + path + (with_pointer ? " 1" : " 0")) != "ok")
        return std::nullopt;
    return platform::gdi::read_png(path);
}

bool KwinSession::choose_theme(const std::optional<std::string>& theme) {
    if (theme)
        return tool({"plasma-apply-cursortheme", *theme}).ok();
    // Back to the default: Plasma's own, and no setting of the user's.
    return tool({"plasma-apply-cursortheme", "breeze_cursors"}).ok() &&
           tool({"kwriteconfig5", "--file", "kcminputrc", "--group", "Mouse", "--key",
                 "cursorTheme", "--delete"})
               .ok();
}

std::optional<std::string> KwinSession::chosen_theme() {
    ToolRun read =
        tool({"kreadconfig5", "--file", "kcminputrc", "--group", "Mouse", "--key", "cursorTheme"});
    if (!read.ok())
        return "?";
    std::string value(platform::trimmed(read.output));
    if (value.empty())
        return std::nullopt;
    return value;
}

}  // namespace tavirune::waylandtest
