// SPDX-License-Identifier: MIT
// The simulated desktop: a deterministic, headless host with a virtual clock, a scripted user,
// other programs' windows, failure injection and screenshots.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/gdi/Surface.h"

namespace platform::sim {

// Thrown out of the program's message loop when the script has nothing left to do while the
// program still waits for input.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted()
        : std::runtime_error("the script ended while the program was still running") {}
};

// Thrown by FatalAppExit on the simulated desktop, so a test can see the program end.
struct FatalExit : std::runtime_error {
    explicit FatalExit(const std::string& message) : std::runtime_error(message) {}
};

struct BoxRecord {
    HWND box = 0;
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT style = 0;
    bool open = true;
    int result = 0;
};

// The kinds of other programs' windows a test can put on the desktop.
enum class OtherWindow {
    Plain,      // a window whose client area shows the arrow
    TextField,  // a text field that shows the I-beam
    Sizable,    // a window with sizing borders, which show the four sizing arrows
    Busy,       // a window whose client area shows the hourglass
};

class SimDesktop : public Host {
public:
    SimDesktop();
    ~SimDesktop() override;

    // --- Host -------------------------------------------------------------------------
    uint64_t now_ms() override { return m_now; }
    void wait(std::optional<uint64_t> deadline_ms) override;
    int screen_width() const override { return m_width; }
    int screen_height() const override { return m_height; }
    bool shape_block_lockable(int std_index) override;
    ShapeBlock initial_shape(int std_index) override;
    std::optional<std::string> windows_directory() override { return m_windows_directory; }
    std::string module_path() override { return m_module_path; }
    bool timers_available() override { return m_timers_available; }
    void message_box_shown(HWND box, HWND owner, const std::string& text,
                           const std::string& caption, UINT style) override;
    void message_box_closed(HWND box, int result) override;
    [[noreturn]] void fatal_exit(const std::string& message) override;

    // --- Set-up, before the program starts ---------------------------------------------
    void set_windows_directory(std::optional<std::string> dir) {
        m_windows_directory = std::move(dir);
    }
    void set_module_path(std::string path) { m_module_path = std::move(path); }
    void set_timers_available(bool available) { m_timers_available = available; }
    void set_shape_block_lockable(int std_index, bool lockable);

    // --- The script: what the user does while the program waits ------------------------
    // Runs an action at the program's next idle moment (inside its message loop).
    SimDesktop& then(std::function<void()> action);
    // Lets virtual time pass; the program's timers fire as they fall due.
    SimDesktop& pause(uint32_t ms);
    bool script_done() const { return m_script.empty(); }
    // Time that passes while the program is busy, without its timers getting a turn.
    void advance_clock(uint32_t ms) { m_now += ms; }

    // --- Input, for use inside actions ------------------------------------------------
    void move_pointer(int x, int y);
    void press(int button = VK_LBUTTON);
    void release(int button = VK_LBUTTON);
    void click(int x, int y, int button = VK_LBUTTON);
    void double_click(int x, int y);
    void key(int vkey);
    void alt_key(int vkey);
    // Clicks the open message box's button with this id; false when no box is open or it has
    // no such button.
    bool answer_box(int id);
    // Clicks the item of the open popup menu whose text (with its '&') is given.
    bool choose_menu_item(const std::string& text);

    // --- Other programs ---------------------------------------------------------------
    HWND add_window(OtherWindow kind, RECT rect, const std::string& title);

    // --- What the user sees -------------------------------------------------------------
    const std::vector<BoxRecord>& boxes() const { return m_boxes; }
    const BoxRecord* open_box() const;
    // Where things are on the screen, as the platform lays them out: the icon of a minimised
    // top-level window, an item of a window's menu bar (by position), and the point where a
    // user clicks the open popup menu's item with this text (with its '&', without its
    // accelerator). Empty, or nothing, where there is no such thing.
    RECT icon_rect(HWND hwnd) const;
    RECT menu_bar_item_rect(HWND hwnd, int index) const;
    std::optional<POINT> popup_item_point(const std::string& text) const;
    gdi::Surface screenshot() const;
    bool save_screenshot(const std::string& path) const;
    // The cursor picture on screen now: from the shape block for a standard cursor.
    bool cursor_on_screen(CursorPicture* out) const;

private:
    struct Step {
        std::function<void()> action;
        uint32_t pause_ms = 0;
        bool started = false;
        uint64_t until = 0;
    };

    uint64_t m_now = 0;
    int m_width = 640;
    int m_height = 480;
    std::optional<std::string> m_windows_directory;
    std::string m_module_path = "C:\\TAVIRUNE\\TAVIRUNE.EXE";
    bool m_timers_available = true;
    bool m_lockable[16];
    std::deque<Step> m_script;
    std::vector<BoxRecord> m_boxes;
    HINSTANCE m_other_instance = 0;
    int m_idle_without_script = 0;
};

}  // namespace platform::sim
