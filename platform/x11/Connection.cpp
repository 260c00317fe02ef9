// SPDX-License-Identifier: MIT
// The X display connection: opening it, the atoms and extensions the host uses, and the
// handling of X errors and of a connection that is lost.
#include "platform/x11/Connection.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

namespace platform::x11 {

namespace {

Display* g_display = nullptr;
bool g_lost = false;
std::string g_fatal_error;

// The requests whose errors belong to an ErrorTrap: from `first` on, to `last` once the trap
// has ended, and the code of the first error that came for them.
struct TrapRange {
    uint64_t id = 0;
    unsigned long first = 0;
    unsigned long last = 0;
    bool open = true;
    int code = 0;
};
std::vector<TrapRange> g_traps;
constexpr size_t kMaxTraps = 256;
uint64_t g_next_trap = 1;

TrapRange* trap_of(uint64_t id) {
    for (TrapRange& trap : g_traps) {
        if (trap.id == id)
            return &trap;
    }
    return nullptr;
}

// An ended trap is kept until the server's answers to its requests have been read: errors come
// in the order of the requests, so none of them can come any more.
void forget_answered_traps(Display* display) {
    unsigned long answered = LastKnownRequestProcessed(display);
    std::erase_if(g_traps, [answered](const TrapRange& trap) {
        return !trap.open && (trap.last < trap.first || trap.last <= answered);
    });
}

// Races make some errors normal: a window that another client destroyed, a focus request for
// a window that is not viewable yet, a drawable that went away with its window.
bool error_is_race(unsigned char code) {
    return code == BadWindow || code == BadMatch || code == BadDrawable;
}

int on_x_error(Display* display, XErrorEvent* event) {
    if (display != g_display || g_lost)
        return 0;
    for (TrapRange& trap : g_traps) {
        if (event->serial >= trap.first && (trap.open || event->serial <= trap.last)) {
            if (trap.code == 0)
                trap.code = event->error_code;
            return 0;
        }
    }
    if (error_is_race(event->error_code))
        return 0;
    if (g_fatal_error.empty()) {
        char text[160] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        char message[256];
        std::snprintf(message, sizeof message, "X error %s (request %d.%d, resource 0x%lx)", text,
                      event->request_code, event->minor_code, event->resourceid);
        g_fatal_error = message;
    }
    return 0;
}

// Xlib gives up on the display here. The host must not touch it again; it ends the program
// through the normal shut-down from its loop.
int on_io_error(Display* display) {
    if (display == g_display && !g_lost) {
        g_lost = true;
        std::fprintf(stderr, "tavirune: the connection to the X server was lost\n");
    }
    return 0;
}

// Returning, instead of exiting as Xlib would, lets the program save its settings first.
void on_io_error_exit(Display*, void*) {}

}  // namespace

ErrorTrap::ErrorTrap(Connection& connection) : m_connection(connection), m_id(g_next_trap++) {
    if (!connection.alive())
        return;
    // Traps that nobody checks end without a round trip; while no answer of the server is
    // read, one now and then keeps their ranges few.
    if (g_traps.size() >= kMaxTraps)
        XSync(connection.display(), False);
    forget_answered_traps(connection.display());
    g_traps.push_back(TrapRange{m_id, NextRequest(connection.display()), 0, true, 0});
}

ErrorTrap::~ErrorTrap() {
    if (TrapRange* trap = trap_of(m_id)) {
        trap->open = false;
        trap->last = m_connection.alive() ? NextRequest(m_connection.display()) - 1 : 0;
    }
    if (m_connection.alive())
        forget_answered_traps(m_connection.display());
    else
        g_traps.clear();
}

int ErrorTrap::check() {
    if (!m_connection.alive())
        return 0;
    XSync(m_connection.display(), False);
    TrapRange* trap = trap_of(m_id);
    return trap == nullptr ? 0 : trap->code;
}

std::unique_ptr<Connection> Connection::open(std::string* error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        *error = "DISPLAY is not set: there is no X display to run on";
        return nullptr;
    }
    if (g_display != nullptr) {
        *error = "an X connection is already open";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        *error = std::string("cannot open the X display \"") + name + "\"";
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(display));
}

Connection::Connection(Display* display) : m_display(display), m_xcb(XGetXCBConnection(display)) {
    g_display = display;
    g_lost = false;
    g_fatal_error.clear();
    g_traps.clear();
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
    m_screen = DefaultScreen(display);
    m_root = RootWindow(display, m_screen);
    intern_atoms();
    query_extensions();
}

Connection::~Connection() {
    if (!g_lost)
        XCloseDisplay(m_display);
    g_display = nullptr;
}

bool Connection::alive() const {
    return !g_lost;
}

bool Connection::lost() {
    return g_lost;
}

std::optional<std::string> Connection::take_fatal_error() {
    if (g_fatal_error.empty())
        return std::nullopt;
    std::string message = std::move(g_fatal_error);
    g_fatal_error.clear();
    return message;
}

