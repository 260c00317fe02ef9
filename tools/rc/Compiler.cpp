// SPDX-License-Identifier: MIT
// compile_script() and the depfile writer.
#include "Compiler.h"

#include "Parser.h"
#include "Preprocessor.h"

namespace rc {

CompileResult compile_script(const std::filesystem::path& script, const CompileOptions& options) {
    try {
        Preprocessor tokens(options.include_dirs);
        tokens.open(script);
        Parser parser(tokens);
        return parser.parse();
    } catch (const ScriptError& e) {
        return e.diagnostic();
    }
}

namespace {

// Make reads spaces as separators, '#' as a comment and '$' as a variable.
std::string escape_for_make(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        else if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

}  // namespace

std::string write_depfile(const std::string& target, const std::vector<std::string>& inputs) {
    std::string out = escape_for_make(target) + ":";
    for (const std::string& input : inputs)
        out += " \\\n  " + escape_for_make(input);
    out += "\n";
    return out;
}

}  // namespace rc
