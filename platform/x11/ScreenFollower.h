// SPDX-License-Identifier: MIT
// Following the cursor on screen: which standard cursor it is, and a push again (a catch-up)
// or a device cursor override where a replaced standard cursor still shows the theme's picture.
// A cursor without a name (a window manager that loads its cursors through xcb-cursor makes
// them so) counts as the standard cursor whose theme picture it shows. The follower decides
// and calls down: NamedCursors and DeviceCursors answer and act, and never call back, nor
// each other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/Connection.h"
#include "platform/x11/DeviceCursors.h"
#include "platform/x11/NamedCursors.h"

namespace platform::x11 {

class ScreenFollower {
public:
    ScreenFollower(Connection& connection, NamedCursors& names, DeviceCursors& devices);

    ScreenFollower(const ScreenFollower&) = delete;
    ScreenFollower& operator=(const ScreenFollower&) = delete;

    // Asks the server to report every change of the cursor on screen.
    void watch();
    // The standard cursor that a cursor name atom from such a report stands for, or -1.
    int std_index_of(XId name_atom) const;
    // The standard cursor that a cursor without a name stands for, by its picture, or -1.
    int std_index_of_unnamed(unsigned long cursor_serial);
    // The standard cursor on screen now, or -1 for another cursor.
    int screen_cursor();
    // Follows a report that the cursor on screen changed: the cursor's name atom and serial,
    // and the serial of our last request that the server had read when it sent the report.
    // A standard cursor that we replaced but whose picture is not ours (made after our push,
    // or a toolkit's new cursor per enter) gets its name pushed again at once, once for each
    // such cursor, so one that no push can change is left alone. A cursor without a name,
    // which no push reaches, that shows a replaced standard cursor's theme picture gets our
    // picture as a device cursor over the window manager's windows. Returns the standard
    // cursor on screen, or -1.
    int follow(XId name_atom, unsigned long cursor_serial, unsigned long request_serial);
    // The same for the cursor on screen now, which may be one that the first pushes did not
    // change and so was never reported.
    void follow_current();
    // Shows a shape block as the standard cursor everywhere: under its names, and on the
    // windows overridden for them.
    void push(int std_index, const ShapeBlock& block);
    // Puts the theme's own cursors back under every name and on every overridden window.
    void restore_all();
    // A window that another client destroyed, which may have been overridden.
    void window_destroyed(XId window) { m_devices.window_destroyed(window); }

    uint64_t catch_ups() const { return m_catch_ups; }

private:
    // The cursor on screen now: its name atom (0 for none) and serial.
    struct OnScreen {
        XId atom = 0;
        unsigned long serial = 0;
    };
    std::optional<OnScreen> on_screen();
    // The standard cursor was pushed again: a cursor that keeps an earlier frame is not ours
    // any more.
    void pushed(int std_index);
    // After the push: a cursor that was taken for ours by its picture alone is looked at again.
    void check_after_push(int std_index);
    // Gives the standard cursor's picture, under that name, to the device cursor of the window
    // under the pointer (see DeviceCursors). Whether a window was found while the cursor
    // reported on screen was still there.
    bool override_under_pointer(int std_index, const char* name, DeviceCursors::Owner owner,
                                DeviceCursors::Kind kind, unsigned long cursor_serial);
    // What a cursor without a name was judged to be.
    struct Unnamed {
        unsigned long serial = 0;  // 0 for none: the server counts its cursors from 1
        NamedCursors::Name name;   // std_index -1 for a picture of no standard cursor
        int picture = -1;          // which of the theme's pictures
    };

    int follow_unnamed(unsigned long cursor_serial);
    // The judgement of the cursor, made once for each cursor from the picture on screen; none
    // when the cursor is not on screen any more.
    const Unnamed* judge_unnamed(unsigned long cursor_serial);
    bool window_manager_serial(unsigned long cursor_serial) const;
    void note_window_manager_serial(unsigned long cursor_serial);
    bool known_serial(unsigned long cursor_serial) const;
    void note_serial(int std_index, unsigned long cursor_serial);
    // Whether the cursor on screen now shows the standard cursor's replaced picture; its
    // serial in *serial.
    bool screen_shows_ours(int std_index, unsigned long* serial);
    // At most kMaxCatchUpsPerSecond for a standard cursor in a second.
    bool catch_up_allowed(int std_index);

    Connection& m_connection;
    NamedCursors& m_names;
    DeviceCursors& m_devices;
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
    // The window manager's cursors, known by their serials once seen over its own windows; a
    // client's window that shows one inherits it from the frame around it.
    std::vector<unsigned long> m_window_manager_serials;
    // The cursor on screen when it was last taken for ours by its picture, not by our change.
    KnownSerial m_matched_by_picture;
    // The newest cursor reported on screen (cursor serials grow as cursors are made).
    unsigned long m_newest_serial = 0;
    uint64_t m_catch_ups = 0;
    // The theme's pictures, loaded at the first cursor without a name, and the judgements. An
    // animated cursor shows each frame as a cursor of its own, so there is room for a few.
    std::vector<NamedCursors::ThemePicture> m_theme_pictures;
    bool m_theme_pictures_loaded = false;
    std::array<Unnamed, 256> m_unnamed{};
    size_t m_next_unnamed = 0;
    // What the last report showed without a name; std_index -1 after a named cursor.
    Unnamed m_unnamed_on_screen;
};

}  // namespace platform::x11
