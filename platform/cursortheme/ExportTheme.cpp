// SPDX-License-Identifier: MIT
// `tavirune --export-theme DIR`: the saved choices as a cursor theme of their own.
#include "platform/cursortheme/ExportTheme.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/cursortheme/ThemeImages.h"
#include "platform/cursortheme/ThemeWriter.h"
#include "platform/posix/WindowsDirectory.h"
#include "platform/theme/CursorNames.h"
#include "platform/theme/ThemeCatalogue.h"

namespace platform::cursortheme {

namespace fs = std::filesystem;
using theme::cursor_names;
using theme::ThemeChoices;

namespace {

// The sizes of the theme's images, smallest first: "24, 32, 48, 64 and 96".
std::string sizes_text() {
    // The sizes are sorted in a copy, so the text comes out ascending whatever order kThemeSizes
    // lists them in.
    std::vector<int> sizes(kThemeSizes.begin(), kThemeSizes.end());
    std::sort(sizes.begin(), sizes.end());
    std::string text;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // With five sizes, i = 1 to 3 put ", " before the number and i = 4 puts " and "; a single
        // size gets no separator.
        if (i > 0)
            text += i + 1 == sizes.size() ? " and " : ", ";
        text += std::to_string(sizes[i]);
    }
    return text;
}

}  // namespace

int export_theme(const std::string& dir) {
    if (dir.empty()) {
        std::fprintf(stderr, "tavirune: --export-theme needs the theme's folder\n");
        return 1;
    }
    // Normalising first makes the name come from the real last part: "out/x/../Foo" gives "Foo".
    fs::path root = fs::path(dir).lexically_normal();
    std::string name = root.filename().string();
    // A trailing slash leaves the filename empty: "out/Foo/" takes "Foo" from its parent path. For
    // ".", ".." or "/" the parent gives no usable name either, so the fixed name below steps in.
    if (name.empty() || name == "." || name == "..")
        name = root.parent_path().filename().string();
    if (name.empty() || name == "." || name == "..")
        name = "Tavirune";
    std::error_code ec;
    // A path that does not exist yet passes; only an existing non-folder is refused. With the
    // error code, a failed query does not throw.
    if (fs::exists(root, ec) && !fs::is_directory(root, ec)) {
        std::fprintf(stderr, "tavirune: cannot export the theme: %s is not a folder\n",
                     dir.c_str());
        return 1;
    }
    std::optional<std::string> settings = posix::windows_directory();
    std::string unread;
    // Without a settings folder `unread` stays empty, so the export goes on with default choices
    // and no message.
    ThemeChoices choices =
        settings ? theme::read_saved_choices(*settings, &unread) : ThemeChoices{};
    // Only a warning: the export continues and can still return 0.
    if (!unread.empty())
        std::fprintf(stderr, "tavirune: %s; the theme keeps every cursor at \"(default)\"\n",
                     unread.c_str());
    std::string inherits = environment_theme();
    ThemeWritten written;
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
        // Row 0 stands for no theme chosen, so it is handled before the catalogue lookup.
        if (row == 0) {
            std::printf("  %s: the inherited theme's own\n", cursor);
            continue;
        }
        theme::ThemeRow info = *theme::row(row);
        // A button-driven row is reported as one frame, whatever its frame count.
        int frames = info.button_driven ? 1 : info.frames;
        std::printf("  %s: \"%s\", %d frame%s of %u ms at %s pixels\n", cursor, info.name.c_str(),
                    frames, frames == 1 ? "" : "s", info.delay_ms, sizes_text().c_str());
    }
    for (const std::string& path : written.files)
        std::printf("wrote %s\n", path.c_str());
    if (written.inherited > 0)
        std::printf("linked %d other cursors of \"%s\"\n", written.inherited, inherits.c_str());
    for (const std::string& path : written.removed)
        std::printf("removed %s, left by an earlier export\n", path.c_str());
    return 0;
}

}  // namespace platform::cursortheme
