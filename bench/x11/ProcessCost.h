// SPDX-License-Identifier: MIT
// What a running process costs, measured from outside it: its CPU time, and the system calls it
// makes, counted through ptrace.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace tavirune::x11bench {

// CPU time of all the process's threads so far, in seconds: the scheduler's own count
// (nanoseconds, /proc/<pid>/task/<tid>/schedstat), or the clock ticks of /proc/<pid>/stat where
// the kernel keeps no schedstat. 0 for a process that is gone.
double cpu_seconds(pid_t pid);

// The system calls of a process's main thread over a while. A wakeup is a return from a poll
// that waits for input: the program's wait. libxcb polls for POLLOUT before each write; such a
// poll is counted as a call of its own ("poll for write"), not as a wakeup.
struct SyscallCounts {
    bool ok = false;
    std::string problem;
    double seconds = 0;
    uint64_t wakeups = 0;
    uint64_t total = 0;
    // Calls begun, by name.
    std::map<std::string, uint64_t> calls;
    // Calls that failed with EAGAIN, by name.
    std::map<std::string, uint64_t> would_block;
};

// Attaches with PTRACE_SEIZE, counts for this long and detaches; the process goes on as before.
SyscallCounts trace_syscalls(pid_t pid, std::chrono::milliseconds duration);

}  // namespace tavirune::x11bench
