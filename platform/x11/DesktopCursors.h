// SPDX-License-Identifier: MIT
// The desktop's standard cursors: replaced by name, followed on screen, overridden where the
// window manager set them for the pointer device, and put back. Three parts, one concern each:
// ScreenFollower decides, and calls down into NamedCursors and DeviceCursors, which act.
#pragma once

#include <cstdint>

#include "platform/Host.h"
#include "platform/x11/Connection.h"
#include "platform/x11/DeviceCursors.h"
#include "platform/x11/NamedCursors.h"
#include "platform/x11/ScreenFollower.h"

namespace platform::x11 {

class DesktopCursors {
public:
    // What went to the server: the pictures and pushes (NamedCursors), and what following
    // the screen added.
    struct Stats : NamedCursors::Stats {
        uint64_t catch_ups = 0;         // names pushed again for a cursor made after a push
        uint64_t device_overrides = 0;  // window manager's device cursors given our picture
    };

    explicit DesktopCursors(Connection& connection);

    DesktopCursors(const DesktopCursors&) = delete;
    DesktopCursors& operator=(const DesktopCursors&) = delete;

    // Whether the server can take replaced cursors (XFixes 2 and RENDER cursors).
    bool can_replace() const { return m_names.can_replace(); }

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

    // Following the screen: see ScreenFollower.
    void watch_screen() { m_follower.watch(); }
    int std_index_of(XId name_atom) const { return m_follower.std_index_of(name_atom); }
    int screen_cursor() { return m_follower.screen_cursor(); }
    int follow_screen(XId name_atom, unsigned long cursor_serial, unsigned long request_serial);
    void follow_current();

    // A window that another client destroyed, which may have been overridden.
    void window_destroyed(XId window) { m_follower.window_destroyed(window); }

    // Cursors for our own windows: see NamedCursors.
    XId follower(int std_index);
    XId cursor_for_picture(int hot_x, int hot_y, const uint8_t* and_mask, const uint8_t* xor_mask);

    Stats stats() const;

private:
    Connection& m_connection;
    NamedCursors m_names;
    DeviceCursors m_devices;
    ScreenFollower m_follower;
};

}  // namespace platform::x11
