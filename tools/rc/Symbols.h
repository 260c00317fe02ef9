// SPDX-License-Identifier: MIT
// The names a script can use as numbers: its own #defines over a table of standard constants.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ResourceScript.h"

namespace rc {

class Symbols {
public:
    std::optional<int64_t> lookup(const std::string& name) const;

    // Defining a name twice is allowed only with the same value, because a header reached
    // through two includes is read twice; a different value is a real conflict.
    void define(const std::string& name, int64_t value, const SourceLocation& where);

    // A header #define whose value is not an integer is passed over; remembering where lets
    // a later use of the name say why it is unknown.
    void note_skipped(const std::string& name, const SourceLocation& where);
    std::optional<SourceLocation> skipped(const std::string& name) const;

private:
    struct Definition {
        int64_t value;
        SourceLocation where;
    };
    std::map<std::string, Definition> m_defines;
    std::map<std::string, SourceLocation> m_skipped;
};

// The standard window, dialog, control and menu constants, with their classic values.
std::optional<int64_t> builtin_constant(const std::string& name);

}  // namespace rc
