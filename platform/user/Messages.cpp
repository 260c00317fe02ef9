// SPDX-License-Identifier: MIT
// USER's message queue: posted messages, the quit message, painting and timers in their
// turn, and the input that the host feeds in while the program waits.
#include <algorithm>
#include <cstdlib>

#include "platform/Host.h"
#include "platform/Input.h"
#include "platform/user/Cursors.h"
#include "platform/user/User.h"

namespace platform::user {

namespace {

// Decides which message the program gets next and delivers it. The host's calls record input state
// and append to the queue in UserState; GetMessage takes from that queue first, then hands out a
// pending quit, then a paint, then a timer tick, and waits in the host when there is none of
// these. Mouse input is queued without a window, and give_mouse_input settles on one when the
// input is taken. Paints and ticks are not queued here but kept as flags on windows and timers.
// run_modal_loop drives the same cycle for a modal window.
constexpr size_t kMaxTimers = 32;
constexpr uint64_t kDoubleClickMs = 500;

// Stamps the message with the time and pointer position of its making. For queued mouse input that
// is the moment of the event, and give_mouse_input later works from this position.
MSG make_msg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(host().now_ms());
    m.pt = state().pointer;
    return m;
}

// Pre-order over the visible windows, parents before children, bottom of the stack first.
Window* find_window_to_paint(Window* w) {
    if (w == nullptr || !w->visible || w->destroying || (w->parent == 0 && w->minimized))
        return nullptr;
    // Finds one window at a time; once DispatchMessage has cleared its flags, the next search gets
    // to the next window. A hidden window keeps its children out of the search as well.
    if (w->invalid || w->nc_invalid)
        return w;
    // Children overlap without clipping one another; the first made is on top, as in a
    // dialog's tab order, so it paints last.
    for (auto child = w->children.rbegin(); child != w->children.rend(); ++child) {
        if (Window* found = find_window_to_paint(window(*child)))
            return found;
    }
    return nullptr;
}

Window* window_needing_paint() {
    for (HWND hwnd : state().z_order) {
        if (Window* found = find_window_to_paint(window(hwnd)))
            return found;
    }
    return nullptr;
}

void update_timers(uint64_t now) {
    for (Timer& t : state().timers) {
        if (now >= t.due) {
            // With a period of 100, due at 1000 and now at 1350, due moves on to 1400 and a single
            // tick is ready. The loop below ends because SetTimer turns a period of 0 into 1.
            t.ready = true;
            // A busy program gets one tick, not a burst of the ones it missed.
            while (t.due <= now)
                t.due += t.period;
        }
    }
}

std::optional<uint64_t> next_timer_due() {
    std::optional<uint64_t> due;
    for (const Timer& t : state().timers) {
        if (!due || t.due < *due)
            due = t.due;
    }
    return due;
}

bool give_mouse_input(const QueuedMessage& input, MSG* out);

bool take_message(MSG* out) {
    UserState& s = state();
    while (!s.queue.empty()) {
        // Copied and removed before it is worked on, since give_mouse_input sends messages to the
        // program, whose handlers may add to the queue. Mouse input that no window takes is
        // dropped, and the loop goes on with the next entry.
        QueuedMessage q = s.queue.front();
        s.queue.pop_front();
        if (!q.mouse) {
            *out = q.msg;
            return true;
        }
        if (give_mouse_input(q, out))
            return true;
    }
    if (s.quit_posted) {
        *out = make_msg(0, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0);
        s.quit_posted = false;
        return true;
    }
    // The window's flags are left alone here and cleared in DispatchMessage, so a program that
    // takes the message without dispatching or validating is given it again.
    if (Window* w = window_needing_paint()) {
        *out = make_msg(w->hwnd, WM_PAINT, 0, 0);
        return true;
    }
    update_timers(host().now_ms());
    for (Timer& t : s.timers) {
        if (t.ready) {
            *out = make_msg(t.hwnd, WM_TIMER, static_cast<WPARAM>(t.id),
                            reinterpret_cast<LPARAM>(t.proc));
            t.ready = false;
            return true;
        }
    }
    return false;
}

HWND key_target() {
    UserState& s = state();
    if (s.key_grab != 0)
        return s.key_grab;
    if (s.focus != 0)
        return s.focus;
    return s.active;
}

void post_input(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    state().queue.push_back(QueuedMessage{make_msg(hwnd, message, wParam, lParam)});
}

// Mouse input goes to a window when the program takes it, not when the host reports it: a
// click that comes while the program still works through an earlier one then finds the
// capture and the windows as the earlier messages left them.
void queue_mouse_input(int button, bool down) {
    UserState& s = state();
    QueuedMessage q;
    // The buttons and keys held when it happened.
    WPARAM keys = 0;
    if (button != 0)
        keys = (user::button_is_down(VK_LBUTTON) ? MK_LBUTTON : 0) |
               (user::button_is_down(VK_RBUTTON) ? MK_RBUTTON : 0) |
               (s.key_down[VK_SHIFT] ? MK_SHIFT : 0) | (s.key_down[VK_CONTROL] ? MK_CONTROL : 0);
    q.msg = make_msg(0, 0, keys, 0);
    q.mouse = true;
    q.button = button;
    q.down = down;
    q.time = host().now_ms();
    s.queue.push_back(q);
}

// The window that should get mouse input at a point: disabled windows and those behind a
// modal box take none.
HWND mouse_target(POINT screen, LRESULT* hit) {
    UserState& s = state();
    HWND hwnd = s.capture != 0 ? s.capture : window_at(screen);
    Window* w = window(hwnd);
    if (w == nullptr) {
        *hit = HTNOWHERE;
        return 0;
    }
    // A capturing window takes input wherever the pointer is, as client input, with no hit test
    // and no check that it is enabled.
    if (s.capture != 0) {
        *hit = HTCLIENT;
        return hwnd;
    }
    *hit = send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // A disabled parent disables its children too. The window is still returned along with
    // HTERROR, so that give_mouse_input can find the box to bring forward.
    for (Window* p = w; p != nullptr; p = window(p->parent)) {
        if (!p->enabled) {
            *hit = HTERROR;
            break;
        }
    }
    return hwnd;
}

void set_cursor_for(HWND hwnd, LRESULT hit, UINT mouse_message) {
    if (hwnd != 0) {
        send(hwnd, WM_SETCURSOR, hwnd, MAKELPARAM(static_cast<WORD>(hit), mouse_message));
    }
}

// The message that mouse input makes, for the window that takes it now; false when no window
// takes it.
bool give_mouse_input(const QueuedMessage& input, MSG* out) {
    UserState& s = state();
    const POINT at = input.msg.pt;
    LRESULT hit = HTNOWHERE;
    HWND hwnd = mouse_target(at, &hit);
    if (hwnd == 0)
        return false;
    // For both buttons the down, up and double-click messages have consecutive numbers, so base +
    // 1 is the release and base + 2 the double click: 0x201, 0x202 and 0x203 for the left one.
    const UINT base = input.button == VK_RBUTTON ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    UINT message = input.button == 0 ? WM_MOUSEMOVE : input.down ? base : base + 1;
    if (hit == HTERROR) {
        // A click on a window behind a modal box brings the box forward.
        if (input.button != 0 && input.down) {
            for (auto& [h, w] : s.windows) {
                if (w->parent == 0 && w->owner != 0 &&
                    window(w->owner) == top_level_of(window(hwnd)) && w->visible)
                    activate(w.get());
            }
        }
        return false;
    }
    Window* w = window(hwnd);
    if (input.button != 0 && input.down && s.capture == 0) {
        Window* top = top_level_of(w);
        if (top != nullptr && top->hwnd != s.active)
            activate(top);
    }
    // Activation can run the program's handlers, which may destroy the window, so it is looked up
    // anew.
    w = window(hwnd);
    if (w == nullptr)
        return false;
    if (input.button != 0 && input.down) {
        // A double click needs the same window and button, at most 500 ms between the presses and
        // at most 4 pixels on either axis: 400 ms later and 3 pixels to the right counts, 5 pixels
        // does not.
        bool dbl = s.last_click_window == hwnd && s.last_click_button == input.button &&
                   input.time - s.last_click_time <= kDoubleClickMs &&
                   std::abs(at.x - s.last_click_pos.x) <= 4 &&
                   std::abs(at.y - s.last_click_pos.y) <= 4;
        // Outside the client area a class gets double clicks whatever its style; inside it needs
        // CS_DBLCLKS, and without that the press stays an ordinary one.
        bool wants_dbl = hit != HTCLIENT || (w->cls->wc.style & CS_DBLCLKS);
        if (dbl && wants_dbl) {
            message = base + 2;
            // The next press is then measured from time 0 and not from this one, so a quick third
            // press starts a new count.
            s.last_click_time = 0;
        } else {
            s.last_click_time = input.time;
            s.last_click_pos = at;
            s.last_click_window = hwnd;
            s.last_click_button = input.button;
        }
    }
    // The buttons and keys held (none for a move) came with it.
    *out = input.msg;
    out->hwnd = hwnd;
    if (hit == HTCLIENT) {
        POINT o = client_origin_on_screen(w);
        out->message = message;
        out->lParam = MAKELPARAM(at.x - o.x, at.y - o.y);
    } else {
        // Frame messages follow the same order from another base: 0x201 - 0x200 + 0xA0 = 0xA1,
        // WM_NCLBUTTONDOWN. They carry the hit code instead of the held keys, and screen
        // coordinates instead of client ones.
        out->message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        out->wParam = static_cast<WPARAM>(hit);
        out->lParam = MAKELPARAM(at.x, at.y);
    }
    return true;
}

}  // namespace

