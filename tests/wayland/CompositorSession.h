// SPDX-License-Identifier: MIT
// A real compositor's session as a user has it, for the tests of theme mode: a private session
// bus, the compositor headless on it, an Xvfb standing in for XWayland (where Tavirune's own
// window goes), a pointer to move and screenshots that include it. GNOME Shell and KWin.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/wayland/WaylandKit.h"
#include "tests/x11/TestDesk.h"
#include "tests/x11/XvfbServer.h"

namespace tavirune::waylandtest {

using tavirune::x11test::TestDesk;
using tavirune::x11test::ToolRun;
using tavirune::x11test::XvfbServer;

// A place where the compositor draws a picture of its own: where the pointer goes, and which
// standard cursor (by the platform's index) it shows there.
struct PointerPlace {
    const char* label;
    int x;
    int y;
    int std_index;
};

class CompositorSession {
public:
    virtual ~CompositorSession();

    // Starts everything; empty when the session runs, otherwise what went wrong.
    std::string start();

    // The variables of the user's session, as Tavirune and the desktop's tools get them:
    // HOME, PATH, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, DISPLAY (the
    // Xvfb), XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE and what the desktop's own start-up sets;
    // no XCURSOR_PATH, XDG_DATA_HOME or XDG_CONFIG_HOME.
    Variables session(bool with_display = true) const;
    const std::string& home() const { return m_home; }
    std::string icons() const { return m_home + "/.icons"; }
    std::string settings_dir() const { return m_home + "/.config/tavirune"; }
    // The test's output folder: logs, screenshots.
    const std::string& output() const { return m_output; }
    TestDesk& desk() { return *m_desk; }

    // Where the compositor draws its own arrow, over a background with no black or white.
    virtual PointerPlace arrow_place() const = 0;
    // The window edges (or what the compositor shows for them) that the tests look at; each
    // is shown by show_edge and left again by leave_edge.
    virtual std::vector<PointerPlace> edges() const = 0;
    virtual bool show_edge(const PointerPlace& edge) = 0;
    virtual void leave_edge() = 0;

    virtual bool move_pointer(int x, int y) = 0;
    // The whole screen, with the pointer or without it, kept as output()/name.png.
    virtual std::optional<Surface> screenshot(const std::string& name, bool with_pointer) = 0;

    // The user's cursor theme setting: a theme, or nothing for unset (the desktop's default).
    virtual bool choose_theme(const std::optional<std::string>& theme) = 0;
    // What the setting holds; nothing when it is unset; "?" when it cannot be read.
    virtual std::optional<std::string> chosen_theme() = 0;

    // A tool run in the user's session, to its end.
    ToolRun tool(const std::vector<std::string>& argv, bool with_display = true);

protected:
    explicit CompositorSession(const std::string& name);

    // The compositor and what moves its pointer; empty when they run.
    virtual std::string start_compositor() = 0;
    // What the desktop's start-up sets besides the common variables.
    virtual Variables desktop_variables() const = 0;
    // A helper that answers one line for each command (the drivers); an empty line for a
    // helper that is gone or does not answer in time.
    static std::string ask(ChildProcess& helper, const std::string& command);
    std::unique_ptr<ChildProcess> start_helper(const std::string& name,
                                               const std::vector<std::string>& argv,
                                               const Variables& environment);

    std::string m_name;
    std::string m_output;
    std::unique_ptr<ScratchFolder> m_scratch;
    std::string m_home;
    std::string m_runtime;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<TestDesk> m_desk;
    std::unique_ptr<SessionBus> m_bus;
    static constexpr const char* kWaylandDisplay = "wayland-tavirune";
};

// GNOME Shell 43 headless in a mount namespace of its own where /run/systemd is empty (no
// logind here), with a second bus as the system bus; the pointer through mutter's remote
// desktop interface, screenshots through the shell's own.
class GnomeShellSession : public CompositorSession {
public:
    static constexpr const char* kName = "GnomeShell";
    static bool installed();
    GnomeShellSession() : CompositorSession(kName) {}
    ~GnomeShellSession() override;

    PointerPlace arrow_place() const override;
    std::vector<PointerPlace> edges() const override;
    bool show_edge(const PointerPlace& edge) override;
    void leave_edge() override;
    bool move_pointer(int x, int y) override;
    std::optional<Surface> screenshot(const std::string& name, bool with_pointer) override;
    bool choose_theme(const std::optional<std::string>& theme) override;
    std::optional<std::string> chosen_theme() override;

private:
    std::string start_compositor() override;
    // One start of the shell and its driver; empty when the driver says the shell is ready.
    std::string start_shell(const std::string& system_address);
    Variables desktop_variables() const override;

    std::unique_ptr<ChildProcess> m_system_bus;
    std::unique_ptr<ChildProcess> m_shell;
    std::unique_ptr<ChildProcess> m_driver;
};

// KWin 5.27 headless (--virtual, run from a copy of the binary without its file capability,
// which this kind of sandbox refuses), with its own Xwayland for the X11 programs of the tests
// (Tavirune's window still goes to the Xvfb); the pointer through KWin's fake-input protocol,
// two plain GTK windows as the background (KWin alone shows black), screenshots through KWin's
// own interface.
class KwinSession : public CompositorSession {
public:
    static constexpr const char* kName = "Kwin";
    static bool installed();
    KwinSession() : CompositorSession(kName) {}
    ~KwinSession() override;

    PointerPlace arrow_place() const override;
    std::vector<PointerPlace> edges() const override;
    bool show_edge(const PointerPlace& edge) override;
    void leave_edge() override;
    bool move_pointer(int x, int y) override;
    std::optional<Surface> screenshot(const std::string& name, bool with_pointer) override;
    bool choose_theme(const std::optional<std::string>& theme) override;
    std::optional<std::string> chosen_theme() override;

    // DISPLAY and XAUTHORITY of KWin's Xwayland.
    const Variables& xwayland() const { return m_xwayland; }
    // Puts the window with this title where the front window is, over it, and activates it;
    // its middle is at app_place().
    bool raise_window(const std::string& title);
    PointerPlace app_place() const;

private:
    std::string start_compositor() override;
    Variables desktop_variables() const override;
    bool run_script(const std::string& name, const std::string& text);

    Variables m_xwayland;
    std::unique_ptr<ChildProcess> m_kwin;
    std::unique_ptr<ChildProcess> m_pointer;
    std::unique_ptr<ChildProcess> m_windows;
    std::unique_ptr<ChildProcess> m_driver;
};

}  // namespace tavirune::waylandtest
