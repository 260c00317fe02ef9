// SPDX-License-Identifier: MIT
// The real desktop: the platform's host on an X11 display.
#include "platform/x11/X11Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/Input.h"
#include "platform/posix/Clock.h"
#include "platform/posix/Process.h"
#include "platform/posix/WindowsDirectory.h"
#include "platform/cursortheme/DesktopTheme.h"
#include "platform/x11/KeyMap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {

namespace {

// A signal only writes its number here; the loop reads it and ends the program (see
// end_on_signal). A signal that finds the last one still unread means the program is stuck
// outside its loop: it ends at once, and the next start puts back any cursor left replaced.
int g_signal_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signal_unread = 0;

void on_signal(int signal_number) {
    if (g_signal_unread != 0)
        _exit(128 + signal_number);
    int saved = errno;
    g_signal_unread = 1;
    char byte = static_cast<char>(signal_number);
    if (g_signal_pipe[1] >= 0) {
        ssize_t written = write(g_signal_pipe[1], &byte, 1);
        (void)written;
    }
    errno = saved;
}

bool install_signal_pipe() {
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal_number, &action, nullptr);
    // A desktop tool that hangs does not hold up a signal's ending.
    posix::end_tools_on(&g_signal_unread);
    return true;
}

// The number of the last signal that came, or 0.
int drain_signal_pipe() {
    int last = 0;
    char buffer[32];
    ssize_t count = 0;
    while (g_signal_pipe[0] >= 0 && (count = read(g_signal_pipe[0], buffer, sizeof buffer)) > 0)
        last = static_cast<unsigned char>(buffer[count - 1]);
    g_signal_unread = 0;
    return last;
}

// After the connection is lost the program gets this long to save and end; only a program
// stuck on the dead connection needs it, so it is generous to a slow, busy machine.
constexpr unsigned kLostConnectionGraceSeconds = 10;

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open(std::string* error) {
    std::unique_ptr<Connection> connection = Connection::open(error);
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection)));
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_clock_origin_ns(posix::monotonic_ns()) {
    // A write to a server that went away must end in Xlib's error path, not in SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    m_cursors = std::make_unique<DesktopCursors>(*m_connection);
    m_windows = std::make_unique<TopLevelWindows>(*m_connection, *m_cursors);
    m_single_copy = std::make_unique<SingleCopy>(*m_connection);
    m_first_copy = m_single_copy->claim();
}

X11Desktop::~X11Desktop() {
    finish();
}

void X11Desktop::start_first_copy() {
    if (!m_first_copy || m_started)
        return;
    m_started = true;
    // First of all, so that a signal from now on ends the program the normal way.
    if (!install_signal_pipe())
        std::fprintf(stderr, "tavirune: no pipe for signals; TERM ends the program at once\n");
    Display* dpy = m_connection->display();
    m_connection->report_missing_extensions();
    m_cursors->restore_all();
    start_desktop_theme();
    m_cursors->watch_screen();
    if (m_connection->extensions().raw_buttons) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{};
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        XISelectEvents(dpy, m_connection->root(), &mask, 1);
    }
    // Held keys repeat as presses alone, as the platform expects.
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    XSync(dpy, False);
}

void X11Desktop::restore_cursors() {
    if (!m_connection->alive())
        return;
    m_cursors->restore_all();
    XSync(m_connection->display(), False);
}

void X11Desktop::finish() {
    if (m_finished)
        return;
    m_finished = true;
    end_theme();
    if (m_first_copy && m_connection->alive()) {
        m_cursors->restore_all();
        XSync(m_connection->display(), False);
    }
    write_stats();
    m_windows.reset();
    m_single_copy.reset();
    m_cursors.reset();
    if (m_connection->alive())
        XSync(m_connection->display(), False);
    m_connection.reset();
    // Nothing waits on the server any more: the rest of the ending needs no deadline.
    alarm(0);
}

bool X11Desktop::connection_lost() const {
    return Connection::lost();
}

uint64_t X11Desktop::now_ms() {
    return (posix::monotonic_ns() - m_clock_origin_ns) / 1000000ull;
}

