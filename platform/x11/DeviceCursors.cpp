// The window manager's device cursors: overridden with our picture for the pointer device,
// remembered on the root window, and put back.
#include "platform/x11/DeviceCursors.h"

#include <algorithm>
#include <random>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform::x11 {

namespace {

// The record before windows carried a mark: four values an override, type CARDINAL.
constexpr int kUnmarkedValues = 4;
constexpr int kRecordValues = 5;

}  // namespace

DeviceCursors::DeviceCursors(Connection& connection, NamedCursors& names)
    : m_connection(connection), m_names(names) {
    m_record = XInternAtom(connection.display(), "_TAVIRUNE_DEVICE_CURSORS", False);
    m_mark_property = XInternAtom(connection.display(), "_TAVIRUNE_DEVICE_CURSOR", False);
    std::random_device random;
    m_mark = (static_cast<unsigned long>(random()) & 0x7FFFFFFFul) | 1;
}

void DeviceCursors::name_changed(XId name_atom, XId cursor) {
    for (const DeviceCursor& device : m_windows) {
        if (device.name_atom == name_atom) {
            m_names.note_own_change(name_atom);
            XIDefineCursor(m_connection.display(), device.device, device.window, cursor);
        }
    }
}

void DeviceCursors::window_destroyed(XId window) {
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
    if (type == m_record) {
        for (size_t k = 0; k + kRecordValues <= values.size(); k += kRecordValues)
            devices.push_back(
                DeviceCursor{static_cast<unsigned long>(values[k]), static_cast<int>(values[k + 1]),
                             static_cast<int>(values[k + 2]), static_cast<XId>(values[k + 3]),
                             static_cast<unsigned long>(values[k + 4])});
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

// What the window manager showed there: the theme's cursor of that name.
void DeviceCursors::restore_all() {
    Display* dpy = m_connection.display();
    std::vector<DeviceCursor> devices = saved();
    devices.insert(devices.end(), m_windows.begin(), m_windows.end());
    for (const DeviceCursor& device : devices) {
        const NamedCursors::Name* name = m_names.name_of(device.name_atom);
        if (name == nullptr || !still_marked(device))
            continue;
        Cursor cursor = m_names.theme_cursor(name->std_index, name->name);
        if (cursor == None)
            continue;
        XIDefineCursor(dpy, device.device, device.window, cursor);
        XFreeCursor(dpy, cursor);
        if (device.window != m_connection.root())
            XDeleteProperty(dpy, device.window, m_mark_property);
    }
    m_windows.clear();
    XDeleteProperty(dpy, m_connection.root(), m_record);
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
                       static_cast<long>(device.name_atom), static_cast<long>(device.mark)});
    }
    XChangeProperty(dpy, m_connection.root(), m_record, m_record, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// The resource-id base of the window manager's client, from its check window; 0 when none
// runs. The check window names itself, so a window manager that ended, whose ids another
// client may have now, is not taken for one that runs.
unsigned long DeviceCursors::window_manager_base() {
    XId property = m_connection.atoms().net_supporting_wm_check;
    std::optional<unsigned long> check =
        m_connection.property_value(m_connection.root(), property, XA_WINDOW);
    if (!check || *check == 0 || m_connection.property_value(*check, property, XA_WINDOW) != *check)
        return 0;
    return *check & ~m_connection.resource_mask();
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
    for (int depth = 0; depth < 32 && window != None; ++depth) {
        Window pointer_root = None, child = None;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(dpy, window, &pointer_root, &child, &rx, &ry, &x, &y, &buttons))
            return false;
        bool managers = window == root || (base != 0 && (window & ~mask) == base);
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
    DeviceCursor override{target, device, std_index, atom, m_mark};
    if (target != root) {
        // Told when it goes; marked so that a later run can tell it from a new window that
        // gets its id; and read back, so that one that went before the request is not kept.
        XSelectInput(dpy, target, StructureNotifyMask);
        long mark = static_cast<long>(m_mark);
        XChangeProperty(dpy, target, m_mark_property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&mark), 1);
        if (!still_marked(override))
            return false;
    }
    m_windows.push_back(override);
    save();
    m_overrides++;
    Cursor cursor = m_names.shown_cursor(std_index, name);
    m_names.note_own_change(atom);
    XIDefineCursor(dpy, device, target, cursor);
    XFreeCursor(dpy, cursor);
    return true;
}

}  // namespace platform::x11
