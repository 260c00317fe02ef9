// SPDX-License-Identifier: MIT
// The platform's top-level windows as real X windows: their properties, pixels and states,
// and the input and window-manager requests that arrive on them.
#include "platform/x11/TopLevelWindows.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Input.h"
#include "platform/theme/CursorInk.h"
#include "platform/x11/DesktopScale.h"
#include "platform/x11/KeyMap.h"
#include "platform/x11/PixelImage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::x11 {

using theme::CursorPixels;
using theme::kCursorSize;
using theme::pixels_from_masks;

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | StructureNotifyMask |
                            PropertyChangeMask | FocusChangeMask | EnterWindowMask |
                            LeaveWindowMask;

// One colour channel placed under a visual's mask.
unsigned long channel(unsigned value, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    unsigned long max = mask >> shift;
    return ((static_cast<unsigned long>(value) * max + 127) / 255) << shift;
}

unsigned long pixel_for(const Visual* visual, uint32_t rgb) {
    return channel((rgb >> 16) & 0xFF, visual->red_mask) |
           channel((rgb >> 8) & 0xFF, visual->green_mask) | channel(rgb & 0xFF, visual->blue_mask);
}

std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int ceil_div(int a, int b) {
    return -floor_div(-a, b);
}

// A 32x32 icon picture for _NET_WM_ICON: width, height, then ARGB pixels, each pixel of the
// picture made a square of `scale` pixels.
void append_icon(std::vector<long>& data, const CursorPixels& pixels, int scale) {
    const int size = kCursorSize * scale;
    data.push_back(size);
    data.push_back(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            data.push_back(static_cast<long>(
                pixels[static_cast<size_t>((y / scale) * kCursorSize + x / scale)]));
    }
}

}  // namespace

