// SPDX-License-Identifier: MIT
// USER's windows: classes, creation and destruction, geometry, showing, minimising, focus.
#include <algorithm>
#include <cstring>

#include "platform/Host.h"
#include "platform/HandleSpace.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/Text.h"
#include "platform/user/User.h"

namespace platform::user {

namespace {

// A null name matches nothing. FindWindow, where null means any name, therefore tests for null
// before it calls this.
bool same_name(const std::string& a, const char* b) {
    return b != nullptr && same_text(a, b);
}

// The list holds each class through its own unique_ptr, so the pointer returned, which windows
// keep in cls, stays good when the list grows.
const WindowClass* find_class(LPCSTR name) {
    for (auto& cls : state().classes) {
        if (same_name(cls->name, name))
            return cls.get();
    }
    return nullptr;
}

// A handle that is not in the list changes nothing, so bring_to_top can call this without looking
// first.
void remove_from_z_order(HWND hwnd) {
    auto& z = state().z_order;
    z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
}

// Finds the lowest slot that no minimised window holds: with 0 and 2 taken it returns 1. Slots are
// thus used again after a restore.
int free_icon_slot() {
    for (int slot = 0;; ++slot) {
        bool used = false;
        for (auto& [h, w] : state().windows)
            used = used || (w->icon_slot == slot && w->minimized);
        if (!used)
            return slot;
    }
}

// The sizes sent are those of the client area, not of the window; a minimised window reports 0 by
// 0.
void send_size(Window* w, WPARAM type) {
    RECT rc = client_rect_in_window(w);
    send(w->hwnd, WM_SIZE, type,
         type == SIZE_MINIMIZED ? 0 : MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
}

}  // namespace

UserState& state() {
    static UserState s;
    return s;
}

// Uses find and not the index operator, which would add an empty entry for an unknown handle. The
// map owns the window, so the pointer is good until DestroyWindow erases it; code that sends
// messages in between should look the handle up again.
Window* window(HWND hwnd) {
    if (hwnd == 0)
        return nullptr;
    auto it = state().windows.find(hwnd);
    return it == state().windows.end() ? nullptr : it->second.get();
}

// Returns null for a null window, and also when a parent's handle no longer leads to a window.
Window* top_level_of(Window* w) {
    while (w != nullptr && w->parent != 0)
        w = window(w->parent);
    return w;
}

// A window counts as its own descendant, so the checks on focus and capture cover the window
// itself as well as what is inside it.
bool is_descendant(HWND ancestor, HWND hwnd) {
    for (Window* w = window(hwnd); w != nullptr; w = window(w->parent)) {
        if (w->hwnd == ancestor)
            return true;
    }
    return false;
}

int frame_width(const Window* w) {
    if (w->style & WS_CHILD)
        return (w->style & WS_BORDER) ? 1 : 0;
    // The 4-pixel frames are tested first, since such windows often have a caption too and would
    // otherwise get 1 pixel.
    if (w->style & (DS_MODALFRAME | WS_THICKFRAME))
        return 4;
    if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_BORDER))
        return 1;
    return 0;
}

int caption_height(const Window* w) {
    if (w->style & WS_CHILD)
        return 0;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain border would otherwise count as a caption.
    return (w->style & WS_CAPTION) == WS_CAPTION ? 20 : 0;
}

int menu_bar_height(const Window* w) {
    // CreateWindow keeps a child's hmenu argument as its id, so a child has no menu to make room
    // for.
    if (w->style & WS_CHILD)
        return 0;
    return w->menu != 0 ? 18 : 0;
}

