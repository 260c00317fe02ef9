// SPDX-License-Identifier: MIT
// The user's side of a test desktop: a cursor theme with known pictures, a window under the
// pointer, the cursor on screen as XFixes reports it, and input made through XTEST.
#include "tests/x11/TestDesk.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/theme/CursorNames.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace tavirune::x11test {

namespace {

// Draws simple cursor pictures, installs them as an Xcursor theme, and plays the user on an X
// display: it opens a window under the pointer, sends input, and reads back the cursor, windows,
// properties and pixels. install_test_theme writes what theme_picture draws and sets the variables
// that point to it, so it has to run before the cursors are loaded or a child inherits the
// environment. The TestDesk methods share the connection opened by the constructor, and those that
// send input end with XSync, so the server has handled the request when they return.
constexpr int kThemeSize = 24;

// Every shape keeps at least one pixel away from the border of the 24x24 square, which leaves room
// for the fringe, and coordinates outside the square simply give false.
bool inside(int std_index, int x, int y) {
    switch (std_index) {
        case 0:  // an arrow
            // The left side is upright and the right side slopes: row 2 holds only x = 3, the tip,
            // and row 11 holds x = 3 to 9.
            return y >= 2 && y < 22 && x >= 3 && (x - 3) * 3 <= (y - 2) * 2;
        case 1:  // a round watch
            return (x - 12) * (x - 12) + (y - 12) * (y - 12) < 81;
        case 2:  // a bar with serifs
            return (x >= 10 && x < 14 && y >= 3 && y < 21) ||
                   ((y < 5 || y >= 19) && x >= 6 && x < 18 && y >= 3 && y < 21);
        case 3:
            return y >= 9 && y < 15 && x >= 2 && x < 22;
        case 4:
            return x >= 9 && x < 15 && y >= 2 && y < 22;
        case 5:
            return std::abs(x - y) < 4 && x >= 2 && x < 22 && y >= 2 && y < 22;
        // The mirror image of the diagonal above: x + y is 23 along the other diagonal of a grid
        // numbered 0 to 23.
        case 6:
            return std::abs(x + y - 23) < 4 && x >= 2 && x < 22 && y >= 2 && y < 22;
        default:
            return std::abs(x - 12) + std::abs(y - 12) < 8;
    }
}

}  // namespace

// The body colour varies with the index, so cursors that share the default shape still differ: 2
// gives 0xFFE0B080 and 3 gives 0xFF203078.
CursorImage theme_picture(int std_index) {
    CursorImage image;
    image.width = image.height = kThemeSize;
    // The arrow's hot spot is its tip; the other shapes use the middle.
    image.hot_x = std_index == 0 ? 3 : 12;
    image.hot_y = std_index == 0 ? 2 : 12;
    // Light bodies for even cursors, dark ones for odd, so both sides of a threshold occur.
    uint32_t body = std_index % 2 == 0 ? 0xFFE0C080u - static_cast<uint32_t>(std_index) * 0x0800
                                       : 0xFF203060u + static_cast<uint32_t>(std_index) * 0x0008;
    image.pixels.assign(kThemeSize * kThemeSize, 0);
    for (int y = 0; y < kThemeSize; ++y) {
        for (int x = 0; x < kThemeSize; ++x) {
            bool in = inside(std_index, x, y);
            bool edge = false, near = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // The shape function is asked rather than the pixels, so neighbours beyond the
                    // picture need no bounds check.
                    bool other = inside(std_index, x + dx, y + dy);
                    // The outline counts only the four direct neighbours, while the fringe below
                    // counts diagonal ones too and so also closes around corners.
                    if (in && !other && (dx == 0 || dy == 0))
                        edge = true;
                    if (!in && other)
                        near = true;
                }
            }
            uint32_t& p = image.pixels[static_cast<size_t>(y * kThemeSize + x)];
            if (edge)
                p = 0xFF000000u;
            else if (in)
                p = body;
            else if (near)
                p = 0x60303030u;  // premultiplied: a grey fringe at 3/8 opacity
        }
    }
    return image;
}

