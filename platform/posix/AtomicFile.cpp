// SPDX-License-Identifier: MIT
// Writing a whole file so that readers see either its old text or its new, never a mixture.
#include "platform/posix/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

namespace {

// The most links the kernel follows on the way to a file; one more and an open fails (ELOOP).
constexpr int kMaxLinkHops = 40;
// Room left in a file name for the temporary file's dot and random suffix.
constexpr size_t kMaxTempStem = 200;

std::string not_regular(mode_t mode) {
    const char* what = S_ISFIFO(mode)                   ? "a FIFO"
                       : S_ISDIR(mode)                  ? "a directory"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "something else";
    return std::string("is ") + what + ", not a regular file";
}

std::string failed(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path of the file that the links at path lead to, followed one link at a time, so that a
// link to a file not made yet still leads to where that file will be made. A chain longer than
// the kernel follows is refused here: cut short, its last link would be replaced by a file.
std::optional<std::string> follow_links(const std::string& path, std::string* problem) {
    std::string target = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        if (hops == kMaxLinkHops) {
            *problem =
                "leads through more than " + std::to_string(kMaxLinkHops) + " symbolic links";
            return std::nullopt;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) >= sizeof link) {
            *problem = failed("cannot be written", length < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        std::string next(link, static_cast<size_t>(length));
        size_t slash = target.find_last_of('/');
        if (next[0] == '/' || slash == std::string::npos)
            target = next;
        else
            target = target.substr(0, slash + 1) + next;
    }
}

// A rename is on disk only once the folder that holds the name is.
void flush_folder_of(const std::string& path) {
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot flush a folder (EINVAL); the rename stands all the same.
    fsync(fd);
    close(fd);
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that took nothing without an error is a full disk in all but name.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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

bool write_file_atomically(const std::string& path, const std::string& text, std::string* problem) {
    auto fail = [&](std::string why) {
        if (problem != nullptr)
            *problem = std::move(why);
        return false;
    };
    if (problem != nullptr)
        problem->clear();
    std::string why;
    std::optional<std::string> target = follow_links(path, &why);
    if (!target)
        return fail(why);

    struct stat old {};
    bool exists = stat(target->c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(failed("cannot be written", errno));
    if (exists && !S_ISREG(old.st_mode))
        return fail(not_regular(old.st_mode));
    // A file that this process may not write (read-only, immutable) keeps its contents: the
    // rename would replace it regardless.
    if (exists) {
        int fd = open(target->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return fail(failed("cannot be written", errno));
        close(fd);
    }

    size_t slash = target->find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : target->substr(0, slash + 1);
    std::string name = slash == std::string::npos ? *target : target->substr(slash + 1);
    // A dot keeps the half-written file out of folder scans that look for entries.
    std::string temp = folder + "." + name.substr(0, kMaxTempStem) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(failed("cannot be written: no new file can be made beside it", errno));
    // Only root can give the file back to its owner; anyone else's own file is theirs already,
    // so a refusal changes nothing. Owner first: a change of owner clears the set-id bits.
    bool ok = !exists || fchown(fd, old.st_uid, old.st_gid) == 0 || errno == EPERM;
    ok = ok && fchmod(fd, exists ? old.st_mode & 07777 : 0644) == 0;
    ok = ok && write_all(fd, text) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), target->c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return fail(failed("could not be written", error));
    }
    flush_folder_of(*target);
    return true;
}

bool write_file_atomically(const std::string& path, const std::string& text) {
    return write_file_atomically(path, text, nullptr);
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
    if (!S_ISREG(st.st_mode)) {
        file.problem = not_regular(st.st_mode);
        return file;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.problem = std::strerror(errno);
        return file;
    }
    // Checked again on what was opened, for a file swapped in meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file.problem = S_ISREG(st.st_mode) ? std::strerror(errno) : not_regular(st.st_mode);
        close(fd);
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
