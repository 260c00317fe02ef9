// SPDX-License-Identifier: MIT
// The parsed form of a resource script: what the parser builds and the C++ writer emits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rc {

// Where a token came from, for messages of the form "file:line: error: ...".
struct SourceLocation {
    std::string file;
    int line = 0;
};

struct MenuItem {
    std::string text;
    uint16_t id = 0;
    uint16_t flags = 0;
};

struct DialogItem {
    std::string class_name;
    std::string text;
    int16_t id = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    uint16_t point_size = 0;
    std::optional<std::string> face;  // set only by a FONT statement
    std::vector<DialogItem> items;
};

// One resource. Exactly one of bytes, menu and dialog is meaningful, chosen by type:
// menus and dialogs carry their template, every other type the bytes of its file.
struct Resource {
    uint16_t type = 0;
    std::optional<std::string> name;  // upper case; empty optional for a numbered resource
    uint16_t id = 0;
    std::vector<unsigned char> bytes;
    std::vector<MenuItem> menu;
    Dialog dialog;
    SourceLocation where;
};

struct ResourceScript {
    std::vector<Resource> resources;  // in script order
    std::vector<std::string> inputs;  // every file read, in first-read order, no repeats
};

}  // namespace rc
