// SPDX-License-Identifier: MIT
// The desktop's standard cursors: the three parts put together, and the checks that keep
// them from a lost connection.
#include "platform/x11/DesktopCursors.h"

namespace platform::x11 {

// Hands each request to one of the three parts: pushes, restores and screen reports go to the
// follower, while captures and cursors made for a caller go straight to the names. The follower
// keeps company with the other two by reference, so it is declared after them and built last.
// Pushing and restoring first check that the server is reachable and can replace cursors.
DesktopCursors::DesktopCursors(Connection& connection)
    : m_connection(connection),
      m_names(connection),
      m_devices(connection),
      m_follower(connection, m_names, m_devices) {}

void DesktopCursors::restore_all() {
    if (!m_connection.alive() || !m_names.can_replace())
        return;
    m_follower.restore_all();
}

ShapeBlock DesktopCursors::capture(int std_index) {
    return m_names.capture(std_index);
}

void DesktopCursors::push(int std_index, const ShapeBlock& block) {
    // An index below 0 or from kNamedCursorCount up is dropped silently here, before the follower
    // sees it.
    if (!m_connection.alive() || !m_names.can_replace() || std_index < 0 ||
        std_index >= kNamedCursorCount)
        return;
    m_follower.push(std_index, block);
}

int DesktopCursors::follow_screen(XId name_atom, unsigned long cursor_serial,
                                  unsigned long request_serial) {
    return m_follower.follow(name_atom, cursor_serial, request_serial);
}

void DesktopCursors::follow_current() {
    m_follower.follow_current();
}

XId DesktopCursors::follower(int std_index) {
    return m_names.follower(std_index);
}

XId DesktopCursors::cursor_for_picture(int hot_x, int hot_y, const uint8_t* and_mask,
                                       const uint8_t* xor_mask) {
    return m_names.cursor_for_picture(hot_x, hot_y, and_mask, xor_mask);
}

DesktopCursors::Stats DesktopCursors::stats() const {
    Stats stats;
    // The cast assigns just the inherited counters, which leaves the two added ones to be filled
    // below.
    static_cast<NamedCursors::Stats&>(stats) = m_names.stats();
    stats.catch_ups = m_follower.catch_ups();
    stats.device_overrides = m_devices.overrides();
    return stats;
}

}  // namespace platform::x11