HWND window_at(POINT screen) {
    UserState& s = state();
    for (auto it = s.z_order.rbegin(); it != s.z_order.rend(); ++it) {
        Window* top = window(*it);
        if (top == nullptr || !top->visible || top->destroying)
            continue;
        if (top->minimized) {
            if (host().draws_own_frames() || top->icon_slot < 0)
                continue;
            RECT icon = icon_rect_on_screen(top);
            if (screen.x >= icon.left && screen.x < icon.right && screen.y >= icon.top &&
                screen.y < icon.bottom)
                return top->hwnd;
            continue;
        }
        RECT r = top->rect;
        if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom)
            continue;
        // Deepest visible child under the point.
        Window* found = top;
        // Goes down one level per round until no child holds the point. Child rectangles are
        // relative to the parent's client area, and the part of a child beyond its right or bottom
        // edge does not count. The first match wins, as it is painted last.
        for (bool descended = true; descended;) {
            descended = false;
            POINT origin = client_origin_on_screen(found);
            for (auto c = found->children.begin(); c != found->children.end(); ++c) {
                Window* child = window(*c);
                if (child == nullptr || !child->visible)
                    continue;
                RECT cr = child->rect;
                int x = screen.x - origin.x, y = screen.y - origin.y;
                RECT client = client_rect_in_window(found);
                if (x >= cr.left && x < cr.right && y >= cr.top && y < cr.bottom &&
                    x < client.right - client.left && y < client.bottom - client.top) {
                    found = child;
                    descended = true;
                    break;
                }
            }
        }
        return found->hwnd;
    }
    return 0;
}