void install_test_theme(const std::string& dir) {
    // Xcursor looks for a cursor at theme/cursors/name below each folder of its search path.
    std::filesystem::path cursors = std::filesystem::path(dir) / "tavitest" / "cursors";
    std::filesystem::create_directories(cursors);
    for (int i = 0; i < platform::theme::kNamedCursorCount; ++i) {
        CursorImage picture = theme_picture(i);
        XcursorImages* images = XcursorImagesCreate(1);
        XcursorImage* image = XcursorImageCreate(picture.width, picture.height);
        // The nominal size, which the library compares with the requested XCURSOR_SIZE when it
        // picks an image.
        image->size = kThemeSize;
        image->xhot = static_cast<XcursorDim>(picture.hot_x);
        image->yhot = static_cast<XcursorDim>(picture.hot_y);
        std::memcpy(image->pixels, picture.pixels.data(), picture.pixels.size() * 4);
        images->images[0] = image;
        // The count makes the image part of the set: it is saved with it, and XcursorImagesDestroy
        // frees it.
        images->nimage = 1;
        // The same picture is saved under each name of the cursor, so a lookup by any of them
        // finds it.
        for (const char* name : platform::theme::cursor_names(i))
            XcursorFilenameSaveImages((cursors / name).c_str(), images);
        XcursorImagesDestroy(images);
    }
    // These change the test's own process, and children that inherit its environment get them too.
    setenv("XCURSOR_PATH", dir.c_str(), 1);
    setenv("XCURSOR_THEME", "tavitest", 1);
    setenv("XCURSOR_SIZE", std::to_string(kThemeSize).c_str(), 1);
}

bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the clock, so a limit of zero still tests it once, and a
        // last test follows the final sleep.
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TestDesk::TestDesk(const std::string& display_name) {
    m_display = XOpenDisplay(display_name.c_str());
}

