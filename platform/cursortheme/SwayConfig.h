// SPDX-License-Identifier: MIT
// sway's configuration as theme mode needs it: whether it includes Tavirune's file, and the
// theme that file chooses.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::cursortheme {

// The file in Tavirune's settings folder that a sway configuration can include.
constexpr const char* kSwayIncludeName = "sway-cursor.conf";

// The configuration's text out of `swaymsg -t get_config` (a JSON object whose "config" is the
// main file's text); empty when the reply holds none.
std::string sway_config_text(const std::string& reply);

// Whether the configuration has an `include` of `file`, read as sway reads it: the line's
// arguments unquoted as sway's command parser does, then expanded as a shell word (~, $HOME,
// "$HOME", ${VAR:-default}; a command substitution is never run and includes nothing), a
// relative path taken from the folder of the configuration file (any of config_dirs, where
// sway looks for it), and a glob matched against file whether or not it exists yet (sway
// reads it at the reload that follows its writing), or against the links that lead to it.
bool sway_includes(const std::string& config, const std::string& file,
                   const std::vector<std::string>& config_dirs);

// A theme name as one argument of a line of sway's configuration: in double quotes, with
// `"` and `\` escaped, which sway's configuration reader undoes. Nothing for a name that sway
// cannot be given whole: one with a `$` (sway replaces its variables there, escaped or not)
// or a control character.
std::optional<std::string> sway_config_word(const std::string& name);

// A theme name as one argument of a command sent with swaymsg: in quotes that the name does
// not hold (sway takes everything inside quotes as it stands, `;` and `,` too, and does not
// undo escapes in a command sent to it). Nothing for a name sway cannot be given whole: one
// with both kinds of quote, a `$`, a control character, or a `\` at its end (which would
// escape the closing quote).
std::optional<std::string> sway_command_word(const std::string& name);

// The folders sway takes its configuration from, as this session's variables say.
std::vector<std::string> sway_config_dirs();

// The theme an include file of ours chooses ("seat * xcursor_theme NAME SIZE", the name
// unquoted as sway reads it), or "".
std::string sway_include_theme(const std::string& text);

}  // namespace platform::cursortheme
