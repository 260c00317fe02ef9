// SPDX-License-Identifier: MIT
// tavirune-rc: compiles a resource script into a C++ source file at build time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <variant>

#include "Compiler.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: tavirune-rc <script.rc> -o <out.cpp> [--depfile <out.d>] [-I <dir>]...";

// Writes beside the final name and renames, so a build never sees half a file.
bool write_atomically(const fs::path& path, const std::string& text) {
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// A failed run leaves no output behind, not even the last good one: otherwise a build that
// ignored the failure would go on with resources that no longer match the script.
int fail(const std::string& message, const fs::path& output, const fs::path& depfile) {
    std::cerr << message << "\n";
    std::error_code ec;
    if (!output.empty())
        fs::remove(output, ec);
    if (!depfile.empty())
        fs::remove(depfile, ec);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path script, output, depfile;
    rc::CompileOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "-o" || arg == "--depfile" || arg == "-I") {
            const char* v = value();
            if (!v)
                return fail(std::string("tavirune-rc: error: ") + arg + " needs a value\n" + kUsage,
                            {}, {});
            if (arg == "-o")
                output = v;
            else if (arg == "--depfile")
                depfile = v;
            else
                options.include_dirs.emplace_back(v);
        } else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0) {
            options.include_dirs.emplace_back(arg.substr(2));
        } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
            script = arg;
        } else {
            return fail("tavirune-rc: error: unexpected argument '" + arg + "'\n" + kUsage, {}, {});
        }
    }
    if (script.empty() || output.empty())
        return fail(std::string("tavirune-rc: error: a script and -o are required\n") + kUsage, {},
                    {});

    rc::CompileResult result = rc::compile_script(script, options);
    if (const auto* error = std::get_if<rc::Diagnostic>(&result))
        return fail(error->format(), output, depfile);
    const auto& compiled = std::get<rc::ResourceScript>(result);

    if (!write_atomically(output, rc::write_cpp(compiled, script.filename().string())))
        return fail("tavirune-rc: error: cannot write '" + output.string() + "'", output, depfile);
    if (!depfile.empty()) {
        // Absolute paths, because the build tool reads them from its own working directory.
        std::vector<std::string> inputs;
        for (const std::string& input : compiled.inputs)
            inputs.push_back(fs::absolute(input).lexically_normal().string());
        if (!write_atomically(depfile, rc::write_depfile(output.string(), inputs)))
            return fail("tavirune-rc: error: cannot write '" + depfile.string() + "'", output,
                        depfile);
    }
    return 0;
}