TestDesk::~TestDesk() {
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

unsigned long TestDesk::open_pointer_window(const char* cursor_name, int x, int y, int width,
                                            int height) {
    Display* dpy = m_display;
    Window root = DefaultRootWindow(dpy);
    XSetWindowAttributes attributes{};
    attributes.cursor = XcursorLibraryLoadCursor(dpy, cursor_name);
    attributes.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    // Selected at creation, before the window is mapped, so the MapNotify awaited below cannot be
    // missed.
    attributes.event_mask = StructureNotifyMask;
    Window window =
        XCreateWindow(dpy, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                      0, CopyFromParent, InputOutput, CopyFromParent,
                      CWCursor | CWBackPixel | CWEventMask, &attributes);
    XMapWindow(dpy, window);
    XEvent event;
    // Waits without a time limit until the window is mapped, so that the pointer moves onto a
    // window that is there.
    do {
        XWindowEvent(dpy, window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    // This gives up only our handle; the server keeps the cursor as long as the window uses it.
    XFreeCursor(dpy, attributes.cursor);
    move_pointer(x + width / 2, y + height / 2);
    return window;
}

void TestDesk::move_pointer(int x, int y) {
    // With no source window the move is unconditional, and the position counts from the root
    // window's corner.
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
    XSync(m_display, False);
}

CursorImage TestDesk::screen_cursor() {
    CursorImage out;
    XFixesCursorImage* image = XFixesGetCursorImage(m_display);
    if (image == nullptr)
        return out;
    out.width = image->width;
    out.height = image->height;
    out.hot_x = image->xhot;
    out.hot_y = image->yhot;
    // XFixes stores each 32-bit ARGB pixel in an unsigned long, which is 8 bytes on 64-bit
    // systems, so pixels are converted one by one instead of copied as a block.
    for (int i = 0; i < image->width * image->height; ++i)
        out.pixels.push_back(static_cast<uint32_t>(image->pixels[i]));
    out.name = image->name != nullptr ? image->name : "";
    XFree(image);
    return out;
}

unsigned long TestDesk::find_window(const char* class_name, const char* title) {
    Display* dpy = m_display;
    Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    unsigned long found = 0;
    // Lists only direct children of the root, so a window that a window manager has put inside a
    // frame is not found.
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) == 0)
        return 0;
    for (unsigned int i = 0; i < n && found == 0; ++i) {
        XClassHint hint{};
        if (XGetClassHint(dpy, children[i], &hint) == 0)
            continue;
        bool class_matches =
            hint.res_class != nullptr && std::strcmp(hint.res_class, class_name) == 0;
        // Xlib allocated both strings, so they are freed for every window, after the comparison
        // that needs them.
        XFree(hint.res_name);
        XFree(hint.res_class);
        char* name = nullptr;
        if (class_matches && XFetchName(dpy, children[i], &name) != 0 && name != nullptr) {
            // A null title accepts any window of the class that has a name; the loop stops at the
            // first match.
            if (title == nullptr || std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool TestDesk::viewable(unsigned long window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

void TestDesk::position(unsigned long window, int* x, int* y) {
    Window child = None;
    // Translates the window's own corner (0, 0), so the result is its place on the screen even
    // when it is nested in another window.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, x, y, &child);
}

platform::gdi::Surface TestDesk::screenshot(unsigned long window) {
    using platform::gdi::Surface;
    XWindowAttributes attributes;
    // XGetImage raises an X error for a window that is not viewable, so this is checked first; an
    // empty 0x0 surface stands for no picture.
    if (XGetWindowAttributes(m_display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return Surface(0, 0, Surface::Format::Rgb);
    XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return Surface(0, 0, Surface::Format::Rgb);
    Surface picture(attributes.width, attributes.height, Surface::Format::Rgb);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x)
            picture.set_pixel(x, y, static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return picture;
}

bool doubled_sharply(const platform::gdi::Surface& picture) {
    // Only even sizes divide into 2x2 blocks, and the empty picture of a failed screenshot is
    // refused here.
    if (picture.width() < 2 || picture.height() < 2 || picture.width() % 2 != 0 ||
        picture.height() % 2 != 0)
        return false;
    // Blocks start at even coordinates, so a doubled picture shifted by one pixel fails at its
    // first colour change; a picture of one colour passes.
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            uint32_t p = picture.pixel(x, y);
            if (picture.pixel(x + 1, y) != p || picture.pixel(x, y + 1) != p ||
                picture.pixel(x + 1, y + 1) != p)
                return false;
        }
    }
    return true;
}

std::string TestDesk::property_text(unsigned long window, const char* property) {
    Atom atom = XInternAtom(m_display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 32-bit units, so at most 256 KiB are read. A missing property, or one not
    // made of bytes, gives an empty text.
    if (XGetWindowProperty(m_display, window, atom, 0, 65536, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

std::vector<unsigned long> TestDesk::property_values(unsigned long window, const char* property) {
    Atom atom = XInternAtom(m_display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(m_display, window, atom, 0, 65536, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands out format 32 data as an array of long, even where long has 64 bits, so
            // it must be stepped through as long.
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(static_cast<unsigned long>(reinterpret_cast<long*>(data)[i]));
        }
        XFree(data);
    }
    return values;
}

void TestDesk::send_delete_window(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, which may
    // then close it in its own way.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

// Acts where the pointer is, so move_pointer comes first. A click takes two calls, and the button
// stays down until the second.
void TestDesk::button(unsigned int button, bool down) {
    XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

void TestDesk::key(unsigned long keysym, bool down) {
    // A keycode names a key, not a character: no modifier is pressed here, so a shifted symbol
    // needs its own call for Shift.
    KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

}  // namespace tavirune::x11test