// A top-level window of 200 by 100 with a sizing frame, caption and menu gets left 4, top 4 + 20 +
// 18 = 42, right 196 and bottom 96, which is a client area of 192 by 54.
RECT client_rect_in_window(const Window* w) {
    int f = frame_width(w);
    RECT rc{f, f + caption_height(w) + menu_bar_height(w), w->rect.right - w->rect.left - f,
            w->rect.bottom - w->rect.top - f};
    // Space for scroll bars is taken off for children alone, which matches paint_nonclient: it
    // draws the bars in its branch for children.
    if (w->style & WS_CHILD) {
        if (w->style & WS_VSCROLL)
            rc.right -= 16;
        if (w->style & WS_HSCROLL)
            rc.bottom -= 16;
    }
    // A window too small for its frame and bars gets an empty client area, not a negative one. A
    // child 10 wide with a vertical bar would have right at -6, which is raised to 0.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

// A host that draws frames itself keeps only the menu bar and client area in our surface.
POINT window_origin_in_surface(const Window* w) {
    if (w->parent == 0) {
        // With a 4-pixel frame and a 20-pixel caption the origin is (-4, -24). The frame falls
        // outside the surface, and the menu bar, or the client area if there is no menu, begins at
        // its row 0.
        if (host().draws_own_frames())
            return POINT{-frame_width(w), -(frame_width(w) + caption_height(w))};
        return POINT{0, 0};
    }
    // A child's rect counts from its parent's client corner, so this and client_origin_in_surface
    // call each other up the chain until a top-level window ends it.
    const Window* parent = window(w->parent);
    POINT p = client_origin_in_surface(parent);
    return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

POINT client_origin_in_surface(const Window* w) {
    POINT o = window_origin_in_surface(w);
    RECT rc = client_rect_in_window(w);
    return POINT{o.x + rc.left, o.y + rc.top};
}

RECT window_rect_on_screen(const Window* w) {
    if (w->parent == 0)
        return w->rect;
    // This and client_origin_on_screen climb the parents by turns. The climb ends at a top-level
    // window, whose rect is already in screen coordinates.
    POINT p = client_origin_on_screen(window(w->parent));
    return RECT{p.x + w->rect.left, p.y + w->rect.top, p.x + w->rect.right, p.y + w->rect.bottom};
}

POINT client_origin_on_screen(const Window* w) {
    RECT r = window_rect_on_screen(w);
    RECT rc = client_rect_in_window(w);
    return POINT{r.left + rc.left, r.top + rc.top};
}

// Meant for top-level windows, whose rect is in screen coordinates. With host-drawn frames of 4
// pixels, a window at left 100 has its first surface column at 100 + 4 = 104.
POINT surface_origin_on_screen(const Window* w) {
    POINT in_surface = window_origin_in_surface(w);
    return POINT{w->rect.left - in_surface.x, w->rect.top - in_surface.y};
}

RECT icon_rect_on_screen(const Window* w) {
    constexpr int kIconSize = 32;
    constexpr int kIconSpacing = 80;  // an icon and its title below it
    // The icon is centred in its 80-pixel cell, so slot 0 begins at x 24 and slot 1 at 104. A
    // window without a slot, at -1, is treated as slot 0.
    int x = std::max(0, w->icon_slot) * kIconSpacing + (kIconSpacing - kIconSize) / 2;
    int y = host().screen_height() - 2 * kIconSize;
    return RECT{x, y, x + kIconSize, y + kIconSize};
}

// One hidden or dying window anywhere up the chain hides everything inside it. Minimising is
// looked at for the top-level window only.
bool visible_on_screen(const Window* w) {
    for (; w != nullptr; w = window(w->parent)) {
        if (!w->visible || w->destroying)
            return false;
        if (w->parent == 0 && w->minimized)
            return false;
    }
    return true;
}

void ensure_surface(Window* w) {
    // Children draw into the surface of their top-level window and have none of their own.
    if (w->parent != 0)
        return;
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    // The surface then holds just the menu bar and client area: 200 by 100 with a 4-pixel frame
    // and a 20-pixel caption gives 192 by 72.
    if (host().draws_own_frames()) {
        width -= 2 * frame_width(w);
        height -= 2 * frame_width(w) + caption_height(w);
    }
    // An unchanged size keeps the surface and its pixels, so this can be called before each DC is
    // made. A new size starts a new surface without copying the old pixels, and the window then
    // needs a repaint.
    if (!w->surface || w->surface->width() != width || w->surface->height() != height)
        w->surface = std::make_unique<gdi::Surface>(width, height, gdi::Surface::Format::Rgb);
}

void bring_to_top(Window* w) {
    Window* top = top_level_of(w);
    if (top == nullptr)
        return;
    // The handle is taken out before it is added at the end, which is the top, so it stands in the
    // list once.
    remove_from_z_order(top->hwnd);
    state().z_order.push_back(top->hwnd);
    // Boxes and menus that this window owns stay above it.
    for (auto& [h, other] : state().windows) {
        if (other->parent == 0 && other->owner == top->hwnd && other->visible) {
            remove_from_z_order(h);
            state().z_order.push_back(h);
        }
    }
}

// Accepts any window and works on its top-level window; null leaves no window active.
void activate(Window* w) {
    w = top_level_of(w);
    UserState& s = state();
    // A window disabled behind its modal box is not made active: the box is, so that the keys
    // keep going to it.
    if (w != nullptr && !w->enabled) {
        for (const auto& [hwnd, owned] : s.windows) {
            if (owned->parent == 0 && owned->owner == w->hwnd && owned->visible && owned->enabled &&
                !owned->destroying) {
                w = owned.get();
                break;
            }
        }
    }
    HWND previous = s.active;
    // A window that is already active gets no messages and is not raised again.
    if (w != nullptr && w->hwnd == previous)
        return;
    // Set before any message goes out, so that handlers which ask for the active window see the
    // new one.
    s.active = w ? w->hwnd : 0;
    if (Window* old = window(previous)) {
        // The caption's colour depends on which window is active, so both the old and the new
        // window need their frames painted again.
        old->nc_invalid = true;
        send(previous, WM_NCACTIVATE, FALSE, 0);
        send(previous, WM_ACTIVATE, 0, MAKELPARAM(s.active, old->minimized));
    }
    if (w != nullptr) {
        bring_to_top(w);
        w->nc_invalid = true;
        send(w->hwnd, WM_NCACTIVATE, TRUE, 0);
        send(w->hwnd, WM_ACTIVATE, 1, MAKELPARAM(previous, w->minimized));
        host().window_activated(w->hwnd);
    }
}

void minimize(Window* w) {
    if (w->minimized)
        return;
    w->minimized = true;
    // minimized is already set here, but the window's own slot is still -1, so it does not block a
    // slot for itself.
    w->icon_slot = free_icon_slot();
    // Focus on a control inside the window moves to the window itself, so the keys do not go to
    // something that is out of sight.
    if (state().focus != 0 && is_descendant(w->hwnd, state().focus) && state().focus != w->hwnd)
        SetFocus(w->hwnd);
    send_size(w, SIZE_MINIMIZED);
    host().window_changed(w->hwnd);
}

void restore(Window* w) {
    if (!w->minimized)
        return;
    // Cleared before the messages below, since visible_on_screen, and with it UpdateWindow, treats
    // a minimised top-level window as hidden.
    w->minimized = false;
    w->icon_slot = -1;
    invalidate_all(w);
    send_size(w, SIZE_RESTORED);
    activate(w);
    host().window_changed(w->hwnd);
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = window(hwnd);
    if (w == nullptr || w->proc == nullptr)
        return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

void register_system_class(const char* name, WNDPROC proc, UINT style, HBRUSH background,
                           int extra_bytes) {
    // A name that is already registered is left as it is, so repeating the registration does no
    // harm.
    if (find_class(name) != nullptr)
        return;
    auto cls = std::make_unique<WindowClass>();
    cls->name = name;
    cls->wc.style = style;
    cls->wc.lpfnWndProc = proc;
    cls->wc.cbWndExtra = extra_bytes;
    cls->wc.hCursor = LoadCursor(0, IDC_ARROW);
    cls->wc.hbrBackground = background;
    // The name lives in cls->name; the record keeps no second pointer to it.
    cls->wc.lpszClassName = nullptr;
    state().classes.push_back(std::move(cls));
}

void set_control_data(HWND hwnd, std::shared_ptr<void> data) {
    if (Window* w = window(hwnd))
        w->control_data = std::move(data);
}

std::shared_ptr<void> control_data(HWND hwnd) {
    Window* w = window(hwnd);
    return w ? w->control_data : nullptr;
}

void stop_user() {
    UserState& s = state();
    // Releases the handles and then drops the whole state at once. Windows get no WM_DESTROY on
    // this path.
    for (auto& [h, w] : s.windows)
        HandleSpace::the().release(h);
    for (auto& [h, m] : s.menus)
        HandleSpace::the().release(h);
    s = UserState{};
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

ATOM WINAPI RegisterClass(const WNDCLASS* lpwc) {
    // A name that is already taken, by a class of the platform or of the program, makes the call
    // fail with 0.
    if (lpwc == nullptr || lpwc->lpszClassName == nullptr || find_class(lpwc->lpszClassName))
        return 0;
    auto cls = std::make_unique<WindowClass>();
    cls->name = lpwc->lpszClassName;
    cls->wc = *lpwc;
    if (lpwc->lpszMenuName != nullptr) {
        // The menu name may be a number carried in the pointer, which must not be read as a
        // string. Real strings are copied, so the caller's buffer need not outlive the call.
        if (IS_INTRESOURCE(lpwc->lpszMenuName)) {
            cls->menu_is_id = true;
            cls->menu_id = static_cast<UINT>((uintptr_t)lpwc->lpszMenuName);
        } else {
            cls->menu_name = lpwc->lpszMenuName;
        }
    }
    // These pointers belong to the caller. They are cleared so that nothing uses them later in
    // place of the copies.
    cls->wc.lpszMenuName = nullptr;
    cls->wc.lpszClassName = nullptr;
    state().classes.push_back(std::move(cls));
    // The atom is counted after the class has been added, with the platform's own classes
    // included: the fifth class in the list gets 0xC005.
    return static_cast<ATOM>(0xC000 + state().classes.size());
}

HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                         int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                         void* lpvParam) {
    const WindowClass* cls = find_class(lpszClassName);
    if (cls == nullptr)
        return 0;
    UserState& s = state();
    bool child = (dwStyle & WS_CHILD) != 0;
    // A child cannot exist without a parent. For other windows hwndParent is just the owner and
    // may be 0.
    if (child && window(hwndParent) == nullptr)
        return 0;

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->hwnd = HandleSpace::the().allocate(HandleKind::Window);
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->instance = hinst;
    w->title = lpszWindowName ? lpszWindowName : "";
    w->style = dwStyle;
    // The extra bytes start at zero, and a negative count is taken as none.
    w->extra.assign(static_cast<size_t>(std::max(0, cls->wc.cbWndExtra)), 0);
    if (child) {
        w->parent = hwndParent;
        w->id = hmenu;
    } else {
        w->owner = hwndParent;
        // The default may come as CW_USEDEFAULT or as a 16-bit 0x8000, so the low 16 bits are
        // compared as well.
        if (x == CW_USEDEFAULT || static_cast<int16_t>(x) == static_cast<int16_t>(0x8000)) {
            // Each such window goes 24 pixels further right and down: (40, 30), then (64, 54), and
            // the seventh is back at (40, 30).
            x = 40 + 24 * (s.cascade % 6);
            y = 30 + 24 * (s.cascade % 6);
            s.cascade++;
        }
        // A default width replaces the height too, whatever was passed for it. On a 640 by 480
        // screen the window becomes 480 by 360.
        if (nWidth == CW_USEDEFAULT ||
            static_cast<int16_t>(nWidth) == static_cast<int16_t>(0x8000)) {
            nWidth = host().screen_width() * 3 / 4;
            nHeight = host().screen_height() * 3 / 4;
        }
        // A menu passed by the caller wins over the one named by the class.
        w->menu = hmenu != 0 ? hmenu
                  : cls->menu_is_id || !cls->menu_name.empty()
                      ? load_menu(cls->wc.hInstance, cls->menu_name, cls->menu_id, cls->menu_is_id)
                      : 0;
    }
    w->rect = RECT{x, y, x + nWidth, y + nHeight};
    // The window must be in the map before the first message, because send finds it by its handle.
    // Moving the unique_ptr does not move the window, so w stays good.
    s.windows[w->hwnd] = std::move(owned);
    HWND hwnd = w->hwnd;
    if (child) {
        window(hwndParent)->children.push_back(hwnd);
    } else {
        ensure_surface(w);
        // The front of the list is the bottom, so a new window starts below the others; activate
        // is what raises it.
        s.z_order.insert(s.z_order.begin(), hwnd);
        host().window_created(hwnd);
    }

    // This lives on the stack, so a window procedure can use it just while it handles WM_NCCREATE
    // or WM_CREATE.
    CREATESTRUCT cs{lpvParam,
                    hinst,
                    hmenu,
                    hwndParent,
                    nHeight,
                    nWidth,
                    y,
                    x,
                    static_cast<LONG>(dwStyle),
                    lpszWindowName,
                    lpszClassName,
                    0};
    // An answer of 0 refuses the window. If the handler has already destroyed it, the next send
    // finds no window and gives 0, and the lookup after it ends the call.
    if (send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 && window(hwnd)) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // Either handler may have destroyed the window, so the old pointer is not used again.
    w = window(hwnd);
    if (w == nullptr)
        return 0;
    if (!child && (dwStyle & WS_MINIMIZE)) {
        w->minimized = true;
        w->icon_slot = free_icon_slot();
    }
    if (dwStyle & WS_VISIBLE) {
        w->visible = true;
        invalidate_all(w);
    }
    return hwnd;
}

// Takes a window apart from the outside in: owned windows, then WM_DESTROY, then the children,
// then WM_NCDESTROY. After that come the links, the record and the handle, and last the choice of
// a new active window.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* w = window(hwnd);
    if (w == nullptr || w->destroying)
        return FALSE;
    UserState& s = state();
    // Windows this one owns go first.
    std::vector<HWND> owned;
    // The handles are gathered first, because each DestroyWindow erases from the map that this
    // loop walks.
    for (auto& [h, other] : s.windows) {
        if (other->owner == hwnd && other->parent == 0)
            owned.push_back(h);
    }
    for (HWND h : owned)
        DestroyWindow(h);

    // Guards against a second entry: a WM_DESTROY handler that calls DestroyWindow on the same
    // window gets FALSE, and the record stays in place until this call erases it.
    w->destroying = true;
    bool was_visible = visible_on_screen(w);
    if (s.capture != 0 && is_descendant(hwnd, s.capture))
        s.capture = 0;
    if (s.focus != 0 && is_descendant(hwnd, s.focus))
        s.focus = 0;
    send(hwnd, WM_DESTROY, 0, 0);
    // A copy, because each child takes itself out of the parent's list as it is destroyed.
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        // The procedure of one child may already have destroyed another.
        if (window(child) != nullptr)
            DestroyWindow(child);
    }
    send(hwnd, WM_NCDESTROY, 0, 0);

    w = window(hwnd);
    // Timers and queued messages go with the window, so none is left naming a handle that is
    // released below.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                  [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                   s.timers.end());
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [hwnd](const QueuedMessage& q) { return q.msg.hwnd == hwnd; }),
                  s.queue.end());
    if (w->parent != 0) {
        if (Window* parent = window(w->parent)) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
            if (was_visible) {
                RECT r = w->rect;
                invalidate_window(parent, &r, true);
            }
        }
    } else {
        remove_from_z_order(hwnd);
        host().window_destroyed(hwnd);
    }
    if (s.pointer_window == hwnd)
        s.pointer_window = 0;
    // The system menu belongs to the window, so its record and handle are released here.
    if (w->system_menu != 0) {
        s.menus.erase(w->system_menu);
        HandleSpace::the().release(w->system_menu);
    }
    // This and the owner are read now, because erasing the map entry deletes the window that w
    // points to.
    bool was_active = s.active == hwnd;
    HWND owner = w->owner;
    s.windows.erase(hwnd);
    HandleSpace::the().release(hwnd);
    if (was_active) {
        // Cleared first, so that activate does not take the destroyed window for the previous one.
        s.active = 0;
        // The owner is preferred. Without one, the list is walked from its end, the top, to the
        // first window that is visible and enabled.
        Window* next = window(owner);
        for (auto it = s.z_order.rbegin(); next == nullptr && it != s.z_order.rend(); ++it) {
            Window* candidate = window(*it);
            if (candidate && candidate->visible && candidate->enabled)
                next = candidate;
        }
        if (next != nullptr)
            activate(next);
    }
    return TRUE;
}