void X11Desktop::wait(std::optional<uint64_t> deadline_ms) {
    if (auto error = m_connection->take_fatal_error())
        fatal_exit(*error);
    if (!m_connection->alive()) {
        end_after_lost_connection();
        return;
    }
    if (m_theme) {
        m_theme->flush(now_ms());
        // An earlier theme waits for its removal: wake for it.
        if (std::optional<uint64_t> due = m_theme->next_due_ms())
            deadline_ms = deadline_ms ? std::min(*deadline_ms, *due) : *due;
    }
    m_windows->sync_all();
    if (!m_screen_cursor_known && m_first_copy && m_connection->extensions().cursor_names) {
        // What is on screen before the first change is reported.
        m_screen_cursor_known = true;
        int index = m_cursors->screen_cursor();
        input::screen_cursor_changed(query::standard_cursor(index));
    }
    if (m_follow_first_push) {
        m_follow_first_push = false;
        m_cursors->follow_current();
    }
    // A wakeup at which nothing came costs its poll alone. What was read already is handled
    // without a read, requests are written only when some wait (before the poll, so that
    // nothing waits through it), and the socket is read only when the poll says that
    // something came.
    bool signalled = false;
    bool for_core = handle_queued_events();
    while (m_connection->alive()) {
        int timeout = for_core ? 0 : -1;
        if (!for_core && deadline_ms) {
            uint64_t now = now_ms();
            timeout = *deadline_ms <= now
                          ? 0
                          : static_cast<int>(std::min<uint64_t>(*deadline_ms - now + 1, INT_MAX));
        }
        // The desktop's tools run beside the loop (theme mode's job): their answer is one of
        // the things waited on, so the cursors keep animating however long they take.
        pollfd fds[3] = {{m_connection->socket(), POLLIN, 0},
                         {g_signal_pipe[0], POLLIN, 0},
                         {m_theme ? m_theme->job_fd() : -1, POLLIN, 0}};
        if (poll(fds, 3, timeout) <= 0)
            break;
        signalled = (fds[1].revents & POLLIN) != 0;
        bool job_ready = fds[2].revents != 0 && m_theme;
        if (job_ready)
            m_theme->job_ready(now_ms());
        // A server that went away makes the socket readable (or hung up): the read finds out.
        if (fds[0].revents == 0 || !m_connection->alive())
            break;
        m_connection->read();
        for_core = handle_queued_events();
        // Most wakeups of an animation bring only the server's report of our own push: the
        // cursor on screen, which the core reads when it next asks. The wait goes on without
        // a round through the core's message loop, until its deadline or until something
        // comes that the core must see. Without XInput the buttons are sampled at each
        // round, so those rounds are kept.
        if (for_core || signalled || job_ready || !m_connection->extensions().raw_buttons)
            break;
        if (auto error = m_connection->take_fatal_error())
            fatal_exit(*error);
    }
    if (int signal_number = signalled ? drain_signal_pipe() : 0)
        end_on_signal(signal_number);
    if (!m_connection->extensions().raw_buttons)
        sample_buttons();
    if (auto error = m_connection->take_fatal_error())
        fatal_exit(*error);
    if (!m_connection->alive())
        end_after_lost_connection();
}

