// SPDX-License-Identifier: MIT
// Makes the program's picture resources: the frame images, their resource script, the icon and
// the refresh cursor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"
#include "catalogue.h"

namespace framegen {

// Every frame of a row, frame k at index k, drawn anew on each call.
std::vector<Canvas> draw_row(const CatalogueRow& row);

// The program's icon and the program's own arrow (cursor 9999).
Canvas draw_program_icon();
Canvas draw_refresh_cursor();

struct OutputFile {
    std::string path;  // relative to the resource directory, with '/' separators
    std::vector<std::uint8_t> bytes;
};

// All the generated files, in a fixed order: the frame images by id (every frame of every
// catalogue row and the fallback pictures that are no frame of a row), the frame script, the icon
// and the refresh cursor.
std::vector<OutputFile> generate_resources();

// Writes generate_resources() under `dir`, making `dir`/frames if needed. Returns an error
// message, empty on success.
std::string write_resources(const std::filesystem::path& dir);

}  // namespace framegen
