// Where the program's "Windows directory" lives on a POSIX desktop: its per-user config folder.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

// $XDG_CONFIG_HOME/tavirune, or $HOME/.config/tavirune when XDG_CONFIG_HOME is unset or empty,
// made (with any missing parents) when it does not exist yet. Nothing when neither variable
// names a directory, or when the folder cannot be made.
std::optional<std::string> windows_directory();

}  // namespace platform::posix
