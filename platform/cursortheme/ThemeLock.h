// SPDX-License-Identifier: MIT
// One owner of theme mode per user: an exclusive lock on a file in the settings folder, held
// for the whole run. A POSIX record lock, which the kernel drops when its holder ends however
// it ends, and which an NFS home folder shared by several machines keeps too (through its lock
// manager): a second copy, on this machine or another, finds it taken.
#pragma once

#include <memory>
#include <string>

namespace platform::cursortheme {

// The lock's file beside the record.
constexpr const char* kLockName = "cursor-theme.lock";

class ThemeLock {
public:
    enum Outcome {
        kTaken,        // ours until this object goes
        kBusy,         // another process holds it
        kUnsupported,  // the folder's file system keeps no locks: nothing tells a copy apart
        kFailed,       // the file cannot be opened
    };

    // Tries once, without waiting.
    static std::unique_ptr<ThemeLock> take(const std::string& settings_dir, Outcome* outcome);
    ~ThemeLock();

    ThemeLock(const ThemeLock&) = delete;
    ThemeLock& operator=(const ThemeLock&) = delete;

private:
    explicit ThemeLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace platform::cursortheme