// Returns whether the window was visible before, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    bool was_visible = w->visible;
    if (nCmdShow == SW_HIDE) {
        if (was_visible) {
            send(hwnd, WM_SHOWWINDOW, FALSE, 0);
            w->visible = false;
            // The parent repaints the area that the child covered. A top-level window has no
            // parent, and the host is told instead.
            if (Window* parent = window(w->parent)) {
                RECT r = w->rect;
                invalidate_window(parent, &r, true);
            }
            if (w->parent == 0)
                host().window_changed(hwnd);
        }
        return was_visible;
    }
    if (!was_visible) {
        send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        w->visible = true;
        invalidate_all(w);
    }
    if (w->parent == 0) {
        switch (nCmdShow) {
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE:
                // A window created with WS_MINIMIZE is already minimised when first shown, and
                // minimize would return at once; the other branch just makes sure that it has an
                // icon slot.
                if (!w->minimized)
                    minimize(w);
                else if (!was_visible)
                    w->icon_slot = w->icon_slot < 0 ? free_icon_slot() : w->icon_slot;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
            case SW_SHOWMAXIMIZED:
                if (w->minimized)
                    restore(w);
                break;
            default:
                break;
        }
        // SW_MINIMIZE and SW_SHOWMINNOACTIVE are left out here, so they do not make the window
        // active.
        if (nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW || nCmdShow == SW_RESTORE ||
            nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMAXIMIZED)
            activate(w);
        host().window_changed(hwnd);
    }
    return was_visible;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    return window(hwnd) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = window(hwnd);
    // Asks about the whole chain, so a visible child of a hidden or minimised window gives FALSE.
    return w != nullptr && visible_on_screen(w) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Window* w = window(hwnd);
    return w != nullptr && w->minimized ? TRUE : FALSE;
}

