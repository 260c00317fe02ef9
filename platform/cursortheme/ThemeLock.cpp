// SPDX-License-Identifier: MIT
// One owner of theme mode per user.
#include "platform/cursortheme/ThemeLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::cursortheme {

std::unique_ptr<ThemeLock> ThemeLock::take(const std::string& settings_dir, Outcome* outcome) {
    std::string path = settings_dir + "/" + kLockName;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *outcome = kFailed;
        return nullptr;
    }
    // A process-wide record lock: a job this process forks does not hold it, and it goes when
    // the process ends. Nothing else in the program opens this file, whose closing would drop it.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &whole) == 0) {
        *outcome = kTaken;
        return std::unique_ptr<ThemeLock>(new ThemeLock(fd));
    }
    int error = errno;
    close(fd);
    *outcome = error == EACCES || error == EAGAIN                          ? kBusy
               : error == ENOLCK || error == EINVAL || error == EOPNOTSUPP ? kUnsupported
                                                                           : kFailed;
    return nullptr;
}

ThemeLock::~ThemeLock() {
    close(m_fd);
}

}  // namespace platform::cursortheme
