// SPDX-License-Identifier: MIT
// The record of what theme mode changed, kept beside the settings until the desktop's setting
// is back: what the setting was, which desktop holds it, which theme folders are ours, and
// which process wrote it. A run that is killed leaves it for the next start and
// `tavirune --restore`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cursortheme/Desktops.h"

namespace platform::cursortheme {

struct ThemeRecord {
    // The process that wrote it: its machine, that machine's boot and its number there.
    std::string machine;
    std::string boot;
    long pid = 0;
    std::string desktop;  // the row's name
    ThemeSetting before;  // kSet or kUnset
    std::vector<std::string> folders;
};

// The record's file in the settings folder.
constexpr const char* kRecordName = "cursor-theme.before";

std::string format_record(const ThemeRecord& record);
// A record read whole, or nothing when the text is not one: cut short, empty, or with a
// line it does not know. Records of the earlier form (no first and last line) are read as
// long as they are whole.
std::optional<ThemeRecord> parse_record(const std::string& text);

// Whether a theme name is one that theme mode selects: exactly Tavirune-<pid>-<n>. Any other
// name ("Tavirune" itself, which an export may be called) is the user's.
bool is_our_theme(const std::string& name);

// Bytes as lower-case hex digits, and back (nothing for text that is not such digits).
std::string to_hex(const std::string& bytes);
std::optional<std::string> from_hex(const std::string& text);

// This machine's name and its boot's id, as a record names them.
std::string this_machine();
std::string this_boot();

}  // namespace platform::cursortheme
