// SPDX-License-Identifier: MIT
// The executable's command line read against a table of options: the option chosen, its
// argument, and the one-line errors for everything else; and the real executable's options
// where what they read or write is not as it should be.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/CommandLine.h"
#include "store/settings.h"
#include "tests/support/Scenario.h"
#include "tests/x11/ProgramRun.h"
#include "tests/x11/TestDesk.h"

namespace {

using platform::x11::CommandChoice;
using platform::x11::CommandOption;
using platform::x11::parse_command_line;
using platform::x11::usage_text;
using tavirune::x11test::ChildProcess;
using tavirune::x11test::kPatience;
namespace fs = std::filesystem;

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
        // "--" ends the options.
        {{"--"}, nullptr, ""},
        {{"--help", "--"}, "--help", ""},
        {{"--write-to", "--"}, "--write-to", "--"},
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
        {{"--", "--help"}, "unexpected argument '--help'"},
        {{"--", "--"}, "unexpected argument '--'"},
        {{"---"}, "unknown option '---'"},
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
              "Animated pictures for the desktop's standard cursors. With no option,\n"
              "Tavirune starts as an icon on the X display that DISPLAY names.\n"
              "\n"
              "Options:\n"
              "  --help           show this help and exit\n"
              "  --restore        put the cursors back and exit\n"
              "  --write-to DIR   write into DIR and exit\n");
}

// --- The real executable ---------------------------------------------------------------

// The executable with these arguments, no display, its settings folder under config and its
// standard output into out; stderr goes to log.
std::unique_ptr<ChildProcess> run_tavirune(const std::vector<std::string>& arguments,
                                           const std::string& config, const std::string& log,
                                           const std::string& out) {
    std::vector<std::string> argv = {TAVIRUNE_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(
        argv, log,
        std::vector<std::pair<std::string, std::string>>{
            {"DISPLAY", ""}, {"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", config + "/data"}},
        out);
}

// An option that prints has not done its work when what it prints cannot be written: it says
// so and ends with code 1, where the same run into a file ends with 0.
TEST(TaviruneOptions, OutputThatCannotBeWrittenFailsTheOption) {
    std::string dir = tavirune::test::TestDirectory("x11-command-output");
    const std::vector<std::vector<std::string>> runs = {
        {"--help"}, {"--version"}, {"--export-theme", dir + "/Exported"}};
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments[0]);
        auto full = run_tavirune(arguments, dir + "/config", dir + "/full.log", "/dev/full");
        EXPECT_EQ(full->wait_exit(kPatience), std::optional<int>(1));
        EXPECT_EQ(full->log(), "tavirune: cannot write the output: No space left on device\n");

        auto file = run_tavirune(arguments, dir + "/config", dir + "/file.log", dir + "/out");
        EXPECT_EQ(file->wait_exit(kPatience), std::optional<int>(0));
        EXPECT_EQ(file->log(), "");
        EXPECT_GT(fs::file_size(dir + "/out"), 0u);
    }
}

// --export-theme reads the settings file as the program does: something in its place that is
// no regular file is not opened at all (a FIFO without a writer would wait for ever); the
// export says so in one line and writes the theme with every cursor at "(default)".
TEST(TaviruneOptions, ExportThemeDoesNotWaitOnASettingsFileThatIsNoFile) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "is a FIFO, not a regular file"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         "is a directory, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = tavirune::test::TestDirectory("x11-export-no-file");
        std::string settings = dir + "/config/tavirune/" SETTINGS_FILE_NAME;
        fs::create_directories(dir + "/config/tavirune");
        c.make(settings);
        auto program = run_tavirune({"--export-theme", dir + "/Exported"}, dir + "/config",
                                    dir + "/export.log", dir + "/export.out");
        ASSERT_EQ(program->wait_exit(kPatience), std::optional<int>(0)) << program->log();
        EXPECT_EQ(program->log(), "tavirune: " + settings + " " + c.says +
                                      "; the theme keeps every cursor at \"(default)\"\n");
        std::ifstream out(dir + "/export.out");
        std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        size_t inherited = 0;
        for (size_t at = output.find("the inherited theme's own\n"); at != std::string::npos;
             at = output.find("the inherited theme's own\n", at + 1))
            ++inherited;
        EXPECT_EQ(inherited, 7u) << output;
        EXPECT_TRUE(fs::exists(dir + "/Exported/index.theme"));
    }
}

}  // namespace
