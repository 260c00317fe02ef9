// SPDX-License-Identifier: MIT
// The tavirune executable's command line: a table of options, each an action that ends the
// process with its own exit code. With no option the executable starts the program.
#include "platform/x11/CommandLine.h"

#include <algorithm>

namespace platform::x11 {

namespace {

// The match is exact and the first entry of a name wins. The pointer leads into the caller's
// table, so that table must outlive the choice made from it.
const CommandOption* find_option(std::span<const CommandOption> options, const std::string& name) {
    for (const CommandOption& option : options) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

std::string with_argument(const CommandOption& option) {
    return option.argument == nullptr ? std::string(option.name)
                                      : std::string(option.name) + " " + option.argument;
}

}  // namespace

// The caller must look at error before option: a refusal after the option was recognised, such as
// a missing argument, leaves option set as well.
CommandChoice parse_command_line(std::span<const CommandOption> options, int argc,
                                 const char* const* argv) {
    CommandChoice choice;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // "--" ends the options, as for every command; the program takes no other words.
        if (word == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        // A lone "-" is refused here too, and after "--" so is every further word, even a second
        // "--".
        if (options_ended || word.size() < 2 || word[0] != '-') {
            choice.error = "unexpected argument '" + word + "'";
            return choice;
        }
        // Without '=' equals is npos and substr gives the whole word. Only the first '=' splits:
        // "--name=a=b" gives the name "--name" and the argument "a=b".
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const CommandOption* option = find_option(options, name);
        if (option == nullptr) {
            choice.error = "unknown option '" + name + "'";
            return choice;
        }
        // Giving the same option twice is refused as well.
        if (choice.option != nullptr) {
            choice.error = std::string("one option at a time: '") + choice.option->name +
                           "', then '" + option->name + "'";
            return choice;
        }
        choice.option = option;
        if (option->argument == nullptr) {
            if (equals != std::string::npos) {
                choice.error = "option '" + name + "' takes no argument";
                return choice;
            }
        } else if (equals != std::string::npos) {
            choice.argument = word.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like, even "--" or another option's name;
            // the increment keeps the loop from reading it again.
            choice.argument = argv[++i];
        } else {
            choice.error = "option '" + name + "' needs an argument, " + option->argument;
            return choice;
        }
    }
    return choice;
}

std::string usage_text(std::span<const CommandOption> options) {
    size_t width = 0;
    for (const CommandOption& option : options)
        width = std::max(width, with_argument(option).size());
    std::string text =
        "Usage: tavirune [OPTION]\n"
        "Animated pictures for the desktop's standard cursors. With no option,\n"
        "Tavirune starts as an icon on the X display that DISPLAY names.\n"
        "\n"
        "Options:\n";
    for (const CommandOption& option : options) {
        std::string left = with_argument(option);
        // width is the longest left column, so the subtraction cannot wrap below zero. With
        // "--restore DIR" (13) as the longest, "--help" (6) gets 10 spaces and the longest itself
        // 3.
        text += "  " + left + std::string(width - left.size() + 3, ' ') + option.summary + "\n";
    }
    return text;
}

}  // namespace platform::x11
