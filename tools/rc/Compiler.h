// SPDX-License-Identifier: MIT
// The resource compiler's entry points: script to model, model to C++ and depfile text.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "Diagnostic.h"
#include "ResourceScript.h"

namespace rc {

struct CompileOptions {
    std::vector<std::filesystem::path> include_dirs;  // searched after the including file's own
};

// Either the whole script or the first fault in it; the caller must look at which.
using CompileResult = std::variant<ResourceScript, Diagnostic>;

CompileResult compile_script(const std::filesystem::path& script, const CompileOptions& options);

// The generated translation unit, which defines platform::program_resources(). The same
// script always gives the same text; script_name appears only in its opening comment.
std::string write_cpp(const ResourceScript& script, const std::string& script_name);

// A Make rule "target: inputs..." naming every file the script read, for the build system to
// know when to run the compiler again.
std::string write_depfile(const std::string& target, const std::vector<std::string>& inputs);

}  // namespace rc
