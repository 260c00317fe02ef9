// The executable's command line read against a table of options: the option chosen, its
// argument, and the one-line errors for everything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/CommandLine.h"

namespace {

using platform::x11::CommandChoice;
using platform::x11::CommandOption;
using platform::x11::parse_command_line;
using platform::x11::usage_text;

int does_nothing(const std::string&) {
    return 0;
}

const CommandOption kOptions[] = {
    {"--help", nullptr, "show this help and exit", does_nothing},
    {"--restore", nullptr, "put the cursors back and exit", does_nothing},
    {"--write-to", "DIR", "write into DIR and exit", does_nothing},
};

CommandChoice parse(std::vector<const char*> words) {
    words.insert(words.begin(), "tavirune");
    return parse_command_line(kOptions, static_cast<int>(words.size()), words.data());
}

TEST(CommandLine, ChoosesOneOptionWithItsArgument) {
    struct Case {
        std::vector<const char*> words;
        const char* option;  // nullptr: start the program
        std::string argument;
    };
    const Case cases[] = {
        {{}, nullptr, ""},
        {{"--help"}, "--help", ""},
        {{"--restore"}, "--restore", ""},
        {{"--write-to", "out"}, "--write-to", "out"},
        {{"--write-to=out"}, "--write-to", "out"},
        {{"--write-to", "--help"}, "--write-to", "--help"},
        {{"--write-to=a=b"}, "--write-to", "a=b"},
        {{"--write-to="}, "--write-to", ""},
        {{"--write-to", ""}, "--write-to", ""},
    };
    for (const Case& c : cases) {
        CommandChoice choice = parse(c.words);
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        EXPECT_EQ(choice.error, "");
        if (c.option == nullptr) {
            EXPECT_EQ(choice.option, nullptr);
        } else {
            ASSERT_NE(choice.option, nullptr);
            EXPECT_STREQ(choice.option->name, c.option);
        }
        EXPECT_EQ(choice.argument, c.argument);
    }
}

TEST(CommandLine, RefusesWhatItCannotRead) {
    struct Case {
        std::vector<const char*> words;
        std::string error;
    };
    const Case cases[] = {
        {{"--ignored", "arguments"}, "unknown option '--ignored'"},
        {{"-h"}, "unknown option '-h'"},
        {{"--hel"}, "unknown option '--hel'"},
        {{"--"}, "unknown option '--'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-"}, "unexpected argument '-'"},
        {{""}, "unexpected argument ''"},
        {{"--help", "stray"}, "unexpected argument 'stray'"},
        {{"--help", "--restore"}, "one option at a time: '--help', then '--restore'"},
        {{"--help", "--help"}, "one option at a time: '--help', then '--help'"},
        {{"--help=yes"}, "option '--help' takes no argument"},
        {{"--write-to"}, "option '--write-to' needs an argument, DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parse(c.words).error, c.error);
    }
}

TEST(CommandLine, UsageListsEveryOptionInOneColumn) {
    EXPECT_EQ(usage_text(kOptions),
              "Usage: tavirune [OPTION]\n"
              "Animated pictures for the desktop's standard cursors. With no option, Tavirune "
              "starts\n"
              "as an icon on the X display that DISPLAY names.\n"
              "\n"
              "Options:\n"
              "  --help           show this help and exit\n"
              "  --restore        put the cursors back and exit\n"
              "  --write-to DIR   write into DIR and exit\n");
}

}  // namespace
