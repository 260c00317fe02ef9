// SPDX-License-Identifier: MIT
// The standard cursors by name: captured from the user's theme, replaced under every name that
// clients load them by, and put back.
#include "platform/x11/NamedCursors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/cursortheme/InkPicture.h"
#include "platform/theme/CursorInk.h"
#include "platform/x11/PixelImage.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

namespace platform::x11 {

using theme::ArgbImage;
using theme::block_from_image;
using theme::ink;
using theme::kCursorSize;

namespace {

// Beyond this many distinct pictures the cache starts over; the catalogue has far fewer.
constexpr size_t kMaxCachedPictures = 1024;

// Clamps the block's hot spot into the picture, 0 to 31 on each axis, so 40 becomes 31. The server
// refuses a cursor whose hot spot lies outside its picture.
std::pair<int, int> hot_spot(const ShapeBlock& block) {
    return {std::clamp<int>(block.header.xHotSpot, 0, kCursorSize - 1),
            std::clamp<int>(block.header.yHotSpot, 0, kCursorSize - 1)};
}

// A picture drawn `scale` times as large, as the cursor theme draws it at that size.
std::vector<uint32_t> scaled_pixels(const uint8_t* and_mask, const uint8_t* xor_mask, int scale) {
    // The copies take their length from the arrays of the picture, so both pointers must hold full
    // masks.
    CursorPicture picture;
    std::memcpy(picture.and_mask.data(), and_mask, picture.and_mask.size());
    std::memcpy(picture.xor_mask.data(), xor_mask, picture.xor_mask.size());
    cursortheme::InkPicture inks = cursortheme::ink_picture(picture);
    if (scale > 1)
        inks = cursortheme::scaled_picture(inks, kCursorSize * scale);
    return cursortheme::argb_pixels(inks);
}

// A value of the X resources that the root window holds now (as desktop settings daemons and
// xrdb change them), looked up as Xlib's XGetDefault looks it up; when the root holds none,
// the resources Xlib read when the connection opened.
std::optional<std::string> resource_now(Display* dpy, const char* program, const char* name) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, with type None, and one of another type comes back
    // without its value. Type and format are therefore checked before the data is read. The length
    // of 1 << 20 counts 32-bit units, so up to 4 MiB are fetched.
    bool on_root =
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, 0, 1 << 20, False,
                           XA_STRING, &actual, &format, &count, &after, &data) == Success &&
        actual == XA_STRING && format == 8;
    if (!on_root) {
        if (data != nullptr)
            XFree(data);
        // The string that XGetDefault returns belongs to Xlib, so the caller gets a copy.
        const char* opened = XGetDefault(dpy, program, name);
        return opened ? std::optional<std::string>(opened) : std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(data), count);
    XFree(data);
    // Xrm has to be initialized before a database is parsed from a string.
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    // The full name is for example "Xcursor.theme". Together with the class "Program.Name" it also
    // matches looser entries, such as "*theme".
    std::string full = std::string(program) + "." + name;
    char* type = nullptr;
    XrmValue value{};
    // The value points into the database, so it is copied out before the database is destroyed.
    std::optional<std::string> found;
    if (database != nullptr &&
        XrmGetResource(database, full.c_str(), "Program.Name", &type, &value) && value.addr)
        found = std::string(value.addr);
    if (database != nullptr)
        XrmDestroyDatabase(database);
    return found;
}

}  // namespace

// At a desktop cursor size of 48 or more the pictures are drawn at the nearest whole multiple
// of 32, as large as the theme's; below that at their own 32 x 32.
int cursor_scale_for_size(int size) {
    // Halves round up: 47 gives 1, 48 gives (48 + 16) / 32 = 2, 79 still gives 2 and 80 gives 3.
    return size >= 48 ? (size + 16) / 32 : 1;
}

