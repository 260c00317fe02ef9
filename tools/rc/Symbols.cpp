// SPDX-License-Identifier: MIT
// Symbol table and the built-in standard constants.
#include "Symbols.h"

#include <string_view>

#include "Diagnostic.h"

namespace rc {

namespace {

// Turns names into integers for a script, trying the script's own defines first and then a fixed
// table of constants. define refuses a value that differs from the table's, so a define can repeat
// a constant but never shadow it with another number. Names passed over without a value sit in a
// second map, and define and note_skipped together keep a name out of both maps at once.
struct Constant {
    std::string_view name;
    int64_t value;
};

// The first match wins, so names must be unique, though values may repeat: WS_GROUP and
// WS_MINIMIZEBOX are both 0x00020000. In int64_t, 0x80000000 stays positive.
constexpr Constant kBuiltins[] = {
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"DS_MODALFRAME", 0x80},
    {"DS_SETFONT", 0x40},
    {"SS_LEFT", 0},
    {"SS_CENTER", 1},
    {"SS_RIGHT", 2},
    {"SS_ICON", 3},
    {"BS_PUSHBUTTON", 0},
    {"BS_DEFPUSHBUTTON", 1},
    {"LBS_NOTIFY", 1},
    {"LBS_OWNERDRAWFIXED", 0x10},
    {"LBS_MULTICOLUMN", 0x200},
    {"ES_LEFT", 0},
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"MF_STRING", 0},
    {"MF_GRAYED", 1},
    {"MF_DISABLED", 2},
    {"MF_CHECKED", 8},
    {"MF_END", 0x80},
    {"MF_SEPARATOR", 0x800},
};

}  // namespace

// Unknown names give nullopt rather than 0, because 0 is a real value here, as for SS_LEFT.
std::optional<int64_t> builtin_constant(const std::string& name) {
    for (const Constant& c : kBuiltins) {
        if (c.name == name)
            return c.value;
    }
    return std::nullopt;
}

std::optional<int64_t> Symbols::lookup(const std::string& name) const {
    if (auto it = m_defines.find(name); it != m_defines.end())
        return it->second.value;
    return builtin_constant(name);
}

void Symbols::define(const std::string& name, int64_t value, const SourceLocation& where) {
    if (auto it = m_defines.find(name); it != m_defines.end()) {
        const Definition& first = it->second;
        if (first.value != value)
            throw ScriptError(where, name + " is already defined as " +
                                         std::to_string(first.value) + " at " + first.where.file +
                                         ":" + std::to_string(first.where.line));
        // A repeat with the same value changes nothing, so later conflict messages still point at
        // the first definition.
        return;
    }
    // Defining IDOK as 1 passes and is stored; defining it as 5 throws.
    if (auto b = builtin_constant(name); b && *b != value)
        throw ScriptError(where, name + " is a standard constant (" + std::to_string(*b) +
                                     ") and cannot be given another value");
    m_defines.emplace(name, Definition{value, where});
    m_skipped.erase(name);
}

void Symbols::note_skipped(const std::string& name, const SourceLocation& where) {
    // try_emplace keeps the first location when a name is passed over again.
    if (!m_defines.contains(name))
        m_skipped.try_emplace(name, where);
}

std::optional<SourceLocation> Symbols::skipped(const std::string& name) const {
    if (auto it = m_skipped.find(name); it != m_skipped.end())
        return it->second;
    return std::nullopt;
}

}  // namespace rc
