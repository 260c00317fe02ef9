// SPDX-License-Identifier: MIT
// A Program Manager for desktops that have none: the "PROGMAN" DDE server, whose Startup
// group is the desktop's autostart directory.
#include "platform/progman/ProgmanStandIn.h"

#include <optional>

#include "platform/posix/AtomicFile.h"
#include "platform/posix/WindowsDirectory.h"
#include "platform/progman/DesktopEntry.h"
#include "platform/progman/GroupFile.h"
#include "platform/Text.h"

namespace platform::progman {

using posix::make_directories;
using posix::write_file_atomically;

namespace {

constexpr const char* kServiceName = "PROGMAN";
constexpr const char* kStartupGroup = "Startup";

// AddItem's arguments: command line, name, icon path, icon index, x, y, working directory,
// hot key and the minimise flag.
constexpr size_t kAddItemArgs = 9;

bool same_name(const std::string& a, const std::string& b) {
    return same_text(a, b);
}

bool is_startup(const std::string& group) {
    return same_name(group, kStartupGroup);
}

bool is_integer(const std::string& text) {
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

std::string file_base_name(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool write_autostart_entry(const std::string& name, const std::string& program_path) {
    std::string dir = autostart_directory();
    if (dir.empty() || !is_entry_text(name) || !is_entry_text(program_path))
        return false;
    std::string stem = desktop_file_stem(name);
    if (stem.empty() || !make_directories(dir))
        return false;
    return write_file_atomically(dir + "/" + stem + ".desktop",
                                 autostart_entry(name, program_path));
}

}  // namespace

std::string autostart_directory() {
    std::optional<std::string> base = posix::config_home();
    return base ? *base + "/autostart" : std::string();
}

std::string groups_file_path() {
    std::optional<std::string> base = posix::data_home();
    return base ? *base + "/tavirune/progman-groups" : std::string();
}

void register_stand_in() {
    dde::register_server(kServiceName, std::make_shared<ProgmanStandIn>());
}

bool ProgmanStandIn::accept_conversation(const std::string& topic) {
    if (!same_name(topic, kServiceName))
        return false;
    // Each conversation names its group before adding to it.
    m_current_group.clear();
    return true;
}

bool ProgmanStandIn::execute(const std::string& topic, const uint8_t* data, size_t size) {
    if (!same_name(topic, kServiceName))
        return false;
    auto commands = parse_execute(data, size);
    if (!commands)
        return false;
    // Like Program Manager, the commands run in order and the first failure ends the string;
    // what the earlier ones did stays done.
    for (const ExecuteCommand& command : *commands) {
        if (!run(command))
            return false;
    }
    return true;
}

bool ProgmanStandIn::run(const ExecuteCommand& command) {
    if (same_name(command.name, "CreateGroup"))
        return create_group(command.arguments);
    if (same_name(command.name, "ShowGroup"))
        return show_group(command.arguments);
    if (same_name(command.name, "AddItem"))
        return add_item(command.arguments);
    return false;
}

bool ProgmanStandIn::create_group(const std::vector<std::string>& args) {
    // The second argument names a group file of Program Manager's own; there is none here.
    if (args.empty() || args.size() > 2 || args[0].empty())
        return false;
    if (is_startup(args[0])) {
        m_current_group = kStartupGroup;
        return true;
    }
    std::string path = groups_file_path();
    GroupFile file(path);
    if (path.empty() || !file.load())
        return false;
    // An existing group keeps the spelling it was made with.
    if (std::optional<std::string> existing = file.find_group(args[0])) {
        m_current_group = *existing;
        return true;
    }
    file.add_group(args[0]);
    if (!file.save())
        return false;
    m_current_group = args[0];
    return true;
}

bool ProgmanStandIn::show_group(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0].empty() || !is_integer(args[1]))
        return false;
    if (is_startup(args[0])) {
        m_current_group = kStartupGroup;
        return true;
    }
    std::string path = groups_file_path();
    GroupFile file(path);
    if (path.empty() || !file.load())
        return false;
    std::optional<std::string> existing = file.find_group(args[0]);
    if (!existing)
        return false;
    m_current_group = *existing;
    return true;
}

bool ProgmanStandIn::add_item(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > kAddItemArgs || args[0].empty() || m_current_group.empty())
        return false;
    // Icon index, x, y, hot key and the minimise flag are numbers when they are given.
    for (size_t i : {3, 4, 5, 7, 8}) {
        if (i < args.size() && !args[i].empty() && !is_integer(args[i]))
            return false;
    }
    const std::string& program_path = args[0];
    std::string name = args.size() > 1 && !args[1].empty() ? args[1] : file_base_name(program_path);
    if (name.empty())
        return false;

    if (is_startup(m_current_group))
        return write_autostart_entry(name, program_path);

    std::string path = groups_file_path();
    GroupFile file(path);
    if (path.empty() || !file.load())
        return false;
    std::vector<std::string> rest(args.begin(), args.end());
    rest.resize(kAddItemArgs);
    rest.erase(rest.begin() + 1);  // the name is stored resolved, beside the group
    file.add_group(m_current_group);
    file.put_item(m_current_group, name, rest);
    return file.save();
}

}  // namespace platform::progman
