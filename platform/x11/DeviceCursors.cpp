// SPDX-License-Identifier: MIT
// The window manager's device cursors: overridden with our picture for the pointer device,
// remembered on the root window, and put back.
#include "platform/x11/DeviceCursors.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {

namespace {

// The records before the kind was kept: four values an override, type CARDINAL, from before
// windows carried a mark; five, of the record's own type, after. Both were device cursors.
constexpr int kUnmarkedValues = 4;
constexpr int kMarkedValues = 5;
// Now: window, device, standard cursor, name atom, mark and kind (0 core, 1 device).
constexpr int kRecordValues = 6;

}  // namespace

DeviceCursors::DeviceCursors(Connection& connection) : m_connection(connection) {
    m_record = XInternAtom(connection.display(), "_TAVIRUNE_DEVICE_CURSORS", False);
    m_record_type = XInternAtom(connection.display(), "_TAVIRUNE_CURSOR_OVERRIDES", False);
    m_mark_property = XInternAtom(connection.display(), "_TAVIRUNE_DEVICE_CURSOR", False);
    std::random_device random;
    m_mark = (static_cast<unsigned long>(random()) & 0x7FFFFFFFul) | 1;
}

bool DeviceCursors::core_on_root(const DeviceCursor& device) const {
    return device.kind == Kind::Core && device.window == m_connection.root();
}

// A window or device that went since it was recorded fails the request; the next push, or
// the window's DestroyNotify, settles it.
void DeviceCursors::define(const DeviceCursor& device, XId cursor) {
    ErrorTrap trap(m_connection);
    m_own_changes.note(NextRequest(m_connection.display()), device.name_atom);
    if (core_on_root(device))
        XDefineCursor(m_connection.display(), device.window, cursor);
    else
        XIDefineCursor(m_connection.display(), device.device, device.window, cursor);
}

void DeviceCursors::name_changed(const NameChanges& changes) {
    for (const NameChanges::Change& change : changes.changes()) {
        for (const DeviceCursor& device : m_windows) {
            if (device.name_atom == change.name_atom)
                define(device, change.cursor);
        }
    }
}

void DeviceCursors::window_destroyed(XId window) {
    if (window == m_check_window)
        m_check_window = m_base = 0;
    size_t before = m_windows.size();
    std::erase_if(m_windows,
                  [window](const DeviceCursor& device) { return device.window == window; });
    if (m_windows.size() != before)
        save();
}

// The record on the root window, read whole however long it has grown.
std::vector<DeviceCursors::DeviceCursor> DeviceCursors::saved() {
    Display* dpy = m_connection.display();
    std::vector<long> values;
    Atom type = None;
    for (long offset = 0;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, m_connection.root(), m_record, offset, 4096, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success)
            break;
        if (format == 32 && data != nullptr) {
            const long* read = reinterpret_cast<const long*>(data);
            values.insert(values.end(), read, read + count);
        }
        if (data != nullptr)
            XFree(data);
        if (format != 32 || after == 0 || count == 0)
            break;
        offset += static_cast<long>(count);
    }
    std::vector<DeviceCursor> devices;
    if (type == m_record_type || type == m_record) {
        size_t stride = type == m_record_type ? kRecordValues : kMarkedValues;
        for (size_t k = 0; k + stride <= values.size(); k += stride) {
            Kind kind = stride == kRecordValues && values[k + 5] == 0 ? Kind::Core : Kind::Device;
            devices.push_back(
                DeviceCursor{static_cast<unsigned long>(values[k]), static_cast<int>(values[k + 1]),
                             static_cast<int>(values[k + 2]), static_cast<XId>(values[k + 3]),
                             static_cast<unsigned long>(values[k + 4]), kind});
        }
    } else if (type == XA_CARDINAL) {
        // Without marks only the root is surely the window that was overridden.
        for (size_t k = 0; k + kUnmarkedValues <= values.size(); k += kUnmarkedValues) {
            if (static_cast<unsigned long>(values[k]) == m_connection.root())
                devices.push_back(DeviceCursor{m_connection.root(), static_cast<int>(values[k + 1]),
                                               static_cast<int>(values[k + 2]),
                                               static_cast<XId>(values[k + 3]), 0});
        }
    }
    return devices;
}

// The root lives as long as the server; any other window must still carry the mark it was
// given. One that has gone reads as no mark (the connection expects that error).
bool DeviceCursors::still_marked(const DeviceCursor& device) {
    return device.window == m_connection.root() ||
           m_connection.property_value(device.window, m_mark_property, XA_CARDINAL) == device.mark;
}

void DeviceCursors::restore_all(const NameChanges& theme) {
    std::vector<DeviceCursor> devices = saved();
    devices.insert(devices.end(), m_windows.begin(), m_windows.end());
    for (const DeviceCursor& device : devices) {
        if (still_marked(device))
            put_back(device, theme);
    }
    m_windows.clear();
    XDeleteProperty(m_connection.display(), m_connection.root(), m_record);
}

