// SPDX-License-Identifier: MIT
// A Program Manager for tests, reachable over DDE under "PROGMAN", that writes down all it is
// offered and sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "platform/sim/SimDesktop.h"

namespace tavirune::test {

class RecordingProgman : public platform::dde::Server {
public:
    // With a desktop, each command also notes the message boxes the desktop has shown by then.
    explicit RecordingProgman(const platform::sim::SimDesktop* sim = nullptr) : m_sim(sim) {}

    // Makes a new one the server named "PROGMAN".
    static std::shared_ptr<RecordingProgman> Register(
        const platform::sim::SimDesktop* sim = nullptr);

    bool accept_conversation(const std::string& topic) override;
    bool execute(const std::string& topic, const uint8_t* data, size_t size) override;

    bool accept = true;          // whether conversations are taken
    bool accept_execute = true;  // whether commands are carried out...
    std::vector<bool> refused;   // ...except these, by command number from 1

    std::vector<std::string> topics;    // of every conversation offered
    std::vector<std::string> commands;  // the bytes of every command, in order
    std::vector<std::string> command_topics;
    std::vector<platform::dde::Transaction> transactions;
    std::vector<size_t> boxes_at_command;   // with a desktop: boxes shown so far
    std::vector<bool> box_open_at_command;  // with a desktop: whether one was open

private:
    const platform::sim::SimDesktop* m_sim;
};

}  // namespace tavirune::test
