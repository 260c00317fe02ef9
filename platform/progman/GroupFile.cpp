// SPDX-License-Identifier: MIT
// The stand-in's record of program groups other than Startup, kept in one text file.
#include "platform/progman/GroupFile.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/posix/AtomicFile.h"
#include "platform/Text.h"

namespace platform::progman {

using posix::make_directories;
using posix::write_file_atomically;

namespace {

// Holds groups and items as rows of string fields in memory, one escaped, tab-separated line for
// each on disk. A caller loads first, then looks up or changes rows, and nothing reaches the disk
// until save rewrites the whole file. The first field tells the kinds of row apart, and rows of
// other kinds are carried along from load to save. Lines that start with '#', such as this header,
// are skipped on loading, so of those only the header is written again.
constexpr const char* kHeader = "# Program groups kept by the Program Manager stand-in.";

bool same_name(const std::string& a, const std::string& b) {
    return same_text(a, b);
}

std::string escape_field(const std::string& field) {
    std::string out;
    for (char c : field) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// Undoes escape_field while it splits. Only a raw tab separates fields, since a tab inside a field
// was written as a backslash and a 't'. There is at least one field, and a lone backslash at the
// end of the line is kept as it is.
std::vector<std::string> split_line(const std::string& line) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char next = line[++i];
            // The escaped character is consumed together with its backslash, so two backslashes
            // followed by 't' give one backslash and a plain 't', not a tab.
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

bool GroupFile::load() {
    // Cleared before anything can fail, so records from an earlier load never mix with new ones.
    m_records.clear();
    struct stat st;
    if (stat(m_path.c_str(), &st) != 0)
        return errno == ENOENT;
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        m_records.push_back(split_line(line));
    }
    // Reaching the end of the file also stops getline; only bad() tells a real read error from
    // that.
    return !in.bad();
}

bool GroupFile::save() const {
    size_t slash = m_path.find_last_of('/');
    // A bare file name, or a file directly under the root, has no directory to make.
    if (slash != std::string::npos && slash > 0 && !make_directories(m_path.substr(0, slash)))
        return false;
    std::ostringstream out;
    out << kHeader << '\n';
    for (const auto& record : m_records) {
        for (size_t i = 0; i < record.size(); ++i)
            out << (i ? "\t" : "") << escape_field(record[i]);
        out << '\n';
    }
    return write_file_atomically(m_path, out.str());
}

std::optional<std::string> GroupFile::find_group(const std::string& name) const {
    for (const auto& record : m_records) {
        // The size test comes first because a loaded line may hold fewer fields than its kind
        // needs.
        if (record.size() >= 2 && record[0] == "group" && same_name(record[1], name))
            return record[1];
    }
    return std::nullopt;
}

void GroupFile::add_group(const std::string& name) {
    if (!find_group(name))
        m_records.push_back({"group", name});
}

void GroupFile::put_item(const std::string& group, const std::string& name,
                         const std::vector<std::string>& rest) {
    std::vector<std::string> item = {"item", group, name};
    item.insert(item.end(), rest.begin(), rest.end());
    for (auto& record : m_records) {
        if (record.size() >= 3 && record[0] == "item" && same_name(record[1], group) &&
            same_name(record[2], name)) {
            // Replaced where it stands, so the item keeps its place in the file and takes the new
            // spelling of its name.
            record = std::move(item);
            return;
        }
    }
    m_records.push_back(std::move(item));
}

}  // namespace platform::progman
