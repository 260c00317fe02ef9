// SPDX-License-Identifier: MIT
// The DDE management library's client side, with servers that live in this process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace platform::dde {

// A program on the far side of a conversation. Our desktop has no other Win16 programs to
// talk to, so whatever stands in for one registers itself here under its service name.
class Server {
public:
    virtual ~Server() = default;

    // Whether the server takes a conversation on this topic; a refusal makes DdeConnect fail.
    virtual bool accept_conversation(const std::string& topic) = 0;
    // Carries out an execute transaction: exactly the bytes the client handed over, trailing
    // zeros included. Returns whether the server accepted the command.
    virtual bool execute(const std::string& topic, const uint8_t* data, size_t size) = 0;
};

// Makes a server reachable under a service name (matched without regard to case). A second
// registration under the same name replaces the first.
void register_server(const std::string& service, std::shared_ptr<Server> server);
void unregister_all_servers();

// Makes every following DdeInitialize fail with the given error, as a DDEML that cannot
// start would; 0 lets them succeed again.
void set_initialize_failure(UINT error);

// What a client handed to DdeClientTransaction, kept for tests.
struct Transaction {
    HCONV conversation = 0;
    HSZ item = 0;
    UINT format = 0;
    UINT type = 0;
    DWORD timeout = 0;
    bool has_result_pointer = false;
    std::vector<uint8_t> data;
};

// The last transaction asked for, recorded before the server sees it (so a server can look at
// it from inside execute); empty before the first.
const Transaction* last_transaction();

// What is still alive, so tests can see that a client released everything it made.
size_t live_instances();
size_t live_conversations();
size_t live_string_handles();

// Forgets every instance, conversation, string handle, server, hook and recorded
// transaction: a fresh library for the next test.
void reset();

}  // namespace platform::dde