void Connection::intern_atoms() {
    struct Entry {
        const char* name;
        XId* atom;
    };
    Entry entries[] = {
        {"WM_PROTOCOLS", &m_atoms.wm_protocols},
        {"WM_DELETE_WINDOW", &m_atoms.wm_delete_window},
        {"WM_STATE", &m_atoms.wm_state},
        {"WM_CHANGE_STATE", &m_atoms.wm_change_state},
        {"WM_TRANSIENT_FOR", &m_atoms.wm_transient_for},
        {"UTF8_STRING", &m_atoms.utf8_string},
        {"_NET_WM_NAME", &m_atoms.net_wm_name},
        {"_NET_WM_PID", &m_atoms.net_wm_pid},
        {"_NET_WM_STATE", &m_atoms.net_wm_state},
        {"_NET_WM_STATE_HIDDEN", &m_atoms.net_wm_state_hidden},
        {"_NET_ACTIVE_WINDOW", &m_atoms.net_active_window},
        {"_NET_CLIENT_LIST", &m_atoms.net_client_list},
        {"_NET_SUPPORTING_WM_CHECK", &m_atoms.net_supporting_wm_check},
        {"_NET_WM_WINDOW_TYPE", &m_atoms.net_wm_window_type},
        {"_NET_WM_WINDOW_TYPE_NORMAL", &m_atoms.net_wm_window_type_normal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", &m_atoms.net_wm_window_type_dialog},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &m_atoms.net_wm_window_type_popup_menu},
    };
    constexpr int n = sizeof entries / sizeof entries[0];
    char* names[n];
    Atom atoms[n];
    for (int i = 0; i < n; ++i)
        names[i] = const_cast<char*>(entries[i].name);
    XInternAtoms(m_display, names, n, False, atoms);
    for (int i = 0; i < n; ++i)
        *entries[i].atom = atoms[i];
}

void Connection::query_extensions() {
    int event_base = 0, error_base = 0;
    if (XFixesQueryExtension(m_display, &event_base, &error_base)) {
        int major = 0, minor = 0;
        XFixesQueryVersion(m_display, &major, &minor);
        m_extensions.cursor_names = major >= 2;
        m_extensions.xfixes_event_base = event_base;
    }
    if (XRenderQueryExtension(m_display, &event_base, &error_base)) {
        int major = 0, minor = 0;
        XRenderQueryVersion(m_display, &major, &minor);
        m_extensions.render_cursors = major > 0 || minor >= 5;
    }
    int opcode = 0;
    if (XQueryExtension(m_display, "XInputExtension", &opcode, &event_base, &error_base)) {
        // 2.2 asks for raw events even while another client holds a grab.
        int major = 2, minor = 2;
        if (XIQueryVersion(m_display, &major, &minor) == Success && major >= 2) {
            m_extensions.raw_buttons = true;
            m_extensions.xinput_opcode = opcode;
            m_extensions.xinput_error_base = error_base;
        }
    }
}

// The connection's setup says.
unsigned long Connection::resource_mask() const {
    return xcb_get_setup(m_xcb)->resource_id_mask;
}

int Connection::socket() const {
    return ConnectionNumber(m_display);
}

// Xlib's public counters tell without a system call: a request made after the last flush of
// ours, that the server has not answered either (a round trip writes all before it), may wait
// in Xlib's buffer. One that Xlib wrote by itself, its buffer full, only costs a flush of
// nothing.
bool Connection::has_pending_output() const {
    if (g_lost)
        return false;
    unsigned long last = NextRequest(m_display) - 1;
    return last != m_flushed && last != LastKnownRequestProcessed(m_display);
}

// XFlush writes Xlib's buffer and then reads what the server sent meanwhile into Xlib's
// queue: an event that answers what was just written, and came already, is handled in the
// same wakeup. It is called only when requests wait, so that a wakeup without any costs
// its poll alone.
void Connection::flush() {
    if (g_lost)
        return;
    if (has_pending_output()) {
        m_flushed = NextRequest(m_display) - 1;
        XFlush(m_display);
    }
    notice_broken();
}

// Xlib reads by way of XCB until it finds nothing, and hands on what it read: events to its
// queue, X errors to the error handler, a server that went away to the I/O error handler.
void Connection::read() {
    if (g_lost)
        return;
    XEventsQueued(m_display, QueuedAfterReading);
    notice_broken();
}

void Connection::notice_broken() {
    // Xlib's flush finds the broken connection without a system call and calls the I/O error
    // handler, as it does whenever it finds one.
    if (!g_lost && xcb_connection_has_error(m_xcb))
        XFlush(m_display);
}

void Connection::report_missing_extensions() const {
    if (!m_extensions.cursor_names)
        std::fprintf(stderr,
                     "tavirune: the X server lacks XFixes 2: the desktop's cursors cannot be "
                     "replaced, only the cursor over Tavirune's own windows changes\n");
    else if (!m_extensions.render_cursors)
        std::fprintf(stderr,
                     "tavirune: the X server lacks RENDER 0.5: the desktop's cursors cannot be "
                     "replaced, only the cursor over Tavirune's own windows changes\n");
    if (!m_extensions.raw_buttons)
        std::fprintf(stderr,
                     "tavirune: the X server lacks XInput 2: button presses are sampled, so a "
                     "very short click elsewhere on the desktop can go unseen\n");
}

std::string Connection::error_text(int code) const {
    char text[160] = {};
    XGetErrorText(m_display, code, text, sizeof text);
    return text;
}

bool Connection::bad_device(int code) const {
    return m_extensions.raw_buttons && code == m_extensions.xinput_error_base + XI_BadDevice;
}

std::optional<unsigned long> Connection::property_value(XId window, XId property, XId type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(m_display, window, property, 0, 1, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (actual == type && format == 32 && count == 1)
            value = static_cast<unsigned long>(reinterpret_cast<const long*>(data)[0]);
        XFree(data);
    }
    return value;
}

bool Connection::window_manager_running() {
    if (g_lost)
        return false;
    std::optional<unsigned long> check =
        property_value(m_root, m_atoms.net_supporting_wm_check, XA_WINDOW);
    // The check window must still exist, or the property is left over from a window manager
    // that has gone.
    XWindowAttributes attributes;
    return check && *check != None && XGetWindowAttributes(m_display, *check, &attributes) != 0;
}

}  // namespace platform::x11
