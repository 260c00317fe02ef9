// The images of a catalogue row as a cursor theme holds them.
#include "platform/cursortheme/ThemeImages.h"

#include <optional>

#include "platform/theme/CursorInk.h"
#include "platform/theme/ThemeCatalogue.h"

namespace platform::cursortheme {

namespace {

using theme::CursorPixels;
using theme::kCursorSize;

ThemeFrame frame_at(const CursorPicture& picture, int scale, unsigned delay_ms) {
    CursorPixels base = theme::pixels_from_masks(picture.and_mask.data(), picture.xor_mask.data());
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
            if (std::optional<CursorPicture> picture = theme::frame_picture(row, k))
                frames.push_back(frame_at(*picture, scale, info->delay_ms));
        }
    }
    return frames;
}

}  // namespace platform::cursortheme
