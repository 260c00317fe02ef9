// SPDX-License-Identifier: MIT
// The X display connection: opening it, the atoms and extensions the host uses, and the
// handling of X errors and of a connection that is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace platform::x11 {

// X resource ids (windows, atoms, cursors, pictures) without pulling Xlib into headers.
using XId = unsigned long;

struct Atoms {
    XId wm_protocols = 0;
    XId wm_delete_window = 0;
    XId wm_state = 0;
    XId wm_change_state = 0;
    XId wm_transient_for = 0;
    XId utf8_string = 0;
    XId net_wm_name = 0;
    XId net_wm_pid = 0;
    XId net_wm_state = 0;
    XId net_wm_state_hidden = 0;
    XId net_active_window = 0;
    XId net_client_list = 0;
    XId net_supporting_wm_check = 0;
    XId net_wm_window_type = 0;
    XId net_wm_window_type_normal = 0;
    XId net_wm_window_type_dialog = 0;
    XId net_wm_window_type_popup_menu = 0;
};

struct Extensions {
    // XFixes 2 or later: cursor names, cursor change by name, cursor notifications.
    bool cursor_names = false;
    int xfixes_event_base = 0;
    // RENDER 0.5 or later: cursors made from ARGB pictures.
    bool render_cursors = false;
    // XInput 2: raw button events from every pointer on the desktop.
    bool raw_buttons = false;
    int xinput_opcode = 0;
    // XInput's first error code: BadDevice, a device that is gone.
    int xinput_error_base = 0;
};

class Connection;

// The errors of the requests made while a trap is set belong to the code that made them: a
// request that names another client's window or cursor, or a pointer device that may have gone
// since it was read, can fail without any fault of ours. They are never taken for fatal, also
// when they arrive after the trap has ended; check() waits for them and says which came.
class ErrorTrap {
public:
    explicit ErrorTrap(Connection& connection);
    ~ErrorTrap();

    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has answered every request made since the trap was set (one
    // round trip) and gives the code of the first error among them, or 0 for none.
    int check();

private:
    Connection& m_connection;
    uint64_t m_id = 0;
};

class Connection {
public:
    // Opens the display that $DISPLAY names; nothing, with the reason in *error, when that
    // fails. Only one connection is open at a time.
    static std::unique_ptr<Connection> open(std::string* error);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }
    XId root() const { return m_root; }
    int screen() const { return m_screen; }
    const Atoms& atoms() const { return m_atoms; }
    const Extensions& extensions() const { return m_extensions; }

    // False once the server has gone away; from then on nothing may call Xlib.
    bool alive() const;
    // Set when the connection is lost; the host then ends the program.
    static bool lost();

    // The first X error that no race explains, as a message; the host treats it as fatal.
    std::optional<std::string> take_fatal_error();

    // Which bits of a resource id tell one client's resources apart; the others name the
    // client that made it.
    unsigned long resource_mask() const;

    // The socket, for poll.
    int socket() const;
    // Whether requests may wait in Xlib's output buffer, not written yet.
    bool has_pending_output() const;
    // Writes the requests that wait and reads what came meanwhile into Xlib's queue (XNextEvent
    // takes the events); without any request waiting, nothing at all happens (no system call).
    void flush();
    // Reads the socket, for when poll says that something came, until nothing is left: events
    // to Xlib's queue, X errors to the error handler. A server that went away shows here: the
    // connection is lost.
    void read();

    // A property of one 32-bit value of this type on the window; nothing when it is not set
    // so, or the window has gone.
    std::optional<unsigned long> property_value(XId window, XId property, XId type);

    // An X error's name, as the server's error database words it.
    std::string error_text(int code) const;
    // Whether an error code is XInput's BadDevice.
    bool bad_device(int code) const;

    // Whether a window manager that follows the desktop conventions runs on this screen.
    bool window_manager_running();

    // Tells stderr which extension the desktop lacks and what that costs; nothing when all
    // are there.
    void report_missing_extensions() const;

private:
    explicit Connection(Display* display);
    void intern_atoms();
    void query_extensions();
    // A connection that XCB found broken is lost for Xlib too, through its own error path.
    void notice_broken();

    Display* m_display = nullptr;
    xcb_connection_t* m_xcb = nullptr;
    XId m_root = 0;
    int m_screen = 0;
    // The last request that flush() wrote.
    unsigned long m_flushed = 0;
    Atoms m_atoms;
    Extensions m_extensions;
};

}  // namespace platform::x11
