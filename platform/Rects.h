// SPDX-License-Identifier: MIT
// Small sums of rectangles that the window manager, GDI and the tools share.
#pragma once

#include <algorithm>

#include "platform/win16.h"

namespace platform {

// The smallest rectangle holding both.
inline RECT united(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The common part; an empty one has its right and bottom pulled back to its left and top.
inline RECT intersected(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

inline bool is_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace platform
