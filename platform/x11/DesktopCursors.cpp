// The desktop's standard cursors: captured from the user's theme, replaced by name with the
// pictures of the shape blocks, followed on screen and put back.
#include "platform/x11/DesktopCursors.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/theme/CursorInk.h"
#include "platform/x11/PixelImage.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

namespace platform::x11 {

using theme::ArgbImage;
using theme::block_from_image;
using theme::CursorPixels;
using theme::ink;
using theme::kCursorSize;
using theme::pixels_from_masks;

namespace {

// Beyond this many distinct pictures the cache starts over; the catalogue has far fewer.
constexpr size_t kMaxCachedPictures = 1024;

std::pair<int, int> hot_spot(const ShapeBlock& block) {
    return {std::clamp<int>(block.header.xHotSpot, 0, kCursorSize - 1),
            std::clamp<int>(block.header.yHotSpot, 0, kCursorSize - 1)};
}

// A picture drawn `scale` times as large, each pixel a square of pixels.
std::vector<uint32_t> scaled_pixels(const uint8_t* and_mask, const uint8_t* xor_mask, int scale) {
    CursorPixels pixels = pixels_from_masks(and_mask, xor_mask);
    int side = kCursorSize * scale;
    std::vector<uint32_t> out(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            out[static_cast<size_t>(y * side + x)] =
                pixels[static_cast<size_t>((y / scale) * kCursorSize + x / scale)];
    }
    return out;
}

}  // namespace

// At a desktop cursor size of 48 or more the pictures are drawn at the nearest whole multiple
// of 32, as large as the theme's; below that at their own 32 x 32.
int cursor_scale_for_size(int size) {
    return size >= 48 ? (size + 16) / 32 : 1;
}

DesktopCursors::DesktopCursors(Connection& connection) : m_connection(connection) {
    Display* dpy = connection.display();
    m_can_replace = connection.extensions().cursor_names && connection.extensions().render_cursors;
    if (const char* theme = XcursorGetTheme(dpy))
        m_theme = theme;
    m_size = XcursorGetDefaultSize(dpy);
    m_scale = cursor_scale_for_size(m_size);

    std::vector<char*> names;
    for (int i = 0; i < kNamedCursorCount; ++i) {
        for (const char* name : cursor_names(i))
            names.push_back(const_cast<char*>(name));
    }
    std::vector<Atom> atoms(names.size());
    XInternAtoms(dpy, names.data(), static_cast<int>(names.size()), False, atoms.data());
    for (size_t k = 0; k < names.size(); ++k) {
        m_name_atoms[atoms[k]] = NameAtom{std_index_for_name(names[k]), names[k]};
        m_atom_of_name[names[k]] = atoms[k];
    }
    m_device_cursors_atom = XInternAtom(dpy, "_TAVIRUNE_DEVICE_CURSORS", False);

    // A name that neither the theme nor the cursor font resolves is on no client's cursor,
    // so pushing it would only make the server search for nothing.
    const char* theme = m_theme.empty() ? nullptr : m_theme.c_str();
    for (int i = 0; i < kNamedCursorCount; ++i) {
        for (const char* name : cursor_names(i)) {
            XcursorImage* image = XcursorLibraryLoadImage(name, theme, m_size);
            if (image != nullptr || XcursorLibraryShape(name) >= 0)
                m_live_names[i].push_back(name);
            if (image != nullptr)
                XcursorImageDestroy(image);
        }
        if (m_live_names[i].empty())
            m_live_names[i].push_back(cursor_names(i)[0]);
    }
}

DesktopCursors::~DesktopCursors() {
    if (!m_connection.alive())
        return;
    Display* dpy = m_connection.display();
    for (XId follower : m_followers) {
        if (follower != 0)
            XFreeCursor(dpy, follower);
    }
    for (auto& [key, picture] : m_pictures)
        XRenderFreePicture(dpy, picture);
    if (m_picture_gc != nullptr)
        XFreeGC(dpy, static_cast<GC>(m_picture_gc));
}

ShapeBlock DesktopCursors::capture(int std_index) {
    if (std_index < 0 || std_index >= kNamedCursorCount)
        return ShapeBlock{};
    ShapeBlock block;
    if (!load_theme_block(std_index, &block) && !load_font_block(std_index, &block))
        block = block_from_image(ArgbImage{});
    m_captured[std_index] = block;
    m_has_captured[std_index] = true;
    return block;
}

bool DesktopCursors::load_theme_block(int std_index, ShapeBlock* block) {
    const char* theme = m_theme.empty() ? nullptr : m_theme.c_str();
    for (const char* name : cursor_names(std_index)) {
        XcursorImage* image = XcursorLibraryLoadImage(name, theme, m_size);
        if (image == nullptr)
            continue;
        *block = block_from_image(
            ArgbImage{static_cast<int>(image->width), static_cast<int>(image->height),
                      static_cast<int>(image->xhot), static_cast<int>(image->yhot), image->pixels});
        XcursorImageDestroy(image);
        return true;
    }
    return false;
}

// Without a theme the desktop shows the core cursor font's glyphs: draw the glyph and its
// mask into bitmaps and read them back, black on white as the server shows them.
bool DesktopCursors::load_font_block(int std_index, ShapeBlock* block) {
    if (!m_connection.alive())
        return false;
    int shape = -1;
    for (const char* name : cursor_names(std_index)) {
        shape = XcursorLibraryShape(name);
        if (shape >= 0)
            break;
    }
    if (shape < 0)
        return false;
    Display* dpy = m_connection.display();
    XFontStruct* font = XLoadQueryFont(dpy, "cursor");
    if (font == nullptr)
        return false;
    auto metrics = [font](unsigned c) -> const XCharStruct& {
        if (font->per_char != nullptr && c >= font->min_char_or_byte2 &&
            c <= font->max_char_or_byte2)
            return font->per_char[c - font->min_char_or_byte2];
        return font->max_bounds;
    };
    const XCharStruct& glyph = metrics(static_cast<unsigned>(shape));
    const XCharStruct& mask = metrics(static_cast<unsigned>(shape + 1));
    int left = std::min(glyph.lbearing, mask.lbearing);
    int right = std::max(glyph.rbearing, mask.rbearing);
    int ascent = std::max(glyph.ascent, mask.ascent);
    int descent = std::max(glyph.descent, mask.descent);
    int width = std::clamp(right - left, 1, 64), height = std::clamp(ascent + descent, 1, 64);

    Pixmap pixmap = XCreatePixmap(dpy, m_connection.root(), width, height, 1);
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetFont(dpy, gc, font->fid);
    XImage* planes[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        char c = static_cast<char>(shape + k);
        XSetForeground(dpy, gc, 0);
        XFillRectangle(dpy, pixmap, gc, 0, 0, width, height);
        XSetForeground(dpy, gc, 1);
        XDrawString(dpy, pixmap, gc, -left, ascent, &c, 1);
        planes[k] = XGetImage(dpy, pixmap, 0, 0, width, height, 1, XYPixmap);
    }
    bool drawn = planes[0] != nullptr && planes[1] != nullptr;
    if (drawn) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (XGetPixel(planes[1], x, y) == 0)
                    continue;
                pixels[static_cast<size_t>(y * width + x)] =
                    XGetPixel(planes[0], x, y) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
            }
        }
        *block = block_from_image(ArgbImage{width, height, -left, ascent, pixels.data()});
    }
    for (XImage* plane : planes) {
        if (plane != nullptr)
            XDestroyImage(plane);
    }
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    XFreeFont(dpy, font);
    return drawn;
}

