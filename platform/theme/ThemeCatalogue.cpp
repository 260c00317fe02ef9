// SPDX-License-Identifier: MIT
// The program's catalogue and frame pictures as a host sees them when it writes them as a
// cursor theme.
#include "platform/theme/ThemeCatalogue.h"

#include <algorithm>
#include <filesystem>

#include "engine/catalogue.h"
#include "platform/posix/AtomicFile.h"
#include "platform/resource_table.h"
#include "platform/user/Cursors.h"
#include "store/settings.h"

namespace platform::theme {

namespace {

// One tick of the program's animation timer.
constexpr unsigned kTickMs = 50;

const ResourceEntry* frame_resource(uint16_t id) {
    const ResourceTable& table = program_resources();
    for (size_t i = 0; i < table.count; ++i) {
        const ResourceEntry& entry = table.entries[i];
        if (entry.type == RT_ANIMFRAME && entry.name == nullptr && entry.id == id)
            return &entry;
    }
    return nullptr;
}

}  // namespace

int row_count() {
    return NUM_ANIMS;
}

std::optional<ThemeRow> row(int index) {
    if (index < 0 || index >= NUM_ANIMS)
        return std::nullopt;
    const ANIMENTRY& entry = AnimTable[index];
    ThemeRow out;
    out.name = entry.lpszName;
    out.frames = entry.nFrames;
    out.delay_ms = static_cast<unsigned>(entry.nTicksPerFrame) * kTickMs;
    out.button_driven = FollowsButtons(entry.idFirstFrame) != FALSE;
    return out;
}

std::optional<CursorPicture> frame_picture(int row, int frame) {
    if (row < 0 || row >= NUM_ANIMS || frame < 0 || frame >= AnimTable[row].nFrames)
        return std::nullopt;
    const ResourceEntry* entry =
        frame_resource(static_cast<uint16_t>(AnimTable[row].idFirstFrame + frame));
    CursorPicture picture;
    if (entry == nullptr ||
        !user::parse_cursor_file(static_cast<const uint8_t*>(entry->data), entry->size, &picture))
        return std::nullopt;
    return picture;
}

ThemeChoices read_saved_choices(const std::string& settings_dir, std::string* problem) {
    ThemeChoices choices{};
    if (problem != nullptr)
        problem->clear();
    // As the program reads it: only a regular file, and never waiting (a FIFO without a
    // writer).
    std::string path = (std::filesystem::path(settings_dir) / SETTINGS_FILE_NAME).string();
    posix::FileText file = posix::read_regular_file(path);
    if (file.status != posix::FileText::kRead) {
        if (file.status == posix::FileText::kFailed && problem != nullptr) {
            // The problem says what is there in place of a file ("is a FIFO, ..."), or why the
            // file could not be read.
            bool what_is_there = file.problem.rfind("is ", 0) == 0;
            *problem = path + (what_is_there ? " " : " cannot be read: ") + file.problem;
        }
        return choices;
    }
    uint8_t record[14] = {};
    std::copy_n(file.text.begin(), std::min(file.text.size(), sizeof record), record);
    for (int i = 0; i < 7; ++i) {
        int index = record[2 * i] | (record[2 * i + 1] << 8);
        choices[static_cast<size_t>(i)] = index < NUM_ANIMS ? index : 0;
    }
    return choices;
}

}  // namespace platform::theme
