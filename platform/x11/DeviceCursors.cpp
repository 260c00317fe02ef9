// The window manager's device cursors: overridden with our picture for the pointer device,
// remembered on the root window, and put back.
#include "platform/x11/DeviceCursors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform::x11 {

DeviceCursors::DeviceCursors(Connection& connection, NamedCursors& names)
    : m_connection(connection), m_names(names) {
    m_property = XInternAtom(connection.display(), "_TAVIRUNE_DEVICE_CURSORS", False);
}

void DeviceCursors::name_changed(XId name_atom, XId cursor) {
    for (const DeviceCursor& device : m_windows) {
        if (device.name_atom == name_atom) {
            m_names.note_own_change(name_atom);
            XIDefineCursor(m_connection.display(), device.device, device.window, cursor);
        }
    }
}

// What the window manager showed there: the theme's cursor of that name. A window that has
// gone since is an error that the connection expects.
void DeviceCursors::restore_all() {
    Display* dpy = m_connection.display();
    Window root = m_connection.root();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<DeviceCursor> saved;
    if (XGetWindowProperty(dpy, root, m_property, 0, 4096, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long k = 0; format == 32 && k + 3 < count; k += 4)
            saved.push_back(
                DeviceCursor{static_cast<unsigned long>(values[k]), static_cast<int>(values[k + 1]),
                             static_cast<int>(values[k + 2]), static_cast<XId>(values[k + 3])});
        XFree(data);
    }
    saved.insert(saved.end(), m_windows.begin(), m_windows.end());
    for (const DeviceCursor& device : saved) {
        const NamedCursors::Name* name = m_names.name_of(device.name_atom);
        if (name == nullptr)
            continue;
        Cursor cursor = m_names.theme_cursor(name->std_index, name->name);
        if (cursor == None)
            continue;
        XIDefineCursor(dpy, device.device, device.window, cursor);
        XFreeCursor(dpy, cursor);
    }
    m_windows.clear();
    if (type != None)
        XDeleteProperty(dpy, root, m_property);
}

void DeviceCursors::save() {
    std::vector<long> values;
    for (const DeviceCursor& device : m_windows) {
        values.insert(values.end(), {static_cast<long>(device.window), device.device,
                                     device.std_index, static_cast<long>(device.name_atom)});
    }
    XChangeProperty(m_connection.display(), m_connection.root(), m_property, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// The resource-id base of the window manager's client, from its check window; 0 for none.
unsigned long DeviceCursors::window_manager_base() {
    Display* dpy = m_connection.display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long check = 0;
    if (XGetWindowProperty(dpy, m_connection.root(), m_connection.atoms().net_supporting_wm_check,
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            check = static_cast<unsigned long>(*reinterpret_cast<const long*>(data));
        XFree(data);
    }
    unsigned long mask = m_connection.resource_mask();
    return check & ~mask;
}

bool DeviceCursors::override_under_pointer(int std_index, const char* name, Owner owner) {
    if (!m_connection.extensions().raw_buttons)
        return false;
    Display* dpy = m_connection.display();
    unsigned long base = window_manager_base();
    unsigned long mask = m_connection.resource_mask();
    // Down the windows under the pointer: the deepest of the window manager's, or the root
    // when the pointer is over the bare desktop.
    Window root = m_connection.root(), target = None, window = root;
    bool over_window_manager = false;
    for (int depth = 0; depth < 32 && window != None && base != 0; ++depth) {
        Window pointer_root = None, child = None;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(dpy, window, &pointer_root, &child, &rx, &ry, &x, &y, &buttons))
            return false;
        bool managers = window == root || (window & ~mask) == base;
        if (managers && (window != root || child == None))
            target = window;
        over_window_manager = managers;
        window = child;
    }
    if (target == None || (!over_window_manager && owner != Owner::WindowManager))
        return false;
    int device = 0;
    if (!XIGetClientPointer(dpy, None, &device))
        return false;
    XId atom = m_names.atom_of(name);
    for (const DeviceCursor& known : m_windows) {
        if (known.window == target && known.device == device && known.name_atom == atom)
            return true;
    }
    m_windows.push_back(DeviceCursor{target, device, std_index, atom});
    save();
    m_overrides++;
    Cursor cursor = m_names.shown_cursor(std_index, name);
    m_names.note_own_change(atom);
    XIDefineCursor(dpy, device, target, cursor);
    XFreeCursor(dpy, cursor);
    return true;
}

}  // namespace platform::x11
