// SPDX-License-Identifier: MIT
// Turns the drawn pictures into the resource files, in a stable order and byte for byte
// repeatable.
#include "framegen.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "cursor_file.h"
#include "drawing.h"

namespace framegen {

namespace {

// A row that breaks the rules every frame image must keep is a drawing bug: stop at once.
void check_row(const CatalogueRow& row, const Frames& frames) {
    const std::string name(row.name);
    // Checked first because generate_resources() indexes the frames up to the row's count, and a
    // shorter list would be read past its end.
    if (static_cast<int>(frames.size()) != row.frame_count) {
        throw std::logic_error(name + ": wrong number of frames");
    }
    for (size_t k = 0; k < frames.size(); ++k) {
        if (frames[k].visible().empty()) {
            throw std::logic_error(name + ": frame " + std::to_string(k) + " is blank");
        }
        // Only neighbours are compared, so a picture may come back later: the blink that ends
        // tetris_frames() shows Normal, Negative, Normal and passes.
        if (k > 0 && frames[k] == frames[k - 1]) {
            throw std::logic_error(name + ": frame " + std::to_string(k) + " repeats the last");
        }
    }
}

}  // namespace

std::vector<Canvas> draw_row(const CatalogueRow& row) {
    Frames frames = row.art->draw();
    check_row(row, frames);
    return frames;
}

Canvas draw_program_icon() {
    return program_icon();
}
Canvas draw_refresh_cursor() {
    return plain_arrow(0, 0);
}

std::vector<OutputFile> generate_resources() {
    // Keyed by id, so the output order follows the ids and not the order of the catalogue; a
    // second picture with the same id would replace the first.
    std::map<int, std::vector<std::uint8_t>> images;
    for (const CatalogueRow& row : catalogue()) {
        const Frames frames = draw_row(row);
        for (int k = 0; k < row.frame_count; ++k) {
            // Ids run on from the row's first: with first_id 100, frame 2 becomes image 102.
            images[row.first_id + k] = encode_cursor(frames[k], row.art->hot_of(k));
        }
    }
    for (const Art* art : fallbacks_outside_rows()) {
        const Frames frames = art->draw();
        // These pictures have no row for check_row() to compare with, so the count is tested here
        // before frames[0] is used.
        if (frames.size() != 1) {
            throw std::logic_error("fallback picture " + std::to_string(art->first_id) +
                                   " is not one frame");
        }
        images[art->first_id] = encode_cursor(frames[0], art->hot);
    }

    std::vector<OutputFile> files;
    std::string script =
        "/* SPDX-License-Identifier: MIT */\n"
        "/* Frame pictures, one RT_ANIMFRAME resource per frame; made by tavirune-framegen. */\n";
    for (auto& [id, bytes] : images) {
        const std::string name = "frames/" + std::to_string(id) + ".cur";
        script += std::to_string(id) + " 777 \"" + name + "\"\n";
        // The bytes are moved out, so `images` is spent after this loop.
        files.push_back({name, std::move(bytes)});
    }
    files.push_back({"frames/frames.rc", std::vector<std::uint8_t>(script.begin(), script.end())});
    files.push_back({"tavirune.ico", encode_icon(draw_program_icon())});
    files.push_back({"refresh.cur", encode_cursor(draw_refresh_cursor(), {0, 0})});
    return files;
}

// Only file system errors come back as text; a std::logic_error from the drawing checks passes
// through to the caller.
std::string write_resources(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir / "frames", ec);
    if (ec) {
        return "cannot make " + (dir / "frames").string() + ": " + ec.message();
    }
    // Everything is drawn and checked before the first file is opened, so a drawing bug leaves the
    // existing files untouched.
    for (const OutputFile& file : generate_resources()) {
        const std::filesystem::path path = dir / file.path;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            return "cannot write " + path.string();
        }
    }
    return {};
}

}  // namespace framegen
