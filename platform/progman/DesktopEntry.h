// SPDX-License-Identifier: MIT
// Desktop entry files: the quoting and escaping of their values, and an autostart entry.
#pragma once

#include <string>

namespace platform::progman {

// Quotes one argument for an Exec key: wrapped in double quotes when it holds a reserved
// character (with ", `, $ and \ escaped inside the quotes), and every % doubled. The result
// still needs the string escaping of escape_string_value before it goes into a file.
std::string quote_exec_argument(const std::string& argument);

// Escapes a value of type string: backslash, newline, tab and carriage return, and a space at
// either end, which a reader would otherwise trim.
std::string escape_string_value(const std::string& value);

// Whether text can stand in a desktop entry at all: valid UTF-8, with no control characters
// other than newline, tab and carriage return (which have escapes).
bool is_entry_text(const std::string& text);

// The file name (without ".desktop") for an item: lower case, with every character other than
// a-z, 0-9 and '-' turned into '-', and cut to a length every file system takes.
std::string desktop_file_stem(const std::string& item_name);

// The whole text of an autostart entry that runs one program under a name; the entry is
// skipped once the program's file is gone.
std::string autostart_entry(const std::string& name, const std::string& program_path);

}  // namespace platform::progman
