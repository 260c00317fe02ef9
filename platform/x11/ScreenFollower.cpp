// SPDX-License-Identifier: MIT
// Following the cursor on screen: catch-ups for cursors made after a push, device cursor
// overrides for the window manager's, each at most so often; cursors without a name known by
// their pictures.
#include "platform/x11/ScreenFollower.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/posix/Clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {

namespace {

// Whether the cursor on screen shows exactly this picture: size, hot spot and every pixel.
bool shows(const XFixesCursorImage& image, const ScreenPicture& picture) {
    bool same = image.width == picture.width && image.height == picture.height &&
                image.xhot == picture.hot_x && image.yhot == picture.hot_y;
    for (size_t k = 0; same && k < picture.pixels.size(); ++k)
        same = static_cast<uint32_t>(image.pixels[k]) == picture.pixels[k];
    return same;
}

}  // namespace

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
    std::optional<OnScreen> shown = on_screen();
    if (!shown)
        return -1;
    return shown->atom == 0 ? std_index_of_unnamed(shown->serial) : std_index_of(shown->atom);
}

std::optional<ScreenFollower::OnScreen> ScreenFollower::on_screen() {
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return std::nullopt;
    OnScreen shown{image->atom, image->cursor_serial};
    XFree(image);
    return shown;
}

int ScreenFollower::std_index_of_unnamed(unsigned long cursor_serial) {
    const Unnamed* judged = judge_unnamed(cursor_serial);
    return judged == nullptr ? -1 : judged->name.std_index;
}

const ScreenFollower::Unnamed* ScreenFollower::judge_unnamed(unsigned long cursor_serial) {
    for (const Unnamed& known : m_unnamed) {
        if (known.serial == cursor_serial)
            return &known;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection.display());
    if (image == nullptr)
        return nullptr;
    if (image->cursor_serial != cursor_serial) {
        XFree(image);
        return nullptr;
    }
    if (!m_theme_pictures_loaded) {
        m_theme_pictures = m_names.theme_pictures();
        m_theme_pictures_loaded = true;
    }
    Unnamed judged{cursor_serial, {}, -1};
    for (size_t i = 0; i < m_theme_pictures.size() && judged.picture < 0; ++i) {
        if (shows(*image, m_theme_pictures[i].picture)) {
            judged.name = m_theme_pictures[i].name;
            judged.picture = static_cast<int>(i);
        }
    }
    XFree(image);
    Unnamed& slot = m_unnamed[m_next_unnamed++ % m_unnamed.size()];
    slot = judged;
    return &slot;
}

void ScreenFollower::follow_current() {
    if (!m_connection.alive() || !m_connection.extensions().cursor_names)
        return;
    if (std::optional<OnScreen> shown = on_screen())
        follow(shown->atom, shown->serial, 0);
}

void ScreenFollower::push(int std_index, const ShapeBlock& block) {
    pushed(std_index);
    m_devices.name_changed(m_names.push(std_index, block));
    check_after_push(std_index);
}

void ScreenFollower::restore_all() {
    m_names.use_theme_in_force();
    NameChanges theme(m_connection);
    for (int i = 0; i < kNamedCursorCount; ++i)
        theme.add(m_names.restore(i));
    m_devices.name_changed(theme);
    m_devices.restore_all(theme);
}

// The window comes first: one that shows our picture already needs no more than the look that
// the report is still on screen.
bool ScreenFollower::override_under_pointer(int std_index, const char* name,
                                            DeviceCursors::Owner owner, DeviceCursors::Kind kind,
                                            unsigned long cursor_serial) {
    std::optional<XId> window = m_devices.window_under_pointer(owner);
    if (!window)
        return false;
    XId atom = m_names.atom_of(name);
    if (m_devices.overridden(*window, atom))
        return m_devices.still_shown(cursor_serial);
    if (!m_devices.still_shown(cursor_serial))
        return false;
    XId cursor = m_names.shown_cursor(std_index, name);
    bool kept = m_devices.override(*window, std_index, atom, kind, cursor);
    XFreeCursor(m_connection.display(), cursor);
    return kept;
}

void ScreenFollower::pushed(int std_index) {
    for (KnownSerial& known : m_known_serials) {
        if (known.std_index == std_index)
            known = KnownSerial{};
    }
}

