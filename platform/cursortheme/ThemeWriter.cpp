// The current choices as an Xcursor theme, written with libXcursor's own file functions.
#include "platform/cursortheme/ThemeWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/cursortheme/ThemeImages.h"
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

}  // namespace

bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, std::vector<std::string>* written,
                 std::string* error) {
    fs::path root(dir);
    fs::path cursors = root / "cursors";
    std::error_code ec;
    fs::create_directories(cursors, ec);
    if (ec || !fs::is_directory(cursors)) {
        *error = "cannot make the folder " + cursors.string() +
                 (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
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
        written->push_back(main_file.string());
        for (size_t n = 1; n < names.size(); ++n) {
            fs::path alias = cursors / names[n];
            if (!clear_path(alias, error))
                return false;
            fs::create_symlink(names[0], alias, ec);
            if (ec) {
                *error = "cannot link " + alias.string() + ": " + ec.message();
                return false;
            }
            written->push_back(alias.string());
        }
    }
    fs::path index = root / "index.theme";
    std::ofstream out(index, std::ios::trunc);
    out << "[Icon Theme]\n"
        << "Name=" << name << "\n"
        << "Comment=Tavirune's cursor pictures\n"
        << "Inherits=" << inherits << "\n";
    out.close();
    if (!out) {
        *error = "cannot write " + index.string();
        return false;
    }
    written->push_back(index.string());
    return true;
}

std::string environment_theme() {
    const char* theme = std::getenv("XCURSOR_THEME");
    return theme != nullptr && theme[0] != '\0' ? theme : "default";
}

}  // namespace platform::cursortheme
