// Names compared as the platform compares them: ASCII letters in either case are the same.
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

}  // namespace platform
