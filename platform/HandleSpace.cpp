// SPDX-License-Identifier: MIT
// One space of 16-bit handle values shared by every kind of platform object.
#include "platform/HandleSpace.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Small values stay unused so that 0, stock-object indices and resource ids are never
// mistaken for handles.
constexpr unsigned kFirstHandle = 0x0100;
constexpr unsigned kHandleCount = 0x10000;
}  // namespace

HandleSpace& HandleSpace::the() {
    static HandleSpace space;
    return space;
}

HandleSpace::HandleSpace() {
    reset();
}

void HandleSpace::reset() {
    m_kinds.assign(kHandleCount, HandleKind::Free);
    m_free.clear();
    for (unsigned value = kFirstHandle; value < kHandleCount; ++value)
        m_free.push_back(static_cast<HANDLE>(value));
}

HANDLE HandleSpace::allocate(HandleKind kind) {
    if (m_free.empty()) {
        std::fprintf(stderr, "tavirune: out of handles\n");
        std::abort();
    }
    HANDLE handle = m_free.front();
    m_free.pop_front();
    m_kinds[handle] = kind;
    return handle;
}

void HandleSpace::release(HANDLE handle) {
    if (handle < kFirstHandle || m_kinds[handle] == HandleKind::Free)
        return;
    m_kinds[handle] = HandleKind::Free;
    m_free.push_back(handle);
}

HandleKind HandleSpace::kind_of(HANDLE handle) const {
    return m_kinds[handle];
}

size_t HandleSpace::live_count(HandleKind kind) const {
    size_t count = 0;
    for (HandleKind k : m_kinds)
        count += k == kind ? 1 : 0;
    return count;
}

}  // namespace platform