// Returns whether the window was disabled before. WM_ENABLE and the repaint follow only if the
// state really changes.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    bool was_disabled = !w->enabled;
    if (w->enabled != (fEnable != 0)) {
        w->enabled = fEnable != 0;
        // Focus anywhere inside a disabled window is dropped, and no WM_KILLFOCUS is sent for it.
        if (!w->enabled && state().focus != 0 && is_descendant(hwnd, state().focus))
            state().focus = 0;
        send(hwnd, WM_ENABLE, fEnable ? 1 : 0, 0);
        invalidate_all(w);
    }
    return was_disabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = window(hwnd);
    return w != nullptr && w->enabled;
}

// Minimises the window and does not destroy it; children are left alone.
void WINAPI CloseWindow(HWND hwnd) {
    Window* w = window(hwnd);
    if (w != nullptr && w->parent == 0)
        minimize(w);
}

BOOL WINAPI OpenIcon(HWND hwnd) {
    Window* w = window(hwnd);
    if (w != nullptr && w->foreign) {
        host().activate_foreign_window();
        return TRUE;
    }
    if (w == nullptr || w->parent != 0)
        return FALSE;
    if (!w->visible)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    // ShowWindow may have done both steps already. Each returns early when there is nothing left
    // to do, so the repeat has no effect.
    restore(w);
    activate(w);
    return TRUE;
}