std::pair<int, int> DesktopCursors::scaled_hot_spot(const ShapeBlock& block) const {
    auto [x, y] = hot_spot(block);
    return {x * m_scale, y * m_scale};
}

XId DesktopCursors::picture_for(const uint8_t* and_mask, const uint8_t* xor_mask) {
    PictureKey key;
    std::memcpy(key.data(), and_mask, 128);
    std::memcpy(key.data() + 128, xor_mask, 128);
    auto found = m_pictures.find(key);
    if (found != m_pictures.end())
        return found->second;

    Display* dpy = m_connection.display();
    if (m_pictures.size() >= kMaxCachedPictures) {
        for (auto& [old_key, picture] : m_pictures)
            XRenderFreePicture(dpy, picture);
        m_pictures.clear();
    }
    int side = kCursorSize * m_scale;
    std::vector<uint32_t> pixels = scaled_pixels(and_mask, xor_mask, m_scale);
    Pixmap pixmap = XCreatePixmap(dpy, m_connection.root(), static_cast<unsigned>(side),
                                  static_cast<unsigned>(side), 32);
    if (m_picture_gc == nullptr)
        m_picture_gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XImage image = pixel_image(pixels.data(), side, side, side, 32);
    XPutImage(dpy, pixmap, static_cast<GC>(m_picture_gc), &image, 0, 0, 0, 0,
              static_cast<unsigned>(side), static_cast<unsigned>(side));
    Picture picture = XRenderCreatePicture(
        dpy, pixmap, XRenderFindStandardFormat(dpy, PictStandardARGB32), 0, nullptr);
    XFreePixmap(dpy, pixmap);
    m_pictures.emplace(key, picture);
    m_stats.pictures_uploaded++;
    m_stats.upload_bytes += pixels.size() * sizeof(uint32_t);
    return picture;
}

