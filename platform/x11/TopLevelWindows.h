// SPDX-License-Identifier: MIT
// The platform's top-level windows as real X windows: their properties, pixels and states,
// and the input and window-manager requests that arrive on them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"
#include "platform/x11/Connection.h"
#include "platform/x11/DesktopCursors.h"

typedef union _XEvent XEvent;

namespace platform::x11 {

class TopLevelWindows {
public:
    struct Stats {
        uint64_t puts = 0;       // XPutImage requests
        uint64_t put_bytes = 0;  // pixel bytes they carried
    };

    TopLevelWindows(Connection& connection, DesktopCursors& cursors);
    // Destroys the X windows that are left, unless the connection is gone.
    ~TopLevelWindows();

    TopLevelWindows(const TopLevelWindows&) = delete;
    TopLevelWindows& operator=(const TopLevelWindows&) = delete;

    void created(HWND hwnd);
    void destroyed(HWND hwnd);
    // Brings the X window in line with the platform's window: title, size, place, state.
    void changed(HWND hwnd);
    void activated(HWND hwnd);
    void present(HWND hwnd, const gdi::Surface& surface, const RECT& dirty);
    // The platform changes some windows without telling (a popup menu shows itself); the
    // host brings them all in line before it waits.
    void sync_all();

    // Feeds an event on one of our windows into the platform; false when it is not ours.
    bool handle_event(XEvent& event);
    // The cursor that the platform made current, shown over our window under the pointer.
    void cursor_changed(HCURSOR hcur);

    // The program's main window: the first top-level window without an owner, or 0.
    HWND main_window() const { return m_main; }
    // How many screen pixels each way one pixel of the platform takes: 1, or 2 on a
    // high-density screen. The platform works in pixels of its own (the screen's size divided
    // by this), the windows show its pictures enlarged, and the pointer's places are divided.
    int scale() const { return m_scale; }
    XId xid_of(HWND hwnd) const;
    const Stats& stats() const { return m_stats; }

private:
    enum class State { Withdrawn, Normal, Iconic };

    struct TopLevel {
        HWND hwnd = 0;
        XId xid = 0;
        bool managed = true;  // a window manager frames it; popups are override-redirect
        // The X window's geometry, in screen pixels.
        int border = 0;  // our own X border, for popups
        std::string title;
        int width = 0;
        int height = 0;
        int x = 0;  // where the X window's top-left outside corner is on the root
        int y = 0;
        State state = State::Withdrawn;
        bool viewable = false;
        // We asked for a map or an unmap that has not happened yet: the events and states
        // that come before it are ours, not the user's.
        bool expect_map = false;
        bool expect_unmap = false;
        bool focus_wanted = false;
        // What the window manager last said of the window (Withdrawn until it says).
        State wm_state = State::Withdrawn;
        // We asked the platform to minimise or restore the window because the window manager
        // already had: when the platform does, the X window needs no request of ours (one
        // sent late would undo what the user did since), and the platform is then brought in
        // line with what the window manager says by that time.
        bool following_wm = false;
        bool grabbed = false;
        XId shown_cursor = 0;
        XId own_cursor = 0;  // a cursor made for this window alone, freed with it
    };

    TopLevel* find(HWND hwnd);
    TopLevel* find_xid(XId xid);
    void sync(TopLevel& t);
    void set_title(TopLevel& t, const std::string& title);
    void set_size_hints(TopLevel& t);
    void set_state_hint(TopLevel& t, State state);
    void change_state(TopLevel& t, State desired);
    void request_focus(TopLevel& t);
    TopLevel* enabled_box_of(HWND owner);
    void grab_input(TopLevel& t);
    void put(TopLevel& t, const gdi::Surface& surface, RECT rect);
    POINT desired_position(HWND hwnd) const;
    POINT origin_of(const TopLevel& t) const;
    POINT to_screen(HWND hwnd, int x, int y) const;
    void follow_move(TopLevel& t, int x, int y);
    void note_window_state(TopLevel& t);
    void follow_window_manager(TopLevel& t);
    void key(unsigned long keysym, bool down);
    void release_keys();

    Connection& m_connection;
    DesktopCursors& m_cursors;
    std::map<HWND, TopLevel> m_windows;
    std::map<XId, HWND> m_by_xid;
    HWND m_main = 0;
    void* m_gc = nullptr;
    unsigned long m_background = 0;
    bool m_direct_pixels = false;  // the visual takes our 0x00RRGGBB pixels as they are
    int m_scale = 1;
    std::set<int> m_keys_down;
    Stats m_stats;
};

}  // namespace platform::x11
