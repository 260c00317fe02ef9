// SPDX-License-Identifier: MIT
// The tavirune executable's command line: a table of options, each an action that ends the
// process with its own exit code. With no option the executable starts the program.
#pragma once

#include <span>
#include <string>

namespace platform::x11 {

struct CommandOption {
    const char* name;      // "--restore"
    const char* argument;  // the name of its one argument in the usage ("DIR"), or nullptr
    const char* summary;   // what it does, for the usage
    // Does what the option asks (with its argument, empty for none) and returns the exit code.
    int (*run)(const std::string& argument);
};

struct CommandChoice {
    const CommandOption* option = nullptr;  // nothing: start the program
    std::string argument;
    std::string error;  // one line on why the command line was refused; empty when it was not
};

// Reads the arguments after the program name: none at all, or one option of the table,
// written "--name", or for an option with an argument "--name ARG" or "--name=ARG" (an empty
// ARG is the option's own to judge).
CommandChoice parse_command_line(std::span<const CommandOption> options, int argc,
                                 const char* const* argv);

// The usage: a synopsis, what running with no option does, and a line for each option.
std::string usage_text(std::span<const CommandOption> options);

}  // namespace platform::x11
