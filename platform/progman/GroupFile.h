// SPDX-License-Identifier: MIT
// The stand-in's record of program groups other than Startup, kept in one text file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::progman {

// One line per group ("group", name) and per item ("item", group, name, then the rest of
// AddItem's arguments), fields separated by tabs, with backslash, tab, newline and carriage
// return escaped. Group and item names are matched without regard to case.
class GroupFile {
public:
    explicit GroupFile(std::string path) : m_path(std::move(path)) {}

    // Reads the file; a file that does not exist yet is an empty one. Returns false when it
    // exists but cannot be read, so that it is never overwritten blindly.
    bool load();
    // Writes the file back atomically, making its directory when needed.
    bool save() const;

    // The group's name as first stored, or nothing when there is no such group.
    std::optional<std::string> find_group(const std::string& name) const;
    void add_group(const std::string& name);
    // Adds an item to a group, replacing an item of the same name there.
    void put_item(const std::string& group, const std::string& name,
                  const std::vector<std::string>& rest);

    const std::vector<std::vector<std::string>>& records() const { return m_records; }

private:
    std::string m_path;
    std::vector<std::vector<std::string>> m_records;
};

}  // namespace platform::progman
