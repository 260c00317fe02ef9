// SPDX-License-Identifier: MIT
// A file or directory that a test makes impossible to write for its own process, and writable
// again when the test is done.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace tavirune::test {

// Makes a file or directory impossible to write for this process: by its permission bits for
// an ordinary user, by the immutable attribute for root, whom the bits do not stop.
class WriteProtection {
public:
    explicit WriteProtection(std::string path) : m_path(std::move(path)) {
        struct stat st;
        if (stat(m_path.c_str(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        if (geteuid() != 0) {
            m_active = chmod(m_path.c_str(), m_mode & ~0222) == 0;
            m_immutable = false;
        } else {
            m_active = set_immutable(true);
        }
    }
    ~WriteProtection() {
        if (!m_active)
            return;
        if (m_immutable)
            set_immutable(false);
        else
            chmod(m_path.c_str(), m_mode);
    }
    bool active() const { return m_active; }

private:
    bool set_immutable(bool on) {
        int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }

    std::string m_path;
    mode_t m_mode = 0;
    bool m_active = false;
    bool m_immutable = true;
};

}  // namespace tavirune::test
