// SPDX-License-Identifier: MIT
// sway's configuration as theme mode needs it.
#include "platform/cursortheme/SwayConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/posix/WindowsDirectory.h"

#include <fnmatch.h>
#include <glob.h>
#include <strings.h>
#include <wordexp.h>

namespace platform::cursortheme {

namespace {

namespace fs = std::filesystem;

std::string variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

// A line split into arguments as sway splits a command: at blanks outside quotes, brackets
// and escapes; the quotes stay.
std::vector<std::string> sway_arguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_string = false, in_char = false, in_brackets = false, escaped = false;
    auto blank = [](char c) { return std::strchr(" \f\n\r\t\v", c) != nullptr && c != '\0'; };
    for (char c : line) {
        if (!in_string && !in_char && !in_brackets && !escaped && blank(c)) {
            if (!current.empty())
                arguments.push_back(current);
            current.clear();
            continue;
        }
        if (c == '"' && !in_char && !escaped)
            in_string = !in_string;
        else if (c == '\'' && !in_string && !escaped)
            in_char = !in_char;
        else if (c == '[' && !in_string && !in_char && !escaped)
            in_brackets = true;
        else if (c == ']' && !in_string && !in_char && in_brackets && !escaped)
            in_brackets = false;
        escaped = c == '\\' && !escaped;
        current += c;
    }
    if (!current.empty())
        arguments.push_back(current);
    return arguments;
}

// An argument of a configuration line as sway's configuration reader hands it to the command:
// the quotes of one that starts with a quote taken out, then the escapes of quotes and
// backslashes undone.
std::string config_argument(const std::string& argument) {
    std::string unquoted;
    if (!argument.empty() && (argument[0] == '"' || argument[0] == '\'')) {
        bool in_string = false, in_char = false, escaped = false;
        for (char c : argument) {
            if (c == '\'' && !in_string && !escaped) {
                in_char = !in_char;
                continue;
            }
            if (c == '"' && !in_char && !escaped) {
                in_string = !in_string;
                continue;
            }
            escaped = c == '\\' && !escaped;
            unquoted += c;
        }
    } else {
        unquoted = argument;
    }
    std::string value;
    for (size_t i = 0; i < unquoted.size(); ++i) {
        char next = i + 1 < unquoted.size() ? unquoted[i + 1] : '\0';
        if (unquoted[i] == '\\' && (next == '\\' || next == '"' || next == '\'')) {
            value += next;
            ++i;
            continue;
        }
        value += unquoted[i];
    }
    return value;
}

bool is_glob(const std::string& text) {
    return text.find_first_of("*?[") != std::string::npos;
}

// The word with every glob character outside quotes escaped: expanded, it is then the glob
// itself, which can be matched against a file that is not there yet, where an expansion
// would have kept only the files there now.
std::string glob_kept(const std::string& word) {
    std::string out;
    char quote = '\0';
    int braces = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (quote == '\0' && braces == 0 && c == '\\' && i + 1 < word.size()) {
            out += c;
            out += word[++i];
            continue;
        }
        if (braces > 0) {
            braces += c == '{' ? 1 : c == '}' ? -1 : 0;
        } else if (quote != '\0') {
            if (c == quote)
                quote = '\0';
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '$' && i + 1 < word.size() && word[i + 1] == '{') {
            out += c;
            out += word[++i];
            braces = 1;
            continue;
        } else if (c == '*' || c == '?' || c == '[') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The words of a shell word's expansion without command substitution (wordexp fails on one),
// or nothing.
std::vector<std::string> expand_word(const std::string& word) {
    std::vector<std::string> words;
    wordexp_t expansion{};
    if (wordexp(word.c_str(), &expansion, WRDE_NOCMD) != 0)
        return words;
    for (size_t i = 0; i < expansion.we_wordc; ++i)
        words.push_back(expansion.we_wordv[i]);
    wordfree(&expansion);
    return words;
}

std::string single_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    if (a.lexically_normal() == b.lexically_normal())
        return true;
    // A file not there yet, in a folder reached by another path (a linked folder).
    fs::path ca = fs::weakly_canonical(a, ec);
    if (ec)
        return false;
    fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

// Whether path is the file, or a link (through other links) to it, there yet or not.
bool leads_to(fs::path path, const fs::path& file) {
    for (int hops = 0; hops < 40; ++hops) {
        if (same_file(path, file))
            return true;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return false;
        fs::path target = fs::read_symlink(path, ec);
        if (ec)
            return false;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return false;
}

// Whether the glob (an absolute path) takes in the file: as a pattern, whether or not the file
// is there, or through a link it matches now.
bool glob_takes(const std::string& pattern, const fs::path& file) {
    std::string normal = fs::path(pattern).lexically_normal().string();
    constexpr int kFlags = FNM_PATHNAME | FNM_PERIOD;
    if (fnmatch(normal.c_str(), file.lexically_normal().c_str(), kFlags) == 0)
        return true;
    // The same through a folder reached by another path: the pattern's folder and the file's
    // compared as folders, the names as the glob says.
    fs::path folder = fs::path(normal).parent_path();
    if (!is_glob(folder.string()) && same_file(folder, file.parent_path()) &&
        fnmatch(fs::path(normal).filename().c_str(), file.filename().c_str(), kFlags) == 0)
        return true;
    glob_t found{};
    bool takes = false;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc && !takes; ++i)
            takes = leads_to(found.gl_pathv[i], file);
    }
    globfree(&found);
    return takes;
}

// Whether one include line's argument text takes in the file.
bool include_takes(const std::string& text, const fs::path& file,
                   const std::vector<std::string>& config_dirs) {
    std::string word = glob_kept(text);
    std::vector<std::string> patterns = expand_word(word);
    for (const std::string& pattern : patterns) {
        std::vector<std::string> candidates;
        if (!pattern.empty() && pattern[0] == '/') {
            candidates.push_back(pattern);
        } else {
            // sway expands a relative path in the configuration file's folder; it is
            // expanded again after that folder, quoted.
            for (const std::string& dir : config_dirs) {
                for (const std::string& rooted : expand_word(single_quoted(dir) + "/" + word))
                    candidates.push_back(rooted);
            }
        }
        for (const std::string& candidate : candidates) {
            if (is_glob(candidate) ? glob_takes(candidate, file) : leads_to(candidate, file))
                return true;
        }
    }
    return false;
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
        std::vector<std::string> arguments = sway_arguments(line);
        // sway's commands are known whatever their case.
        if (arguments.size() < 2 || strcasecmp(arguments[0].c_str(), "include") != 0)
            continue;
        std::string text;
        for (size_t i = 1; i < arguments.size(); ++i)
            text += (i > 1 ? " " : "") + config_argument(arguments[i]);
        if (include_takes(text, fs::path(file), config_dirs))
            return true;
    }
    return false;
}

