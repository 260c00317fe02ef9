// SPDX-License-Identifier: MIT
// Comparing a picture with its golden copy under tests/golden/.
#pragma once

#include <string>

#include "platform/gdi/Surface.h"

namespace tavirune::test {

// Expects the picture to equal tests/golden/<name>.png pixel for pixel. On a mismatch the
// test fails and the actual picture and a diff (changed pixels red on a faded copy) are
// written beside the test's output. With TAVIRUNE_UPDATE_GOLDEN=1 in the environment the
// golden copy is written instead.
void ExpectMatchesGolden(const platform::gdi::Surface& picture, const std::string& name);

}  // namespace tavirune::test
