// SPDX-License-Identifier: MIT
// Where a cursor theme of the user's goes so that every cursor loader finds it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::cursortheme {

// The folder that user themes are written to, and what to tell the user about it.
struct ThemeFolder {
    std::string path;     // "~/.icons", spelled out; empty when there is no home at all
    std::string warning;  // one line for stderr when some loader will not look there
};

// Picks the folder for the user's themes from libXcursor's search path (`XcursorLibraryPath`,
// which XCURSOR_PATH replaces) and $HOME. ~/.icons is the one user folder that libXcursor (the
// compositors' loader), libwayland-cursor and the toolkits all search; when XCURSOR_PATH
// leaves it out, the first folder of that path that can be written is taken instead, and when
// there is none, ~/.icons all the same with a warning that says how to mend the path.
ThemeFolder user_theme_folder();
ThemeFolder user_theme_folder(const std::string& library_path, const std::string& home);

// libXcursor's search path in this process (`XcursorLibraryPath`, $HOME), as folders.
std::vector<std::string> library_folders();
// libXcursor's search path as a list of folders, a leading "~" spelled out with home.
std::vector<std::string> library_folders(const std::string& library_path, const std::string& home);

}  // namespace platform::cursortheme
