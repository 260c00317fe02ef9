// SPDX-License-Identifier: MIT
// A scripted tour of the real program on the simulated desktop, filmed and photographed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16.h"

namespace demo {

struct TourOptions {
    // Where the pictures go: settings.png, about.png, desktop.png and, when the demo can write
    // GIF files (GifRecorder::can_write), tour.gif.
    std::string out_dir;
    // The program's Windows directory for the run, where it keeps its settings file.
    std::string windows_dir;
    // Virtual time between two frames of the film.
    uint32_t frame_ms = 100;
};

struct TourResult {
    // Empty when the tour went as planned and every picture was written.
    std::string error;
    int exit_code = -1;
    size_t frames = 0;
    // Whether tour.gif was written.
    bool film = false;
    RECT film_area{};
};

// Runs the program's WinMain through the tour; the platform is started and stopped here.
TourResult run_tour(const TourOptions& options);

}  // namespace demo