NamedCursors::NamedCursors(Connection& connection) : m_connection(connection) {
    Display* dpy = connection.display();
    // Replacing takes both extensions: XFixes to change cursors by name, Render to build the
    // coloured cursor that takes their place.
    m_can_replace = connection.extensions().cursor_names && connection.extensions().render_cursors;
    if (const char* theme = XcursorGetTheme(dpy))
        m_theme = theme;
    m_size = XcursorGetDefaultSize(dpy);
    // The scale is set only here. The picture cache relies on that, since its key holds the masks
    // but not the size they were drawn at.
    m_scale = cursor_scale_for_size(m_size);

    // The names are gathered first so that one call interns them all; atoms[k] then belongs to
    // names[k]. The maps keep pointers into the strings of cursor_names and no copies, so those
    // strings must outlive this object.
    std::vector<char*> names;
    for (int i = 0; i < kNamedCursorCount; ++i) {
        for (const char* name : cursor_names(i))
            names.push_back(const_cast<char*>(name));
    }
    std::vector<Atom> atoms(names.size());
    XInternAtoms(dpy, names.data(), static_cast<int>(names.size()), False, atoms.data());
    for (size_t k = 0; k < names.size(); ++k) {
        m_names[atoms[k]] = Name{std_index_for_name(names[k]), names[k]};
        m_atom_of_name[names[k]] = atoms[k];
    }

    // A name that neither the theme nor the cursor font resolves is on no client's cursor,
    // so pushing it would only make the server search for nothing.
    const char* theme = m_theme.empty() ? nullptr : m_theme.c_str();
    for (int i = 0; i < kNamedCursorCount; ++i) {
        for (const char* name : cursor_names(i)) {
            // The image is loaded only to learn whether the theme has the name, and is freed at
            // once. XcursorLibraryShape is negative for a name that the cursor font lacks.
            XcursorImage* image = XcursorLibraryLoadImage(name, theme, m_size);
            if (image != nullptr || XcursorLibraryShape(name) >= 0)
                m_live_names[i].push_back(name);
            if (image != nullptr)
                XcursorImageDestroy(image);
        }
        // Keeps every list non-empty, so that a push has at least one name to change.
        if (m_live_names[i].empty())
            m_live_names[i].push_back(cursor_names(i)[0]);
    }
}

