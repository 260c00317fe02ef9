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
    long pid = 0;         // the process that wrote it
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

// Whether a theme name is one that theme mode makes (Tavirune-<pid>-<n>, or the fixed
// "Tavirune" of a desktop it does not know).
bool is_our_theme(const std::string& name);

}  // namespace platform::cursortheme
