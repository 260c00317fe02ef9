// SPDX-License-Identifier: MIT
// The window manager's device cursors: the cursors that a window manager sets for the pointer
// device (XInput 2) on its own windows, which no change by name reaches, given our picture and
// put back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/Connection.h"
#include "platform/x11/NameChanges.h"
#include "platform/x11/OwnChanges.h"

namespace platform::x11 {

class DeviceCursors {
public:
    explicit DeviceCursors(Connection& connection);

    DeviceCursors(const DeviceCursors&) = delete;
    DeviceCursors& operator=(const DeviceCursors&) = delete;

    // Whether the shown cursor is the window manager's: its window is the one to override.
    enum class Owner { Unknown, WindowManager };
    // How the window manager set the cursor that is overridden, which decides how it is put
    // back. A core window cursor (one without a name, which no change by name reaches: i3's,
    // loaded through xcb-cursor) shows again once our device cursor is removed; on the root,
    // where the server puts its default X cursor in place of a removed device cursor, it is
    // replaced and put back as a core cursor, so no device cursor of ours ever stands over
    // the window manager's later changes there. A device cursor of its own (a named cursor
    // that a change by name did not reach: openbox's) is removed too, on its frames, where
    // it is the root's, inherited; on the root it can only be replaced by the theme's.
    enum class Kind { Core, Device };

    // The window whose device cursor is to show our picture: the deepest of the window
    // manager's windows under the pointer, or the root over the bare desktop. A program's own
    // window is never one, and the frame around it only when the cursor it shows is known to be
    // the window manager's. Nothing when there is none.
    std::optional<XId> window_under_pointer(Owner owner);
    // Whether the window shows our picture for that name already.
    bool overridden(XId window, XId name_atom) const;
    // Whether the cursor reported on screen is still there: the way to the window took a round
    // trip a window, and the pointer may have moved on.
    bool still_shown(unsigned long cursor_serial);
    // Gives the window the cursor for the pointer device (a core cursor on the root, where a
    // core cursor of the window manager's is replaced), remembered on the root window, so
    // that even the next run after a kill can put the window manager's back. Whether the
    // window was there to take it.
    bool override(XId window, int std_index, XId name_atom, Kind kind, XId cursor);
    // Gives the cursors that now stand under names to every window overridden for them.
    void name_changed(const NameChanges& changes);
    // Whether the screen report of that name and request serial comes from our override.
    bool is_own_change(XId name_atom, unsigned long request_serial) const {
        return m_own_changes.contains(name_atom, request_serial);
    }
    // A window was destroyed (its window manager ended, say): it is forgotten at once, since
    // its id may soon be another client's window.
    void window_destroyed(XId window);
    // Gives the window manager its cursor back on every window that this or an earlier run
    // (one that was killed, say) overrode, as the override's kind says, and forgets them: the
    // root takes the theme's cursor that now stands under the name (from `theme`). A window
    // that has gone, or whose id now names another client's window, is left alone; a pointer
    // device that has gone needs nothing put back, and a line on stderr says so.
    void restore_all(const NameChanges& theme);

    uint64_t overrides() const { return m_overrides; }

private:
    // An overridden window, as the root window's record holds it. The window carries the
    // mark too, for as long as it lives: a window of the same id that lacks it is another.
    struct DeviceCursor {
        unsigned long window = 0;
        int device = 0;
        int std_index = 0;
        XId name_atom = 0;
        unsigned long mark = 0;
        Kind kind = Kind::Device;
    };

    // Whether the override is the root's core cursor rather than a device cursor.
    bool core_on_root(const DeviceCursor& device) const;
    // Gives the window the cursor as the override's kind sets it.
    void define(const DeviceCursor& device, XId cursor);
    void put_back(const DeviceCursor& device, const NameChanges& theme);
    void save();
    std::vector<DeviceCursor> saved();
    // Whether the window is still the one that was overridden.
    bool still_marked(const DeviceCursor& device);
    // The resource-id base of the window manager's client, 0 when none runs; known once from
    // its check window, and forgotten when that window goes. `verified` asks the server again.
    enum class Base { Known, Verified };
    unsigned long window_manager_base(Base base);

    Connection& m_connection;
    OwnChanges m_own_changes;
    // The window manager's check window and its base, while it lives.
    XId m_check_window = 0;
    unsigned long m_base = 0;
    // On the root window: the record of every override, so that the next run after a kill can
    // put the theme's cursors back. On each overridden window: its mark.
    XId m_record = 0;
    XId m_record_type = 0;
    XId m_mark_property = 0;
    // Different for each run, so that no window of an earlier run passes for one of this.
    unsigned long m_mark = 0;
    // The window manager's windows whose device cursor shows our picture.
    std::vector<DeviceCursor> m_windows;
    uint64_t m_overrides = 0;
};

}  // namespace platform::x11
