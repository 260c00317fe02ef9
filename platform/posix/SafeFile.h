// Small files read and replaced safely on a POSIX file system: nothing but a regular file is
// ever read, a read never blocks, and a replacement never leaves less than the old contents.
#pragma once

#include <cstdio>
#include <string>

namespace platform::posix {

// A binary read stream ("rb") on path when it names, through any links, a regular file. The
// open cannot block (a FIFO without a writer) and nothing else is opened at all (a device, a
// socket, a directory). Null otherwise, with *problem saying why in a few words when the path
// is there but cannot be read ("is a FIFO, not a regular file"), and left empty when there is
// no such file.
FILE* open_regular_file(const char* path, std::string* problem);

// New contents for a small file, through any links to their target (the links stay links):
//   - normally a temporary file beside the target, flushed to disk and then renamed over it,
//     keeping the old file's permission bits, and the directory flushed after the rename;
//   - when no file can be made beside the target (a read-only directory) but the target can
//     be written, the target itself, written in place with one write, cut to length and
//     flushed to disk.
// A target that is there but is no regular file, or cannot be written, is left alone.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // An unfinished replacement is abandoned: the target keeps its old contents (unless it was
    // being written in place).
    ~FileReplacement();

    // The binary stream that takes the new contents, or null with *problem saying why.
    FILE* begin(const char* path, std::string* problem);
    // Ends the replacement: written says whether every byte went into the stream. True once
    // the new contents are on disk under the target's name; otherwise *problem says why.
    bool finish(bool written, std::string* problem);

private:
    void abandon();

    FILE* m_stream = nullptr;
    std::string m_target;
    std::string m_temporary;  // empty when writing in place
};

// The suffix of the temporary file beside the target.
inline constexpr const char* kTemporarySuffix = ".NEW";

}  // namespace platform::posix