// On a window manager's frame our device cursor is removed, and its own cursor shows again:
// its core cursor, or the device cursor that the frame inherits from the root (openbox sets
// one there, and its title bars show that very cursor once ours goes). Removing a device
// cursor from the root would show the server's default X cursor instead, so there the
// theme's cursor of that name (or, for a name the theme lacks, of its standard cursor) stands
// in for what the window manager showed. Each request is checked where it is made: a device or
// window that went meanwhile fails it, harmlessly.
void DeviceCursors::put_back(const DeviceCursor& device, const NameChanges& theme) {
    Display* dpy = m_connection.display();
    ErrorTrap trap(m_connection);
    if (device.window != m_connection.root()) {
        XIUndefineCursor(dpy, device.device, device.window);
        XDeleteProperty(dpy, device.window, m_mark_property);
    } else {
        const NameChanges::Change* found = nullptr;
        for (const NameChanges::Change& change : theme.changes()) {
            if (change.name_atom == device.name_atom ||
                (found == nullptr && change.std_index == device.std_index))
                found = &change;
        }
        if (found != nullptr && core_on_root(device))
            XDefineCursor(dpy, device.window, found->cursor);
        else if (found != nullptr)
            XIDefineCursor(dpy, device.device, device.window, found->cursor);
    }
    int error = trap.check();
    if (error == 0 || error == BadWindow)
        return;
    if (m_connection.bad_device(error))
        std::fprintf(stderr,
                     "tavirune: pointer device %d, recorded with a cursor on window 0x%lx, is "
                     "gone: it has no cursor to put back\n",
                     device.device, device.window);
    else
        std::fprintf(stderr,
                     "tavirune: the cursor of pointer device %d on window 0x%lx was not put "
                     "back: %s\n",
                     device.device, device.window, m_connection.error_text(error).c_str());
}

void DeviceCursors::save() {
    Display* dpy = m_connection.display();
    if (m_windows.empty()) {
        XDeleteProperty(dpy, m_connection.root(), m_record);
        return;
    }
    std::vector<long> values;
    for (const DeviceCursor& device : m_windows) {
        values.insert(values.end(),
                      {static_cast<long>(device.window), device.device, device.std_index,
                       static_cast<long>(device.name_atom), static_cast<long>(device.mark),
                       device.kind == Kind::Core ? 0L : 1L});
    }
    XChangeProperty(dpy, m_connection.root(), m_record, m_record_type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// The check window names itself, so a window manager that ended, whose ids another client may
// have now, is not taken for one that runs. It is told when the check window goes, which
// forgets the base; until then the base is known without a round trip.
unsigned long DeviceCursors::window_manager_base(Base base) {
    if (m_check_window != 0 && base == Base::Known)
        return m_base;
    XId property = m_connection.atoms().net_supporting_wm_check;
    std::optional<unsigned long> check =
        m_connection.property_value(m_connection.root(), property, XA_WINDOW);
    if (!check || *check == 0 ||
        m_connection.property_value(*check, property, XA_WINDOW) != *check) {
        m_check_window = m_base = 0;
        return 0;
    }
    if (*check != m_check_window) {
        XSelectInput(m_connection.display(), *check, StructureNotifyMask);
        m_check_window = *check;
        m_base = *check & ~m_connection.resource_mask();
    }
    return m_base;
}

std::optional<XId> DeviceCursors::window_under_pointer(Owner owner) {
    if (!m_connection.extensions().raw_buttons)
        return std::nullopt;
    Display* dpy = m_connection.display();
    unsigned long base = window_manager_base(Base::Known);
    unsigned long mask = m_connection.resource_mask();
    // Down the windows under the pointer: the deepest of the window manager's, or the root
    // when the pointer is over the bare desktop. No window of the window manager's lies inside
    // a program's window, so the way down ends at the first of those.
    Window root = m_connection.root(), target = None, window = root;
    bool over_window_manager = false;
    for (int depth = 0; depth < 32 && window != None; ++depth) {
        bool managers = window == root || (base != 0 && (window & ~mask) == base);
        over_window_manager = managers;
        if (!managers)
            break;
        Window pointer_root = None, child = None;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(dpy, window, &pointer_root, &child, &rx, &ry, &x, &y, &buttons))
            return std::nullopt;
        if (window != root || child == None)
            target = window;
        window = child;
    }
    if (target == None || (!over_window_manager && owner != Owner::WindowManager))
        return std::nullopt;
    return target;
}

bool DeviceCursors::overridden(XId window, XId name_atom) const {
    return std::any_of(m_windows.begin(), m_windows.end(), [&](const DeviceCursor& known) {
        return known.window == window && known.name_atom == name_atom;
    });
}

// A report followed late, after the pointer left a program's window for the desktop, must not
// give the desktop that program's cursor.
bool DeviceCursors::still_shown(unsigned long cursor_serial) {
    XFixesCursorImage* shown = XFixesGetCursorImage(m_connection.display());
    bool still = shown != nullptr && shown->cursor_serial == cursor_serial;
    if (shown != nullptr)
        XFree(shown);
    return still;
}

bool DeviceCursors::override(XId window, int std_index, XId name_atom, Kind kind, XId cursor) {
    Display* dpy = m_connection.display();
    int device = 0;
    if (!XIGetClientPointer(dpy, None, &device))
        return false;
    DeviceCursor override{window, device, std_index, name_atom, m_mark, kind};
    if (window != m_connection.root()) {
        // Its id may be another client's by now, if the window manager ended since its base
        // was known: asked again before the window is marked.
        if (window_manager_base(Base::Verified) != (window & ~m_connection.resource_mask()))
            return false;
        // Told when it goes; marked so that a later run can tell it from a new window that
        // gets its id; and read back, so that one that went before the request is not kept.
        XSelectInput(dpy, window, StructureNotifyMask);
        long mark = static_cast<long>(m_mark);
        XChangeProperty(dpy, window, m_mark_property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&mark), 1);
        if (!still_marked(override))
            return false;
    }
    m_windows.push_back(override);
    save();
    m_overrides++;
    define(override, cursor);
    return true;
}

}  // namespace platform::x11
