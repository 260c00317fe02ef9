// SPDX-License-Identifier: MIT
// The animation tick runs twenty times a second for as long as the program runs: neither a tick
// with nothing due nor one that shows a frame may allocate memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/winapp.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/user/Cursors.h"
#include "tests/support/Program.h"
#include "tests/support/Scenario.h"

namespace {

// Allocations made while counting is on; only this thread runs while it is.
bool g_counting = false;
size_t g_allocations = 0;

void* Allocate(std::size_t size) {
    if (g_counting)
        ++g_allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    if (g_counting)
        ++g_allocations;
    std::size_t a = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using namespace tavirune::test;

// Allocations made by one tick.
size_t TickAllocations() {
    g_allocations = 0;
    g_counting = true;
    AnimateCursor();
    g_counting = false;
    return g_allocations;
}

// The counter sees what it should: a check that could never fail would prove nothing.
TEST(TickAllocations, TheCounterSeesAnAllocation) {
    g_allocations = 0;
    g_counting = true;
    int* p = new int(3);
    g_counting = false;
    delete p;
    EXPECT_EQ(g_allocations, 1u);
}

TEST(TickAllocations, SteadyTicksAndDueFramesAllocateNothing) {
    struct Case {
        const char* what;
        int16_t iAnim;
        LPCSTR on_screen;  // the system cursor a window sets before the ticks
        int refused_block;
        bool steady_ticks;  // whether some ticks find nothing due
    };
    const Case cases[] = {
        {"Tetris on the Arrow", 13, IDC_ARROW, -1, true},
        {"the drill, buttons queried on every frame", 34, IDC_ARROW, -1, false},
        {"the Arrow on (default)", 0, IDC_ARROW, -1, false},
        {"a cursor that is none of the seven", 13, IDC_CROSS, -1, false},
        {"fallback mode, SetCursor on every tick", 13, IDC_ARROW, platform::user::kSizeNS, true},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            Engine engine(c.refused_block);
            AssignAnimation(0, c.iAnim);
            SetCursor(LoadCursor(0, c.on_screen));
            platform::user::note_button(VK_LBUTTON, true);
            int steady = 0, due = 0;
            for (int t = 0; t < 40; ++t) {
                bool is_due = nFrameCountdown <= 1;
                EXPECT_EQ(TickAllocations(), 0u) << c.what << ", tick " << t;
                (is_due ? due : steady)++;
                // Windows under a moving pointer set the system handle again and again.
                if (t % 5 == 0)
                    SetCursor(LoadCursor(0, c.on_screen));
            }
            if (c.steady_ticks) {
                EXPECT_GT(steady, 0) << c.what;
            }
            EXPECT_GT(due, 0) << c.what;
        });
    }
}

}  // namespace
