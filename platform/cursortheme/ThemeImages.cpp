// SPDX-License-Identifier: MIT
// The images of a catalogue row as a cursor theme holds them.
#include "platform/cursortheme/ThemeImages.h"

#include <optional>

#include "platform/cursortheme/InkPicture.h"
#include "platform/theme/ThemeCatalogue.h"

namespace platform::cursortheme {

std::vector<ThemeFrame> theme_frames(int row) {
    std::vector<ThemeFrame> frames;
    std::optional<theme::ThemeRow> info = theme::row(row);
    if (row <= 0 || !info)
        return frames;
    // A row that moves only while a button is held shows its resting frame.
    int count = info->button_driven ? 1 : info->frames;
    std::vector<InkPicture> pictures;
    for (int k = 0; k < count; ++k) {
        if (std::optional<CursorPicture> picture = theme::frame_picture(row, k))
            pictures.push_back(ink_picture(*picture));
    }
    for (int size : kThemeSizes) {
        for (const InkPicture& picture : pictures) {
            InkPicture scaled = scaled_picture(picture, size);
            ThemeFrame frame;
            frame.size = size;
            frame.hot_x = scaled.hot_x;
            frame.hot_y = scaled.hot_y;
            frame.delay_ms = info->delay_ms;
            frame.pixels = argb_pixels(scaled);
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

}  // namespace platform::cursortheme
