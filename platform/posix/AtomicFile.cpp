// Writing a whole file so that readers see either its old text or its new, never a mixture.
#include "platform/posix/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

bool make_directories(const std::string& path) {
    if (path.empty())
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash)))
        return false;
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    // Someone else may have made it in the meantime.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_file_atomically(const std::string& path, const std::string& text) {
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot keeps the half-written file out of directory scans that look for entries.
    std::string temp = dir + "." + name + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

FileText read_regular_file(const std::string& path, size_t limit) {
    FileText file;
    struct stat st;
    // Looked at before the open, so that nothing but a regular file is opened at all.
    if (stat(path.c_str(), &st) != 0) {
        file.status = errno == ENOENT ? FileText::kMissing : FileText::kFailed;
        file.problem = std::strerror(errno);
        return file;
    }
    file.status = FileText::kFailed;
    int fd =
        S_ISREG(st.st_mode) ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        file.problem = S_ISREG(st.st_mode) ? std::strerror(errno) : "is not a regular file";
        return file;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.problem = std::strerror(errno);
            close(fd);
            return file;
        }
        if (got == 0)
            break;
        file.text.append(buffer, static_cast<size_t>(got));
        if (file.text.size() > limit) {
            file.problem = "is too large";
            close(fd);
            return file;
        }
    }
    close(fd);
    file.status = FileText::kRead;
    return file;
}

}  // namespace platform::posix
