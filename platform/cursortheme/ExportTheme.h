// SPDX-License-Identifier: MIT
// `tavirune --export-theme DIR`: the saved choices as a cursor theme of their own.
#pragma once

#include <string>

namespace platform::cursortheme {

// Writes the saved choices as a theme in DIR and prints what was written on standard output.
// The exit code: 0, or 1 with the reason on standard error.
int export_theme(const std::string& dir);

}  // namespace platform::cursortheme
