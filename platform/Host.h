// SPDX-License-Identifier: MIT
// The desktop the platform runs on: what differs between the simulated and the real one, and
// the values the core hands to it. A host sees the core through this header and
// platform/Input.h only (docs/ARCHITECTURE.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform {

// The standard cursors that have shape blocks, in the order of the shape tables. Four more
// standard cursors without shape blocks follow them (IDC_CROSS, IDC_UPARROW, IDC_ICON,
// IDC_SIZE), up to kStandardCursorCount.
enum StdCursor { kArrow, kWait, kIBeam, kSizeWE, kSizeNS, kSizeNWSE, kSizeNESW };
constexpr int kStandardCursorCount = 11;

// One bit of a 32x32 monochrome mask: 4 bytes a row, top row first, leftmost pixel in the
// high bit.
inline bool mask_bit(const uint8_t* mask, int x, int y) {
    return (mask[y * 4 + x / 8] >> (7 - x % 8)) & 1;
}
inline void set_mask_bit(uint8_t* mask, int x, int y, bool on) {
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    if (on)
        mask[y * 4 + x / 8] |= bit;
    else
        mask[y * 4 + x / 8] &= static_cast<uint8_t>(~bit);
}

// A 32x32 monochrome picture of a cursor or icon: on screen, (screen AND and-bit) XOR xor-bit.
struct CursorPicture {
    int hot_x = 0;
    int hot_y = 0;
    std::array<uint8_t, 128> and_mask{};
    std::array<uint8_t, 128> xor_mask{};
};

// A standard cursor's shape block, byte for byte what GlobalLock gives the program: the
// window manager's header, then the AND mask and the XOR mask of a 32x32 monochrome picture.
struct ShapeBlock {
    CURSORSHAPE header{};
    std::array<uint8_t, 128> and_mask{};
    std::array<uint8_t, 128> xor_mask{};

    // A block for a 32x32, one-plane, one-bit picture with this hot spot, all transparent
    // (every AND bit set, every XOR bit clear).
    static ShapeBlock blank(int hot_x, int hot_y) {
        ShapeBlock block;
        block.header.xHotSpot = static_cast<int16_t>(hot_x);
        block.header.yHotSpot = static_cast<int16_t>(hot_y);
        block.header.cx = 32;
        block.header.cy = 32;
        block.header.cbWidth = 4;
        block.header.Planes = 1;
        block.header.BitsPixel = 1;
        block.and_mask.fill(0xFF);
        return block;
    }
    static ShapeBlock of(const CursorPicture& picture) {
        ShapeBlock block = blank(picture.hot_x, picture.hot_y);
        block.and_mask = picture.and_mask;
        block.xor_mask = picture.xor_mask;
        return block;
    }
    CursorPicture picture() const {
        return CursorPicture{header.xHotSpot, header.yHotSpot, and_mask, xor_mask};
    }

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    friend bool operator==(const ShapeBlock& a, const ShapeBlock& b) {
        return std::memcmp(a.bytes(), b.bytes(), sizeof(ShapeBlock)) == 0;
    }
};
// The layout the program relies on: a 12-byte header, the AND mask at 12, the XOR mask at
// 140, 268 bytes in all.
static_assert(sizeof(ShapeBlock) == 268 && offsetof(ShapeBlock, and_mask) == 12 &&
                  offsetof(ShapeBlock, xor_mask) == 140,
              "a shape block is a CURSORSHAPE and two 128-byte masks");

// A top-level window as the desktop shows it.
enum class WindowState {
    Hidden,     // not shown
    Normal,     // shown as a window
    Minimized,  // shown as an icon
};

