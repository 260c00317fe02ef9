// SPDX-License-Identifier: MIT
// The user's side of a test desktop: a cursor theme with known pictures, a window under the
// pointer, the cursor on screen as XFixes reports it, and input made through XTEST.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/Surface.h"

typedef struct _XDisplay Display;

namespace tavirune::x11test {

// A cursor picture: premultiplied ARGB, top row first.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<uint32_t> pixels;
    std::string name;  // the cursor's name, for a cursor on screen
};

// The test theme's picture of a standard cursor (index as the platform counts them): a
// shape with a black outline, a coloured body and a half-transparent fringe, each cursor in
// its own shape and colour.
CursorImage theme_picture(int std_index);
// Writes the theme "tavitest" under dir and points XCURSOR_PATH, XCURSOR_THEME and
// XCURSOR_SIZE at it, for this process and the processes it starts.
void install_test_theme(const std::string& dir);

// How long a test waits for what should follow at once from what it did: long enough for a
// sanitizer build on a busy machine. A wait returns as soon as its condition holds, so this
// costs nothing when things go well.
constexpr std::chrono::seconds kPatience{30};

// Polls cond every few milliseconds until it holds or the time is up.
bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit);

// Whether a picture is another picture pixel-doubled: every 2x2 square from its top-left
// corner is one colour (sharp, not smoothed), and it is not empty.
bool doubled_sharply(const platform::gdi::Surface& picture);

class TestDesk {
public:
    explicit TestDesk(const std::string& display_name);
    ~TestDesk();

    TestDesk(const TestDesk&) = delete;
    TestDesk& operator=(const TestDesk&) = delete;

    bool ok() const { return m_display != nullptr; }
    Display* display() const { return m_display; }

    // A mapped window whose cursor is the theme's cursor of this name, and the pointer over
    // its middle.
    unsigned long open_pointer_window(const char* cursor_name, int x, int y, int width, int height);
    void move_pointer(int x, int y);
    CursorImage screen_cursor();

    // A top-level window with this WM_CLASS class and WM_NAME, mapped or not; 0 for none.
    unsigned long find_window(const char* class_name, const char* title);
    bool viewable(unsigned long window);
    // Where the window's top-left pixel is on the screen.
    void position(unsigned long window, int* x, int* y);
    // The window's pixels as they are on the screen (0x00RRGGBB); empty when it cannot be read.
    platform::gdi::Surface screenshot(unsigned long window);
    std::string property_text(unsigned long window, const char* property);
    std::vector<unsigned long> property_values(unsigned long window, const char* property);
    // What a window manager sends when the user closes a window.
    void send_delete_window(unsigned long window);

    void button(unsigned int button, bool down);
    void key(unsigned long keysym, bool down);

private:
    Display* m_display = nullptr;
};

}  // namespace tavirune::x11test
