// The current choices as an Xcursor theme, written with libXcursor's own file functions.
#include "platform/cursortheme/ThemeWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>

#include "platform/cursortheme/ThemeFolder.h"
#include "platform/cursortheme/ThemeImages.h"
#include "platform/posix/AtomicFile.h"
#include "platform/theme/CursorNames.h"

#include <X11/Xcursor/Xcursor.h>

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;
using theme::cursor_names;

// Saves the frames as one cursor file; false with *error when libXcursor cannot.
bool save_cursor_file(const fs::path& path, const std::vector<ThemeFrame>& frames,
                      std::string* error) {
    XcursorImages* images = XcursorImagesCreate(static_cast<int>(frames.size()));
    if (images == nullptr) {
        *error = "out of memory for " + path.string();
        return false;
    }
    for (const ThemeFrame& frame : frames) {
        XcursorImage* image = XcursorImageCreate(frame.size, frame.size);
        if (image == nullptr)
            break;
        image->size = static_cast<XcursorDim>(frame.size);
        image->xhot = static_cast<XcursorDim>(frame.hot_x);
        image->yhot = static_cast<XcursorDim>(frame.hot_y);
        image->delay = frame.delay_ms;
        std::memcpy(image->pixels, frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t));
        images->images[images->nimage++] = image;
    }
    bool saved = images->nimage == static_cast<int>(frames.size()) &&
                 XcursorFilenameSaveImages(path.c_str(), images) == XcursorTrue;
    XcursorImagesDestroy(images);
    if (!saved)
        *error = "cannot write " + path.string();
    return saved;
}

// A file or link of ours from an earlier write goes first: the save would follow a link.
bool clear_path(const fs::path& path, std::string* error) {
    std::error_code ec;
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
    for (size_t next = 0; next < queue.size() && seen.size() < 32; ++next) {
        if (!seen.insert(queue[next]).second)
            continue;
        for (const std::string& folder : folders) {
            fs::path root = fs::path(folder) / queue[next];
            std::error_code ec;
            if (root.lexically_normal() == skip.lexically_normal())
                continue;
            for (const auto& entry : fs::directory_iterator(root / "cursors", ec)) {
                std::string name = entry.path().filename().string();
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
                while (std::getline(parents, parent,
                                    line.find(';') != std::string::npos ? ';' : ',')) {
                    size_t begin = parent.find_first_not_of(" \t\r");
                    size_t end = parent.find_last_not_of(" \t\r");
                    if (begin != std::string::npos)
                        queue.push_back(parent.substr(begin, end - begin + 1));
                }
            }
        }
    }
    return found;
}

bool make_link(const fs::path& target, const fs::path& link, std::string* error) {
    if (!clear_path(link, error))
        return false;
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    if (ec) {
        *error = "cannot link " + link.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, ThemeWritten* written, std::string* error) {
    fs::path root(dir);
    fs::path cursors = root / "cursors";
    std::error_code ec;
    fs::create_directories(cursors, ec);
    if (ec || !fs::is_directory(cursors)) {
        *error = "cannot make the folder " + cursors.string() +
                 (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
    std::set<std::string> ours;
    for (int i = 0; i < 7; ++i) {
        int row = choices[static_cast<size_t>(i)];
        std::span<const char* const> names = cursor_names(i);
        if (row <= 0 || row >= theme::row_count() || names.empty())
            continue;
        std::vector<ThemeFrame> frames = theme_frames(row);
        if (frames.empty()) {
            *error = "no frames for \"" + theme::row(row)->name + "\"";
            return false;
        }
        fs::path main_file = cursors / names[0];
        if (!clear_path(main_file, error) || !save_cursor_file(main_file, frames, error))
            return false;
        written->files.push_back(main_file.string());
        ours.insert(names[0]);
        for (size_t n = 1; n < names.size(); ++n) {
            if (!make_link(names[0], cursors / names[n], error))
                return false;
            written->files.push_back((cursors / names[n]).string());
            ours.insert(names[n]);
        }
    }
    // The inherited theme's other cursors, linked in: a loader that does not follow Inherits=
    // (newer GTK 4 reads a theme's own folder alone) finds them all the same.
    std::vector<std::string> folders = library_folders();
    for (const auto& [cursor, target] : inherited_cursors(inherits, folders, root)) {
        if (ours.count(cursor) != 0)
            continue;
        if (!make_link(fs::absolute(target), cursors / cursor, error))
            return false;
        ours.insert(cursor);
        ++written->inherited;
    }
    // What an earlier write left that this one does not have.
    for (const auto& entry : fs::directory_iterator(cursors, ec)) {
        std::string cursor = entry.path().filename().string();
        if (ours.count(cursor) != 0 || fs::is_directory(fs::symlink_status(entry.path(), ec)))
            continue;
        if (!clear_path(entry.path(), error))
            return false;
        written->removed.push_back(entry.path().string());
    }
    fs::path index = root / "index.theme";
    std::string text = "[Icon Theme]\nName=" + name + "\nComment=" + kThemeComment +
                       "\nInherits=" + inherits + "\n";
    if (!posix::write_file_atomically(index.string(), text)) {
        *error = "cannot write " + index.string();
        return false;
    }
    written->files.push_back(index.string());
    return true;
}

std::string environment_theme() {
    const char* theme = std::getenv("XCURSOR_THEME");
    return theme != nullptr && theme[0] != '\0' ? theme : "default";
}

}  // namespace platform::cursortheme
