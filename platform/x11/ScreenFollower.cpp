// Following the cursor on screen: catch-ups for cursors made after a push, device cursor
// overrides for the window manager's, each at most so often.
#include "platform/x11/ScreenFollower.h"

#include <algorithm>
#include <ctime>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {

ScreenFollower::ScreenFollower(Connection& connection, NamedCursors& names, DeviceCursors& devices)
    : m_connection(connection), m_names(names), m_devices(devices) {}

void ScreenFollower::watch() {
    if (m_connection.alive() && m_connection.extensions().cursor_names)
        XFixesSelectCursorInput(m_connection.display(), m_connection.root(),
                                XFixesDisplayCursorNotifyMask);
}

int ScreenFollower::std_index_of(XId name_atom) const {
    const NamedCursors::Name* name = m_names.name_of(name_atom);
    return name == nullptr ? -1 : name->std_index;
}

int ScreenFollower::screen_cursor() {
    if (!m_connection.alive() || !m_connection.extensions().cursor_names)
        return -1;
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return -1;
    int index = std_index_of(image->atom);
    XFree(image);
    return index;
}

void ScreenFollower::follow_current() {
    if (!m_connection.alive() || !m_connection.extensions().cursor_names)
        return;
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return;
    XId atom = image->atom;
    unsigned long serial = image->cursor_serial;
    XFree(image);
    follow(atom, serial, 0);
}

void ScreenFollower::pushed(int std_index) {
    for (KnownSerial& known : m_known_serials) {
        if (known.std_index == std_index)
            known = KnownSerial{};
    }
}

bool ScreenFollower::known_serial(unsigned long cursor_serial) const {
    return std::any_of(m_known_serials.begin(), m_known_serials.end(),
                       [&](const KnownSerial& known) { return known.serial == cursor_serial; });
}

void ScreenFollower::note_serial(int std_index, unsigned long cursor_serial) {
    if (!known_serial(cursor_serial))
        m_known_serials[m_next_known_serial++ % m_known_serials.size()] =
            KnownSerial{cursor_serial, std_index};
}

bool ScreenFollower::screen_shows_ours(int std_index, unsigned long* serial) {
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return false;
    *serial = image->cursor_serial;
    ScreenPicture ours = m_names.shown_picture(std_index);
    bool same = image->width == ours.width && image->height == ours.height &&
                image->xhot == ours.hot_x && image->yhot == ours.hot_y;
    for (size_t k = 0; same && k < ours.pixels.size(); ++k)
        same = static_cast<uint32_t>(image->pixels[k]) == ours.pixels[k];
    XFree(image);
    return same;
}

bool ScreenFollower::catch_up_allowed(int std_index) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t second = static_cast<uint64_t>(now.tv_sec);
    if (m_catch_up_second[std_index] != second) {
        m_catch_up_second[std_index] = second;
        m_catch_ups_this_second[std_index] = 0;
    }
    return ++m_catch_ups_this_second[std_index] <= kMaxCatchUpsPerSecond;
}

int ScreenFollower::follow(XId name_atom, unsigned long cursor_serial,
                           unsigned long request_serial) {
    // Our change made a new cursor, newer than any reported before; an older one that came
    // on screen just as a change of ours was read (the pointer moved) is another client's.
    bool newest = cursor_serial > m_newest_serial;
    m_newest_serial = std::max(m_newest_serial, cursor_serial);
    const NamedCursors::Name* found = m_names.name_of(name_atom);
    if (found == nullptr)
        return -1;
    auto [std_index, name] = *found;
    if (!m_connection.alive() || !m_names.replaced(std_index))
        return std_index;
    if (newest && m_names.is_own_change(name_atom, request_serial)) {
        note_serial(std_index, cursor_serial);
        return std_index;
    }
    if (std::find(m_window_manager_serials.begin(), m_window_manager_serials.end(),
                  cursor_serial) != m_window_manager_serials.end()) {
        m_devices.override_under_pointer(std_index, name, DeviceCursors::Owner::WindowManager);
        return std_index;
    }
    if (known_serial(cursor_serial))
        return std_index;
    // A cursor of ours that was not on screen when it was made, or another client's. What
    // is on screen now decides; a report that is out of date already is left to the next.
    unsigned long shown_serial = 0;
    bool ours_now = screen_shows_ours(std_index, &shown_serial);
    if (shown_serial != cursor_serial)
        return std_index;
    if (ours_now) {
        note_serial(std_index, cursor_serial);
        return std_index;
    }
    if (!catch_up_allowed(std_index))
        return std_index;
    note_serial(std_index, cursor_serial);
    m_catch_ups++;
    m_names.push_name(std_index, name);
    // Still there after the push: a device cursor, or an active grab's.
    unsigned long after = 0;
    if (!screen_shows_ours(std_index, &after) && after == cursor_serial &&
        m_devices.override_under_pointer(std_index, name, DeviceCursors::Owner::Unknown) &&
        m_window_manager_serials.size() < 256)
        m_window_manager_serials.push_back(cursor_serial);
    return std_index;
}

}  // namespace platform::x11
