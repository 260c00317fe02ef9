// SPDX-License-Identifier: MIT
// Screens captured one after another, kept as what changed, written out as a looping GIF.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace demo {

class GifRecorder {
public:
    // margin: how much unchanging screen to keep around everything that ever changed.
    explicit GifRecorder(int margin = 8) : m_margin(margin) {}

    // Adds the screen as it looks at time_ms (virtual milliseconds, never decreasing). A screen
    // equal to the one before only lengthens that frame.
    void add(const platform::gdi::Surface& screen, uint64_t time_ms);

    // How long the last frame stays up before the animation starts again.
    void set_final_hold(uint32_t ms) { m_final_hold_ms = ms; }

    size_t frame_count() const { return m_frames.size(); }
    size_t colour_count() const { return m_palette.size(); }
    // The part of the screen the GIF shows: everything that changed, with the margin. Empty
    // before a second, different screen has been added.
    RECT crop() const;

    // Whether this build writes GIF files: it does with giflib, which a build without the tests
    // may lack.
    static bool can_write();
    // Writes the GIF; an error text, or nothing when it was written.
    std::optional<std::string> write(const std::string& path) const;

private:
    struct Frame {
        RECT rect{};                  // screen coordinates of the changed pixels' bounding box
        std::vector<uint8_t> pixels;  // palette indices, rect's rows top first
        uint64_t time_ms = 0;
    };

    uint8_t index_of(uint32_t colour);

    int m_margin = 8;
    uint32_t m_final_hold_ms = 3000;
    std::optional<platform::gdi::Surface> m_last;
    std::vector<Frame> m_frames;
    std::map<uint32_t, uint8_t> m_palette;
    std::vector<uint32_t> m_colours;
    bool m_any_change = false;
    RECT m_changed{};
};

}  // namespace demo
