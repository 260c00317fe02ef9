// SPDX-License-Identifier: MIT
// Text as the platform reads it: names compared with ASCII letters in either case the same, and
// values read with the white space around them left off.
#pragma once

#include <string_view>

namespace platform {

inline char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Class names, window titles, resource names, DDE services and topics, group names.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper_ascii(a[i]) != upper_ascii(b[i]))
            return false;
    }
    return true;
}

// The text without the spaces, tabs and line ends at either end: a value as a tool printed it
// or a file's line gave it.
inline std::string_view trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace platform
