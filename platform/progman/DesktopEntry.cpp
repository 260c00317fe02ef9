// SPDX-License-Identifier: MIT
// Desktop entry files: the quoting and escaping of their values, and an autostart entry.
#include "platform/progman/DesktopEntry.h"

#include <cstdint>
#include <cstring>

namespace platform::progman {

namespace {

// Longer stems could pass NAME_MAX once ".desktop" and a temporary suffix are added.
constexpr size_t kMaxStem = 200;

bool is_reserved(char c) {
    return c != '\0' && std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr;
}

}  // namespace

std::string quote_exec_argument(const std::string& argument) {
    bool quote = false;
    for (char c : argument)
        quote = quote || is_reserved(c);
    // An empty argument would vanish between the spaces that separate arguments.
    quote = quote || argument.empty();

    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        // Field codes start with %, so a literal one is doubled, quoted or not.
        if (c == '%')
            out += '%';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::string escape_string_value(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                out += (i == 0 || i + 1 == value.size()) ? "\\s" : " ";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

bool is_entry_text(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string desktop_file_stem(const std::string& item_name) {
    std::string stem;
    for (char c : item_name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        stem += keep ? c : '-';
        if (stem.size() == kMaxStem)
            break;
    }
    return stem;
}

std::string autostart_entry(const std::string& name, const std::string& program_path) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + escape_string_value(name) + "\n";
    text += "Exec=" + escape_string_value(quote_exec_argument(program_path)) + "\n";
    // A session skips the entry once the file is gone (a build folder removed, a package
    // taken off), instead of failing to start it at every login.
    text += "TryExec=" + escape_string_value(program_path) + "\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

}  // namespace platform::progman