// Once the connection is gone nothing can be sent, and the server drops a closed client's
// resources itself. Otherwise the followers, the cached pictures and the shared GC go here;
// cursors handed out by the other methods belong to their callers.
NamedCursors::~NamedCursors() {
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

// Tries the theme, then the cursor font, and settles for the block of an empty image. Whichever it
// is gets remembered, because push compares later blocks with it to recognise the theme's own
// shape. An index out of range returns a default block and remembers nothing.
ShapeBlock NamedCursors::capture(int std_index) {
    if (std_index < 0 || std_index >= kNamedCursorCount)
        return ShapeBlock{};
    ShapeBlock block;
    if (!load_theme_block(std_index, &block) && !load_font_block(std_index, &block))
        block = block_from_image(ArgbImage{});
    m_captured[std_index] = block;
    m_has_captured[std_index] = true;
    return block;
}

// The first name in the order of cursor_names that the theme resolves wins. The block is left
// untouched when none does, so capture can go on to the font.
bool NamedCursors::load_theme_block(int std_index, ShapeBlock* block) {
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
bool NamedCursors::load_font_block(int std_index, ShapeBlock* block) {
    if (!m_connection.alive())
        return false;
    // The cursor font keeps its glyphs in pairs: the shape at an even index and its mask right
    // after it. The first name with a shape is enough.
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
    // per_char is null when all glyphs share the same metrics; max_bounds then holds for each of
    // them. It also serves for a character outside the font's range.
    auto metrics = [font](unsigned c) -> const XCharStruct& {
        if (font->per_char != nullptr && c >= font->min_char_or_byte2 &&
            c <= font->max_char_or_byte2)
            return font->per_char[c - font->min_char_or_byte2];
        return font->max_bounds;
    };
    const XCharStruct& glyph = metrics(static_cast<unsigned>(shape));
    const XCharStruct& mask = metrics(static_cast<unsigned>(shape + 1));
    // The box covers both glyphs, so that shape and mask are drawn at one origin and line up pixel
    // by pixel. With left bearings of -2 and -3, left is -3 and both are drawn at x = 3.
    int left = std::min(glyph.lbearing, mask.lbearing);
    int right = std::max(glyph.rbearing, mask.rbearing);
    int ascent = std::max(glyph.ascent, mask.ascent);
    int descent = std::max(glyph.descent, mask.descent);
    // A pixmap may not have a side of zero, hence the lower bound of 1.
    int width = std::clamp(right - left, 1, 64), height = std::clamp(ascent + descent, 1, 64);

    Pixmap pixmap = XCreatePixmap(dpy, m_connection.root(), width, height, 1);
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetFont(dpy, gc, font->fid);
    XImage* planes[2] = {nullptr, nullptr};
    // One bitmap serves both glyphs in turn: clear, draw, read back. XGetImage waits for the
    // server's answer, so the first plane is safely copied before the second pass clears it.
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
        // Pixels start out transparent and stay so where the mask is clear. Inside the mask a set
        // glyph bit is opaque black and a clear one opaque white. The glyph origin (-left, ascent)
        // becomes the hot spot, as in the server's font cursors.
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
    // One plane may have been read while the other failed, so each is checked by itself.
    for (XImage* plane : planes) {
        if (plane != nullptr)
            XDestroyImage(plane);
    }
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    XFreeFont(dpy, font);
    return drawn;
}

// Clamping comes before scaling, which keeps the result inside the enlarged picture: at scale 2,
// (40, 5) becomes (31, 5) and then (62, 10) in a 64 x 64 picture.
std::pair<int, int> NamedCursors::scaled_hot_spot(const ShapeBlock& block) const {
    auto [x, y] = hot_spot(block);
    return {x * m_scale, y * m_scale};
}

// The key is the AND mask followed by the XOR mask, 128 bytes each. The hot spot is left out
// because it belongs to the cursor, so blocks that differ only there share one upload. The cache
// owns the returned picture, and a later call may free it: use it at once and don't keep it.
XId NamedCursors::picture_for(const uint8_t* and_mask, const uint8_t* xor_mask) {
    PictureKey key;
    std::memcpy(key.data(), and_mask, 128);
    std::memcpy(key.data() + 128, xor_mask, 128);
    auto found = m_pictures.find(key);
    if (found != m_pictures.end())
        return found->second;

    Display* dpy = m_connection.display();
    // Cursors made from these pictures stay valid, since a Render cursor no longer needs its
    // source picture once created.
    if (m_pictures.size() >= kMaxCachedPictures) {
        for (auto& [old_key, picture] : m_pictures)
            XRenderFreePicture(dpy, picture);
        m_pictures.clear();
    }
    int side = kCursorSize * m_scale;
    std::vector<uint32_t> pixels = scaled_pixels(and_mask, xor_mask, m_scale);
    Pixmap pixmap = XCreatePixmap(dpy, m_connection.root(), static_cast<unsigned>(side),
                                  static_cast<unsigned>(side), 32);
    // The GC is made from the first pixmap and kept. It fits the later ones because they share its
    // root and depth of 32.
    if (m_picture_gc == nullptr)
        m_picture_gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XImage image = pixel_image(pixels.data(), side, side, side, 32);
    XPutImage(dpy, pixmap, static_cast<GC>(m_picture_gc), &image, 0, 0, 0, 0,
              static_cast<unsigned>(side), static_cast<unsigned>(side));
    Picture picture = XRenderCreatePicture(
        dpy, pixmap, XRenderFindStandardFormat(dpy, PictStandardARGB32), 0, nullptr);
    // The picture holds its own reference to the pixmap on the server, so only the id is given up
    // here.
    XFreePixmap(dpy, pixmap);
    m_pictures.emplace(key, picture);
    m_stats.pictures_uploaded++;
    m_stats.upload_bytes += pixels.size() * sizeof(uint32_t);
    return picture;
}

// Loads with the theme and size that libXcursor holds for the display, not with m_theme and
// m_size, which is why use_theme_in_force sets both. If the name doesn't load, the live names are
// tried in order. The index isn't checked and must be in range.
XId NamedCursors::theme_cursor(int std_index, const char* name) {
    Display* dpy = m_connection.display();
    Cursor cursor = XcursorLibraryLoadCursor(dpy, name);
    for (const char* other : m_live_names[std_index]) {
        if (cursor != None)
            break;
        cursor = XcursorLibraryLoadCursor(dpy, other);
    }
    return cursor;
}

// Names that only the cursor font resolves yield no images and are skipped.
std::vector<NamedCursors::ThemePicture> NamedCursors::theme_pictures() const {
    const char* theme = m_theme.empty() ? nullptr : m_theme.c_str();
    std::vector<ThemePicture> pictures;
    for (int i = 0; i < kNamedCursorCount; ++i) {
        for (const char* name : m_live_names[i]) {
            XcursorImages* images = XcursorLibraryLoadImages(name, theme, m_size);
            if (images == nullptr)
                continue;
            for (int k = 0; k < images->nimage; ++k) {
                const XcursorImage* image = images->images[k];
                ScreenPicture picture{
                    static_cast<int>(image->width), static_cast<int>(image->height),
                    static_cast<int>(image->xhot), static_cast<int>(image->yhot),
                    std::vector<uint32_t>(image->pixels,
                                          image->pixels + image->width * image->height)};
                // Aliases often load the same picture, so each frame is compared with those
                // already gathered, and the first name to give it stays.
                bool known =
                    std::any_of(pictures.begin(), pictures.end(),
                                [&](const ThemePicture& seen) { return seen.picture == picture; });
                if (!known)
                    pictures.push_back(ThemePicture{Name{i, name}, std::move(picture)});
            }
            XcursorImagesDestroy(images);
        }
    }
    return pictures;
}

// Gives each live name a freshly loaded theme cursor. The cursors travel in the result, which
// frees them when it is destroyed, so the caller can first hand them to overridden windows.
NameChanges NamedCursors::restore(int std_index) {
    NameChanges changes(m_connection);
    for (const char* name : m_live_names[std_index]) {
        Cursor cursor = theme_cursor(std_index, name);
        if (cursor == None)
            continue;
        // theme_cursor may have loaded the cursor through another name. It has to carry this one,
        // or a later change by this name would miss it.
        XFixesSetCursorName(m_connection.display(), cursor, name);
        change_name(std_index, name, cursor, &changes);
    }
    m_replaced[std_index] = false;
    return changes;
}

// As libXcursor decides for a new client: the environment first, then the X resources; the
// size from the screen's dots per inch (16 points) or, without those, from its height.
void NamedCursors::use_theme_in_force() {
    if (!m_connection.alive())
        return;
    Display* dpy = m_connection.display();
    std::optional<std::string> theme;
    if (const char* variable = std::getenv("XCURSOR_THEME"))
        theme = variable;
    else
        theme = resource_now(dpy, "Xcursor", "theme");
    // atoi yields 0 for text that is no number, so a malformed size falls through to the next
    // source like a missing one.
    int size = 0;
    if (const char* variable = std::getenv("XCURSOR_SIZE"))
        size = std::atoi(variable);
    else if (std::optional<std::string> resource = resource_now(dpy, "Xcursor", "size"))
        size = std::atoi(resource->c_str());
    if (size <= 0) {
        std::optional<std::string> dpi = resource_now(dpy, "Xft", "dpi");
        // 16 points at 72 points an inch: 96 dpi gives 96 * 16 / 72 = 21.
        size = dpi ? std::atoi(dpi->c_str()) * 16 / 72 : 0;
    }
    if (size <= 0) {
        int screen = DefaultScreen(dpy);
        // The shorter side counts: a 1920 x 1080 screen gives 1080 / 48 = 22.
        size = std::min(DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)) / 48;
    }
    // theme_cursor reads libXcursor's settings, while the image loads pass m_theme and m_size.
    // Both pairs are set together so that cursors and pictures come from the same theme.
    XcursorSetTheme(dpy, theme ? theme->c_str() : nullptr);
    XcursorSetDefaultSize(dpy, size);
    m_theme = theme.value_or("");
    m_size = size;
}

// A block equal to the captured one goes to restore, so the user sees the theme's real cursor and
// not its monochrome copy. For any other, m_shown must be set before the loop, because
// shown_cursor draws from it.
NameChanges NamedCursors::push(int std_index, const ShapeBlock& block) {
    m_stats.pushes++;
    if (m_has_captured[std_index] && block == m_captured[std_index])
        return restore(std_index);
    m_shown[std_index] = block;
    m_replaced[std_index] = true;
    NameChanges changes(m_connection);
    for (const char* name : m_live_names[std_index])
        change_name(std_index, name, shown_cursor(std_index, name), &changes);
    return changes;
}

// The replacement must carry the name, or the next push and the restore find nothing.
NameChanges NamedCursors::push_name(int std_index, const char* name) {
    // Draws from the block of the last push and leaves the replaced state alone, so it makes sense
    // only while the standard cursor is replaced.
    NameChanges changes(m_connection);
    change_name(std_index, name, shown_cursor(std_index, name), &changes);
    return changes;
}

// The screen report that the change causes carries its request's serial.
void NamedCursors::change_name(int std_index, const char* name, XId cursor, NameChanges* changes) {
    XId atom = m_atom_of_name[name];
    // The serial noted must be that of the very next request. Any request put between these two
    // lines would make is_own_change miss our own report.
    m_own_changes.note(NextRequest(m_connection.display()), atom);
    XFixesChangeCursorByName(m_connection.display(), cursor, name);
    changes->m_changes.push_back(NameChanges::Change{atom, std_index, cursor});
}

// Makes a new server cursor on each call; only the picture under it is cached.
XId NamedCursors::shown_cursor(int std_index, const char* name) {
    Display* dpy = m_connection.display();
    const ShapeBlock& block = m_shown[std_index];
    auto [hot_x, hot_y] = scaled_hot_spot(block);
    Cursor cursor =
        XRenderCreateCursor(dpy, picture_for(block.and_mask.data(), block.xor_mask.data()),
                            static_cast<unsigned>(hot_x), static_cast<unsigned>(hot_y));
    XFixesSetCursorName(dpy, cursor, name);
    m_stats.cursors_created++;
    return cursor;
}

// Computes the pixels with the same functions that picture_for uploads from, so a cursor of ours
// on screen can be compared with them pixel by pixel. Nothing is sent to the server.
ScreenPicture NamedCursors::shown_picture(int std_index) const {
    const ShapeBlock& block = m_shown[std_index];
    auto [hot_x, hot_y] = scaled_hot_spot(block);
    int side = kCursorSize * m_scale;
    return ScreenPicture{side, side, hot_x, hot_y,
                         scaled_pixels(block.and_mask.data(), block.xor_mask.data(), m_scale)};
}

// The pointer stays valid for the life of this object, since the map is filled only in the
// constructor.
const NamedCursors::Name* NamedCursors::name_of(XId name_atom) const {
    auto found = m_names.find(name_atom);
    return found == m_names.end() ? nullptr : &found->second;
}

// Looks up by text, so any pointer to an equal string will do. No real atom is 0, so 0 can stand
// for an unknown name.
XId NamedCursors::atom_of(const char* name) const {
    auto found = m_atom_of_name.find(name);
    return found == m_atom_of_name.end() ? 0 : found->second;
}

// Made on first use and then returned again, until the destructor frees it. When no cursor loads,
// 0 is stored, and the next call tries again.
XId NamedCursors::follower(int std_index) {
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

XId NamedCursors::cursor_for_picture(int hot_x, int hot_y, const uint8_t* and_mask,
                                     const uint8_t* xor_mask) {
    if (!m_connection.alive())
        return 0;
    Display* dpy = m_connection.display();
    // The hot spot comes straight from the caller here, so it is clamped before it is scaled, as
    // hot_spot does for a block.
    hot_x = std::clamp(hot_x, 0, kCursorSize - 1);
    hot_y = std::clamp(hot_y, 0, kCursorSize - 1);
    if (m_connection.extensions().render_cursors)
        return XRenderCreateCursor(dpy, picture_for(and_mask, xor_mask),
                                   static_cast<unsigned>(hot_x * m_scale),
                                   static_cast<unsigned>(hot_y * m_scale));
    // The core protocol's two colours: a set source bit is the black foreground.
    uint8_t source[128] = {}, shown[128] = {};
    // Each row takes 4 bytes. Pixel (10, 3) lies in byte 3 * 4 + 10 / 8 = 13, at bit 1 << 2.
    // Transparent pixels stay clear in both bitmaps; a shown pixel that isn't pure black takes the
    // white background.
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
    // The server allows both bitmaps to be freed as soon as the cursor exists.
    XFreePixmap(dpy, source_bitmap);
    XFreePixmap(dpy, mask_bitmap);
    return cursor;
}

}  // namespace platform::x11
