// SPDX-License-Identifier: MIT
// A Program Manager that writes down all it is offered and sent.
#include "tests/support/RecordingProgman.h"

namespace tavirune::test {

// Answers DDE conversations and commands from flags a test can set, and logs each one whether
// taken or refused; the test reads the logs through the returned pointer.
std::shared_ptr<RecordingProgman> RecordingProgman::Register(const platform::sim::SimDesktop* sim) {
    auto progman = std::make_shared<RecordingProgman>(sim);
    platform::dde::register_server("PROGMAN", progman);
    return progman;
}

bool RecordingProgman::accept_conversation(const std::string& topic) {
    topics.push_back(topic);
    return accept;
}

bool RecordingProgman::execute(const std::string& topic, const uint8_t* data, size_t size) {
    // The explicit size keeps zero bytes inside or at the end of a command.
    commands.emplace_back(reinterpret_cast<const char*>(data), size);
    command_topics.push_back(topic);
    transactions.push_back(*platform::dde::last_transaction());
    // Without a desktop both box lists stay empty; with one, their entries line up with commands
    // by index.
    if (m_sim != nullptr) {
        boxes_at_command.push_back(m_sim->boxes().size());
        box_open_at_command.push_back(m_sim->open_box() != nullptr);
    }
    size_t number = commands.size();
    // With refused = {false, true}, command 2 fails; command 3 is past the list's end, so
    // accept_execute alone decides.
    return accept_execute && (number > refused.size() || !refused[number - 1]);
}

}  // namespace tavirune::test
