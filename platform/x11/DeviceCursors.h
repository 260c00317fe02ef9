// The window manager's device cursors: the cursors that a window manager sets for the pointer
// device (XInput 2) on its own windows, which no change by name reaches, given our picture and
// put back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/x11/Connection.h"
#include "platform/x11/NamedCursors.h"

namespace platform::x11 {

class DeviceCursors {
public:
    DeviceCursors(Connection& connection, NamedCursors& names);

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

    // Gives the standard cursor's picture to the device cursor on the window under the
    // pointer (or on the desktop): the deepest of the window manager's windows there, or the
    // root over the bare desktop, where a core cursor of the window manager's is replaced as a
    // core cursor. A program's own window is never changed, and the frame
    // around it only when the cursor it shows is known to be the window manager's. Each
    // window is remembered on the root window, so that even the next run after a kill can put
    // the window manager's back. Whether a window was found.
    // The cursor reported on screen must still be there once the window is found, or the
    // pointer has moved on to another window.
    bool override_under_pointer(int std_index, const char* name, Owner owner, Kind kind,
                                unsigned long cursor_serial);
    // Gives the cursor that now stands under a name to every window overridden for it.
    void name_changed(XId name_atom, XId cursor);
    // A window was destroyed (its window manager ended, say): it is forgotten at once, since
    // its id may soon be another client's window.
    void window_destroyed(XId window);
    // Gives the window manager its cursor back on every window that this or an earlier run
    // (one that was killed, say) overrode, as the override's kind says, and forgets them. A window
    // that has gone, or whose id now names another client's window, is left alone; a pointer device
    // that has gone needs nothing put back, and a line on stderr says so.
    void restore_all();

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
    void put_back(const DeviceCursor& device);
    void save();
    std::vector<DeviceCursor> saved();
    // Whether the window is still the one that was overridden.
    bool still_marked(const DeviceCursor& device);
    unsigned long window_manager_base();

    Connection& m_connection;
    NamedCursors& m_names;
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
