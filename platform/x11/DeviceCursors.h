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

    // Gives the standard cursor's picture to the device cursor on the window under the
    // pointer (or on the desktop): the deepest of the window manager's windows there, or the
    // root over the bare desktop. A program's own window is never changed, and the frame
    // around it only when the cursor it shows is known to be the window manager's. Each
    // window is remembered on the root window, so that even the next run after a kill can put
    // the theme's back. Whether a window was found.
    bool override_under_pointer(int std_index, const char* name, Owner owner);
    // Gives the cursor that now stands under a name to every window overridden for it.
    void name_changed(XId name_atom, XId cursor);
    // A window was destroyed (its window manager ended, say): it is forgotten at once, since
    // its id may soon be another client's window.
    void window_destroyed(XId window);
    // Puts the theme's cursor back on every window whose device cursor this or an earlier run
    // (one that was killed, say) replaced, and forgets them. A window that has gone, or whose
    // id now names another client's window, is left alone.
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
    };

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
    XId m_mark_property = 0;
    // Different for each run, so that no window of an earlier run passes for one of this.
    unsigned long m_mark = 0;
    // The window manager's windows whose device cursor shows our picture.
    std::vector<DeviceCursor> m_windows;
    uint64_t m_overrides = 0;
};

}  // namespace platform::x11
