// SPDX-License-Identifier: MIT
// The one kind of failure the compiler reports: a message tied to a place in a script.
#pragma once

#include <stdexcept>
#include <string>

#include "ResourceScript.h"

namespace rc {

struct Diagnostic {
    SourceLocation where;
    std::string message;

    // "file:line: error: message", the form editors and build logs know how to jump to.
    // Line 0 stands for the file as a whole (one that could not be read).
    std::string format() const {
        std::string place = where.file;
        if (where.line > 0)
            place += ":" + std::to_string(where.line);
        return place + ": error: " + message;
    }
};

// Thrown anywhere below compile_script() and caught there: a script error ends the whole run,
// so there is nothing for the intermediate layers to do but unwind.
class ScriptError : public std::runtime_error {
public:
    ScriptError(SourceLocation where, const std::string& message)
        : std::runtime_error(message), m_diagnostic{std::move(where), message} {}

    const Diagnostic& diagnostic() const { return m_diagnostic; }

private:
    Diagnostic m_diagnostic;
};

}  // namespace rc
