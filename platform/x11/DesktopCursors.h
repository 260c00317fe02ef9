// The desktop's standard cursors: captured from the user's theme, replaced by name with the
// pictures of the shape blocks, followed on screen and put back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CursorNames.h"

namespace platform::x11 {

class DesktopCursors {
public:
    struct Stats {
        uint64_t pushes = 0;             // shape blocks sent to the server
        uint64_t pictures_uploaded = 0;  // distinct pictures whose pixels went to the server
        uint64_t upload_bytes = 0;       // pixel bytes of those uploads
        uint64_t cursors_created = 0;    // server cursors made from cached pictures
    };

    explicit DesktopCursors(Connection& connection);
    // Frees what this process made on the server; the cursors on screen stay as they are.
    ~DesktopCursors();

    DesktopCursors(const DesktopCursors&) = delete;
    DesktopCursors& operator=(const DesktopCursors&) = delete;

    // Whether the server can take replaced cursors (XFixes 2 and RENDER cursors).
    bool can_replace() const { return m_can_replace; }

    // Puts the theme's own cursor back under every name of every standard cursor. Harmless
    // to repeat; does nothing once the connection is lost.
    void restore_all();

    // The standard cursor's theme picture drawn down to 32x32 monochrome, remembered as that
    // cursor's captured shape.
    ShapeBlock capture(int std_index);

    // Shows a shape block as the standard cursor everywhere on the desktop: the theme's own
    // cursor when the block holds its captured shape, otherwise a cursor of the block's
    // picture. Each distinct picture is uploaded once.
    void push(int std_index, const ShapeBlock& block);

    // Asks the server to report every change of the cursor on screen.
    void watch_screen();
    // The standard cursor that a cursor name atom from such a report stands for, or -1.
    int std_index_of(XId name_atom) const;
    // The standard cursor on screen now, or -1 for another cursor.
    int screen_cursor();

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
    XId picture_for(const uint8_t* and_mask, const uint8_t* xor_mask);
    XId theme_cursor(int std_index, const char* name);
    void restore(int std_index);

    Connection& m_connection;
    bool m_can_replace = false;
    std::string m_theme;
    int m_size = 0;
    // The names that can be on screen: those the theme or the core cursor font resolves.
    std::array<std::vector<const char*>, kNamedCursorCount> m_live_names;
    std::map<XId, int> m_name_atoms;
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
