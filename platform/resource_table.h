// SPDX-License-Identifier: MIT
// The compiled form of a resource script: what tools/rc emits and the kernel reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Standard resource type numbers, as the script and the kernel know them.
enum ResourceType : uint16_t {
    kRtCursor = 1,
    kRtIcon = 3,
    kRtMenu = 4,
    kRtDialog = 5,
};

struct MenuItemTemplate {
    const char* text;  // with its '&' mnemonic marker
    uint16_t id;
    uint16_t flags;  // MF_* flags given in the script (MF_END is set on the last item)
};

struct MenuTemplate {
    const MenuItemTemplate* items;
    uint16_t count;
};

struct DialogItemTemplate {
    const char* class_name;  // "STATIC", "BUTTON", "LISTBOX", "EDIT", ... (upper case)
    const char* text;        // window text; for an SS_ICON static, the icon's resource name
    int16_t id;
    uint32_t style;        // complete style, WS_CHILD | WS_VISIBLE included
    int16_t x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
    uint32_t style;  // DS_SETFONT is set when the script has a FONT statement
    int16_t x, y, cx, cy;
    const char* caption;
    uint16_t point_size;  // 0 without a FONT statement
    const char* face;     // nullptr without a FONT statement
    const DialogItemTemplate* items;
    uint16_t count;
};

// One resource. A name is stored upper case; a numbered resource has name == nullptr.
// The type is always numbered (standard types above, or the script's own numbers).
// For kRtMenu and kRtDialog, data points at a MenuTemplate or DialogTemplate and size is its
// sizeof; for every other type, data holds the bytes of the file the script named.
struct ResourceEntry {
    uint16_t type;
    const char* name;
    uint16_t id;
    const void* data;
    uint32_t size;
};

struct ResourceTable {
    const ResourceEntry* entries;
    size_t count;
};

// Defined by the code that tools/rc generates from the program's resource script.
const ResourceTable& program_resources();

}  // namespace platform