void run_modal_loop(HWND modal, const bool* done) {
    MSG msg;
    while (!*done && IsWindow(modal)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // Taking WM_QUIT cleared the flag, so it is posted again for the loop outside this
            // one, which has to end as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

namespace platform::input {

// The pointer's shape follows it at once, whatever the program is busy with; the messages
// wait their turn.
void pointer_moved(int x, int y) {
    UserState& s = state();
    s.pointer = POINT{x, y};
    LRESULT hit = HTNOWHERE;
    s.pointer_window = mouse_target(s.pointer, &hit);
    set_cursor_for(s.pointer_window, hit, WM_MOUSEMOVE);
    queue_mouse_input(0, false);
}

void button_changed(int vkey, bool down) {
    // Comes before queue_mouse_input reads the held buttons, so that a press includes its own
    // button and a release does not.
    user::note_button(vkey, down);
    if (vkey != VK_LBUTTON && vkey != VK_RBUTTON)
        return;
    LRESULT hit = HTNOWHERE;
    HWND hwnd = mouse_target(state().pointer, &hit);
    UINT base = vkey == VK_RBUTTON ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    set_cursor_for(hwnd, hit, down ? base : base + 1);
    queue_mouse_input(vkey, down);
}

void key_changed(int vkey, bool down) {
    UserState& s = state();
    if (vkey < 0 || vkey > 255)
        return;
    s.key_down[vkey] = down;
    HWND target = key_target();
    if (target == 0)
        return;
    // Read after the update above: releasing Alt finds it up, yet still makes a WM_SYSKEYUP
    // through the test for VK_MENU, with 0 instead of 0x20000000 in lParam.
    bool alt = s.key_down[VK_MENU];
    if (vkey == VK_MENU || alt)
        post_input(target, down ? WM_SYSKEYDOWN : WM_SYSKEYUP, static_cast<WPARAM>(vkey),
                   alt ? 0x20000000 : 0);
    else
        post_input(target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vkey), 0);
}

void close_requested(HWND hwnd) {
    // Goes through the queue like Close from the system menu, so the window's own procedure
    // decides; a message box treats it like Esc.
    if (window(hwnd) != nullptr)
        post_input(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void minimize_requested(HWND hwnd) {
    if (Window* w = window(hwnd))
        if (!w->minimized)
            post_input(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void restore_requested(HWND hwnd) {
    if (Window* w = window(hwnd))
        if (w->minimized)
            post_input(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void button_sampled(int vkey, bool down) {
    user::note_button(vkey, down);
}

void window_moved(HWND hwnd, POINT surface_origin) {
    Window* w = window(hwnd);
    if (w == nullptr || w->parent != 0)
        return;
    // The host reports the surface's origin, not the window's, so the rectangle is shifted by the
    // difference and keeps its size: from (100, 80) to (130, 70) moves it by 30 and -10.
    POINT now = surface_origin_on_screen(w);
    int dx = surface_origin.x - now.x, dy = surface_origin.y - now.y;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
}

void screen_cursor_changed(HCURSOR hcur) {
    user::set_current_cursor_from_screen(hcur);
}

POINT pointer() {
    return state().pointer;
}

}  // namespace platform::input

BOOL WINAPI GetMessage(MSG* lpmsg, HWND, UINT, UINT) {
    for (;;) {
        if (take_message(lpmsg))
            return lpmsg->message != WM_QUIT;
        // Reached when nothing is pending: finished drawing is presented before the program goes
        // to sleep. Whatever ends the wait, the loop then asks take_message again.
        present_dirty_surfaces();
        user::publish_shape_changes();
        host().wait(next_timer_due());
    }
}

BOOL WINAPI TranslateMessage(const MSG* lpmsg) {
    if (lpmsg == nullptr)
        return FALSE;
    if (lpmsg->message != WM_KEYDOWN && lpmsg->message != WM_SYSKEYDOWN)
        return FALSE;
    int vk = lpmsg->wParam;
    char c = 0;
    bool shift = state().key_down[VK_SHIFT];
    if (vk >= 'A' && vk <= 'Z')
        c = static_cast<char>(shift ? vk : vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
        c = static_cast<char>(vk);
    else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
        c = static_cast<char>(vk);
    if (c == 0)
        return FALSE;
    UINT message = lpmsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Put at the front, so the character comes right after its key and before keys that are
    // already waiting.
    state().queue.push_front(
        QueuedMessage{make_msg(lpmsg->hwnd, message, static_cast<WPARAM>(c), lpmsg->lParam)});
    return TRUE;
}

LONG WINAPI DispatchMessage(const MSG* lpmsg) {
    if (lpmsg == nullptr)
        return 0;
    if (lpmsg->message == WM_PAINT) {
        Window* w = window(lpmsg->hwnd);
        if (w != nullptr && w->nc_invalid) {
            w->nc_invalid = false;
            send(lpmsg->hwnd, WM_NCPAINT, 0, 0);
        }
        // Looked up again because the WM_NCPAINT handler may have destroyed the window. If just
        // the frame needed painting, the work ends here.
        w = window(lpmsg->hwnd);
        if (w == nullptr || !w->invalid)
            return 0;
        LRESULT r = send(lpmsg->hwnd, WM_PAINT, 0, 0);
        // A window procedure that did not validate must not be asked forever.
        if (Window* after = window(lpmsg->hwnd))
            after->invalid = false;
        return static_cast<LONG>(r);
    }
    if (lpmsg->message == WM_TIMER && lpmsg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(lpmsg->lParam);
        proc(lpmsg->hwnd, WM_TIMER, lpmsg->wParam, static_cast<DWORD>(host().now_ms()));
        return 0;
    }
    return static_cast<LONG>(send(lpmsg->hwnd, lpmsg->message, lpmsg->wParam, lpmsg->lParam));
}

LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return send(hwnd, uMsg, wParam, lParam);
}

BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && window(hwnd) == nullptr)
        return FALSE;
    state().queue.push_back(QueuedMessage{make_msg(hwnd, uMsg, wParam, lParam)});
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    // A flag and not a queue entry, so messages already posted are delivered first. A second call
    // before it is taken replaces the exit code.
    state().quit_posted = true;
    state().quit_code = nExitCode;
}

LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam) {
    return wndprcPrev ? wndprcPrev(hwnd, uMsg, wParam, lParam) : 0;
}

UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc) {
    UserState& s = state();
    if (!host().timers_available())
        return 0;
    if (uTimeout == 0)
        uTimeout = 1;
    for (Timer& t : s.timers) {
        // The same window and id restart the existing timer with the new period and callback,
        // which works even when all 32 places are taken.
        if (t.hwnd == hwnd && t.id == idTimer) {
            t.period = uTimeout;
            t.due = host().now_ms() + uTimeout;
            t.proc = tmprc;
            return idTimer != 0 ? idTimer : 1;
        }
    }
    if (s.timers.size() >= kMaxTimers)
        return 0;
    Timer t;
    t.hwnd = hwnd;
    t.id = idTimer;
    t.period = uTimeout;
    t.due = host().now_ms() + uTimeout;
    t.proc = tmprc;
    s.timers.push_back(t);
    return idTimer != 0 ? idTimer : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer) {
    auto& timers = state().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == timers.end())
        return FALSE;
    // A tick that is ready but not yet taken goes with the timer, because it is a flag there and
    // not a queued message.
    timers.erase(it);
    return TRUE;
}

DWORD WINAPI GetTickCount() {
    return static_cast<DWORD>(host().now_ms());
}

void WINAPI GetCursorPos(POINT* lppt) {
    if (lppt != nullptr)
        *lppt = state().pointer;
}

// A held key sets the top bit, which makes the result -32768, so callers can test for a negative
// value. Mouse buttons are kept apart from key_down and are asked for first.
int16_t WINAPI GetKeyState(int vkey) {
    if (vkey == VK_LBUTTON || vkey == VK_RBUTTON)
        return user::button_is_down(vkey) ? static_cast<int16_t>(0x8000) : 0;
    if (vkey < 0 || vkey > 255)
        return 0;
    return state().key_down[vkey] ? static_cast<int16_t>(0x8000) : 0;
}
