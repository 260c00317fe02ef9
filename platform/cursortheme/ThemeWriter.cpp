// SPDX-License-Identifier: MIT
// The current choices as an Xcursor theme, written with libXcursor's own file functions.
#include "platform/cursortheme/ThemeWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>

#include "platform/cursortheme/ThemeFolder.h"
#include "platform/cursortheme/ThemeImages.h"
#include "platform/posix/AtomicFile.h"
#include "platform/Text.h"
#include "platform/theme/CursorNames.h"

#include <X11/Xcursor/Xcursor.h>

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;
using theme::cursor_names;

// Saves the frames as one cursor file; false with *error when libXcursor cannot.
bool save_cursor_file(const fs::path& path, const std::vector<ThemeFrame>& frames,
                      std::string* error) {
    // Makes room for the pointers only; nimage starts at 0 and counts up as images are added
    // below.
    XcursorImages* images = XcursorImagesCreate(static_cast<int>(frames.size()));
    if (images == nullptr) {
        *error = "out of memory for " + path.string();
        return false;
    }
    for (const ThemeFrame& frame : frames) {
        XcursorImage* image = XcursorImageCreate(frame.size, frame.size);
        // Leaves nimage short of the number of frames, which the test below turns into a failure,
        // so the images made so far are still freed in one place.
        if (image == nullptr)
            break;
        // The nominal size, which a loader compares with the size it was asked for.
        image->size = static_cast<XcursorDim>(frame.size);
        image->xhot = static_cast<XcursorDim>(frame.hot_x);
        image->yhot = static_cast<XcursorDim>(frame.hot_y);
        image->delay = frame.delay_ms;
        // Relies on frame.pixels holding exactly size x size values, the room that the image was
        // created with: at size 96 that is 9216 pixels, or 36864 bytes.
        std::memcpy(image->pixels, frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t));
        images->images[images->nimage++] = image;
    }
    bool saved = images->nimage == static_cast<int>(frames.size()) &&
                 XcursorFilenameSaveImages(path.c_str(), images) == XcursorTrue;
    // Frees the images added to it as well, whether or not the save worked.
    XcursorImagesDestroy(images);
    if (!saved)
        *error = "cannot write " + path.string();
    return saved;
}

