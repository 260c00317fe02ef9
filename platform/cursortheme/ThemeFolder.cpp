// SPDX-License-Identifier: MIT
// Where a cursor theme of the user's goes so that every cursor loader finds it.
#include "platform/cursortheme/ThemeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include <X11/Xcursor/Xcursor.h>

namespace platform::cursortheme {

namespace {

// Adding a theme creates entries in the folder, which takes both write and search permission; stat
// follows links, so a link to a folder counts.
bool writable_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// A folder that is there to be written, or could be made inside the home folder.
bool can_hold_themes(const std::string& path, const std::string& home) {
    if (writable_folder(path))
        return true;
    struct stat st {};
    // Something is there but failed the test above, a plain file or a folder closed to writing, so
    // no folder can be made in its place.
    if (stat(path.c_str(), &st) == 0)
        return false;
    // The slash keeps a sibling out: with home /home/u, /home/u2/icons does not match but
    // /home/u/icons does.
    return !home.empty() && path.size() > home.size() + 1 && path.rfind(home + "/", 0) == 0 &&
           writable_folder(home);
}

}  // namespace

std::vector<std::string> library_folders(const std::string& library_path, const std::string& home) {
    std::vector<std::string> folders;
    std::stringstream entries(library_path);
    std::string entry;
    while (std::getline(entries, entry, ':')) {
        if (entry.empty())
            continue;
        // With home /home/u, ~/.icons becomes /home/u/.icons; ~other/icons is skipped, as is any ~
        // entry when home is empty.
        if (entry[0] == '~') {
            if (home.empty() || (entry.size() > 1 && entry[1] != '/'))
                continue;
            entry = home + entry.substr(1);
        }
        // user_theme_folder compares entries as plain text, so /home/u/.icons/ must lose its slash
        // to match; a lone / stays.
        while (entry.size() > 1 && entry.back() == '/')
            entry.pop_back();
        folders.push_back(entry);
    }
    return folders;
}

ThemeFolder user_theme_folder(const std::string& library_path, const std::string& home) {
    ThemeFolder folder;
    // The result then has neither path nor warning, so callers must expect an empty path.
    if (home.empty() || home[0] != '/')
        return folder;
    std::string icons = home + "/.icons";
    std::vector<std::string> folders = library_folders(library_path, home);
    for (const std::string& candidate : folders) {
        // ~/.icons wins wherever it stands in the list, and is taken without a look at the disk.
        if (candidate == icons) {
            folder.path = icons;
            return folder;
        }
    }
    for (const std::string& candidate : folders) {
        if (can_hold_themes(candidate, home)) {
            folder.path = candidate;
            return folder;
        }
    }
    // The path is set even here, so a warning does not mean there is no folder.
    folder.path = icons;
    folder.warning = "XCURSOR_PATH (" + library_path +
                     ") names no folder that Tavirune can write, so the desktop will not find "
                     "its cursor theme; add ~/.icons to it, for example XCURSOR_PATH=~/.icons:" +
                     library_path;
    return folder;
}

namespace {

std::string library_path() {
    // libXcursor answers with XCURSOR_PATH when it is set, otherwise with its built-in list.
    const char* path = XcursorLibraryPath();
    return path != nullptr ? path : "";
}

std::string home() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

}  // namespace

std::vector<std::string> library_folders() {
    return library_folders(library_path(), home());
}

ThemeFolder user_theme_folder() {
    return user_theme_folder(library_path(), home());
}

}  // namespace platform::cursortheme