struct WindowView {
    HWND hwnd = 0;
    std::string title;
    DWORD style = 0;  // as created: WS_CAPTION, WS_THICKFRAME, WS_MINIMIZE ...
    bool visible = false;
    bool minimized = false;  // an icon, or one when it is shown again
    bool closing = false;    // DestroyWindow is under way
    bool enabled = true;
    HWND owner = 0;  // the top-level window that owns it, or 0
    // On screen, the frame included (a desktop that draws frames itself draws them around
    // the surface instead).
    RECT rect{};
    int frame_width = 0;
    // The pixels: the whole window, or the menu bar and client area when the host draws the
    // frames. Valid until the core runs again; null before there are any.
    const gdi::Surface* surface = nullptr;
    // Where the surface's top-left pixel lies on the screen.
    POINT surface_origin{};
    // Where its icon lies on the screen while it is minimised, on a desktop whose icons the
    // platform places (one that does not draw its own frames); empty otherwise.
    RECT icon_rect{};
    // Its class's icon.
    std::optional<CursorPicture> icon;

    // A window with a caption is framed by the desktop's window manager; one without is a
    // popup (a menu) that the host shows as it is.
    bool captioned() const { return (style & WS_CAPTION) == WS_CAPTION; }
    bool sizable() const { return (style & WS_THICKFRAME) != 0; }
    WindowState state() const {
        return !visible    ? WindowState::Hidden
               : minimized ? WindowState::Minimized
                           : WindowState::Normal;
    }
};

// Everything the platform core needs from the desktop around it. The core calls these on
// the program's one thread; a host feeds input back through the functions of
// platform/Input.h, from inside wait(), and asks there about the core's windows.
class Host {
public:
    virtual ~Host() = default;

    // Milliseconds on a clock that only moves forward.
    virtual uint64_t now_ms() = 0;
    // Blocks until the deadline (none: until input arrives) or until input has been fed to
    // the core. May return early; the core checks again.
    virtual void wait(std::optional<uint64_t> deadline_ms) = 0;

    // The screen's size in pixels.
    virtual int screen_width() const { return 640; }
    virtual int screen_height() const { return 480; }
    // Whether the host draws window frames and captions itself (a real window manager does);
    // then a top-level window's surface holds only its menu bar and client area.
    virtual bool draws_own_frames() const { return false; }

    // Top-level windows (query::top_level() tells how each looks now). The surface holds the
    // whole window (or, when draws_own_frames, the menu bar and client area); present() is
    // called with the part that changed.
    virtual void window_created(HWND) {}
    virtual void window_destroyed(HWND) {}
    virtual void window_changed(HWND) {}  // shown, hidden, moved, minimised, restored, titled
    virtual void window_activated(HWND) {}
    virtual void present(HWND, const gdi::Surface&, const RECT& /*dirty*/) {}

    // Cursors. A standard cursor's shape block can be refused (the platform then answers
    // GlobalLock with null); the display is told when the current cursor changes and when
    // the core sees that a shape block's bytes changed. The blocks start out as the host
    // says, all zero by default.
    virtual bool shape_block_lockable(int /*std_index*/) { return true; }
    virtual ShapeBlock initial_shape(int /*std_index*/) { return ShapeBlock{}; }
    virtual void shape_changed(int /*std_index*/, const ShapeBlock&) {}
    virtual void current_cursor_changed(HCURSOR) {}

    // Files and places.
    virtual std::optional<std::string> windows_directory() = 0;
    virtual std::string module_path() = 0;
    virtual bool timers_available() { return true; }

    // Boxes: the core tells the host about every message box it shows and what it answered.
    virtual void message_box_shown(HWND /*box*/, HWND /*owner*/, const std::string& /*text*/,
                                   const std::string& /*caption*/, UINT /*style*/) {}
    virtual void message_box_closed(HWND /*box*/, int /*result*/) {}

    // Another process's top-level window with this class and title (another copy of the
    // program): whether there is one, and bringing it forward (restored and active).
    virtual bool find_foreign_window(const std::string& /*class_name*/,
                                     const std::string& /*title*/) {
        return false;
    }
    virtual void activate_foreign_window() {}

    // Ends the process at once after a fatal error.
    [[noreturn]] virtual void fatal_exit(const std::string& message) = 0;
};

// The host the platform runs on; set once by the start-up code or a test.
Host& host();
void set_host(Host* host);

}  // namespace platform
