// SPDX-License-Identifier: MIT
// Reads the bracketed command strings that Program Manager takes in execute transactions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::progman {

struct ExecuteCommand {
    std::string name;
    std::vector<std::string> arguments;
};

// Splits execute data into its commands: `[Name(arg,arg,...)]` one or more times, with
// optional white space around them. An argument is either quoted ("...", which may hold
// commas, parentheses and spaces, but no quote) or bare (up to the next comma or closing
// parenthesis, surrounding spaces trimmed); arguments may be empty. The data may end in
// zero bytes. Returns nothing when the data is not a well-formed list of commands.
std::optional<std::vector<ExecuteCommand>> parse_execute(const uint8_t* data, size_t size);

}  // namespace platform::progman