HWND WINAPI FindWindow(LPCSTR lpszClassName, LPCSTR lpszTitle) {
    // Walks from the topmost window down, so the upper of two matches is found. A null class or
    // title matches any window.
    for (auto it = state().z_order.rbegin(); it != state().z_order.rend(); ++it) {
        Window* w = window(*it);
        if (w == nullptr || w->destroying)
            continue;
        if (lpszClassName != nullptr && !same_name(w->cls->name, lpszClassName))
            continue;
        if (lpszTitle != nullptr && !same_name(w->title, lpszTitle))
            continue;
        return w->hwnd;
    }
    // Another copy of the program runs in its own process; the host knows its windows.
    if (lpszClassName != nullptr && lpszTitle != nullptr &&
        host().find_foreign_window(lpszClassName, lpszTitle)) {
        auto stand_in = std::make_unique<Window>();
        stand_in->hwnd = HandleSpace::the().allocate(HandleKind::Window);
        stand_in->foreign = true;
        stand_in->title = lpszTitle;
        HWND hwnd = stand_in->hwnd;
        state().windows[hwnd] = std::move(stand_in);
        return hwnd;
    }
    return 0;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND previous = state().active;
    Window* w = window(hwnd);
    if (w != nullptr && w->foreign) {
        host().activate_foreign_window();
        return previous;
    }
    if (w != nullptr && w->parent == 0)
        activate(w);
    return previous;
}