// A file or link of ours from an earlier write goes first: the save would follow a link.
bool clear_path(const fs::path& path, std::string* error) {
    std::error_code ec;
    // Removes a link itself, not what it leads to. A path that does not exist is no error, so
    // callers need not look first; a folder with something in it is one.
    fs::remove(path, ec);
    if (ec) {
        *error = "cannot replace " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The cursor files of a theme and of every theme it inherits, name by name, the nearest theme
// first, as libXcursor finds them in these folders.
std::map<std::string, fs::path> inherited_cursors(const std::string& theme,
                                                  const std::vector<std::string>& folders,
                                                  const fs::path& skip) {
    std::map<std::string, fs::path> found;
    std::vector<std::string> queue{theme};
    std::set<std::string> seen;
    // Goes breadth first through a queue that grows while it is walked, hence the index instead of
    // an iterator. The set of seen names ends a circle of themes that inherit each other, and the
    // limit of 32 distinct themes bounds a long chain.
    for (size_t next = 0; next < queue.size() && seen.size() < 32; ++next) {
        if (!seen.insert(queue[next]).second)
            continue;
        for (const std::string& folder : folders) {
            fs::path root = fs::path(folder) / queue[next];
            std::error_code ec;
            // The folder about to be written is passed over: cursors left there by an earlier
            // write would otherwise be found first and then linked to themselves.
            if (root.lexically_normal() == skip.lexically_normal())
                continue;
            // With an error code, a folder that is missing or unreadable gives an iterator already
            // at its end, so the loop simply does not run.
            for (const auto& entry : fs::directory_iterator(root / "cursors", ec)) {
                std::string name = entry.path().filename().string();
                // The test follows links, so a name that is a link to a cursor file counts, and
                // one whose target is gone does not.
                if (!name.empty() && name[0] != '.' && fs::is_regular_file(entry.path(), ec))
                    found.emplace(name, entry.path());
            }
            posix::FileText index = posix::read_regular_file((root / "index.theme").string());
            std::stringstream lines(index.text);
            std::string line;
            while (std::getline(lines, line)) {
                if (line.rfind("Inherits", 0) != 0 || line.find('=') == std::string::npos)
                    continue;
                std::stringstream parents(line.substr(line.find('=') + 1));
                std::string parent;
                // The separator is chosen line by line: "A,B" queues A and then B, while a line
                // with a semicolon anywhere is split at semicolons alone.
                while (std::getline(parents, parent,
                                    line.find(';') != std::string::npos ? ';' : ',')) {
                    if (std::string_view name = trimmed(parent); !name.empty())
                        queue.push_back(std::string(name));
                }
            }
        }
    }
    return found;
}

bool make_link(const fs::path& target, const fs::path& link, std::string* error) {
    // Needed first because create_symlink fails when something already has the link's name.
    if (!clear_path(link, error))
        return false;
    std::error_code ec;
    // The target is stored as given. A relative one is looked up from the link's own folder, not
    // from the working directory, so callers choose which kind they need.
    fs::create_symlink(target, link, ec);
    if (ec) {
        *error = "cannot link " + link.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Compared letter for letter by parse_list. With another text here, folders written before would
// count as kForeign and be neither replaced nor removed.
constexpr const char* kListFormat = "Tavirune theme files 1";

// A listed path that stays inside the folder: relative, with no "." or ".." part.
bool inside(const std::string& path) {
    // These paths are later joined to the theme folder and removed, and joining an absolute path
    // would drop the folder and leave that path alone.
    if (path.empty() || path[0] == '/')
        return false;
    std::string part;
    // The slash that marks a folder is taken off first, so "cursors/" is checked as "cursors". An
    // empty part between two slashes, as in "a//b", is refused below.
    std::stringstream parts(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// The list's paths, or nothing for a list that is not whole.
std::optional<std::vector<std::string>> parse_list(const std::string& text) {
    std::stringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kListFormat)
        return std::nullopt;
    std::vector<std::string> paths;
    while (std::getline(lines, line)) {
        // Nothing may follow "end", and its own newline must be there: std::getline also returns a
        // last line without one, so the final character is checked apart.
        if (line == "end")
            return lines.peek() == EOF && text.back() == '\n'
                       ? std::optional<std::vector<std::string>>(paths)
                       : std::nullopt;
        if (!inside(line))
            return std::nullopt;
        paths.push_back(line);
    }
    // The lines ran out before "end", so the list was cut short.
    return std::nullopt;
}

bool write_list(const fs::path& root, const std::set<std::string>& paths, std::string* error) {
    std::string text = std::string(kListFormat) + "\n";
    // The set gives each path once and in sorted order, so the same paths make the same file.
    for (const std::string& path : paths)
        text += path + "\n";
    text += "end\n";
    std::string problem;
    if (!posix::write_file_atomically((root / kThemeListName).string(), text, &problem)) {
        *error = (root / kThemeListName).string() + " " + problem;
        return false;
    }
    return true;
}

// Removes what was listed and is not kept: files and links first, then the folders left
// empty, deepest first. The paths removed go to *removed.
bool remove_listed(const fs::path& root, const std::vector<std::string>& listed,
                   const std::set<std::string>& kept, std::vector<std::string>* removed,
                   std::string* error) {
    std::vector<std::string> folders;
    for (const std::string& path : listed) {
        // Paths in kept must be spelled as in the list, with folders ending in '/', or they are
        // not recognised and get removed.
        if (kept.count(path) != 0)
            continue;
        if (path.back() == '/') {
            folders.push_back(path.substr(0, path.size() - 1));
            continue;
        }
        std::error_code ec;
        // Looks at the entry itself, so a link whose target is gone still counts as there and is
        // removed. A path that is already gone is skipped and not reported as removed.
        if (!fs::exists(fs::symlink_status(root / path, ec)))
            continue;
        if (!clear_path(root / path, error))
            return false;
        if (removed != nullptr)
            removed->push_back((root / path).string());
    }
    // Descending order puts a folder's contents before the folder, because a path sorts after its
    // own prefix: "a/b" comes before "a", which may then be empty in its turn.
    std::sort(folders.begin(), folders.end(), std::greater<>());
    for (const std::string& folder : folders) {
        std::error_code ec;
        // A link in a folder's place is left alone, and so is a folder that still holds something;
        // neither makes the call fail.
        if (fs::is_directory(fs::symlink_status(root / folder, ec)) &&
            fs::is_empty(root / folder, ec))
            fs::remove(root / folder, ec);
    }
    return true;
}

// Whether a path is the temporary file that an atomic save of a listed file, or of the list,
// makes beside it (".NAME.XXXXXX").
bool is_temporary_of(const std::string& path, const std::set<std::string>& names) {
    fs::path relative(path);
    std::string file = relative.filename().string();
    // The shortest such name has 9 characters: a dot, one letter, a dot and six more. In
    // ".text.a1b2c3", 12 long, the second dot is at 5 and the stem is the 4 characters "text".
    if (file.size() < 9 || file[0] != '.' || file[file.size() - 7] != '.')
        return false;
    std::string stem = file.substr(1, file.size() - 8);
    std::string folder = relative.parent_path().string();
    std::string prefix = folder.empty() ? "" : folder + "/";
    // The list does not name itself, so its own temporary file is matched here and not in the
    // loop.
    if (prefix.empty() && stem == kThemeListName)
        return true;
    // The save keeps at most the first 200 characters of the name.
    for (const std::string& name : names) {
        // The listed name must lie directly in the same folder as the temporary file: beyond the
        // prefix no further slash is allowed.
        if (name.rfind(prefix, 0) == 0 && name.find('/', prefix.size()) == std::string::npos &&
            name.substr(prefix.size()).substr(0, 200) == stem)
            return true;
    }
    return false;
}

}  // namespace

ThemeFolderCheck check_theme_folder(const std::string& dir) {
    // Starts out as kForeign, so each return below that sets only a reason leaves the folder off
    // limits to a write or a removal.
    ThemeFolderCheck check;
    fs::path root(dir);
    std::error_code ec;
    fs::file_status status = fs::status(root, ec);
    if (!fs::exists(status)) {
        // fs::status follows links, so a link to a folder is judged by that folder, while a
        // dangling one looks missing until the link itself is asked about.
        if (fs::exists(fs::symlink_status(root, ec))) {
            check.reason = "is a link that leads nowhere";
            return check;
        }
        check.state = ThemeFolderState::kFree;
        return check;
    }
    if (!fs::is_directory(status)) {
        check.reason = "is not a folder";
        return check;
    }
    if (fs::is_empty(root, ec) && !ec) {
        check.state = ThemeFolderState::kFree;
        return check;
    }
    fs::path list_path = root / kThemeListName;
    // A list that is itself a link is not read, so a file kept elsewhere cannot declare this
    // folder's contents to be Tavirune's.
    posix::FileText list = fs::is_symlink(fs::symlink_status(list_path, ec))
                               ? posix::FileText{}
                               : posix::read_regular_file(list_path.string());
    std::optional<std::vector<std::string>> listed;
    if (list.status == posix::FileText::kRead)
        listed = parse_list(list.text);
    if (!listed) {
        check.reason = list.status == posix::FileText::kMissing
                           ? "holds files, and no list of a theme Tavirune wrote"
                           : "holds a list of Tavirune's files that is not whole";
        return check;
    }
    // A copy of the names as the list gave them: the loop adds leftovers to listed, and those must
    // not count as names whose temporary files are accepted in turn.
    std::set<std::string> names(listed->begin(), listed->end());
    fs::recursive_directory_iterator it(root, ec);
    // Links to folders are not entered; such a link is judged as a single entry. When a step
    // fails, the iterator becomes the end and ec keeps the error for the test after the loop.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string path = it->path().lexically_relative(root).string();
        fs::file_status entry = it->symlink_status(ec);
        bool folder = fs::is_directory(entry);
        bool plain = fs::is_regular_file(entry) || fs::is_symlink(entry);
        if (path == kThemeListName)
            continue;
        // What a save of a listed file (or of the list) that was cut short left: ours too.
        if (plain && is_temporary_of(path, names)) {
            // Goes into the result along with the listed paths, so that remove_listed clears it
            // away too.
            listed->push_back(path);
            continue;
        }
        // A folder is looked up with its slash, so "cursors" on disk matches "cursors/" in the
        // list. Only extra entries matter here: a listed path that has gone missing does not make
        // the folder foreign.
        if ((!folder && !plain) || names.count(folder ? path + "/" : path) == 0) {
            check.reason = "holds " + path + ", which Tavirune did not write there";
            return check;
        }
    }
    // A folder that could not be walked to its end stays kForeign, since what was not seen may be
    // someone else's.
    if (ec) {
        check.reason = "cannot be read: " + ec.message();
        return check;
    }
    check.state = ThemeFolderState::kOurs;
    check.listed = *listed;
    return check;
}

bool remove_written_theme(const std::string& dir, std::string* error) {
    ThemeFolderCheck check = check_theme_folder(dir);
    std::error_code ec;
    if (check.state == ThemeFolderState::kForeign) {
        *error = dir + " " + check.reason + "; left as it is";
        return false;
    }
    if (check.state == ThemeFolderState::kOurs) {
        // The list goes after the files it names. If a removal fails halfway, what remains is
        // still listed and a later call can carry on.
        if (!remove_listed(dir, check.listed, {}, nullptr, error))
            return false;
        if (!clear_path(fs::path(dir) / kThemeListName, error))
            return false;
    }
    // Only a real folder is removed, and only when nothing is left in it. Any refusal is reported
    // as not empty.
    if (fs::is_directory(fs::symlink_status(dir, ec)) && !fs::remove(dir, ec))
        ec = std::make_error_code(std::errc::directory_not_empty);
    // Asking about a missing folder can leave a not-found code in ec, which is no failure here, so
    // the error counts only if something is still there.
    if (ec && fs::exists(fs::symlink_status(dir))) {
        *error = "cannot remove " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, ThemeWritten* written, std::string* error) {
    // Works in a fixed order: check the folder, collect the names, save a list that covers old and
    // new, write the cursors and then index.theme, remove what is no longer wanted, and save the
    // final list. A failure returns at once without undoing earlier steps; the list on disk still
    // covers them, so the next call finds the folder to be ours.
    fs::path root(dir);
    fs::path cursors = root / "cursors";
    ThemeFolderCheck check = check_theme_folder(dir);
    if (check.state == ThemeFolderState::kForeign) {
        *error = dir + " " + check.reason + "; nothing there was changed";
        return false;
    }

    // What this write makes: each standard cursor's files, then the inherited theme's other
    // cursors, then index.theme.
    struct Cursor {
        int row;
        std::span<const char* const> names;
    };
    std::vector<Cursor> replaced;
    // Spelled as the list spells them: relative to the theme folder, with a slash at the end of a
    // folder.
    std::set<std::string> paths{"cursors/", "index.theme"};
    std::set<std::string> ours;
    for (int i = 0; i < 7; ++i) {
        int row = choices[static_cast<size_t>(i)];
        std::span<const char* const> names = cursor_names(i);
        // A choice of 0 or less, or one past the catalogue, leaves the cursor out of ours, so the
        // inherited theme's picture is linked under its names instead.
        if (row <= 0 || row >= theme::row_count() || names.empty())
            continue;
        replaced.push_back({row, names});
        for (const char* cursor : names)
            ours.insert(cursor);
    }
    // The inherited theme's other cursors, linked in: a loader that does not follow Inherits=
    // (newer GTK 4 reads a theme's own folder alone) finds them all the same.
    std::vector<std::pair<std::string, fs::path>> inherited;
    for (const auto& [cursor, target] : inherited_cursors(inherits, library_folders(), root)) {
        // A name that this write draws itself must not be linked as well: the links are made later
        // and would replace the new files.
        if (ours.count(cursor) == 0)
            inherited.emplace_back(cursor, target);
    }
    for (const std::string& cursor : ours)
        paths.insert("cursors/" + cursor);
    for (const auto& [cursor, target] : inherited)
        paths.insert("cursors/" + cursor);

    std::error_code ec;
    fs::create_directories(root, ec);
    // The theme folder may be a link to a folder, since this test follows links; the one for
    // cursors below does not, so that files are not written through a link to another place.
    if (ec || !fs::is_directory(root)) {
        *error = "cannot make the folder " + root.string() +
                 (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
    // Listed before anything is written, with what an earlier write left: a write cut short
    // leaves nothing that is not listed.
    std::set<std::string> listed_now = paths;
    // If the last write made "cursors/a" and this one makes "cursors/b", both are listed until the
    // end. The list shrinks only after the old files are gone; the other way round, an
    // interruption would leave files that no list names.
    listed_now.insert(check.listed.begin(), check.listed.end());
    if (!write_list(root, listed_now, error))
        return false;
    fs::create_directories(cursors, ec);
    if (ec || !fs::is_directory(fs::symlink_status(cursors, ec))) {
        *error = "cannot make the folder " + cursors.string() +
                 (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
    for (const Cursor& cursor : replaced) {
        std::vector<ThemeFrame> frames = theme_frames(cursor.row);
        if (frames.empty()) {
            *error = "no frames for \"" + theme::row(cursor.row)->name + "\"";
            return false;
        }
        // The first name holds the images; the other names are links to it, so the pictures are
        // stored once.
        fs::path main_file = cursors / cursor.names[0];
        if (!clear_path(main_file, error) || !save_cursor_file(main_file, frames, error))
            return false;
        written->files.push_back(main_file.string());
        for (size_t n = 1; n < cursor.names.size(); ++n) {
            // The bare file name as target keeps the link within the cursors folder, so it still
            // works when the whole theme folder is moved.
            if (!make_link(cursor.names[0], cursors / cursor.names[n], error))
                return false;
            written->files.push_back((cursors / cursor.names[n]).string());
        }
    }
    for (const auto& [cursor, target] : inherited) {
        // Absolute, because a search folder may be relative to the working directory, while a
        // link's target is looked up from the folder that the link is in.
        if (!make_link(fs::absolute(target), cursors / cursor, error))
            return false;
        ++written->inherited;
    }
    fs::path index = root / "index.theme";
    // A link there goes first: the write would replace the file it leads to.
    if (fs::is_symlink(fs::symlink_status(index, ec)) && !clear_path(index, error))
        return false;
    std::string text = "[Icon Theme]\nName=" + name + "\nComment=" + kThemeComment +
                       "\nInherits=" + inherits + "\n";
    if (!posix::write_file_atomically(index.string(), text)) {
        *error = "cannot write " + index.string();
        return false;
    }
    // Stands last among the files, once the cursors are in place.
    written->files.push_back(index.string());
    // What an earlier write listed and this one does not have, then the list of this one.
    return remove_listed(root, check.listed, paths, &written->removed, error) &&
           write_list(root, paths, error);
}

std::string environment_theme() {
    const char* theme = std::getenv("XCURSOR_THEME");
    // A variable that is set but empty counts as not set.
    return theme != nullptr && theme[0] != '\0' ? theme : "default";
}

}  // namespace platform::cursortheme