bool X11Desktop::handle_queued_events() {
    Display* dpy = m_connection->display();
    bool for_core = false;
    while (m_connection->alive()) {
        // A round trip in a handler, or a flush, may read more: those are handled too.
        if (XEventsQueued(dpy, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (!m_connection->alive())
                break;
            for_core = dispatch(event) || for_core;
            continue;
        }
        if (!m_connection->has_pending_output())
            break;
        m_connection->flush();
    }
    return for_core;
}

bool X11Desktop::dispatch(XEvent& event) {
    Display* dpy = m_connection->display();
    const Extensions& extensions = m_connection->extensions();
    if (event.type == GenericEvent && extensions.raw_buttons &&
        event.xcookie.extension == extensions.xinput_opcode) {
        // Raw events come for every click on the desktop, ours or not: they only keep the
        // button state that GetAsyncKeyState reports.
        if (XGetEventData(dpy, &event.xcookie)) {
            if (event.xcookie.evtype == XI_RawButtonPress ||
                event.xcookie.evtype == XI_RawButtonRelease) {
                const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
                int vkey = vkey_for_button(static_cast<unsigned>(raw->detail));
                if (vkey != 0)
                    input::button_sampled(vkey, event.xcookie.evtype == XI_RawButtonPress);
            }
            XFreeEventData(dpy, &event.xcookie);
        }
        return true;
    }
    if (extensions.cursor_names &&
        event.type == extensions.xfixes_event_base + XFixesCursorNotify) {
        const auto& notify = reinterpret_cast<const XFixesCursorNotifyEvent&>(event);
        int index =
            m_cursors->follow_screen(notify.cursor_name, notify.cursor_serial, notify.serial);
        input::screen_cursor_changed(query::standard_cursor(index));
        return false;
    }
    if (event.type == DestroyNotify)
        m_cursors->window_destroyed(event.xdestroywindow.window);
    m_windows->handle_event(event);
    return true;
}

// Without XInput 2 the buttons are sampled whenever the loop comes round.
void X11Desktop::sample_buttons() {
    Window root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_connection->display(), m_connection->root(), &root, &child, &root_x,
                       &root_y, &x, &y, &mask))
        return;
    unsigned int buttons = mask & (Button1Mask | Button2Mask | Button3Mask);
    if (buttons == m_sampled_buttons)
        return;
    m_sampled_buttons = buttons;
    input::button_sampled(VK_LBUTTON, (buttons & Button1Mask) != 0);
    input::button_sampled(VK_MBUTTON, (buttons & Button2Mask) != 0);
    input::button_sampled(VK_RBUTTON, (buttons & Button3Mask) != 0);
}

// The server is gone: close the main window so the program saves its settings and ends; if
// it comes back here instead of ending, destroy the window; then stop waiting for it.
void X11Desktop::end_after_lost_connection() {
    HWND main = m_windows ? m_windows->main_window() : 0;
    switch (m_lost_waits++) {
        case 0:
            alarm(kLostConnectionGraceSeconds);
            if (main != 0) {
                input::close_requested(main);
                return;
            }
            break;
        case 1:
            if (main != 0 && DestroyWindow(main))
                return;
            break;
        default:
            break;
    }
    end_theme();
    std::fflush(nullptr);
    std::_Exit(1);
}

// TERM, INT or HUP. When the main window can take a close, the program ends the normal way:
// choices saved, cursors put back, exit code 0. When it cannot (a box is open, even one shown
// before the message loop, like the assertion box while the window is being made), or when
// an earlier close did not end the program, the cursors are put back here and the process
// ends with 128 + the signal's number.
void X11Desktop::end_on_signal(int signal_number) {
    HWND main = m_windows ? m_windows->main_window() : 0;
    if (m_signals_taken++ == 0 && main != 0 && m_open_boxes == 0 && IsWindowEnabled(main)) {
        input::close_requested(main);
        return;
    }
    std::fprintf(stderr, "tavirune: ended by signal %d before it could save the choices\n",
                 signal_number);
    end_theme();
    if (m_first_copy && m_connection && m_connection->alive()) {
        m_cursors->restore_all();
        XSync(m_connection->display(), False);
    }
    std::fflush(nullptr);
    std::_Exit(128 + signal_number);
}

// The platform's screen: the X screen in the platform's pixels, which a scaled screen shows
// enlarged.
int X11Desktop::screen_width() const {
    return m_connection && m_connection->alive()
               ? DisplayWidth(m_connection->display(), m_connection->screen()) / scale()
               : 640;
}

int X11Desktop::screen_height() const {
    return m_connection && m_connection->alive()
               ? DisplayHeight(m_connection->display(), m_connection->screen()) / scale()
               : 480;
}

int X11Desktop::scale() const {
    return m_windows ? m_windows->scale() : 1;
}

void X11Desktop::window_created(HWND hwnd) {
    m_windows->created(hwnd);
}

void X11Desktop::window_destroyed(HWND hwnd) {
    m_windows->destroyed(hwnd);
}

