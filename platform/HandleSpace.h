// SPDX-License-Identifier: MIT
// One space of 16-bit handle values shared by every kind of platform object.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/win16.h"

namespace platform {

enum class HandleKind : uint8_t {
    Free,
    Instance,
    Window,
    Menu,
    Gdi,
    Cursor,
    Icon,
    Resource,
    Timer,
};

// Hands out handle values so that no two live objects, of whatever kind, share one. A freed
// value goes to the back of the line, so a stale handle is unlikely to name a new object
// soon after its own was released.
class HandleSpace {
public:
    static HandleSpace& the();

    HANDLE allocate(HandleKind kind);
    void release(HANDLE handle);
    HandleKind kind_of(HANDLE handle) const;
    size_t live_count(HandleKind kind) const;
    // Forgets every handle; only for a platform that starts over.
    void reset();

private:
    HandleSpace();

    std::vector<HandleKind> m_kinds;
    std::deque<HANDLE> m_free;
};

}  // namespace platform
