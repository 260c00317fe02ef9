// sway's configuration as theme mode needs it: whether it includes Tavirune's file, and the
// theme that file chooses.
#pragma once

#include <string>
#include <vector>

namespace platform::cursortheme {

// The file in Tavirune's settings folder that a sway configuration can include.
constexpr const char* kSwayIncludeName = "sway-cursor.conf";

// The configuration's text out of `swaymsg -t get_config` (a JSON object whose "config" is the
// main file's text); empty when the reply holds none.
std::string sway_config_text(const std::string& reply);

// Whether the configuration has an `include` of `file`, read as sway reads it: the path
// expanded the way a shell expands a word (~, $HOME, ${VAR}), a relative one taken from the
// folder of the configuration file (any of config_dirs, where sway looks for it).
bool sway_includes(const std::string& config, const std::string& file,
                   const std::vector<std::string>& config_dirs);

// The folders sway takes its configuration from, as this session's variables say.
std::vector<std::string> sway_config_dirs();

// The theme an include file of ours chooses ("seat * xcursor_theme NAME SIZE"), or "".
std::string sway_include_theme(const std::string& text);

}  // namespace platform::cursortheme
