// SPDX-License-Identifier: MIT
// The current choices as an Xcursor theme, for desktops whose compositor draws the pointer
// from a cursor theme (Wayland sessions) and for people who want the pictures as a theme.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/theme/ThemeCatalogue.h"

namespace platform::cursortheme {

using theme::ThemeChoices;

// The Comment= line of every theme Tavirune writes, by which its own folders are known.
constexpr const char* kThemeComment = "Tavirune's cursor pictures";

// The file in every theme folder Tavirune writes that lists, one relative path a line, what it
// wrote there (a folder's path ends in '/'): what Tavirune may replace or remove there, and
// nothing else. Its first line names the format and its last is "end", so that a list cut
// short is known as one.
constexpr const char* kThemeListName = ".tavirune-files";

// What a folder is to a theme write.
enum class ThemeFolderState {
    kFree,     // missing, or an empty folder: may be written
    kOurs,     // a theme of Tavirune's: everything in it is listed in its whole list
    kForeign,  // anything else: a user's or the system's theme, or a theme a user added to
};

struct ThemeFolderCheck {
    ThemeFolderState state = ThemeFolderState::kForeign;
    std::vector<std::string> listed;  // kOurs: the list's paths
    std::string reason;               // kForeign: why, as a phrase after the folder's path
};

// What the folder holds, read without changing anything.
ThemeFolderCheck check_theme_folder(const std::string& dir);

// Removes a theme folder of Tavirune's: the listed files, the list, then the listed folders
// and the folder itself where they are left empty. A missing folder is already removed, and an
// empty one is removed. False with *error, touching nothing, for a folder that holds anything
// the list does not name (or has no whole list).
bool remove_written_theme(const std::string& dir, std::string* error);

// What write_theme did.
struct ThemeWritten {
    std::vector<std::string> files;  // the cursor files and names of ours, then index.theme
    int inherited = 0;               // cursors of the inherited theme linked in
    // What an earlier write of Tavirune's listed and this one does not have.
    std::vector<std::string> removed;
};

// Writes the theme into dir (dir/index.theme, dir/cursors/): every standard cursor whose row
// is not "(default)" under each of its names (the first a file, the others symlinks to it),
// and every other cursor of the inherited theme as a link to its file; index.theme names the
// theme and inherits `inherits` as well, so every other cursor stays the user's. Only a folder
// that check_theme_folder finds free or ours is written (another is refused, touching
// nothing); the list of what is written goes in first, and what an earlier write listed that
// this one does not have is removed after. False with *error on a failure.
bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, ThemeWritten* written, std::string* error);

// The theme a plain X client would use now: $XCURSOR_THEME, or "default".
std::string environment_theme();

}  // namespace platform::cursortheme
