// SPDX-License-Identifier: MIT
// The real desktop: the platform's host on an X11 display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Host.h"
#include "platform/x11/Connection.h"
#include "platform/x11/DesktopCursors.h"
#include "platform/x11/SingleCopy.h"
#include "platform/x11/TopLevelWindows.h"

typedef union _XEvent XEvent;

namespace platform::cursortheme {
class DesktopTheme;
}

namespace platform::x11 {

using cursortheme::DesktopTheme;

class X11Desktop : public Host {
public:
    // Opens the display that $DISPLAY names and finds out whether another copy of the
    // program runs on it; nothing, with the reason in *error, when there is no display.
    static std::unique_ptr<X11Desktop> open(std::string* error);
    ~X11Desktop() override;

    // Whether this process is the first copy on the display.
    bool first_copy() const { return m_first_copy; }
    // What the first copy does before the platform starts: puts back every cursor that an
    // earlier run left replaced (it may have been killed), then watches the cursor on
    // screen and the buttons, and turns TERM, INT and HUP into a close of the main window.
    void start_first_copy();
    // Puts the theme's own cursor back under every name of every standard cursor, as the
    // first copy does when it starts and ends; for a process that starts no program.
    void restore_cursors();
    // The one way out: the theme's cursors back (first copy only) and the display closed.
    // Harmless to call again.
    void finish();
    // Whether the X connection was lost while the program ran.
    bool connection_lost() const;
    // Whether the desktop's cursor theme setting could not be put back at the end (theme
    // mode): its record stays for the next start.
    bool theme_setting_kept() const { return m_theme_kept; }
    // How many screen pixels each way a pixel of the program's windows takes: 1 or 2.
    int scale() const;

    // --- Host --------------------------------------------------------------------------
    uint64_t now_ms() override;
    void wait(std::optional<uint64_t> deadline_ms) override;
    int screen_width() const override;
    int screen_height() const override;
    bool draws_own_frames() const override { return true; }
    void window_created(HWND hwnd) override;
    void window_destroyed(HWND hwnd) override;
    void window_changed(HWND hwnd) override;
    void window_activated(HWND hwnd) override;
    void present(HWND hwnd, const gdi::Surface& surface, const RECT& dirty) override;
    bool shape_block_lockable(int std_index) override;
    ShapeBlock initial_shape(int std_index) override;
    void shape_changed(int std_index, const ShapeBlock& block) override;
    void current_cursor_changed(HCURSOR hcur) override;
    std::optional<std::string> windows_directory() override;
    std::string module_path() override;
    bool find_foreign_window(const std::string& class_name, const std::string& title) override;
    void activate_foreign_window() override;
    [[noreturn]] void fatal_exit(const std::string& message) override;
    // Open message boxes are counted: a signal cannot end the program through its main
    // window while one is open.
    void message_box_shown(HWND, HWND, const std::string&, const std::string&, UINT) override {
        ++m_open_boxes;
    }
    void message_box_closed(HWND, int) override { --m_open_boxes; }

private:
    explicit X11Desktop(std::unique_ptr<Connection> connection);
    // Handles one event; whether it may have changed what the core must look at (all but a
    // report of the cursor on screen, which the core reads when it asks).
    bool dispatch(XEvent& event);
    // Handles every event that was read already and writes the requests that wait, until
    // neither is left (a flush reads what came meanwhile); whether an event was for the core.
    bool handle_queued_events();
    void sample_buttons();
    void end_after_lost_connection();
    void end_on_signal(int signal_number);
    void write_stats() const;
    void start_desktop_theme();
    // Ends theme mode: the desktop's setting put back, or kept in the record when it could not
    // be.
    void end_theme();

    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<DesktopCursors> m_cursors;
    std::unique_ptr<TopLevelWindows> m_windows;
    std::unique_ptr<SingleCopy> m_single_copy;
    std::unique_ptr<DesktopTheme> m_theme;
    bool m_theme_kept = false;
    bool m_first_copy = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_screen_cursor_known = false;
    int m_lost_waits = 0;
    int m_signals_taken = 0;
    int m_open_boxes = 0;
    unsigned int m_sampled_buttons = 0;
    uint64_t m_clock_origin_ns = 0;
    std::optional<uint64_t> m_first_push_ms;
    // After the first pushes, the cursor on screen is checked once: one they did not change
    // is not reported.
    bool m_follow_first_push = false;
};

}  // namespace platform::x11
