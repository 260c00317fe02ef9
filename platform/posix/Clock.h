// SPDX-License-Identifier: MIT
// The monotonic clock: what deadlines, limits and rates are measured by, since no change of the
// wall clock moves it.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::posix {

inline uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

inline int64_t monotonic_ms() {
    return static_cast<int64_t>(monotonic_ns() / 1000000ull);
}

}  // namespace platform::posix
