// The current choices as an Xcursor theme, written with libXcursor's own file functions.
#include "platform/x11/ThemeWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/posix/WindowsDirectory.h"
#include "platform/x11/CursorInk.h"
#include "platform/x11/CursorNames.h"

#include <X11/Xcursor/Xcursor.h>

namespace platform::x11 {

namespace {

namespace fs = std::filesystem;

// Enlarges by whole-pixel repetition: the integer divisions by `scale` send each scale x scale
// block of the output back to one source pixel, so no new colours or alpha values arise. At scale
// 2 the frame is 64 wide, and its pixel (5, 3) reads base pixel (2, 1), index 1 * 32 + 2 = 34. The
// hot spot is multiplied likewise and lands on the top left pixel of its block.
ThemeFrame frame_at(const CursorPicture& picture, int scale, unsigned delay_ms) {
    CursorPixels base = pixels_from_masks(picture.and_mask.data(), picture.xor_mask.data());
    ThemeFrame frame;
    frame.size = kCursorSize * scale;
    frame.hot_x = picture.hot_x * scale;
    frame.hot_y = picture.hot_y * scale;
    frame.delay_ms = delay_ms;
    frame.pixels.resize(static_cast<size_t>(frame.size) * frame.size);
    for (int y = 0; y < frame.size; ++y) {
        for (int x = 0; x < frame.size; ++x)
            frame.pixels[static_cast<size_t>(y) * frame.size + x] =
                base[static_cast<size_t>((y / scale) * kCursorSize + x / scale)];
    }
    return frame;
}

// Saves the frames as one cursor file; false with *error when libXcursor cannot.
bool save_cursor_file(const fs::path& path, const std::vector<ThemeFrame>& frames,
                      std::string* error) {
    // The argument only reserves room; `nimage` starts at 0 and grows as images are stored below.
    XcursorImages* images = XcursorImagesCreate(static_cast<int>(frames.size()));
    if (images == nullptr) {
        *error = "out of memory for " + path.string();
        return false;
    }
    for (const ThemeFrame& frame : frames) {
        XcursorImage* image = XcursorImageCreate(frame.size, frame.size);
        // Leaving early keeps `nimage` below the number of frames, which the check after the loop
        // turns into a failure.
        if (image == nullptr)
            break;
        // The nominal size is what libXcursor compares with the size a program asks for. Images
        // that share one form an animation in file order, so the 32 and 64 pixel frames can sit in
        // one file.
        image->size = static_cast<XcursorDim>(frame.size);
        image->xhot = static_cast<XcursorDim>(frame.hot_x);
        image->yhot = static_cast<XcursorDim>(frame.hot_y);
        image->delay = frame.delay_ms;
        std::memcpy(image->pixels, frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t));
        // From here `images` owns the image, and the destroy call below frees it too.
        images->images[images->nimage++] = image;
    }
    // The count is tested first, so a set with an image missing is never saved as a shortened
    // animation.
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
    // Removes a link itself, not its target. A path that doesn't exist sets no error, so a first
    // export passes here too.
    fs::remove(path, ec);
    if (ec) {
        *error = "cannot replace " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::vector<ThemeFrame> theme_frames(int row) {
    std::vector<ThemeFrame> frames;
    std::optional<theme::ThemeRow> info = theme::row(row);
    if (row <= 0 || !info)
        return frames;
    // A row that moves only while a button is held shows its resting frame.
    int count = info->button_driven ? 1 : info->frames;
    for (int scale : {1, 2}) {
        for (int k = 0; k < count; ++k) {
            // A frame without a picture is left out, so the result can be shorter than two entries
            // per frame, or empty, which write_theme reports as an error.
            if (std::optional<CursorPicture> picture = theme::frame_picture(row, k))
                frames.push_back(frame_at(*picture, scale, info->delay_ms));
        }
    }
    return frames;
}

// Stops at the first failure and leaves in place what it has made so far; `*written` is appended
// to, not cleared, and then lists just the finished paths. The index is written last, after every
// cursor file and link.
bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, std::vector<std::string>* written,
                 std::string* error) {
    fs::path root(dir);
    fs::path cursors = root / "cursors";
    std::error_code ec;
    fs::create_directories(cursors, ec);
    // A folder that exists already is no error, so a theme can be written over an earlier one.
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
            // The target is a bare file name, which resolves within the link's own folder, so the
            // links still work after the theme folder is moved or renamed.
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
    // Closing flushes the buffered text, so a full disk may show only now; the stream is therefore
    // tested after the close.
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
    // A variable that is set but empty counts as unset, so `Inherits=` always gets a name.
    return theme != nullptr && theme[0] != '\0' ? theme : "default";
}

int export_theme(const std::string& dir) {
    if (dir.empty()) {
        std::fprintf(stderr, "tavirune: --export-theme needs the theme's folder\n");
        return 1;
    }
    fs::path root = fs::path(dir).lexically_normal();
    std::string name = root.filename().string();
    // A trailing slash survives normalising and leaves the file name empty: "/a/b/" gives "", and
    // its parent path "/a/b" then gives "b". For "." and ".." the parent path is empty as well, so
    // the fixed name below is used.
    if (name.empty() || name == "." || name == "..")
        name = root.parent_path().filename().string();
    if (name.empty() || name == "." || name == "..")
        name = "Tavirune";
    std::error_code ec;
    // A path that doesn't exist yet passes, since write_theme creates the folder.
    if (fs::exists(root, ec) && !fs::is_directory(root, ec)) {
        std::fprintf(stderr, "tavirune: cannot export the theme: %s is not a folder\n",
                     dir.c_str());
        return 1;
    }
    std::optional<std::string> settings = posix::windows_directory();
    // Without a settings folder the export still goes ahead, with value-initialised choices.
    ThemeChoices choices = settings ? theme::read_saved_choices(*settings) : ThemeChoices{};
    std::string inherits = environment_theme();
    std::vector<std::string> written;
    std::string error;
    if (!write_theme(root.string(), name, inherits, choices, &written, &error)) {
        std::fprintf(stderr, "tavirune: cannot export the theme to %s: %s\n", dir.c_str(),
                     error.c_str());
        return 1;
    }
    std::printf("Cursor theme \"%s\" in %s, inheriting \"%s\":\n", name.c_str(),
                root.string().c_str(), inherits.c_str());
    for (int i = 0; i < 7; ++i) {
        int row = choices[static_cast<size_t>(i)];
        const char* cursor = cursor_names(i)[0];
        if (row == 0) {
            std::printf("  %s: the inherited theme's own\n", cursor);
            continue;
        }
        theme::ThemeRow info = *theme::row(row);
        // The same rule as in theme_frames, to match what was saved. The number is per size: a row
        // of 8 frames prints 8, though its file holds 16 images.
        int frames = info.button_driven ? 1 : info.frames;
        std::printf("  %s: \"%s\", %d frame%s of %u ms at 32 and 64 pixels\n", cursor,
                    info.name.c_str(), frames, frames == 1 ? "" : "s", info.delay_ms);
    }
    for (const std::string& path : written)
        std::printf("wrote %s\n", path.c_str());
    return 0;
}

}  // namespace platform::x11