HWND WINAPI GetActiveWindow() {
    return state().active;
}

HWND WINAPI GetParent(HWND hwnd) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return 0;
    // A top-level window has no parent here, so its owner is given instead, or 0 when it has none.
    return w->parent != 0 ? w->parent : w->owner;
}

HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl) {
    Window* w = window(hwndDlg);
    if (w == nullptr)
        return 0;
    for (HWND child : w->children) {
        Window* c = window(child);
        // Only the low 16 bits of the ids count, so -1 and 0xFFFF name the same control. Direct
        // children are searched, not theirs.
        if (c != nullptr && static_cast<int16_t>(c->id) == static_cast<int16_t>(idControl))
            return child;
    }
    return 0;
}

void WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL fRepaint) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return;
    // The place the child leaves has to be repainted by its parent, so this uses the rect from
    // before the move.
    if (Window* parent = window(w->parent)) {
        RECT old = w->rect;
        invalidate_window(parent, &old, true);
    }
    w->rect = RECT{x, y, x + cx, y + cy};
    // Does nothing for a child. For a top-level window whose size has changed it starts a new
    // surface, which is why this comes after rect is set and before the repaint.
    ensure_surface(w);
    if (fRepaint)
        invalidate_all(w);
    RECT rc = client_rect_in_window(w);
    // Sent even when just the position has changed.
    send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
    if (w->parent == 0)
        host().window_changed(hwnd);
}