XId DesktopCursors::theme_cursor(int std_index, const char* name) {
    Display* dpy = m_connection.display();
    Cursor cursor = XcursorLibraryLoadCursor(dpy, name);
    for (const char* other : m_live_names[std_index]) {
        if (cursor != None)
            break;
        cursor = XcursorLibraryLoadCursor(dpy, other);
    }
    return cursor;
}

void DesktopCursors::restore(int std_index) {
    Display* dpy = m_connection.display();
    for (const char* name : m_live_names[std_index]) {
        Cursor cursor = theme_cursor(std_index, name);
        if (cursor == None)
            continue;
        XFixesSetCursorName(dpy, cursor, name);
        XFixesChangeCursorByName(dpy, cursor, name);
        XId atom = m_atom_of_name[name];
        for (const DeviceCursor& device : m_device_cursors) {
            if (device.name_atom == atom) {
                note_own_change(atom);
                XIDefineCursor(dpy, device.device, device.window, cursor);
            }
        }
        XFreeCursor(dpy, cursor);
    }
    m_replaced[std_index] = false;
}

void DesktopCursors::restore_all() {
    if (!m_connection.alive() || !m_can_replace)
        return;
    for (int i = 0; i < kNamedCursorCount; ++i)
        restore(i);
    restore_device_cursors();
}

// What the window manager showed there: the theme's cursor of that name. A window that has
// gone since is an error that the connection expects.
void DesktopCursors::restore_device_cursors() {
    Display* dpy = m_connection.display();
    Window root = m_connection.root();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<DeviceCursor> saved;
    if (XGetWindowProperty(dpy, root, m_device_cursors_atom, 0, 4096, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long k = 0; format == 32 && k + 3 < count; k += 4)
            saved.push_back(
                DeviceCursor{static_cast<unsigned long>(values[k]), static_cast<int>(values[k + 1]),
                             static_cast<int>(values[k + 2]), static_cast<XId>(values[k + 3])});
        XFree(data);
    }
    saved.insert(saved.end(), m_device_cursors.begin(), m_device_cursors.end());
    for (const DeviceCursor& device : saved) {
        auto found = m_name_atoms.find(device.name_atom);
        if (found == m_name_atoms.end())
            continue;
        Cursor cursor = theme_cursor(found->second.std_index, found->second.name);
        if (cursor == None)
            continue;
        XIDefineCursor(dpy, device.device, device.window, cursor);
        XFreeCursor(dpy, cursor);
    }
    m_device_cursors.clear();
    if (type != None)
        XDeleteProperty(dpy, root, m_device_cursors_atom);
}

