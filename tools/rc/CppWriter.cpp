// SPDX-License-Identifier: MIT
// write_cpp(): the generated C++ source that holds the compiled resources.
#include <cstdio>

#include "Compiler.h"
#include "platform/resource_table.h"

namespace rc {

namespace {

// A C++ string literal. Octal escapes have at most three digits, so unlike hex escapes they
// cannot swallow a following character.
std::string literal(const std::string& s) {
    std::string out = "\"";
    // Reading each byte as unsigned keeps values from 0x80 up positive, so they pass the c >= 0x7f
    // test and print as three octal digits. The byte 0xE9 becomes \351, and a UTF-8 character
    // comes out as one escape per byte.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Four digits is a minimum width, not a limit: 0x50 gives 0x0050u, while 0x80000000 keeps all
// eight digits. The u suffix makes the literal unsigned.
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04Xu", v);
    return buf;
}

std::string num(int v) {
    return std::to_string(v);
}

void write_bytes(std::string& out, const std::string& name,
                 const std::vector<unsigned char>& bytes) {
    out += "static const unsigned char " + name + "[] = {";
    // An array cannot be empty; an empty file still gets one byte and its size stays 0.
    if (bytes.empty())
        out += "0";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // This also holds at i = 0, so the first byte starts on a line of its own below the
        // opening brace.
        if (i % 16 == 0)
            out += "\n   ";
        char buf[8];
        std::snprintf(buf, sizeof buf, " 0x%02x,", bytes[i]);
        out += buf;
    }
    out += "\n};\n\n";
}

// The item array is written before the template, because the template's initialiser names it and
// carries its length.
void write_menu(std::string& out, const std::string& suffix, const std::vector<MenuItem>& items) {
    out += "static const platform::MenuItemTemplate kMenuItems" + suffix + "[] = {\n";
    for (const MenuItem& item : items)
        out += "    {" + literal(item.text) + ", " + num(item.id) + ", " + hex(item.flags) + "},\n";
    out += "};\n";
    out += "static const platform::MenuTemplate kMenu" + suffix + " = {kMenuItems" + suffix + ", " +
           num(static_cast<int>(items.size())) + "};\n\n";
}

void write_dialog(std::string& out, const std::string& suffix, const Dialog& d) {
    // A dialog without controls gets no array at all; its template then holds nullptr and a count
    // of 0.
    std::string items = "nullptr";
    if (!d.items.empty()) {
        items = "kDialogItems" + suffix;
        out += "static const platform::DialogItemTemplate " + items + "[] = {\n";
        for (const DialogItem& c : d.items)
            out += "    {" + literal(c.class_name) + ", " + literal(c.text) + ", " + num(c.id) +
                   ", " + hex(c.style) + ", " + num(c.x) + ", " + num(c.y) + ", " + num(c.cx) +
                   ", " + num(c.cy) + "},\n";
        out += "};\n";
    }
    out += "static const platform::DialogTemplate kDialog" + suffix + " = {\n";
    out += "    " + hex(d.style) + ", " + num(d.x) + ", " + num(d.y) + ", " + num(d.cx) + ", " +
           num(d.cy) + ",\n";
    // An absent face is written as nullptr, which keeps it distinct from a face given as an empty
    // string.
    out += "    " + literal(d.caption) + ", " + num(d.point_size) + ", " +
           (d.face ? literal(*d.face) : "nullptr") + ",\n";
    out += "    " + items + ", " + num(static_cast<int>(d.items.size())) + ",\n};\n\n";
}

}  // namespace

std::string write_cpp(const ResourceScript& script, const std::string& script_name) {
    std::string out;
    out += "// Resources compiled by tavirune-rc from " + script_name +
           "; edit the script, not this file.\n";
    out += "#include \"platform/resource_table.h\"\n\n";

    // Table rows collect here while the definitions they point to go straight into out, so
    // kEntries can follow everything it names.
    std::string entries;
    for (size_t i = 0; i < script.resources.size(); ++i) {
        const Resource& r = script.resources[i];
        // The position in the script makes each variable name unique, even when two resources
        // share a type and an id. The third resource, if a menu, yields kMenuItems2 and kMenu2.
        const std::string suffix = std::to_string(i);
        std::string data, size;
        if (r.type == platform::kRtMenu) {
            write_menu(out, suffix, r.menu);
            data = "&kMenu" + suffix;
            size = "sizeof(platform::MenuTemplate)";
        } else if (r.type == platform::kRtDialog) {
            write_dialog(out, suffix, r.dialog);
            data = "&kDialog" + suffix;
            size = "sizeof(platform::DialogTemplate)";
        } else {
            write_bytes(out, "kData" + suffix, r.bytes);
            data = "kData" + suffix;
            // The count comes from the script's bytes, not from sizeof, which would report 1 for
            // the placeholder byte of an empty resource.
            size = std::to_string(r.bytes.size()) + "u";
        }
        entries += "    {" + num(r.type) + ", " + (r.name ? literal(*r.name) : "nullptr") + ", " +
                   num(r.id) + ", " + data + ", " + size + "},\n";
    }

    // With no resources there is no kEntries array to point to, since C++ does not allow an empty
    // one, so the table is a null pointer with count 0.
    if (script.resources.empty()) {
        out += "const platform::ResourceTable& platform::program_resources()\n{\n";
        out += "    static const ResourceTable table = {nullptr, 0};\n";
    } else {
        out += "static const platform::ResourceEntry kEntries[] = {\n" + entries + "};\n\n";
        // The function is defined by its qualified name, so its body can use ResourceTable without
        // the platform prefix.
        out += "const platform::ResourceTable& platform::program_resources()\n{\n";
        out +=
            "    static const ResourceTable table = {kEntries, sizeof kEntries / sizeof "
            "kEntries[0]};\n";
    }
    // The table is a static local, so the returned reference stays valid after the call.
    out += "    return table;\n}\n";
    return out;
}

}  // namespace rc
