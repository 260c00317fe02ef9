// SPDX-License-Identifier: MIT
// The standard cursors by name: captured from the user's theme, replaced under every name that
// clients load them by, and put back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.h"
#include "platform/theme/CursorNames.h"
#include "platform/x11/Connection.h"
#include "platform/x11/NameChanges.h"
#include "platform/x11/OwnChanges.h"

namespace platform::x11 {

using theme::cursor_names;
using theme::kNamedCursorCount;
using theme::std_index_for_name;

// How many times as large the pictures are drawn at a desktop cursor size (Xcursor.size or
// XCURSOR_SIZE, as libXcursor reports it): 1 below 48, else the nearest whole multiple of 32.
int cursor_scale_for_size(int size);

// A cursor picture as the server shows it: premultiplied ARGB, top row first.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<uint32_t> pixels;

    bool operator==(const ScreenPicture&) const = default;
};

class NamedCursors {
public:
    struct Stats {
        uint64_t pushes = 0;             // shape blocks sent to the server
        uint64_t pictures_uploaded = 0;  // distinct pictures whose pixels went to the server
        uint64_t upload_bytes = 0;       // pixel bytes of those uploads
        uint64_t cursors_created = 0;    // server cursors made from cached pictures
    };
    // A standard cursor's name, by its atom.
    struct Name {
        int std_index = -1;
        const char* name = nullptr;
    };
    // A picture of the user's theme and the standard cursor name that gives it.
    struct ThemePicture {
        Name name;
        ScreenPicture picture;
    };

    explicit NamedCursors(Connection& connection);
    // Frees what this process made on the server; the cursors on screen stay as they are.
    ~NamedCursors();

    NamedCursors(const NamedCursors&) = delete;
    NamedCursors& operator=(const NamedCursors&) = delete;

    bool can_replace() const { return m_can_replace; }

    // The standard cursor's theme picture drawn down to 32x32 monochrome, remembered as that
    // cursor's captured shape.
    ShapeBlock capture(int std_index);
    // Shows a shape block under every name of the standard cursor: the theme's own cursor
    // when the block holds its captured shape, otherwise a cursor of the block's picture.
    // Each distinct picture is uploaded once. What now stands under the names.
    NameChanges push(int std_index, const ShapeBlock& block);
    // Puts the theme's own cursor back under every name of the standard cursor.
    NameChanges restore(int std_index);
    // Takes the cursor theme and size that a client starting now would load its cursors from,
    // for the put-back: the desktop's settings may have changed them since the start.
    void use_theme_in_force();
    // Replaces every cursor named `name` with the picture that the standard cursor shows now.
    NameChanges push_name(int std_index, const char* name);

    bool replaced(int std_index) const { return m_replaced[std_index]; }
    // The picture the replaced standard cursor shows, at the desktop's cursor scale.
    ScreenPicture shown_picture(int std_index) const;
    // A new cursor of that picture, named like the pushes. The caller frees it.
    XId shown_cursor(int std_index, const char* name);
    // The theme's cursor of that name, or of another name of the standard cursor; None when
    // none resolves. The caller frees it.
    XId theme_cursor(int std_index, const char* name);
    // The theme's pictures of every standard cursor at the size in use, as a cursor loaded by
    // any of its names shows them (each frame of an animated one); each picture once, under
    // the first name that gives it.
    std::vector<ThemePicture> theme_pictures() const;

    // The standard cursor that a name atom stands for, or nothing.
    const Name* name_of(XId name_atom) const;
    XId atom_of(const char* name) const;

    // Whether the screen report of that name and request serial comes from our change by name.
    bool is_own_change(XId name_atom, unsigned long request_serial) const {
        return m_own_changes.contains(name_atom, request_serial);
    }

    // A cursor for our own windows that shows the standard cursor as it is replaced now and
    // follows later replacements. Owned here.
    XId follower(int std_index);
    // An unnamed cursor of a 32x32 monochrome picture, for our own windows when the desktop's
    // cursors cannot be replaced. The caller frees it.
    XId cursor_for_picture(int hot_x, int hot_y, const uint8_t* and_mask, const uint8_t* xor_mask);

    const Stats& stats() const { return m_stats; }

private:
    using PictureKey = std::array<uint8_t, 256>;

    bool load_theme_block(int std_index, ShapeBlock* block);
    bool load_font_block(int std_index, ShapeBlock* block);
    // Uploaded once, drawn at the desktop's cursor scale.
    XId picture_for(const uint8_t* and_mask, const uint8_t* xor_mask);
    std::pair<int, int> scaled_hot_spot(const ShapeBlock& block) const;
    // Gives the cursor to every holder of the name; it stays in *changes.
    void change_name(int std_index, const char* name, XId cursor, NameChanges* changes);

    Connection& m_connection;
    bool m_can_replace = false;
    std::string m_theme;
    int m_size = 0;
    int m_scale = 1;
    // The names that can be on screen: those the theme or the core cursor font resolves.
    std::array<std::vector<const char*>, kNamedCursorCount> m_live_names;
    std::map<XId, Name> m_names;
    std::map<std::string_view, XId> m_atom_of_name;
    OwnChanges m_own_changes;
    std::array<ShapeBlock, kNamedCursorCount> m_captured{};
    std::array<bool, kNamedCursorCount> m_has_captured{};
    // What each standard cursor shows now: the theme's own, or the block it was replaced by.
    std::array<bool, kNamedCursorCount> m_replaced{};
    std::array<ShapeBlock, kNamedCursorCount> m_shown{};
    std::array<XId, kNamedCursorCount> m_followers{};
    // Server-side pictures by their masks. They carry no name, so no push rewrites them.
    std::map<PictureKey, XId> m_pictures;
    void* m_picture_gc = nullptr;
    Stats m_stats;
};

}  // namespace platform::x11
