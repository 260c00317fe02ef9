// SPDX-License-Identifier: MIT
// The record of what theme mode changed.
#include "platform/cursortheme/ThemeRecord.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/posix/AtomicFile.h"
#include "platform/Text.h"

namespace platform::cursortheme {

namespace {

// Turns a ThemeRecord into lines of text and back, and supplies the machine and boot names that
// such a record carries. format_record writes the newest form alone; parse_record also reads the
// form that opens with kSecondForm and an older one with neither a first nor a last line of its
// own. Values that may hold spaces or newlines pass through to_hex and from_hex, so they cannot
// break the line structure. One line that parse_record cannot place makes it refuse the whole
// text, so a caller gets a complete record or nothing.
constexpr const char* kFirstLine = "tavirune cursor theme record 3";
// The form before the machine and its boot were named.
constexpr const char* kSecondForm = "tavirune cursor theme record 2";
// Shows that no line is missing: a text cut off right after a folder line still ends in a newline,
// and only the absent last line gives it away.
constexpr const char* kLastLine = "end";

}  // namespace

std::string to_hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a byte from 0x80 up would be negative as a signed char and index before
    // the table. The byte 0xe9 gives 14 and 9, so "e9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> from_hex(const std::string& text) {
    // Empty text passes and gives empty bytes, so a "machine " line with nothing after it reads
    // back as an empty name.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        // Both characters are checked before std::stoi sees them: it would accept a sign or a
        // leading blank, as in "+7", and throw on a pair with no digit.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return out;
}

namespace {

bool all_digits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

}  // namespace

std::string format_record(const ThemeRecord& record) {
    std::string text = std::string(kFirstLine) + "\n";
    text += "machine " + to_hex(record.machine) + "\n";
    text += "boot " + to_hex(record.boot) + "\n";
    text += "pid " + std::to_string(record.pid) + "\n";
    // Written as it is, not in hex: the name must not be empty or hold a newline, or parse_record
    // refuses the record.
    text += "desktop " + record.desktop + "\n";
    // The value in hex: a sway include file has lines of its own.
    text += record.before.state == ThemeSetting::kSet ? "set " + to_hex(record.before.value) + "\n"
                                                      : "unset\n";
    // Must follow the "set" line, since parse_record accepts a theme only once it has the setting,
    // and reading "set" replaces the whole setting.
    if (record.before.state == ThemeSetting::kSet)
        text += "theme " + to_hex(record.before.theme) + "\n";
    for (const std::string& folder : record.folders)
        text += "folder " + to_hex(folder) + "\n";
    return text + kLastLine + "\n";
}

std::optional<ThemeRecord> parse_record(const std::string& text) {
    // Catches a text cut in the middle of its last line, which in the oldest form has no closing
    // line to miss.
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    std::stringstream lines(text);
    std::string line;
    std::getline(lines, line);
    bool third = line == kFirstLine;
    bool current = third || line == kSecondForm;
    // The first line is already data in the oldest form, so reading starts over from the top.
    if (!current)
        lines = std::stringstream(text);
    ThemeRecord record;
    bool have_desktop = false, have_setting = false, ended = false, sway_file = false;
    record.before.state = ThemeSetting::kUnreadable;
    while (std::getline(lines, line)) {
        if (ended)
            return std::nullopt;
        size_t space = line.find(' ');
        std::string word = line.substr(0, space);
        // Only the first space splits, so a desktop name may hold spaces itself; a line without
        // one, such as "unset", is all word.
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        // The earlier form kept values as they were; this one keeps them in hex.
        std::optional<std::string> value = current ? from_hex(rest) : std::optional(rest);
        // A rest that is not hex leaves value empty, and the branches that need it then fall
        // through to the refusal at the end. The pid and desktop branches go by rest instead: "pid
        // 123" is fine although "123" is no whole number of bytes.
        if (current && word == kLastLine && rest.empty()) {
            ended = true;
        } else if (third && word == "machine" && value && record.machine.empty()) {
            record.machine = *value;
        } else if (third && word == "boot" && value && record.boot.empty()) {
            record.boot = *value;
        } else if (current && word == "pid" && all_digits(rest)) {
            record.pid = std::atol(rest.c_str());
        } else if (word == "desktop" && !rest.empty() && !have_desktop) {
            record.desktop = rest;
            have_desktop = true;
        } else if (word == "set" && value && !have_setting) {
            record.before = ThemeSetting::set_to(*value);
            have_setting = true;
        } else if (word == "unset" && rest.empty() && !have_setting) {
            record.before = ThemeSetting::unset();
            have_setting = true;
        } else if (current && word == "theme" && value && have_setting) {
            record.before.theme = *value;
        } else if (word == "folder" && value && !value->empty()) {
            record.folders.push_back(*value);
        } else if (!current && word == "sway-file" && have_setting) {
            // The earlier form kept sway's include file apart, in hex.
            std::optional<std::string> file = from_hex(rest);
            if (!file)
                return std::nullopt;
            // Takes the place of what the "set" or "unset" line gave, with the state now kSet in
            // either case.
            record.before = {ThemeSetting::kSet, *file, ""};
            sway_file = true;
        } else {
            return std::nullopt;
        }
    }
    // Only the desktop and the setting are required of each form; without their lines, pid stays 0
    // and machine, boot and folders stay empty.
    if (!have_desktop || !have_setting || (current && !ended))
        return std::nullopt;
    // There, sway without its include file went by the seat command.
    if (!current && record.desktop == "sway" && !sway_file)
        record.desktop = "sway-seat";
    return record;
}

bool is_our_theme(const std::string& name) {
    // Tavirune-<pid>-<n>
    if (name.rfind("Tavirune-", 0) != 0)
        return false;
    std::string rest = name.substr(9);
    size_t dash = rest.find('-');
    // The split is at the first dash, so a further one lands in the second part and fails:
    // "Tavirune-12-3-4" leaves "3-4", which is not all digits.
    return dash != std::string::npos && all_digits(rest.substr(0, dash)) &&
           all_digits(rest.substr(dash + 1));
}

}  // namespace platform::cursortheme

namespace platform::cursortheme {

std::string this_machine() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero at its end stays and a name that was
    // cut to fit is still terminated.
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

std::string this_boot() {
    // The kernel draws a new id at each boot, which tells a process number of this boot from the
    // same number in an earlier one.
    posix::FileText id = posix::read_regular_file("/proc/sys/kernel/random/boot_id", 256);
    return id.status == posix::FileText::kRead ? std::string(trimmed(id.text)) : "";
}

}  // namespace platform::cursortheme
