// SPDX-License-Identifier: MIT
// The scroll bars of windows: range and position, the thumb's place and dragging it.
#include <algorithm>
#include <map>
#include <utility>

#include "platform/controls/Controls.h"

namespace platform::controls {

namespace {

// Each bar's arrow buttons and its thumb are squares as wide as the bar.
constexpr int kArrow = 16;

struct Entry {
    const user::Window* owner = nullptr;
    ScrollState state;
};

std::map<std::pair<HWND, int>, Entry>& bars() {
    static std::map<std::pair<HWND, int>, Entry> table;
    return table;
}

// A window that went away leaves its entry behind until its handle is seen again; the entry
// is recognised as stale by the window object it was made for.
Entry* find(HWND hwnd, int bar) {
    auto it = bars().find({hwnd, bar});
    if (it == bars().end())
        return nullptr;
    if (it->second.owner != user::window(hwnd)) {
        bars().erase(it);
        return nullptr;
    }
    return &it->second;
}

Entry* find_or_add(HWND hwnd, int bar) {
    if (Entry* e = find(hwnd, bar))
        return e;
    user::Window* w = user::window(hwnd);
    if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    Entry& e = bars()[{hwnd, bar}];
    e.owner = w;
    return &e;
}

void redraw_frame(HWND hwnd) {
    if (user::Window* w = user::window(hwnd))
        w->nc_invalid = true;
}

int position_at(const ScrollState& s, int bar_length, int thumb_start) {
    int track = bar_length - 3 * kArrow;
    if (track <= 0 || s.max <= s.min)
        return s.min;
    int offset = std::clamp(thumb_start - kArrow, 0, track);
    return s.min + (offset * (s.max - s.min) + track / 2) / track;
}

}  // namespace

ScrollState scroll_state(HWND hwnd, int bar) {
    Entry* e = find(hwnd, bar);
    return e ? e->state : ScrollState{};
}

void forget_scroll_bars(HWND hwnd) {
    bars().erase({hwnd, SB_HORZ});
    bars().erase({hwnd, SB_VERT});
}

void reset_scroll_bars() {
    bars().clear();
}

bool thumb_extent(HWND hwnd, int bar, int bar_length, int* start, int* length) {
    ScrollState s = scroll_state(hwnd, bar);
    int track = bar_length - 3 * kArrow;
    if (s.max <= s.min || track < 0)
        return false;
    *start = kArrow + (s.pos - s.min) * track / (s.max - s.min);
    *length = kArrow;
    return true;
}

void track_thumb(HWND hwnd, int bar, int bar_length, int grab) {
    int start = 0, length = 0;
    if (!thumb_extent(hwnd, bar, bar_length, &start, &length))
        return;
    UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    int offset = grab - start;
    int last = scroll_state(hwnd, bar).pos;
    SetCapture(hwnd);
    // The drag runs its own loop, as a held button does, so timers keep ticking meanwhile.
    MSG msg;
    while (GetCapture() == hwnd && IsWindow(hwnd)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
            // Captured mouse messages carry client coordinates; the bar runs along the client
            // area's edge, so they measure along the bar as they are.
            int along = bar == SB_VERT ? static_cast<int16_t>(HIWORD(msg.lParam))
                                       : static_cast<int16_t>(LOWORD(msg.lParam));
            int pos = position_at(scroll_state(hwnd, bar), bar_length, along - offset);
            if (msg.message == WM_LBUTTONUP) {
                ReleaseCapture();
                SendMessage(hwnd, message, SB_THUMBPOSITION, MAKELPARAM(pos, 0));
                SendMessage(hwnd, message, SB_ENDSCROLL, 0);
                break;
            }
            if (pos != last) {
                last = pos;
                SendMessage(hwnd, message, SB_THUMBTRACK, MAKELPARAM(pos, 0));
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace platform::controls

using namespace platform;
using namespace platform::controls;

int WINAPI SetScrollPos(HWND hwnd, int fnBar, int nPos, BOOL fRedraw) {
    Entry* e = find_or_add(hwnd, fnBar);
    if (e == nullptr)
        return 0;
    int previous = e->state.pos;
    e->state.pos =
        e->state.max > e->state.min ? std::clamp(nPos, e->state.min, e->state.max) : e->state.min;
    if (fRedraw && previous != e->state.pos)
        redraw_frame(hwnd);
    return previous;
}

int WINAPI GetScrollPos(HWND hwnd, int fnBar) {
    return scroll_state(hwnd, fnBar).pos;
}

void WINAPI SetScrollRange(HWND hwnd, int fnBar, int nMin, int nMax, BOOL fRedraw) {
    Entry* e = find_or_add(hwnd, fnBar);
    if (e == nullptr)
        return;
    ScrollState before = e->state;
    e->state.min = nMin;
    e->state.max = std::max(nMin, nMax);
    e->state.pos = std::clamp(e->state.pos, e->state.min, e->state.max);
    if (fRedraw &&
        (before.min != e->state.min || before.max != e->state.max || before.pos != e->state.pos))
        redraw_frame(hwnd);
}

void WINAPI GetScrollRange(HWND hwnd, int fnBar, int* lpnMin, int* lpnMax) {
    ScrollState s = scroll_state(hwnd, fnBar);
    if (lpnMin != nullptr)
        *lpnMin = s.min;
    if (lpnMax != nullptr)
        *lpnMax = s.max;
}
