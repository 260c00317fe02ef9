// Small files read and replaced safely on a POSIX file system.
#include "platform/posix/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::posix {

namespace {

std::string not_regular(mode_t mode) {
    const char* what = S_ISFIFO(mode)                   ? "a FIFO"
                       : S_ISDIR(mode)                  ? "a directory"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "something else";
    return std::string("is ") + what + ", not a regular file";
}

std::string failed(const char* what, int error) {
    return error != 0 ? std::string(what) + ": " + std::strerror(error) : std::string(what);
}

// The path that the links at path lead to, followed one link at a time so that a link to a
// file not made yet still leads to where that file will be. A loop is left to the open that
// follows, which then fails.
std::string resolve_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char link[PATH_MAX];
        ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
        if (length <= 0)
            return current;
        std::string target(link, static_cast<size_t>(length));
        size_t slash = current.rfind('/');
        if (target[0] == '/' || slash == std::string::npos)
            current = target;
        else
            current = current.substr(0, slash + 1) + target;
    }
    return current;
}

// A rename is on disk only once the directory that holds the name is.
void flush_directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot flush a directory (EINVAL); the rename stands all the same.
    fsync(fd);
    close(fd);
}

}  // namespace

FILE* open_regular_file(const char* path, std::string* problem) {
    problem->clear();
    // Looked at before the open, so that nothing else is opened at all: opening some devices
    // already does something.
    struct stat info {};
    if (stat(path, &info) != 0) {
        if (errno != ENOENT)
            *problem = failed("cannot be read", errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = not_regular(info.st_mode);
        return nullptr;
    }
    // Non-blocking and checked again on what was opened, for a file swapped in meanwhile.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = errno == ENOENT ? std::string() : failed("cannot be read", errno);
        return nullptr;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = not_regular(info.st_mode);
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        *problem = failed("cannot be read", errno);
        close(fd);
    }
    return stream;
}

FileReplacement::~FileReplacement() {
    abandon();
}

void FileReplacement::abandon() {
    if (m_stream == nullptr)
        return;
    std::fclose(m_stream);
    m_stream = nullptr;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
}

FILE* FileReplacement::begin(const char* path, std::string* problem) {
    abandon();
    problem->clear();
    m_target = resolve_links(path);
    m_temporary.clear();

    struct stat old {};
    bool exists = stat(m_target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        *problem = failed("cannot be written", errno);
        return nullptr;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        *problem = not_regular(old.st_mode);
        return nullptr;
    }
    // A file that cannot be written (read-only, immutable) keeps its contents: the rename
    // below would replace it regardless.
    int target_fd = -1;
    if (exists) {
        target_fd = open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (target_fd < 0) {
            *problem = failed("cannot be written", errno);
            return nullptr;
        }
    }

    std::string temporary = m_target + kTemporarySuffix;
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Only a save cut short by the end of the process leaves one behind.
        unlink(temporary.c_str());
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    int error = errno;
    if (fd < 0) {
        if (target_fd < 0) {
            *problem = failed("cannot be created", error);
            return nullptr;
        }
        // No room for a new file beside it (a read-only directory), but the file itself can
        // be written: in place.
        fd = target_fd;
        target_fd = -1;
    } else {
        m_temporary = temporary;
        if (exists) {
            fchmod(fd, old.st_mode & 07777);
            // Only root can give the file to its old owner; for anyone else it is theirs.
            [[maybe_unused]] int owned = fchown(fd, old.st_uid, old.st_gid);
        }
    }
    if (target_fd >= 0)
        close(target_fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_stream = fdopen(fd, "wb");
    if (m_stream == nullptr) {
        *problem = failed("cannot be written", errno);
        close(fd);
        if (!m_temporary.empty())
            unlink(m_temporary.c_str());
    }
    return m_stream;
}

bool FileReplacement::finish(bool written, std::string* problem) {
    problem->clear();
    if (m_stream == nullptr) {
        *problem = "was not opened";
        return false;
    }
    FILE* stream = m_stream;
    m_stream = nullptr;
    errno = 0;
    int error = 0;
    bool ok = written && std::fflush(stream) == 0;
    int fd = fileno(stream);
    // In place, a longer old file is cut to the new length.
    if (ok && m_temporary.empty()) {
        off_t end = lseek(fd, 0, SEEK_CUR);
        ok = end >= 0 && ftruncate(fd, end) == 0;
    }
    ok = ok && fsync(fd) == 0;
    if (!ok)
        error = errno;
    if (std::fclose(stream) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (m_temporary.empty()) {
        if (!ok)
            *problem = failed("could not be written in place", error);
        return ok;
    }
    if (ok && rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(m_temporary.c_str());
        *problem = failed("could not be written", error);
        return false;
    }
    flush_directory_of(m_target);
    return true;
}

}  // namespace platform::posix
