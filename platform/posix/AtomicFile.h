// SPDX-License-Identifier: MIT
// Writing a whole file so that readers see either its old text or its new, never a mixture.
#pragma once

#include <cstddef>
#include <string>

namespace platform::posix {

// Creates a directory and any missing parents (new ones private to the user, as the base
// directories for per-user files ask). Returns whether the directory exists afterwards.
bool make_directories(const std::string& path);

// Replaces the file at the path with the text. Links at the path are followed to the file they
// name, which is the one replaced (the links stay links, and a link to a file not made yet
// makes it); a chain of more links than the system follows (40) is refused, as an open would
// refuse it. Only a regular file that this process may write is replaced: a FIFO, a device or
// a folder in its place, or a read-only file, is left alone. The text goes to a temporary file
// beside the target, given the old file's permission bits (and owner, where that is allowed;
// 0644 for a new file), flushed to disk and renamed over the target, and the folder is flushed
// after the rename. Returns false, leaving the target as it was and no temporary file behind,
// when any step up to the rename fails; problem (emptied otherwise) then says why as a phrase that
// follows the path ("is a FIFO, not a regular file", "could not be written: No space left on
// device").
bool write_file_atomically(const std::string& path, const std::string& text, std::string* problem);
bool write_file_atomically(const std::string& path, const std::string& text);

// A small file read whole, without waiting: a FIFO, a device or a folder is not opened at all.
struct FileText {
    enum Status { kRead, kMissing, kFailed } status = kMissing;
    std::string text;  // what the file holds, when read
    // Why it could not be read: what is there in place of a file to read ("is a FIFO, not a
    // regular file", "is too large"), or else the system's reason ("Permission denied").
    std::string problem;
};
FileText read_regular_file(const std::string& path, size_t limit = 1 << 20);

}  // namespace platform::posix
