// SPDX-License-Identifier: MIT
// Surfaces to and from PNG files, for screenshots and golden pictures.
#pragma once

#include <optional>
#include <string>

#include "platform/gdi/Surface.h"

namespace platform::gdi {

// Writes a colour surface as RGB and a monochrome one as black and white; false when the file
// cannot be written.
bool write_png(const Surface& surface, const std::string& path);

// Reads any PNG as a colour surface (transparency is dropped); nothing when the file is missing
// or not a PNG.
std::optional<Surface> read_png(const std::string& path);

}  // namespace platform::gdi