TopLevelWindows::TopLevelWindows(Connection& connection, DesktopCursors& cursors)
    : m_connection(connection), m_cursors(cursors) {
    Display* dpy = connection.display();
    int screen = connection.screen();
    Visual* visual = DefaultVisual(dpy, screen);
    m_background = pixel_for(visual, 0xC0C0C0);
    if (visual->c_class == TrueColor && DefaultDepth(dpy, screen) == 24 &&
        visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {
        int count = 0;
        XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
        for (int i = 0; i < count; ++i) {
            if (formats[i].depth == 24 && formats[i].bits_per_pixel == 32)
                m_direct_pixels = true;
        }
        if (formats != nullptr)
            XFree(formats);
    }
    m_gc = XCreateGC(dpy, connection.root(), 0, nullptr);
    m_scale = desktop_scale(dpy);
}

TopLevelWindows::~TopLevelWindows() {
    if (!m_connection.alive())
        return;
    Display* dpy = m_connection.display();
    for (auto& [hwnd, t] : m_windows) {
        XDestroyWindow(dpy, t.xid);
        if (t.own_cursor != 0)
            XFreeCursor(dpy, t.own_cursor);
    }
    XFreeGC(dpy, static_cast<GC>(m_gc));
}

TopLevelWindows::TopLevel* TopLevelWindows::find(HWND hwnd) {
    auto found = m_windows.find(hwnd);
    return found == m_windows.end() ? nullptr : &found->second;
}

TopLevelWindows::TopLevel* TopLevelWindows::find_xid(XId xid) {
    auto found = m_by_xid.find(xid);
    return found == m_by_xid.end() ? nullptr : find(found->second);
}

XId TopLevelWindows::xid_of(HWND hwnd) const {
    auto found = m_windows.find(hwnd);
    return found == m_windows.end() ? 0 : found->second.xid;
}

// Where the X window's outside corner belongs on the screen: the platform's place for the
// surface, in screen pixels, less our border.
POINT TopLevelWindows::desired_position(HWND hwnd) const {
    std::optional<WindowView> w = query::top_level(hwnd);
    auto found = m_windows.find(hwnd);
    if (!w || found == m_windows.end())
        return POINT{0, 0};
    return POINT{w->surface_origin.x * m_scale - found->second.border,
                 w->surface_origin.y * m_scale - found->second.border};
}

// The platform's place for the surface that the X window's position stands for.
POINT TopLevelWindows::origin_of(const TopLevel& t) const {
    return POINT{floor_div(t.x + t.border, m_scale), floor_div(t.y + t.border, m_scale)};
}

// A point inside the X window, in screen pixels, as a point of the platform's screen.
POINT TopLevelWindows::to_screen(HWND hwnd, int x, int y) const {
    std::optional<WindowView> w = query::top_level(hwnd);
    if (!w)
        return POINT{floor_div(x, m_scale), floor_div(y, m_scale)};
    return POINT{w->surface_origin.x + floor_div(x, m_scale),
                 w->surface_origin.y + floor_div(y, m_scale)};
}

void TopLevelWindows::created(HWND hwnd) {
    std::optional<WindowView> w = query::top_level(hwnd);
    if (!w || !m_connection.alive())
        return;
    Display* dpy = m_connection.display();
    TopLevel t;
    t.hwnd = hwnd;
    t.managed = w->captioned();
    // A popup's border is not in its surface when the desktop draws frames; X draws it.
    t.border = t.managed ? 0 : w->frame_width * m_scale;
    t.width = std::max(1, w->surface != nullptr ? w->surface->width() : 1) * m_scale;
    t.height = std::max(1, w->surface != nullptr ? w->surface->height() : 1) * m_scale;
    m_windows[hwnd] = t;
    TopLevel& top = m_windows[hwnd];
    POINT at = desired_position(hwnd);
    top.x = at.x;
    top.y = at.y;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = m_background;
    attributes.border_pixel = BlackPixel(dpy, m_connection.screen());
    attributes.override_redirect = top.managed ? False : True;
    attributes.event_mask = kEventMask;
    attributes.cursor = m_cursors.follower(kArrow);
    unsigned long mask = CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask;
    if (attributes.cursor != None)
        mask |= CWCursor;
    top.shown_cursor = attributes.cursor;
    top.xid =
        XCreateWindow(dpy, m_connection.root(), top.x, top.y, static_cast<unsigned>(top.width),
                      static_cast<unsigned>(top.height), static_cast<unsigned>(top.border),
                      CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    m_by_xid[top.xid] = hwnd;

    const Atoms& atoms = m_connection.atoms();
    XClassHint class_hint;
    class_hint.res_name = const_cast<char*>("tavirune");
    class_hint.res_class = const_cast<char*>("TaviRune");
    XSetClassHint(dpy, top.xid, &class_hint);
    Atom protocols[] = {atoms.wm_delete_window};
    XSetWMProtocols(dpy, top.xid, protocols, 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, top.xid, atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host_name[256] = {};
    if (gethostname(host_name, sizeof host_name - 1) == 0) {
        XTextProperty machine;
        char* list[] = {host_name};
        if (XStringListToTextProperty(list, 1, &machine) != 0) {
            XSetWMClientMachine(dpy, top.xid, &machine);
            XFree(machine.value);
        }
    }
    Atom type = !top.managed    ? atoms.net_wm_window_type_popup_menu
                : w->owner != 0 ? atoms.net_wm_window_type_dialog
                                : atoms.net_wm_window_type_normal;
    XChangeProperty(dpy, top.xid, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    if (TopLevel* owner = w->owner != 0 ? find(w->owner) : nullptr)
        XSetTransientForHint(dpy, top.xid, owner->xid);
    // The class icon, for the task list and the window manager's frame.
    if (w->icon) {
        CursorPixels pixels = pixels_from_masks(w->icon->and_mask.data(), w->icon->xor_mask.data());
        std::vector<long> data;
        append_icon(data, pixels, 1);
        if (m_scale > 1)
            append_icon(data, pixels, m_scale);
        Atom net_wm_icon = XInternAtom(dpy, "_NET_WM_ICON", False);
        XChangeProperty(dpy, top.xid, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    }
    set_title(top, w->title);
    set_size_hints(top);
    set_state_hint(top, (w->style & WS_MINIMIZE) ? State::Iconic : State::Normal);
    if (m_main == 0 && w->owner == 0 && top.managed)
        m_main = hwnd;
}

void TopLevelWindows::destroyed(HWND hwnd) {
    TopLevel* t = find(hwnd);
    if (t == nullptr)
        return;
    if (m_connection.alive()) {
        Display* dpy = m_connection.display();
        if (t->grabbed) {
            XUngrabPointer(dpy, CurrentTime);
            XUngrabKeyboard(dpy, CurrentTime);
        }
        XDestroyWindow(dpy, t->xid);
        if (t->own_cursor != 0)
            XFreeCursor(dpy, t->own_cursor);
    }
    m_by_xid.erase(t->xid);
    m_windows.erase(hwnd);
    if (m_main == hwnd)
        m_main = 0;
}

void TopLevelWindows::set_title(TopLevel& t, const std::string& title) {
    Display* dpy = m_connection.display();
    t.title = title;
    XStoreName(dpy, t.xid, title.c_str());
    std::string utf8 = latin1_to_utf8(title);
    XChangeProperty(dpy, t.xid, m_connection.atoms().net_wm_name, m_connection.atoms().utf8_string,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

// Windows without a sizing frame keep their size: the window manager is told min = max.
void TopLevelWindows::set_size_hints(TopLevel& t) {
    if (!t.managed)
        return;
    std::optional<WindowView> w = query::top_level(t.hwnd);
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    hints->flags = PPosition | PWinGravity;
    hints->x = t.x;
    hints->y = t.y;
    hints->win_gravity = NorthWestGravity;
    if (!w || !w->sizable()) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = t.width;
        hints->min_height = hints->max_height = t.height;
    }
    XSetWMNormalHints(m_connection.display(), t.xid, hints);
    XFree(hints);
}

void TopLevelWindows::set_state_hint(TopLevel& t, State state) {
    XWMHints* hints = XAllocWMHints();
    if (hints == nullptr)
        return;
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = state == State::Iconic ? IconicState : NormalState;
    XSetWMHints(m_connection.display(), t.xid, hints);
    XFree(hints);
}

void TopLevelWindows::changed(HWND hwnd) {
    if (TopLevel* t = find(hwnd))
        sync(*t);
}

void TopLevelWindows::sync_all() {
    for (auto& [hwnd, t] : m_windows) {
        sync(t);
        // The host waits only when the platform has handled every request posted to it, so
        // one that left the window as it was is over too.
        t.following_wm = false;
    }
}

void TopLevelWindows::sync(TopLevel& t) {
    std::optional<WindowView> w = query::top_level(t.hwnd);
    if (!w || !m_connection.alive())
        return;
    Display* dpy = m_connection.display();
    if (w->title != t.title)
        set_title(t, w->title);
    if (w->surface != nullptr) {
        int width = std::max(1, w->surface->width()) * m_scale;
        int height = std::max(1, w->surface->height()) * m_scale;
        if (width != t.width || height != t.height) {
            t.width = width;
            t.height = height;
            XResizeWindow(dpy, t.xid, static_cast<unsigned>(width), static_cast<unsigned>(height));
            set_size_hints(t);
        }
    }
    // The platform moved the window itself (the window manager's moves reach the platform
    // through follow_move, so they agree here).
    POINT want = w->surface_origin;
    POINT now = origin_of(t);
    if (want.x != now.x || want.y != now.y) {
        POINT at = desired_position(t.hwnd);
        t.x = at.x;
        t.y = at.y;
        XMoveWindow(dpy, t.xid, at.x, at.y);
        set_size_hints(t);
    }
    State desired = !w->visible || w->closing   ? State::Withdrawn
                    : w->minimized && t.managed ? State::Iconic
                                                : State::Normal;
    if (desired != t.state) {
        if (t.following_wm && desired != State::Withdrawn &&
            m_connection.window_manager_running()) {
            // The platform caught up with the window manager: nothing to ask of it. If the
            // user changed the window's state again meanwhile, the platform follows that too.
            t.following_wm = false;
            set_state_hint(t, desired);
            t.state = desired;
            follow_window_manager(t);
        } else {
            change_state(t, desired);
        }
    }
    if (t.focus_wanted && t.viewable && t.state == State::Normal) {
        t.focus_wanted = false;
        request_focus(t);
    }
}

void TopLevelWindows::change_state(TopLevel& t, State desired) {
    Display* dpy = m_connection.display();
    bool managed_by_wm = t.managed && m_connection.window_manager_running();
    // Only a request that changes whether the window is mapped is answered by an event.
    t.expect_map = desired == State::Normal && !t.viewable;
    t.expect_unmap = desired != State::Normal && t.viewable;
    switch (desired) {
        case State::Normal:
            set_state_hint(t, State::Normal);
            XMapRaised(dpy, t.xid);
            break;
        case State::Iconic:
            set_state_hint(t, State::Iconic);
            if (managed_by_wm) {
                // A window manager iconifies a mapped window on request, and maps a new one
                // straight into its icon by the state hint.
                if (t.state == State::Normal)
                    XIconifyWindow(dpy, t.xid, m_connection.screen());
                else
                    XMapWindow(dpy, t.xid);
            } else if (t.state == State::Normal) {
                // Without a window manager there is no icon: the window is simply not shown.
                XUnmapWindow(dpy, t.xid);
            }
            break;
        case State::Withdrawn:
            if (managed_by_wm)
                XWithdrawWindow(dpy, t.xid, m_connection.screen());
            else
                XUnmapWindow(dpy, t.xid);
            break;
    }
    t.state = desired;
}

void TopLevelWindows::activated(HWND hwnd) {
    if (TopLevel* t = find(hwnd)) {
        // A window that the window manager restored has the keyboard if the window manager
        // gives it; a request of ours could arrive after the user iconified it again, and
        // bring it back.
        t->focus_wanted = !(t->following_wm && m_connection.window_manager_running());
        sync(*t);
    }
}

// A shown, enabled box that the window owns: where the keyboard belongs while the window is
// disabled.
TopLevelWindows::TopLevel* TopLevelWindows::enabled_box_of(HWND owner) {
    for (auto& [hwnd, t] : m_windows) {
        std::optional<WindowView> w = query::top_level(hwnd);
        if (t.managed && t.viewable && w && w->owner != 0 && w->owner == owner && w->enabled &&
            w->visible && !w->minimized)
            return &t;
    }
    return nullptr;
}

void TopLevelWindows::request_focus(TopLevel& t) {
    Display* dpy = m_connection.display();
    if (!t.managed)
        return;
    if (m_connection.window_manager_running()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = t.xid;
        event.xclient.message_type = m_connection.atoms().net_active_window;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // from an application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, m_connection.root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSetInputFocus(dpy, t.xid, RevertToPointerRoot, CurrentTime);
    }
}

// A popup menu takes the pointer and keys, so that a click anywhere else closes it.
void TopLevelWindows::grab_input(TopLevel& t) {
    Display* dpy = m_connection.display();
    int pointer = XGrabPointer(
        dpy, t.xid, True,
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    int keyboard = XGrabKeyboard(dpy, t.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    t.grabbed = pointer == GrabSuccess || keyboard == GrabSuccess;
}

void TopLevelWindows::present(HWND hwnd, const gdi::Surface& surface, const RECT& dirty) {
    TopLevel* t = find(hwnd);
    if (t == nullptr || !m_connection.alive())
        return;
    sync(*t);
    // An unmapped window gets its pixels when it is exposed.
    if (t->viewable)
        put(*t, surface, dirty);
}

// Puts a rectangle of the surface into the window; on a scaled screen each pixel becomes a
// square of pixels, sharp as the platform drew it.
void TopLevelWindows::put(TopLevel& t, const gdi::Surface& surface, RECT r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, surface.width());
    r.bottom = std::min<LONG>(r.bottom, surface.height());
    if (r.right <= r.left || r.bottom <= r.top || surface.format() != gdi::Surface::Format::Rgb)
        return;
    Display* dpy = m_connection.display();
    const int s = m_scale;
    int width = r.right - r.left, height = r.bottom - r.top;
    int out_width = width * s, out_height = height * s;
    if (m_direct_pixels && s == 1) {
        // The surface's rows go out as they are.
        XImage image = pixel_image(const_cast<uint32_t*>(surface.row(0)), surface.width(),
                                   surface.height(), surface.width(), 24);
        XPutImage(dpy, t.xid, static_cast<GC>(m_gc), &image, r.left, r.top, r.left, r.top,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    } else if (m_direct_pixels) {
        std::vector<uint32_t> pixels(static_cast<size_t>(out_width) *
                                     static_cast<size_t>(out_height));
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = surface.row(r.top + y) + r.left;
            uint32_t* out = &pixels[static_cast<size_t>(y * s) * static_cast<size_t>(out_width)];
            for (int x = 0; x < width; ++x)
                std::fill_n(out + x * s, s, row[x]);
            for (int k = 1; k < s; ++k)
                std::copy_n(out, out_width, out + static_cast<size_t>(k) * out_width);
        }
        XImage image = pixel_image(pixels.data(), out_width, out_height, out_width, 24);
        XPutImage(dpy, t.xid, static_cast<GC>(m_gc), &image, 0, 0, r.left * s, r.top * s,
                  static_cast<unsigned>(out_width), static_cast<unsigned>(out_height));
    } else {
        int screen = m_connection.screen();
        Visual* visual = DefaultVisual(dpy, screen);
        XImage* image = XCreateImage(dpy, visual, static_cast<unsigned>(DefaultDepth(dpy, screen)),
                                     ZPixmap, 0, nullptr, static_cast<unsigned>(out_width),
                                     static_cast<unsigned>(out_height), 32, 0);
        if (image == nullptr)
            return;
        image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line),
                                                     static_cast<size_t>(out_height)));
        if (image->data == nullptr) {
            XDestroyImage(image);
            return;
        }
        for (int y = 0; y < out_height; ++y) {
            const uint32_t* row = surface.row(r.top + y / s) + r.left;
            for (int x = 0; x < out_width; ++x)
                XPutPixel(image, x, y, pixel_for(visual, row[x / s]));
        }
        XPutImage(dpy, t.xid, static_cast<GC>(m_gc), image, 0, 0, r.left * s, r.top * s,
                  static_cast<unsigned>(out_width), static_cast<unsigned>(out_height));
        XDestroyImage(image);
    }
    m_stats.puts++;
    m_stats.put_bytes += static_cast<uint64_t>(out_width) * static_cast<uint64_t>(out_height) * 4;
}

// The window manager moved the window: the platform's rectangle follows, so that menus and
// boxes open where the user sees the window.
void TopLevelWindows::follow_move(TopLevel& t, int x, int y) {
    if (!IsWindow(t.hwnd))
        return;
    t.x = x;
    t.y = y;
    input::window_moved(t.hwnd, origin_of(t));
}

// The window manager's idea of the window's state: iconified, or shown again.
void TopLevelWindows::note_window_state(TopLevel& t) {
    Display* dpy = m_connection.display();
    const Atoms& atoms = m_connection.atoms();
    bool iconic = false, known = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, t.xid, atoms.wm_state, 0, 2, False, atoms.wm_state, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count >= 1) {
            long state = reinterpret_cast<long*>(data)[0];
            known = state == IconicState || state == NormalState;
            iconic = state == IconicState;
        }
        XFree(data);
        data = nullptr;
    }
    if (XGetWindowProperty(dpy, t.xid, atoms.net_wm_state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            for (unsigned long i = 0; i < count; ++i) {
                if (static_cast<Atom>(reinterpret_cast<long*>(data)[i]) ==
                    atoms.net_wm_state_hidden)
                    iconic = known = true;
            }
        }
        XFree(data);
    }
    if (!known)
        return;
    t.wm_state = iconic ? State::Iconic : State::Normal;
    follow_window_manager(t);
}

// The platform minimises or restores the window as the window manager did, unless the state
// that the window manager shows is still the one from before a request of ours.
void TopLevelWindows::follow_window_manager(TopLevel& t) {
    std::optional<WindowView> w = query::top_level(t.hwnd);
    if (!w || !t.managed)
        return;
    if (t.wm_state == State::Iconic && !w->minimized && !t.expect_map) {
        // A window that a modal box disabled takes no minimise: the window manager iconified
        // it with its box, and shows both again, while the box keeps the keyboard.
        if (!w->enabled)
            return;
        t.following_wm = true;
        input::minimize_requested(t.hwnd);
    } else if (t.wm_state == State::Normal && w->minimized && t.viewable && !t.expect_unmap) {
        t.following_wm = true;
        input::restore_requested(t.hwnd);
    }
}

void TopLevelWindows::key(unsigned long keysym, bool down) {
    int vkey = vkey_for_keysym(keysym);
    if (vkey == 0)
        return;
    if (down)
        m_keys_down.insert(vkey);
    else
        m_keys_down.erase(vkey);
    input::key_changed(vkey, down);
}

// Keys held when our windows lose the keyboard would otherwise stay down for the platform.
void TopLevelWindows::release_keys() {
    std::set<int> held;
    held.swap(m_keys_down);
    for (int vkey : held)
        input::key_changed(vkey, false);
}

bool TopLevelWindows::handle_event(XEvent& event) {
    TopLevel* t = find_xid(event.xany.window);
    if (t == nullptr)
        return false;
    HWND hwnd = t->hwnd;
    Display* dpy = m_connection.display();
    switch (event.type) {
        case Expose: {
            std::optional<WindowView> w = query::top_level(hwnd);
            if (w && w->surface != nullptr) {
                const XExposeEvent& e = event.xexpose;
                put(*t, *w->surface,
                    RECT{floor_div(e.x, m_scale), floor_div(e.y, m_scale),
                         ceil_div(e.x + e.width, m_scale), ceil_div(e.y + e.height, m_scale)});
            }
            break;
        }
        case ConfigureNotify:
            if (t->managed) {
                int x = event.xconfigure.x, y = event.xconfigure.y;
                if (!event.xconfigure.send_event) {
                    // A real event is relative to the window manager's frame, if there is one.
                    Window child = None;
                    if (!XTranslateCoordinates(dpy, t->xid, m_connection.root(), 0, 0, &x, &y,
                                               &child))
                        break;
                }
                follow_move(*t, x, y);
            }
            break;
        case MapNotify: {
            t->viewable = true;
            bool ours = t->expect_map;
            t->expect_map = false;
            // Someone else mapped it: the task list, or another copy asking us forward.
            if (!ours && IsWindow(hwnd) && t->managed) {
                t->wm_state = State::Normal;
                follow_window_manager(*t);
            }
            if (!t->managed && t->state == State::Normal)
                grab_input(*t);
            if (t->focus_wanted && t->state == State::Normal) {
                t->focus_wanted = false;
                request_focus(*t);
            }
            break;
        }
        case UnmapNotify:
            t->viewable = false;
            t->expect_unmap = false;
            break;
        case PropertyNotify:
            if (t->managed && (event.xproperty.atom == m_connection.atoms().wm_state ||
                               event.xproperty.atom == m_connection.atoms().net_wm_state))
                note_window_state(*t);
            break;
        case ClientMessage:
            if (event.xclient.message_type == m_connection.atoms().wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == m_connection.atoms().wm_delete_window)
                input::close_requested(hwnd);
            break;
        case MotionNotify: {
            // Only the latest position matters: moves over this window that were read
            // already and come next stand for this one. Only the queue is looked at (a check
            // for a typed event would read the socket until it finds nothing).
            XEvent next;
            while (XEventsQueued(dpy, QueuedAlready) > 0) {
                XPeekEvent(dpy, &next);
                if (next.type != MotionNotify || next.xmotion.window != t->xid)
                    break;
                XNextEvent(dpy, &event);
            }
            POINT p = to_screen(hwnd, event.xmotion.x, event.xmotion.y);
            input::pointer_moved(p.x, p.y);
            break;
        }
        case EnterNotify:
        case LeaveNotify: {
            POINT p = to_screen(hwnd, event.xcrossing.x, event.xcrossing.y);
            input::pointer_moved(p.x, p.y);
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            POINT p = to_screen(hwnd, event.xbutton.x, event.xbutton.y);
            input::pointer_moved(p.x, p.y);
            int vkey = vkey_for_button(event.xbutton.button);
            if (vkey != 0)
                input::button_changed(vkey, event.type == ButtonPress);
            break;
        }
        case KeyPress:
        case KeyRelease:
            key(XLookupKeysym(&event.xkey, 0), event.type == KeyPress);
            break;
        case FocusIn: {
            // The window manager gave the keyboard to a window that a modal box disabled:
            // the box takes it, as a click on the window would give it the box.
            if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
                event.xfocus.detail != NotifyPointer && IsWindow(hwnd) && !IsWindowEnabled(hwnd)) {
                if (TopLevel* box = enabled_box_of(hwnd))
                    request_focus(*box);
            }
            break;
        }
        case DestroyNotify:
            // Another client destroyed the main window (our own destroys are no longer in the
            // table when their events come): the program ends as if the window were closed.
            if (event.xdestroywindow.window == t->xid && hwnd == m_main)
                input::close_requested(hwnd);
            break;
        case FocusOut:
            if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
                release_keys();
            break;
        default:
            break;
    }
    return true;
}

void TopLevelWindows::cursor_changed(HCURSOR hcur) {
    if (!m_connection.alive())
        return;
    HWND under = query::pointer_top_level();
    TopLevel* t = under != 0 ? find(under) : nullptr;
    if (t == nullptr)
        return;
    int std_index = query::standard_cursor_index(hcur);
    Display* dpy = m_connection.display();
    XId cursor = 0;
    if (std_index >= 0) {
        cursor = m_cursors.follower(std_index);
    } else if (!m_cursors.can_replace()) {
        // The desktop's cursors stay as they are; at least our own window shows the picture.
        CursorPicture picture;
        if (!query::cursor_picture(hcur, &picture))
            return;
        cursor = m_cursors.cursor_for_picture(picture.hot_x, picture.hot_y, picture.and_mask.data(),
                                              picture.xor_mask.data());
        if (t->own_cursor != 0)
            XFreeCursor(dpy, t->own_cursor);
        t->own_cursor = cursor;
    } else {
        // A frame's own cursor: the replaced standard cursor already shows its picture.
        return;
    }
    if (cursor != 0 && cursor != t->shown_cursor) {
        XDefineCursor(dpy, t->xid, cursor);
        t->shown_cursor = cursor;
    }
}

}  // namespace platform::x11