void WINAPI GetClientRect(HWND hwnd, RECT* lprc) {
    Window* w = window(hwnd);
    if (w == nullptr || lprc == nullptr)
        return;
    RECT rc = client_rect_in_window(w);
    *lprc = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
}

void WINAPI GetWindowRect(HWND hwnd, RECT* lprc) {
    Window* w = window(hwnd);
    if (w != nullptr && lprc != nullptr)
        *lprc = window_rect_on_screen(w);
}

void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return;
    // The window's procedure decides what to do with the text, so a control can keep it in its own
    // way. Null is sent as an empty text.
    send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpsz ? lpsz : ""));
}

int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax) {
    // The count returned is whatever the procedure answers, and 0 when the window does not exist.
    return static_cast<int>(
        send(hwnd, WM_GETTEXT, static_cast<WPARAM>(cbMax), reinterpret_cast<LPARAM>(lpsz)));
}

LONG WINAPI GetWindowLong(HWND hwnd, int nOffset) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return 0;
    if (nOffset == GWL_STYLE)
        return static_cast<LONG>(w->style);
    // All four bytes must lie inside the extra bytes: with 8 of them, 4 is the last offset that
    // passes. Other offsets give 0.
    if (nOffset >= 0 && static_cast<size_t>(nOffset) + 4 <= w->extra.size()) {
        LONG v;
        // Copied byte by byte, because an offset need not be aligned for a LONG.
        std::memcpy(&v, w->extra.data() + nOffset, 4);
        return v;
    }
    return 0;
}

WORD WINAPI GetWindowWord(HWND hwnd, int nOffset) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return 0;
    if (nOffset == GWW_ID)
        return static_cast<WORD>(w->id);
    // The same rule for two bytes: with 8 extra bytes the last offset that passes is 6.
    if (nOffset >= 0 && static_cast<size_t>(nOffset) + 2 <= w->extra.size()) {
        WORD v;
        std::memcpy(&v, w->extra.data() + nOffset, 2);
        return v;
    }
    return 0;
}

void WINAPI ClientToScreen(HWND hwnd, POINT* lppt) {
    Window* w = window(hwnd);
    if (w == nullptr || lppt == nullptr)
        return;
    // Changes the point in place; ScreenToClient takes off the same origin, so the two undo each
    // other.
    POINT o = client_origin_on_screen(w);
    lppt->x += o.x;
    lppt->y += o.y;
}

void WINAPI ScreenToClient(HWND hwnd, POINT* lppt) {
    Window* w = window(hwnd);
    if (w == nullptr || lppt == nullptr)
        return;
    POINT o = client_origin_on_screen(w);
    lppt->x -= o.x;
    lppt->y -= o.y;
}

HWND WINAPI SetFocus(HWND hwnd) {
    UserState& s = state();
    HWND previous = s.focus;
    // An unknown handle leaves the focus where it is, while 0 takes it away from every window.
    if (hwnd != 0 && window(hwnd) == nullptr)
        return previous;
    if (hwnd == previous)
        return previous;
    // Set before WM_KILLFOCUS goes out, so the handler that loses the focus already sees the new
    // owner.
    s.focus = hwnd;
    if (previous != 0)
        send(previous, WM_KILLFOCUS, hwnd, 0);
    // The WM_KILLFOCUS handler may have moved the focus on. This window is then not told that it
    // has a focus it no longer holds.
    if (hwnd != 0 && s.focus == hwnd)
        send(hwnd, WM_SETFOCUS, previous, 0);
    return previous;
}

HWND WINAPI GetFocus() {
    return state().focus;
}

HWND WINAPI SetCapture(HWND hwnd) {
    HWND previous = state().capture;
    state().capture = hwnd;
    return previous;
}

void WINAPI ReleaseCapture() {
    state().capture = 0;
}

HWND WINAPI GetCapture() {
    return state().capture;
}

void platform::user::start_user() {
    // Starting from an empty state releases the handles of an earlier run, and the classes below
    // are registered afresh.
    stop_user();
    register_menu_classes();
    register_box_classes();
    register_control_classes();
}
