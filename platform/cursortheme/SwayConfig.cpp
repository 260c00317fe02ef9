// sway's configuration as theme mode needs it.
#include "platform/cursortheme/SwayConfig.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;

std::string variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

// A word expanded as sway's wordexp() does for the paths it includes: a leading ~, and $NAME
// or ${NAME} from the environment. Quotes around the whole word go.
std::string expand(std::string word) {
    if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') &&
        word.back() == word.front())
        word = word.substr(1, word.size() - 2);
    if (word == "~" || word.rfind("~/", 0) == 0)
        word = variable("HOME") + word.substr(1);
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '$' || i + 1 >= word.size()) {
            out += word[i];
            continue;
        }
        size_t start = i + 1;
        size_t end = start;
        bool braced = word[start] == '{';
        if (braced) {
            end = word.find('}', start);
            if (end == std::string::npos) {
                out += word.substr(i);
                break;
            }
            out += variable(word.substr(start + 1, end - start - 1));
            i = end;
            continue;
        }
        while (end < word.size() &&
               (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '_'))
            ++end;
        if (end == start) {
            out += word[i];
            continue;
        }
        out += variable(word.substr(start, end - start));
        i = end - 1;
    }
    return out;
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

std::string sway_config_text(const std::string& reply) {
    size_t key = reply.find("\"config\"");
    if (key == std::string::npos)
        return "";
    size_t quote = reply.find('"', reply.find(':', key + 8));
    if (quote == std::string::npos)
        return "";
    std::string text;
    for (size_t i = quote + 1; i < reply.size(); ++i) {
        char c = reply[i];
        if (c == '"')
            return text;
        if (c != '\\' || i + 1 >= reply.size()) {
            text += c;
            continue;
        }
        char e = reply[++i];
        switch (e) {
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case 'b':
            case 'f':
                break;
            case 'u':
                // Outside ASCII a path of ours never needs it; a character stands in.
                if (i + 4 < reply.size()) {
                    unsigned code = static_cast<unsigned>(
                        std::strtoul(reply.substr(i + 1, 4).c_str(), nullptr, 16));
                    text += code < 0x80 ? static_cast<char>(code) : '?';
                    i += 4;
                }
                break;
            default:
                text += e;  // \" \\ \/
                break;
        }
    }
    return "";
}

bool sway_includes(const std::string& config, const std::string& file,
                   const std::vector<std::string>& config_dirs) {
    std::stringstream lines(config);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream words(line);
        std::string command;
        words >> command;
        if (command != "include")
            continue;
        std::string rest;
        std::getline(words, rest);
        size_t begin = rest.find_first_not_of(" \t");
        size_t end = rest.find_last_not_of(" \t\r");
        if (begin == std::string::npos)
            continue;
        fs::path path(expand(rest.substr(begin, end - begin + 1)));
        if (path.is_absolute()) {
            if (same_file(path, file))
                return true;
            continue;
        }
        for (const std::string& dir : config_dirs) {
            if (same_file(fs::path(dir) / path, file))
                return true;
        }
    }
    return false;
}

std::vector<std::string> sway_config_dirs() {
    std::vector<std::string> dirs;
    std::string home = variable("HOME");
    std::string config_home = variable("XDG_CONFIG_HOME");
    if (config_home.empty() && !home.empty())
        config_home = home + "/.config";
    if (!home.empty())
        dirs.push_back(home + "/.sway");
    if (!config_home.empty())
        dirs.push_back(config_home + "/sway");
    dirs.push_back("/etc/sway");
    return dirs;
}

std::string sway_include_theme(const std::string& text) {
    std::stringstream words(text);
    std::string word;
    while (words >> word) {
        if (word == "xcursor_theme") {
            std::string theme;
            words >> theme;
            return theme;
        }
    }
    return "";
}

}  // namespace platform::cursortheme
