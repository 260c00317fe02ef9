// SPDX-License-Identifier: MIT
// Where the program's "Windows directory" lives on a POSIX desktop: its per-user config folder.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

// The user's base folders as XDG says: $XDG_CONFIG_HOME (or $XDG_DATA_HOME), or $HOME/.config
// (or $HOME/.local/share) when that is unset, empty or relative. Nothing when neither names an
// absolute path. They are not made.
std::optional<std::string> config_home();
std::optional<std::string> data_home();

// $XDG_CONFIG_HOME/tavirune, or $HOME/.config/tavirune when XDG_CONFIG_HOME is unset or empty,
// made (with any missing parents) when it does not exist yet. Nothing when neither variable
// names a directory, or when the folder cannot be made; then one line on stderr says why.
std::optional<std::string> windows_directory();
// The same without a word on stderr: *problem says why when there is nothing ("/home/ada/
// .config/tavirune is a file, not a directory"), and is empty otherwise.
std::optional<std::string> windows_directory(std::string* problem);

}  // namespace platform::posix
