// SPDX-License-Identifier: MIT
// A parent window that records what its controls tell it, on a fresh platform and desktop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/win16.h"
#include "tests/support/Scenario.h"

namespace controls_test {

struct Notice {
    WORD id;
    HWND from;
    WORD code;
};

struct ColourRequest {
    HWND from;
    int type;
};

// What the parent saw. Each test runs in a child process, so one set of globals serves.
inline std::vector<Notice> g_notices;
inline std::vector<DRAWITEMSTRUCT> g_draws;
inline std::vector<MEASUREITEMSTRUCT> g_measures;
inline std::vector<ColourRequest> g_colour_requests;
inline UINT g_measured_height = 32;
inline HBRUSH g_answer_brush = 0;         // what WM_CTLCOLOR answers
inline COLORREF g_answer_background = 0;  // the text background set with it

inline LRESULT CALLBACK RecordingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            g_notices.push_back(Notice{wParam, static_cast<HWND>(LOWORD(lParam)), HIWORD(lParam)});
            return 0;
        case WM_DRAWITEM:
            g_draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            g_measures.push_back(*mis);
            mis->itemWidth = 32;
            mis->itemHeight = g_measured_height;
            return TRUE;
        }
        case WM_CTLCOLOR:
            g_colour_requests.push_back(
                ColourRequest{static_cast<HWND>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam))});
            if (g_answer_brush != 0)
                SetBkColor(static_cast<HDC>(wParam), g_answer_background);
            return g_answer_brush;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Starts the platform on the desktop and opens a light-grey parent window to put controls in.
inline HWND StartWithParent(platform::sim::SimDesktop& sim) {
    platform::start(sim);
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingParent;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "ControlsTestParent";
    RegisterClass(&wc);
    HWND parent = CreateWindow("ControlsTestParent", "Controls", WS_CAPTION | WS_SYSMENU, 40, 30,
                               500, 400, 0, 0, 0, nullptr);
    ShowWindow(parent, SW_SHOWNORMAL);
    UpdateWindow(parent);
    return parent;
}

inline HWND MakeControl(const char* cls, const char* text, DWORD style, int x, int y, int cx,
                        int cy, HWND parent, int id) {
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                        static_cast<HMENU>(id), 0, nullptr);
}

// Runs the message loop until the script has run; the script's last step ends the loop.
inline void RunScript(platform::sim::SimDesktop& sim) {
    sim.then([] { PostQuitMessage(0); });
    MSG msg;
    try {
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    } catch (const platform::sim::ScriptExhausted&) {
        ADD_FAILURE() << "the script ran out inside a nested loop";
    }
}

// A point of a window's client area on the screen.
inline POINT OnScreen(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

inline void Click(platform::sim::SimDesktop& sim, HWND hwnd, int x, int y) {
    POINT p = OnScreen(hwnd, x, y);
    sim.click(p.x, p.y);
}

// A pixel of a window's client area as it stands in its window's surface.
inline COLORREF PixelOf(HWND hwnd, int x, int y) {
    HDC hdc = GetDC(hwnd);
    COLORREF c = GetPixel(hdc, x, y);
    ReleaseDC(hwnd, hdc);
    return c;
}

inline std::vector<Notice> NoticesFrom(HWND hwnd) {
    std::vector<Notice> out;
    for (const Notice& n : g_notices)
        if (n.from == hwnd)
            out.push_back(n);
    return out;
}

}  // namespace controls_test
