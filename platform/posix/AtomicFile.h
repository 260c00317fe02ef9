// Writing a whole file so that readers see either its old text or its new, never a mixture.
#pragma once

#include <cstddef>
#include <string>

namespace platform::posix {

// Creates a directory and any missing parents (new ones private to the user, as the base
// directories for per-user files ask). Returns whether the directory exists afterwards.
bool make_directories(const std::string& path);

// Writes the text to a temporary file beside the target and renames it into place. Returns
// false, leaving the target as it was, when any step fails.
bool write_file_atomically(const std::string& path, const std::string& text);

// A small file read whole, without waiting: a FIFO, a device or a folder is not opened at all.
struct FileText {
    enum Status { kRead, kMissing, kFailed } status = kMissing;
    std::string text;     // what the file holds, when read
    std::string problem;  // why it could not be read ("is a FIFO, not a regular file", ...)
};
FileText read_regular_file(const std::string& path, size_t limit = 1 << 20);

}  // namespace platform::posix
