// SPDX-License-Identifier: MIT
// Where the program's "Windows directory" lives on a POSIX desktop: its per-user config folder.
#include "platform/posix/WindowsDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::posix {

namespace {

// A variable that is unset, empty or relative names no directory: XDG asks for absolute
// paths, and a relative one would depend on wherever the program happened to be started.
std::optional<std::filesystem::path> directory_from(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

// Why dir could not be made: the nearest of it and its parents that is there but is no
// directory, or else the error of the attempt.
std::string why_not_made(const std::filesystem::path& dir, const std::error_code& error) {
    std::error_code ignored;
    for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
        std::filesystem::file_status status = std::filesystem::status(p, ignored);
        if (status.type() == std::filesystem::file_type::not_found) {
            if (p == p.parent_path())
                break;
            continue;
        }
        if (status.type() == std::filesystem::file_type::directory)
            break;
        const char* what =
            status.type() == std::filesystem::file_type::regular ? "a file" : "something else";
        return p.string() + " is " + what + ", not a directory";
    }
    return dir.string() + " cannot be made: " + error.message();
}

// A base folder: the variable's, or the folder under the home folder that XDG names instead.
std::optional<std::string> base_home(const char* variable, const char* under_home) {
    if (auto base = directory_from(variable))
        return base->string();
    if (auto home = directory_from("HOME"))
        return (*home / under_home).string();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> config_home() {
    return base_home("XDG_CONFIG_HOME", ".config");
}

std::optional<std::string> data_home() {
    return base_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> windows_directory(std::string* problem) {
    problem->clear();
    std::optional<std::string> base = config_home();
    if (!base) {
        *problem = "neither XDG_CONFIG_HOME nor HOME names a folder for the settings";
        return std::nullopt;
    }
    std::filesystem::path dir = (std::filesystem::path(*base) / "tavirune").lexically_normal();
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !std::filesystem::is_directory(dir, error)) {
        if (!error)
            error = std::make_error_code(std::errc::not_a_directory);
        *problem = why_not_made(dir, error);
        return std::nullopt;
    }
    return dir.string();
}

std::optional<std::string> windows_directory() {
    // Asked for again and again by one run: the same reason is said once.
    static std::string said;
    std::string problem;
    std::optional<std::string> dir = windows_directory(&problem);
    if (!dir && problem != said) {
        std::fprintf(stderr, "tavirune: %s\n", problem.c_str());
        said = problem;
    }
    return dir;
}

}  // namespace platform::posix