// A cursor that showed our picture without being our change may be one that no push reaches
// (the device cursor a window manager that ended left on the desktop), which showed our frame
// only because the animation had stopped there: if the push left it on screen, it is followed
// as a cursor that is not ours. One look, after the first push since.
void ScreenFollower::check_after_push(int std_index) {
    KnownSerial matched = std::exchange(m_matched_by_picture, KnownSerial{});
    if (matched.std_index != std_index || !m_connection.alive())
        return;
    std::optional<OnScreen> shown = on_screen();
    if (shown && shown->serial == matched.serial)
        follow(shown->atom, shown->serial, 0);
}

bool ScreenFollower::window_manager_serial(unsigned long cursor_serial) const {
    return std::find(m_window_manager_serials.begin(), m_window_manager_serials.end(),
                     cursor_serial) != m_window_manager_serials.end();
}

void ScreenFollower::note_window_manager_serial(unsigned long cursor_serial) {
    if (m_window_manager_serials.size() < 256)
        m_window_manager_serials.push_back(cursor_serial);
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
    bool same = shows(*image, m_names.shown_picture(std_index));
    XFree(image);
    return same;
}

bool ScreenFollower::catch_up_allowed(int std_index) {
    uint64_t second = posix::monotonic_ns() / 1000000000ull;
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
    if (name_atom == 0)
        return follow_unnamed(cursor_serial);
    m_unnamed_on_screen = Unnamed{};
    const NamedCursors::Name* found = m_names.name_of(name_atom);
    if (found == nullptr)
        return -1;
    auto [std_index, name] = *found;
    if (!m_connection.alive() || !m_names.replaced(std_index))
        return std_index;
    if (newest && (m_names.is_own_change(name_atom, request_serial) ||
                   m_devices.is_own_change(name_atom, request_serial))) {
        note_serial(std_index, cursor_serial);
        return std_index;
    }
    if (window_manager_serial(cursor_serial)) {
        override_under_pointer(std_index, name, DeviceCursors::Owner::WindowManager,
                               DeviceCursors::Kind::Device, cursor_serial);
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
        m_matched_by_picture = KnownSerial{cursor_serial, std_index};
        return std_index;
    }
    if (!catch_up_allowed(std_index))
        return std_index;
    note_serial(std_index, cursor_serial);
    m_catch_ups++;
    m_devices.name_changed(m_names.push_name(std_index, name));
    // Still there after the push: a device cursor, or an active grab's.
    unsigned long after = 0;
    if (!screen_shows_ours(std_index, &after) && after == cursor_serial &&
        override_under_pointer(std_index, name, DeviceCursors::Owner::Unknown,
                               DeviceCursors::Kind::Device, cursor_serial))
        note_window_manager_serial(cursor_serial);
    return std_index;
}

// No change by name reaches a cursor without a name, so only the window manager's is given our
// picture: as a device cursor on its window under the pointer (a core cursor on the root), and
// put back by removing ours, so that its own core cursor shows again (on the root, as the
// theme's cursor of the name whose picture it showed).
int ScreenFollower::follow_unnamed(unsigned long cursor_serial) {
    if (!m_connection.alive())
        return -1;
    const Unnamed* judged = judge_unnamed(cursor_serial);
    if (judged == nullptr) {
        m_unnamed_on_screen = Unnamed{};
        return -1;
    }
    Unnamed before = std::exchange(m_unnamed_on_screen, *judged);
    int std_index = judged->name.std_index;
    if (std_index < 0 || !m_names.replaced(std_index))
        return std_index;
    if (window_manager_serial(cursor_serial)) {
        override_under_pointer(std_index, judged->name.name, DeviceCursors::Owner::WindowManager,
                               DeviceCursors::Kind::Core, cursor_serial);
        return std_index;
    }
    // Each frame of an animated cursor is a cursor of its own, shown one after the other on the
    // same window: one look under the pointer at the first does for the rest.
    bool next_frame = before.name.std_index == std_index && before.picture != judged->picture;
    if (!next_frame &&
        override_under_pointer(std_index, judged->name.name, DeviceCursors::Owner::Unknown,
                               DeviceCursors::Kind::Core, cursor_serial))
        note_window_manager_serial(cursor_serial);
    return std_index;
}

}  // namespace platform::x11