std::vector<std::string> sway_config_dirs() {
    std::vector<std::string> dirs;
    std::string home = variable("HOME");
    if (!home.empty())
        dirs.push_back(home + "/.sway");
    if (std::optional<std::string> config = posix::config_home())
        dirs.push_back(*config + "/sway");
    dirs.push_back("/etc/sway");
    return dirs;
}

std::string sway_include_theme(const std::string& text) {
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> arguments = sway_arguments(line);
        for (size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "xcursor_theme")
                return config_argument(arguments[i + 1]);
        }
    }
    return "";
}

namespace {

// Whether sway keeps the name as it is: no variable of its own in it, no control character.
bool plain_name(const std::string& name) {
    if (name.empty() || name.find('$') != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); });
}

}  // namespace

std::optional<std::string> sway_config_word(const std::string& name) {
    if (!plain_name(name))
        return std::nullopt;
    std::string word = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            word += '\\';
        word += c;
    }
    return word + "\"";
}

std::optional<std::string> sway_command_word(const std::string& name) {
    if (!plain_name(name) || name.back() == '\\')
        return std::nullopt;
    bool has_double = name.find('"') != std::string::npos;
    bool has_single = name.find('\'') != std::string::npos;
    if (has_double && has_single)
        return std::nullopt;
    char quote = has_double ? '\'' : '"';
    return quote + name + quote;
}

}  // namespace platform::cursortheme
