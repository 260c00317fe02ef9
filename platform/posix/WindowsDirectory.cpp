// Where the program's "Windows directory" lives on a POSIX desktop: its per-user config folder.
#include "platform/posix/WindowsDirectory.h"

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

}  // namespace

std::optional<std::string> windows_directory() {
    std::filesystem::path base;
    if (auto config = directory_from("XDG_CONFIG_HOME"))
        base = *config;
    else if (auto home = directory_from("HOME"))
        base = *home / ".config";
    else
        return std::nullopt;
    std::filesystem::path dir = base / "tavirune";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !std::filesystem::is_directory(dir, error))
        return std::nullopt;
    return dir.lexically_normal().string();
}

}  // namespace platform::posix
