// SPDX-License-Identifier: MIT
// USER's inner state: classes, windows, the message queue, timers, focus and menus.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform::user {

struct WindowClass {
    std::string name;
    WNDCLASS wc{};
    std::string menu_name;
    bool menu_is_id = false;
    UINT menu_id = 0;
};

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct Window {
    HWND hwnd = 0;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    std::string title;
    DWORD style = 0;
    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children;
    UINT id = 0;
    HMENU menu = 0;
    HMENU system_menu = 0;

    // Top-level windows: screen coordinates; children: the parent's client coordinates.
    RECT rect{};
    bool visible = false;
    bool minimized = false;
    bool enabled = true;
    bool destroying = false;
    int icon_slot = -1;

    // What needs painting, in client coordinates.
    bool invalid = false;
    RECT invalid_rect{};
    bool erase = false;
    bool nc_invalid = false;

    // Top-level windows own the pixels that they and their children draw into.
    std::unique_ptr<gdi::Surface> surface;
    bool dirty = false;
    RECT dirty_rect{};

    // A stand-in for another process's window that FindWindow found through the host.
    bool foreign = false;

    std::vector<uint8_t> extra;          // cbWndExtra bytes
    std::shared_ptr<void> control_data;  // what a built-in control keeps
};

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT period = 0;
    uint64_t due = 0;
    bool ready = false;
    TIMERPROC proc = nullptr;
};

// A message in the queue. Mouse input waits there as the host reported it, and is given to a
// window only when the program takes it.
struct QueuedMessage {
    MSG msg{};
    bool mouse = false;  // mouse input not yet given to a window: msg.pt is where
    int button = 0;      // VK_LBUTTON or VK_RBUTTON; 0 for a move
    bool down = false;
    uint64_t time = 0;
};

struct UserState {
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> z_order;  // top-level windows, last is topmost
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    std::deque<QueuedMessage> queue;
    std::vector<Timer> timers;
    bool quit_posted = false;
    int quit_code = 0;
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
    HWND key_grab = 0;  // an open popup menu takes the keys without taking the focus
    POINT pointer{320, 240};
    HWND pointer_window = 0;
    uint64_t last_click_time = 0;
    POINT last_click_pos{-100, -100};
    HWND last_click_window = 0;
    int last_click_button = 0;
    bool key_down[256] = {};
    int cascade = 0;
};

UserState& state();
Window* window(HWND hwnd);
Window* top_level_of(Window* w);
bool is_descendant(HWND ancestor, HWND hwnd);

// Geometry. The non-client metrics follow the look of the era: a 1-pixel border, a 20-pixel
// caption and an 18-pixel menu bar, or a 4-pixel frame for modal boxes.
int frame_width(const Window* w);
int caption_height(const Window* w);
int menu_bar_height(const Window* w);
// The client area in the window's own coordinates (0,0 is the window's top-left corner).
RECT client_rect_in_window(const Window* w);
// Where the window's top-left corner lies in its top-level surface.
POINT window_origin_in_surface(const Window* w);
POINT client_origin_in_surface(const Window* w);
POINT client_origin_on_screen(const Window* w);
RECT window_rect_on_screen(const Window* w);
// Where a top-level window's surface has its top-left pixel on the screen.
POINT surface_origin_on_screen(const Window* w);
// Where a minimised top-level window's icon lies on a desktop whose icons the platform
// places: in a row along the bottom of the screen, in the order the icons came.
RECT icon_rect_on_screen(const Window* w);
// The part of the screen the window shows, clipped by its ancestors; empty when hidden.
bool visible_on_screen(const Window* w);

// Painting.
void invalidate_window(Window* w, const RECT* client_rect, bool erase);
void invalidate_all(Window* w);
void mark_dirty(Window* top, const RECT& surface_rect);
HDC make_client_dc(Window* w, const RECT* clip_client);
void release_dc(Window* w, HDC hdc);
void paint_nonclient(Window* w);
void present_dirty_surfaces();
void ensure_surface(Window* w);

// Window states.
void minimize(Window* w);
void restore(Window* w);
void bring_to_top(Window* w);
void activate(Window* w);

// Menus.
HMENU create_menu();
Menu* menu(HMENU hmenu);
HMENU load_menu(HINSTANCE hinst, const std::string& name, UINT id, bool by_id);
HMENU ensure_system_menu(Window* w);
// Opens a popup menu at a screen point and runs it until an item is chosen (its id) or the
// menu is dismissed (0). The items' greyed state is taken as it stands.
UINT track_popup_menu(HMENU hmenu, int x, int y, HWND owner);
void open_system_menu(Window* w);
HMENU popup_menu_of(HWND popup);
HWND open_popup();
RECT popup_item_rect(HWND popup, int index);  // client coordinates
int menu_item_at(Window* w, POINT screen);
RECT menu_item_rect(Window* w, int index);  // window coordinates
void draw_menu_bar(Window* w, HDC hdc_window);
int find_mnemonic(Menu* m, char key);

// Hit testing.
HWND window_at(POINT screen);
LRESULT default_hit_test(Window* w, POINT screen);

// A message box's push button that answers with this id, in client coordinates; empty when
// the box has none.
RECT box_button_rect(HWND box, int id);

// Modal loops: runs messages until *done; a quit message ends it and is posted again.
void run_modal_loop(HWND modal, const bool* done);
// Keyboard handling of a modal box's buttons, for the boxes the platform makes itself.
bool is_modal_key(const MSG& msg);

// Sending without going through a window procedure that is gone.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Control support for the built-in window classes.
void register_system_class(const char* name, WNDPROC proc, UINT style, HBRUSH background,
                           int extra_bytes);
void set_control_data(HWND hwnd, std::shared_ptr<void> data);
std::shared_ptr<void> control_data(HWND hwnd);

// The window classes the platform itself provides, registered at start.
void register_menu_classes();
void register_box_classes();
// LISTBOX, BUTTON, STATIC and the dialog class (platform/controls).
void register_control_classes();

// Start and stop of USER.
void start_user();
void stop_user();

}  // namespace platform::user