void X11Desktop::window_changed(HWND hwnd) {
    m_windows->changed(hwnd);
}

void X11Desktop::window_activated(HWND hwnd) {
    m_windows->activated(hwnd);
}

void X11Desktop::present(HWND hwnd, const gdi::Surface& surface, const RECT& dirty) {
    m_windows->present(hwnd, surface, dirty);
}

bool X11Desktop::shape_block_lockable(int) {
    return m_cursors->can_replace();
}

ShapeBlock X11Desktop::initial_shape(int std_index) {
    ShapeBlock block = m_cursors->capture(std_index);
    if (m_theme)
        m_theme->note_captured(std_index, block);
    return block;
}

void X11Desktop::shape_changed(int std_index, const ShapeBlock& block) {
    if (!m_first_copy)
        return;
    if (!m_first_push_ms) {
        m_first_push_ms = now_ms();
        m_follow_first_push = true;
    }
    m_cursors->push(std_index, block);
    if (m_theme)
        m_theme->shape_changed(std_index, block);
}

void X11Desktop::current_cursor_changed(HCURSOR hcur) {
    m_windows->cursor_changed(hcur);
}

std::optional<std::string> X11Desktop::windows_directory() {
    return posix::windows_directory();
}

std::string X11Desktop::module_path() {
    char path[PATH_MAX] = {};
    if (realpath("/proc/self/exe", path) == nullptr)
        return "tavirune";
    return path;
}

bool X11Desktop::find_foreign_window(const std::string& class_name, const std::string& title) {
    return m_single_copy->find(class_name, title);
}

void X11Desktop::activate_foreign_window() {
    m_single_copy->activate();
}

void X11Desktop::fatal_exit(const std::string& message) {
    std::fprintf(stderr, "tavirune: %s\n", message.c_str());
    end_theme();
    if (m_first_copy && m_connection && m_connection->alive()) {
        m_cursors->restore_all();
        XSync(m_connection->display(), False);
    }
    std::fflush(nullptr);
    std::_Exit(3);
}

void X11Desktop::end_theme() {
    if (m_theme && !m_theme->end())
        m_theme_kept = true;
    m_theme.reset();
}

// On a Wayland session the compositor draws the pointer from its cursor theme, which XFixes
// cannot reach: the pictures go there as a theme of their own as well. Any start first puts
// back what a killed run left.
void X11Desktop::start_desktop_theme() {
    if (std::optional<std::string> settings = posix::windows_directory())
        m_theme = cursortheme::start_theme_mode(*settings);
}

// For the benchmark: what went to the server, written where TAVIRUNE_X11_STATS says.
void X11Desktop::write_stats() const {
    const char* path = std::getenv("TAVIRUNE_X11_STATS");
    if (path == nullptr || path[0] == '\0' || !m_cursors || !m_windows)
        return;
    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return;
    const DesktopCursors::Stats& cursors = m_cursors->stats();
    const TopLevelWindows::Stats& windows = m_windows->stats();
    std::fprintf(file, "pushes %llu\n", static_cast<unsigned long long>(cursors.pushes));
    std::fprintf(file, "pictures_uploaded %llu\n",
                 static_cast<unsigned long long>(cursors.pictures_uploaded));
    std::fprintf(file, "upload_bytes %llu\n",
                 static_cast<unsigned long long>(cursors.upload_bytes));
    std::fprintf(file, "cursors_created %llu\n",
                 static_cast<unsigned long long>(cursors.cursors_created));
    std::fprintf(file, "catch_ups %llu\n", static_cast<unsigned long long>(cursors.catch_ups));
    std::fprintf(file, "puts %llu\n", static_cast<unsigned long long>(windows.puts));
    std::fprintf(file, "put_bytes %llu\n", static_cast<unsigned long long>(windows.put_bytes));
    if (m_connection->alive())
        std::fprintf(file, "requests %lu\n", NextRequest(m_connection->display()) - 1);
    if (m_first_push_ms)
        std::fprintf(file, "first_push_ms %llu\n",
                     static_cast<unsigned long long>(*m_first_push_ms));
    std::fclose(file);
}

}  // namespace platform::x11
