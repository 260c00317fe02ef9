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

Frames draw_by_first_id(std::uint16_t first_id) {
    switch (first_id) {
        case 10000:
            return {plain_arrow(1, 0)};
        case 11100:
            return knot_arrow_frames();
        case 11200:
            return {knot_arrow_still()};
        case 12800:
            return {two_tails_arrow()};
        case 11500:
            return dash_arrow_frames();
        case 10100:
            return {large_arrow_picture()};
        case 11600:
            return {large_hollow_arrow()};
        case 13500:
            return {large_frosted_arrow()};
        case 11900:
            return large_hollow_radioactive_frames();
        case 11800:
            return large_radioactive_frames();
        case 10300:
            return radioactive_arrow_frames();
        case 10600:
            return radioactive_hourglass_frames();
        case 11000:
            return bomb_frames();
        case 11300:
            return tetris_frames();
        case 11400:
            return pacman_frames();
        case 12300:
            return {large_sizing(0.0, {16.5, 16.5})};
        case 12400:
            return {large_sizing(90.0, {15.5, 15.5})};
        case 12500:
            return {large_sizing(45.0, {15.5, 15.5})};
        case 12600:
            return {large_sizing(-45.0, {15.5, 15.5})};
        case 12200:
            return rotating_sizing_frames(0.0);
        case 12700:
            return rotating_sizing_frames(90.0);
        case 12000:
            return radioactive_sizing_frames(0.0, 6);
        case 12100:
            return radioactive_sizing_frames(90.0, 3);
        case 10400:
            return pulsating_sizing_frames(0.0);
        case 10500:
            return pulsating_sizing_frames(90.0);
        case 10700:
            return pulsating_sizing_frames(45.0);
        case 10800:
            return pulsating_sizing_frames(-45.0);
        case 13000:
            return flowing_sizing_frames(0.0, {16.5, 16.5});
        case 13200:
            return flowing_sizing_frames(90.0, {15.5, 15.5});
        case 13300:
            return flowing_sizing_frames(45.0, {15.5, 15.5});
        case 13400:
            return flowing_sizing_frames(-45.0, {15.5, 15.5});
        case 13600:
            return syringe_frames();
        case 13700:
            return {lightning_bolt()};
        case 13800:
            return {pencil()};
        case 13900:
            return drill_frames();
        case 14000:
            return hollow_arrow_frames();
        case 14100:
            return frosted_arrow_frames();
        case 10002:
            return {large_hourglass()};
        default:
            throw std::logic_error("no drawing for frame " + std::to_string(first_id));
    }
}

// A row that breaks the rules every frame image must keep is a drawing bug: stop at once.
void check_row(const CatalogueRow& row, const Frames& frames) {
    const std::string name(row.name);
    if (static_cast<int>(frames.size()) != row.frame_count) {
        throw std::logic_error(name + ": wrong number of frames");
    }
    for (size_t k = 0; k < frames.size(); ++k) {
        if (frames[k].visible().empty()) {
            throw std::logic_error(name + ": frame " + std::to_string(k) + " is blank");
        }
        if (k > 0 && frames[k] == frames[k - 1]) {
            throw std::logic_error(name + ": frame " + std::to_string(k) + " repeats the last");
        }
    }
}

}  // namespace

std::vector<Canvas> draw_row(const CatalogueRow& row) {
    Frames frames = draw_by_first_id(row.first_id);
    check_row(row, frames);
    return frames;
}

Canvas draw_ibeam_fallback() {
    return ibeam();
}
Canvas draw_program_icon() {
    return program_icon();
}
Canvas draw_refresh_cursor() {
    return plain_arrow(0, 0);
}

std::vector<OutputFile> generate_resources() {
    std::map<int, std::vector<std::uint8_t>> images;
    for (const CatalogueRow& row : kCatalogue) {
        const Frames frames = draw_row(row);
        for (int k = 0; k < row.frame_count; ++k) {
            images[row.first_id + k] = encode_cursor(frames[k], row.hot_of(k));
        }
    }
    images[kIBeamFallbackId] = encode_cursor(draw_ibeam_fallback(), kIBeamFallbackHot);

    std::vector<OutputFile> files;
    std::string script =
        "/* Frame pictures, one RT_ANIMFRAME resource per frame; made by tavirune-framegen. */\n";
    for (auto& [id, bytes] : images) {
        const std::string name = "frames/" + std::to_string(id) + ".cur";
        script += std::to_string(id) + " 777 \"" + name + "\"\n";
        files.push_back({name, std::move(bytes)});
    }
    files.push_back({"frames/frames.rc", std::vector<std::uint8_t>(script.begin(), script.end())});
    files.push_back({"tavirune.ico", encode_icon(draw_program_icon())});
    files.push_back({"refresh.cur", encode_cursor(draw_refresh_cursor(), {0, 0})});
    return files;
}

std::string write_resources(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir / "frames", ec);
    if (ec) {
        return "cannot make " + (dir / "frames").string() + ": " + ec.message();
    }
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