void DesktopCursors::save_device_cursors() {
    std::vector<long> values;
    for (const DeviceCursor& device : m_device_cursors) {
        values.insert(values.end(), {static_cast<long>(device.window), device.device,
                                     device.std_index, static_cast<long>(device.name_atom)});
    }
    XChangeProperty(m_connection.display(), m_connection.root(), m_device_cursors_atom, XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// The resource-id base of the window manager's client, from its check window; 0 for none.
unsigned long DesktopCursors::window_manager_base() {
    Display* dpy = m_connection.display();
    Atom check_atom = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long check = 0;
    if (XGetWindowProperty(dpy, m_connection.root(), check_atom, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            check = static_cast<unsigned long>(*reinterpret_cast<const long*>(data));
        XFree(data);
    }
    unsigned long mask = m_connection.resource_mask();
    return check & ~mask;
}

bool DesktopCursors::override_device_cursor(int std_index, const char* name,
                                            bool window_manager_cursor) {
    if (!m_connection.extensions().raw_buttons)
        return false;
    Display* dpy = m_connection.display();
    unsigned long base = window_manager_base();
    unsigned long mask = m_connection.resource_mask();
    // Down the windows under the pointer: the deepest of the window manager's, or the root
    // when the pointer is over the bare desktop. A program's own window is never changed,
    // and the frame around it only when the program's window shows the window manager's
    // cursor.
    Window root = m_connection.root(), target = None, window = root;
    bool over_window_manager = false;
    for (int depth = 0; depth < 32 && window != None && base != 0; ++depth) {
        Window pointer_root = None, child = None;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(dpy, window, &pointer_root, &child, &rx, &ry, &x, &y, &buttons))
            return false;
        bool managers = window == root || (window & ~mask) == base;
        if (managers && (window != root || child == None))
            target = window;
        over_window_manager = managers;
        window = child;
    }
    if (target == None || (!over_window_manager && !window_manager_cursor))
        return false;
    int device = 0;
    if (!XIGetClientPointer(dpy, None, &device))
        return false;
    XId atom = m_atom_of_name[name];
    for (const DeviceCursor& known : m_device_cursors) {
        if (known.window == target && known.device == device && known.name_atom == atom)
            return true;
    }
    m_device_cursors.push_back(DeviceCursor{target, device, std_index, atom});
    save_device_cursors();
    m_stats.device_overrides++;
    const ShapeBlock& block = m_shown[std_index];
    auto [hot_x, hot_y] = scaled_hot_spot(block);
    Cursor cursor =
        XRenderCreateCursor(dpy, picture_for(block.and_mask.data(), block.xor_mask.data()),
                            static_cast<unsigned>(hot_x), static_cast<unsigned>(hot_y));
    XFixesSetCursorName(dpy, cursor, name);
    note_own_change(atom);
    XIDefineCursor(dpy, device, target, cursor);
    XFreeCursor(dpy, cursor);
    return true;
}

void DesktopCursors::push(int std_index, const ShapeBlock& block) {
    if (!m_connection.alive() || !m_can_replace || std_index < 0 || std_index >= kNamedCursorCount)
        return;
    m_stats.pushes++;
    if (m_has_captured[std_index] && block == m_captured[std_index]) {
        restore(std_index);
        return;
    }
    m_shown[std_index] = block;
    m_replaced[std_index] = true;
    // A cursor that keeps an earlier frame is not ours any more.
    for (KnownSerial& known : m_known_serials) {
        if (known.std_index == std_index)
            known = KnownSerial{};
    }
    XId picture = picture_for(block.and_mask.data(), block.xor_mask.data());
    for (const char* name : m_live_names[std_index])
        push_name(std_index, name, picture);
}

// The replacement must carry the name, or the next push and the restore find nothing; it is
// freed at once, the windows that show it keep it alive.
void DesktopCursors::push_name(int std_index, const char* name, XId picture) {
    Display* dpy = m_connection.display();
    auto [hot_x, hot_y] = scaled_hot_spot(m_shown[std_index]);
    Cursor cursor = XRenderCreateCursor(dpy, picture, static_cast<unsigned>(hot_x),
                                        static_cast<unsigned>(hot_y));
    XFixesSetCursorName(dpy, cursor, name);
    XId atom = m_atom_of_name[name];
    note_own_change(atom);
    XFixesChangeCursorByName(dpy, cursor, name);
    for (const DeviceCursor& device : m_device_cursors) {
        if (device.name_atom == atom) {
            note_own_change(atom);
            XIDefineCursor(dpy, device.device, device.window, cursor);
        }
    }
    XFreeCursor(dpy, cursor);
    m_stats.cursors_created++;
}

// The screen report that the next request causes carries that request's serial.
void DesktopCursors::note_own_change(XId name_atom) {
    m_own_changes[m_next_own_change++ % m_own_changes.size()] =
        OwnChange{NextRequest(m_connection.display()), name_atom};
}

bool DesktopCursors::is_own_change(XId name_atom, unsigned long request_serial) const {
    return std::any_of(m_own_changes.begin(), m_own_changes.end(), [&](const OwnChange& change) {
        return change.request == request_serial && change.name_atom == name_atom;
    });
}

bool DesktopCursors::known_serial(unsigned long cursor_serial) const {
    return std::any_of(m_known_serials.begin(), m_known_serials.end(),
                       [&](const KnownSerial& known) { return known.serial == cursor_serial; });
}

void DesktopCursors::note_serial(int std_index, unsigned long cursor_serial) {
    if (!known_serial(cursor_serial))
        m_known_serials[m_next_known_serial++ % m_known_serials.size()] =
            KnownSerial{cursor_serial, std_index};
}

bool DesktopCursors::screen_shows_ours(int std_index, unsigned long* serial) {
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return false;
    *serial = image->cursor_serial;
    const ShapeBlock& block = m_shown[std_index];
    auto [hot_x, hot_y] = scaled_hot_spot(block);
    std::vector<uint32_t> pixels =
        scaled_pixels(block.and_mask.data(), block.xor_mask.data(), m_scale);
    int side = kCursorSize * m_scale;
    bool same = image->width == side && image->height == side && image->xhot == hot_x &&
                image->yhot == hot_y;
    for (int k = 0; same && k < side * side; ++k)
        same = static_cast<uint32_t>(image->pixels[k]) == pixels[static_cast<size_t>(k)];
    XFree(image);
    return same;
}

int DesktopCursors::follow_screen(XId name_atom, unsigned long cursor_serial,
                                  unsigned long request_serial) {
    auto found = m_name_atoms.find(name_atom);
    if (found == m_name_atoms.end())
        return -1;
    auto [std_index, name] = found->second;
    if (!m_connection.alive() || !m_replaced[std_index])
        return std_index;
    if (is_own_change(name_atom, request_serial)) {
        note_serial(std_index, cursor_serial);
        return std_index;
    }
    if (std::find(m_window_manager_serials.begin(), m_window_manager_serials.end(),
                  cursor_serial) != m_window_manager_serials.end()) {
        override_device_cursor(std_index, name, true);
        return std_index;
    }
    if (known_serial(cursor_serial))
        return std_index;
    // A cursor of ours that was not on screen when it was made, or another client's. What
    // is on screen now decides; a report that is out of date already is left to the next.
    unsigned long shown_serial = 0;
    bool ours_now = screen_shows_ours(std_index, &shown_serial);
    if (shown_serial != cursor_serial)
        return std_index;
    if (ours_now) {
        note_serial(std_index, cursor_serial);
        return std_index;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t second = static_cast<uint64_t>(now.tv_sec);
    if (m_catch_up_second[std_index] != second) {
        m_catch_up_second[std_index] = second;
        m_catch_ups_this_second[std_index] = 0;
    }
    if (++m_catch_ups_this_second[std_index] > kMaxCatchUpsPerSecond)
        return std_index;
    note_serial(std_index, cursor_serial);
    m_stats.catch_ups++;
    push_name(std_index, name,
              picture_for(m_shown[std_index].and_mask.data(), m_shown[std_index].xor_mask.data()));
    // Still there after the push: a device cursor, or an active grab's.
    unsigned long after = 0;
    if (!screen_shows_ours(std_index, &after) && after == cursor_serial &&
        override_device_cursor(std_index, name, false) && m_window_manager_serials.size() < 256)
        m_window_manager_serials.push_back(cursor_serial);
    return std_index;
}

void DesktopCursors::watch_screen() {
    if (m_connection.alive() && m_connection.extensions().cursor_names)
        XFixesSelectCursorInput(m_connection.display(), m_connection.root(),
                                XFixesDisplayCursorNotifyMask);
}

int DesktopCursors::std_index_of(XId name_atom) const {
    auto found = m_name_atoms.find(name_atom);
    return found == m_name_atoms.end() ? -1 : found->second.std_index;
}

int DesktopCursors::screen_cursor() {
    if (!m_connection.alive() || !m_connection.extensions().cursor_names)
        return -1;
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return -1;
    int index = std_index_of(image->atom);
    XFree(image);
    return index;
}

void DesktopCursors::follow_current() {
    if (!m_connection.alive() || !m_connection.extensions().cursor_names)
        return;
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return;
    XId atom = image->atom;
    unsigned long serial = image->cursor_serial;
    XFree(image);
    follow_screen(atom, serial, 0);
}

XId DesktopCursors::follower(int std_index) {
    if (std_index < 0 || std_index >= kNamedCursorCount || !m_connection.alive())
        return 0;
    if (m_followers[std_index] != 0)
        return m_followers[std_index];
    Display* dpy = m_connection.display();
    const char* primary = cursor_names(std_index)[0];
    Cursor cursor = None;
    if (m_replaced[std_index]) {
        const ShapeBlock& block = m_shown[std_index];
        auto [hot_x, hot_y] = scaled_hot_spot(block);
        cursor = XRenderCreateCursor(dpy, picture_for(block.and_mask.data(), block.xor_mask.data()),
                                     static_cast<unsigned>(hot_x), static_cast<unsigned>(hot_y));
    } else {
        cursor = theme_cursor(std_index, primary);
    }
    // Named like the pushes, so that every later push and the restore rewrite it too.
    if (cursor != None && m_connection.extensions().cursor_names)
        XFixesSetCursorName(dpy, cursor, primary);
    m_followers[std_index] = cursor;
    return cursor;
}

XId DesktopCursors::cursor_for_picture(int hot_x, int hot_y, const uint8_t* and_mask,
                                       const uint8_t* xor_mask) {
    if (!m_connection.alive())
        return 0;
    Display* dpy = m_connection.display();
    hot_x = std::clamp(hot_x, 0, kCursorSize - 1);
    hot_y = std::clamp(hot_y, 0, kCursorSize - 1);
    if (m_connection.extensions().render_cursors)
        return XRenderCreateCursor(dpy, picture_for(and_mask, xor_mask),
                                   static_cast<unsigned>(hot_x * m_scale),
                                   static_cast<unsigned>(hot_y * m_scale));
    // The core protocol's two colours: a set source bit is the black foreground.
    uint8_t source[128] = {}, shown[128] = {};
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x) {
            uint32_t colour = ink(mask_bit(and_mask, x, y), mask_bit(xor_mask, x, y), x, y);
            if ((colour >> 24) == 0)
                continue;
            uint8_t bit = static_cast<uint8_t>(1 << (x % 8));  // bitmap data is LSB first
            shown[y * 4 + x / 8] |= bit;
            if ((colour & 0xFFFFFF) == 0)
                source[y * 4 + x / 8] |= bit;
        }
    }
    Window root = m_connection.root();
    Pixmap source_bitmap =
        XCreateBitmapFromData(dpy, root, reinterpret_cast<char*>(source), kCursorSize, kCursorSize);
    Pixmap mask_bitmap =
        XCreateBitmapFromData(dpy, root, reinterpret_cast<char*>(shown), kCursorSize, kCursorSize);
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    Cursor cursor = XCreatePixmapCursor(dpy, source_bitmap, mask_bitmap, &black, &white,
                                        static_cast<unsigned>(hot_x), static_cast<unsigned>(hot_y));
    XFreePixmap(dpy, source_bitmap);
    XFreePixmap(dpy, mask_bitmap);
    return cursor;
}

}  // namespace platform::x11
