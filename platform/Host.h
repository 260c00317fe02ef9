// The desktop the platform runs on: what differs between the simulated and the real one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform {

// Everything the platform core needs from the desktop around it. The core calls these on
// the program's one thread; a host feeds input back through the functions of
// platform/Input.h, from inside wait().
class Host {
public:
    virtual ~Host() = default;

    // Milliseconds on a clock that only moves forward.
    virtual uint64_t now_ms() = 0;
    // Blocks until the deadline (none: until input arrives) or until input has been fed to
    // the core. May return early; the core checks again.
    virtual void wait(std::optional<uint64_t> deadline_ms) = 0;

    // The screen's size in pixels.
    virtual int screen_width() const { return 640; }
    virtual int screen_height() const { return 480; }
    // Whether the host draws window frames and captions itself (a real window manager does);
    // then a top-level window's surface holds only its menu bar and client area.
    virtual bool draws_own_frames() const { return false; }

    // Top-level windows. The surface holds the whole window (or, when draws_own_frames, the
    // menu bar and client area); present() is called with the part that changed.
    virtual void window_created(HWND) {}
    virtual void window_destroyed(HWND) {}
    virtual void window_changed(HWND) {}  // shown, hidden, moved, minimised, restored, titled
    virtual void window_activated(HWND) {}
    virtual void present(HWND, const gdi::Surface&, const RECT& /*dirty*/) {}

    // Cursors. A standard cursor's shape block can be refused (the platform then answers
    // GlobalLock with null); the display is told when the current cursor changes and when
    // the core sees that a shape block's bytes changed.
    virtual bool shape_block_lockable(int /*std_index*/) { return true; }
    virtual void fill_initial_shape(int /*std_index*/, uint8_t* /*block268*/) {}
    virtual void shape_changed(int /*std_index*/, const uint8_t* /*block268*/) {}
    virtual void current_cursor_changed(HCURSOR) {}

    // Files and places.
    virtual std::optional<std::string> windows_directory() = 0;
    virtual std::string module_path() = 0;
    virtual bool timers_available() { return true; }

    // Boxes: the core tells the host about every message box it shows and what it answered.
    virtual void message_box_shown(HWND /*box*/, HWND /*owner*/, const std::string& /*text*/,
                                   const std::string& /*caption*/, UINT /*style*/) {}
    virtual void message_box_closed(HWND /*box*/, int /*result*/) {}

    // Another process's top-level window with this class and title (another copy of the
    // program): whether there is one, and bringing it forward (restored and active).
    virtual bool find_foreign_window(const std::string& /*class_name*/,
                                     const std::string& /*title*/) {
        return false;
    }
    virtual void activate_foreign_window() {}

    // Ends the process at once after a fatal error.
    [[noreturn]] virtual void fatal_exit(const std::string& message) = 0;
};

// The host the platform runs on; set once by the start-up code or a test.
Host& host();
void set_host(Host* host);

}  // namespace platform
