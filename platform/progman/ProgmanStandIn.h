// SPDX-License-Identifier: MIT
// A Program Manager for desktops that have none: the "PROGMAN" DDE server, whose Startup
// group is the desktop's autostart directory.
#pragma once

#include <string>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "platform/progman/ExecuteParser.h"

namespace platform::progman {

// Takes conversations on the topic "PROGMAN" and carries out CreateGroup, ShowGroup and
// AddItem. An item added to the Startup group becomes an autostart entry; the other groups
// and their items are kept in a file of the stand-in's own.
class ProgmanStandIn : public dde::Server {
public:
    bool accept_conversation(const std::string& topic) override;
    bool execute(const std::string& topic, const uint8_t* data, size_t size) override;

private:
    bool run(const ExecuteCommand& command);
    bool create_group(const std::vector<std::string>& args);
    bool show_group(const std::vector<std::string>& args);
    bool add_item(const std::vector<std::string>& args);

    // The group that AddItem adds to: the one last created or shown; empty for none.
    std::string m_current_group;
};

// Registers a fresh stand-in under the service name "PROGMAN".
void register_stand_in();

// Where autostart entries go: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart. Empty when
// the environment gives no absolute home for them.
std::string autostart_directory();

// The stand-in's own record of the other groups: $XDG_DATA_HOME/tavirune/progman-groups, or
// under ~/.local/share. Empty when the environment gives no absolute home for it.
std::string groups_file_path();

}  // namespace platform::progman
