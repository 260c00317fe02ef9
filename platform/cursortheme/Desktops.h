// SPDX-License-Identifier: MIT
// The desktops whose cursor theme setting Tavirune knows how to change: one row each, saying
// how the desktop is recognised, how its setting is read, set and reset, and how it is told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::cursortheme {

// The desktop's cursor theme setting as read: unset (the desktop's default), set to a value,
// or not readable (a missing tool, an error, no answer in time).
struct ThemeSetting {
    enum State { kUnset, kSet, kUnreadable } state = kUnreadable;
    // The value as the desktop keeps it. For sway with Tavirune's include file, the file's
    // whole text.
    std::string value;
    // The theme that value chooses.
    std::string theme;

    static ThemeSetting unset() { return {kUnset, "", ""}; }
    static ThemeSetting set_to(const std::string& theme) { return {kSet, theme, theme}; }
    static ThemeSetting unreadable() { return {}; }
    bool readable() const { return state != kUnreadable; }
};

// What a row's functions need besides their arguments.
struct DesktopContext {
    std::string settings_dir;  // Tavirune's settings folder (sway's include file is there)
    int timeout_ms = 5000;     // the limit for each tool
    // When set (a monotonic time in ms, as posix::monotonic_ms() gives), no tool runs past it: the
    // whole of an ending keeps to one limit, whatever the tools do.
    int64_t end_by_ms = 0;
};

struct DesktopRow {
    const char* name;  // in the record, and in messages
    // Its names in $XDG_CURRENT_DESKTOP (lower case, ':'-separated there), nullptr-ended.
    const char* const* current_desktop;
    // A variable that a session of it sets, for when $XDG_CURRENT_DESKTOP says nothing known.
    const char* session_variable;
    const char* tool;  // must be on PATH for the row to be used
    // The setting now.
    ThemeSetting (*read)(const DesktopContext&);
    // Chooses this theme; true when the tool said it did.
    bool (*set)(const DesktopContext&, const std::string& theme);
    // Puts a setting back: set to what it was, or back to unset (the desktop's default).
    bool (*put_back)(const DesktopContext&, const ThemeSetting& before);
    // The theme the desktop shows while the setting is unset.
    std::string (*default_theme)(const DesktopContext&);
    // Whether the setting can be read back after a set: a desktop whose theme is handed to it
    // by a run-time command alone cannot say what it shows.
    bool reads_back;
    // Whether programs started while a theme is chosen keep its name after the setting moves
    // on (Plasma hands it to every program it starts, as XCURSOR_THEME): the name must go on
    // leading to the user's pictures after Tavirune's theme is gone.
    bool names_outlive_choice;
};

// The desktop of this session, by $XDG_CURRENT_DESKTOP and the session variables, when its
// tool is on PATH; nothing otherwise.
const DesktopRow* detect_desktop();
// The row that applies to this session's desktop: sway goes by Tavirune's include file when
// its configuration has one, else by the seat command ("sway-seat"); every other row is
// itself.
const DesktopRow* settle_desktop(const DesktopRow* row, const DesktopContext& context);
// The row of this name (as the record keeps it), or nothing.
const DesktopRow* desktop_named(const std::string& name);

// The size a theme is chosen at where the desktop's command takes one: $XCURSOR_SIZE or 24.
std::string cursor_size();

}  // namespace platform::cursortheme
