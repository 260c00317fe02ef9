// The desktop's standard cursors: captured from the user's theme, replaced by name with the
// pictures of the shape blocks, followed on screen and put back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Host.h"
#include "platform/x11/Connection.h"
#include "platform/theme/CursorNames.h"

namespace platform::x11 {

using theme::cursor_names;
using theme::kNamedCursorCount;
using theme::std_index_for_name;

// How many times as large the pictures are drawn at a desktop cursor size (Xcursor.size or
// XCURSOR_SIZE, as libXcursor reports it): 1 below 48, else the nearest whole multiple of 32.
int cursor_scale_for_size(int size);

class DesktopCursors {
public:
    struct Stats {
        uint64_t pushes = 0;             // shape blocks sent to the server
        uint64_t pictures_uploaded = 0;  // distinct pictures whose pixels went to the server
        uint64_t upload_bytes = 0;       // pixel bytes of those uploads
        uint64_t cursors_created = 0;    // server cursors made from cached pictures
        uint64_t catch_ups = 0;          // names pushed again for a cursor made after a push
        uint64_t device_overrides = 0;   // window manager's device cursors given our picture
    };

    explicit DesktopCursors(Connection& connection);
    // Frees what this process made on the server; the cursors on screen stay as they are.
    ~DesktopCursors();

    DesktopCursors(const DesktopCursors&) = delete;
    DesktopCursors& operator=(const DesktopCursors&) = delete;

    // Whether the server can take replaced cursors (XFixes 2 and RENDER cursors).
    bool can_replace() const { return m_can_replace; }

    // Puts the theme's own cursor back under every name of every standard cursor, and on every
    // window manager's window whose device cursor this or an earlier run (one that was
    // killed, say) replaced. Harmless to repeat; does nothing once the connection is lost.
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
    // Follows a report that the cursor on screen changed: the cursor's name atom and serial,
    // and the serial of our last request that the server had read when it sent the report.
    // A standard cursor that we replaced but whose picture is not ours (made after our push,
    // or a toolkit's new cursor per enter) gets its name pushed again at once, once for each
    // such cursor, so one that no push can change is left alone. Returns the standard cursor
    // on screen, or -1.
    int follow_screen(XId name_atom, unsigned long cursor_serial, unsigned long request_serial);
    // The same for the cursor on screen now, which may be one that the first pushes did not
    // change and so was never reported.
    void follow_current();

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
    XId theme_cursor(int std_index, const char* name);
    void restore(int std_index);
    // Replaces every cursor named `name` with the picture that the standard cursor shows now.
    void push_name(int std_index, const char* name, XId picture);
    bool is_own_change(XId name_atom, unsigned long request_serial) const;
    void note_own_change(XId name_atom);
    bool known_serial(unsigned long cursor_serial) const;
    void note_serial(int std_index, unsigned long cursor_serial);
    // Gives our picture to the device cursor that the window manager set on the window under
    // the pointer (or on the desktop), which no change by name reaches; remembered on the
    // root window so that even the next run after a kill can put the theme's back.
    // The window manager's cursors are known by their serials once seen over its own windows;
    // a client's window that shows one inherits it from the frame around it, which is then
    // given our picture too. Whether a window was found.
    bool override_device_cursor(int std_index, const char* name, bool window_manager_cursor);
    void restore_device_cursors();
    void save_device_cursors();
    unsigned long window_manager_base();
    // Whether the cursor on screen now shows the standard cursor's replaced picture; its
    // serial in *serial.
    bool screen_shows_ours(int std_index, unsigned long* serial);

    Connection& m_connection;
    bool m_can_replace = false;
    std::string m_theme;
    int m_size = 0;
    int m_scale = 1;
    // The names that can be on screen: those the theme or the core cursor font resolves.
    std::array<std::vector<const char*>, kNamedCursorCount> m_live_names;
    struct NameAtom {
        int std_index;
        const char* name;
    };
    std::map<XId, NameAtom> m_name_atoms;
    std::map<std::string_view, XId> m_atom_of_name;
    // Our recent cursor changes by name: the request that made each, to tell the screen
    // reports they cause from those of other clients' cursors.
    struct OwnChange {
        unsigned long request = 0;
        XId name_atom = 0;
    };
    std::array<OwnChange, 64> m_own_changes{};
    size_t m_next_own_change = 0;
    // At most this many catch-ups for a standard cursor in a second, so that another program
    // that answers our changes with its own cannot keep both busy.
    static constexpr int kMaxCatchUpsPerSecond = 30;
    std::array<uint64_t, kNamedCursorCount> m_catch_up_second{};
    std::array<int, kNamedCursorCount> m_catch_ups_this_second{};
    // Cursors seen on screen since the standard cursor's last push that are ours or that a
    // push was sent for already.
    struct KnownSerial {
        unsigned long serial = 0;
        int std_index = -1;
    };
    std::array<KnownSerial, 64> m_known_serials{};
    size_t m_next_known_serial = 0;
    // The window manager's windows whose device cursor shows our picture.
    struct DeviceCursor {
        unsigned long window = 0;
        int device = 0;
        int std_index = 0;
        XId name_atom = 0;
    };
    std::vector<DeviceCursor> m_device_cursors;
    std::vector<unsigned long> m_window_manager_serials;
    XId m_device_cursors_atom = 0;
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
