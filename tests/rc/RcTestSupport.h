// SPDX-License-Identifier: MIT
// Helpers shared by the resource compiler tests: scratch directories and lookups in a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

#include "Compiler.h"

namespace rc_test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavirune-rc-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a temporary directory";
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes a file, making its directories; text may hold any bytes.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        std::filesystem::path p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    void write_all(std::initializer_list<std::pair<const char*, const char*>> files) const {
        for (const auto& [name, text] : files)
            write(name, text);
    }

private:
    std::filesystem::path m_path;
};

// Compiles a script that is expected to be correct; a diagnostic fails the test with its text.
inline rc::ResourceScript compile_ok(const std::filesystem::path& script,
                                     rc::CompileOptions options = {}) {
    rc::CompileResult result = rc::compile_script(script, options);
    if (const auto* d = std::get_if<rc::Diagnostic>(&result)) {
        ADD_FAILURE() << "unexpected error: " << d->format();
        return {};
    }
    return std::get<rc::ResourceScript>(std::move(result));
}

// The resource of the given type and name (upper case) or id; nullptr when there is none.
inline const rc::Resource* find(const rc::ResourceScript& s, uint16_t type,
                                const std::string& name) {
    for (const rc::Resource& r : s.resources) {
        if (r.type == type && r.name == name)
            return &r;
    }
    return nullptr;
}

inline const rc::Resource* find(const rc::ResourceScript& s, uint16_t type, uint16_t id) {
    for (const rc::Resource& r : s.resources) {
        if (r.type == type && !r.name && r.id == id)
            return &r;
    }
    return nullptr;
}

}  // namespace rc_test
