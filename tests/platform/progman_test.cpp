// SPDX-License-Identifier: MIT
// The Program Manager stand-in: its command syntax, autostart entries and its group file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "platform/progman/ExecuteParser.h"
#include "platform/progman/ProgmanStandIn.h"

namespace {

namespace fs = std::filesystem;
using platform::progman::ExecuteCommand;
using platform::progman::parse_execute;
using platform::progman::ProgmanStandIn;

// Passes the pointer and the size separately, so zero bytes inside the text reach parse_execute
// instead of ending the string early.
std::optional<std::vector<ExecuteCommand>> parse(const std::string& text) {
    return parse_execute(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// ---------------------------------------------------------------------------------------
// The command syntax

TEST(ExecuteParser, ReadsCommandsAndTheirArguments) {
    struct Case {
        std::string text;
        std::vector<ExecuteCommand> expected;
    };
    // The explicit 26 keeps the two trailing zeros: the visible text is 24 characters, and
    // building the string without a length would stop at the first zero. Seven commas between
    // "Tavirune" and 1 mean six empty arguments, so that AddItem has nine in all. Quotes protect
    // commas, brackets and parentheses, while spaces around an argument are dropped. "(,)" is two
    // empty arguments, but "()" is none.
    const Case cases[] = {
        {"[CreateGroup(\"Startup\")]", {{"CreateGroup", {"Startup"}}}},
        {std::string("[ShowGroup(\"Startup\",1)]\0\0", 26), {{"ShowGroup", {"Startup", "1"}}}},
        {"[AddItem(C:\\TOOLS\\PROG.EXE,\"Tavirune\",,,,,,,1)]",
         {{"AddItem", {"C:\\TOOLS\\PROG.EXE", "Tavirune", "", "", "", "", "", "", "1"}}}},
        {"[AddItem(\"/opt/a (b), [c]/prog\", Name )]",
         {{"AddItem", {"/opt/a (b), [c]/prog", "Name"}}}},
        {"  [A(x)] [B( spaced out ,\"\")]\r\n[C()]",
         {{"A", {"x"}}, {"B", {"spaced out", ""}}, {"C", {}}}},
        {"[Reload]", {{"Reload", {}}}},
        {"[X(,)]", {{"X", {"", ""}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto commands = parse(c.text);
        // Stops the test here on a refusal, because the lines below dereference the optional.
        ASSERT_TRUE(commands.has_value());
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(commands->size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ((*commands)[i].name, c.expected[i].name);
            EXPECT_EQ((*commands)[i].arguments, c.expected[i].arguments);
        }
    }
}

TEST(ExecuteParser, RefusesWhatIsNotACommandList) {
    // Text without a single command is refused, not returned as an empty list. A quote has to open
    // and close exactly at the ends of its argument, so both "Start"up and Start"up" fail. The
    // last text is 6 + 1 + 6 = 13 bytes: zeros may follow the commands, but nothing may follow a
    // zero.
    const std::string cases[] = {
        "",
        std::string("\0\0", 2),
        "CreateGroup(Startup)",
        "[CreateGroup(Startup)",
        "[CreateGroup(Startup]",
        "[CreateGroup(\"Startup)]",
        "[CreateGroup(\"Start\"up)]",
        "[CreateGroup(Start\"up\")]",
        "[CreateGroup(a(b))]",
        "[(Startup)]",
        "[CreateGroup(Startup)] junk",
        "[CreateGroup(Startup)]]",
        std::string("[A(x)]\0[B(y)]", 13),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse(text).has_value());
    }
}

// ---------------------------------------------------------------------------------------
// The stand-in, with its files in a private temporary home

// Splits an Exec value, as it stands in the file, back into arguments: first the string
// escapes, then the quoting, then the doubled percent signs.
std::vector<std::string> split_exec(const std::string& raw) {
    // First pass, over the whole value: the string escapes go before any quote is looked at,
    // because a backslash that belongs to the quoting is itself escaped in the file.
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            value += raw[i];
            continue;
        }
        // at() throws when the value ends in a lone backslash, so a cut-off escape fails the test
        // instead of reading past the end.
        char next = raw.at(++i);
        value += next == 's'   ? ' '
                 : next == 'n' ? '\n'
                 : next == 't' ? '\t'
                 : next == 'r' ? '\r'
                               : next;
        // Other letters after a backslash are no string escape, so the entry would be malformed
        // even if this helper could still split it.
        EXPECT_TRUE(std::string("sntr\\").find(next) != std::string::npos) << raw;
    }
    // Second pass: cuts the unescaped value into arguments, each either quoted from end to end or
    // entirely bare.
    std::vector<std::string> args;
    size_t i = 0;
    while (i < value.size()) {
        std::string arg;
        if (value[i] == '"') {
            // Steps over the opening quote first, then runs to the first quote that is not
            // escaped.
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\') {
                    // Inside quotes a backslash may stand only before a double quote, backtick,
                    // dollar sign or another backslash. The pair then counts as its second
                    // character, so \$ gives $.
                    EXPECT_TRUE(std::string("\"`$\\").find(value[i + 1]) != std::string::npos);
                    ++i;
                }
                arg += value[i];
            }
            // Reaching the end of the value means that the loop stopped for lack of text, not at a
            // closing quote.
            EXPECT_LT(i, value.size()) << "unclosed quote in " << raw;
            ++i;
        } else {
            for (; i < value.size() && value[i] != ' '; ++i) {
                // A bare argument must not contain characters that are reserved in Exec; a writer
                // that forgets to quote such a path is caught here, even when the split would
                // still give the right text.
                EXPECT_EQ(std::string(" \t\n\"'\\><~|&;$*?#()`").find(value[i]), std::string::npos)
                    << "reserved character outside quotes in " << raw;
                arg += value[i];
            }
        }
        // Third pass, for each argument: %% becomes %, as in /srv/100%%/t%%u, which gives
        // /srv/100%/t%u. A single % would start a field code, and one at the very end is caught
        // too, since the character after it is then the string's terminating zero.
        std::string unpercent;
        for (size_t k = 0; k < arg.size(); ++k) {
            unpercent += arg[k];
            if (arg[k] == '%') {
                EXPECT_EQ(arg[k + 1], '%') << "lone % in " << raw;
                ++k;
            }
        }
        args.push_back(unpercent);
        if (i < value.size()) {
            // Exactly one space separates arguments. Text glued to a closing quote fails here, and
            // a second space would show up as an empty argument.
            EXPECT_EQ(value[i], ' ');
            ++i;
        }
    }
    return args;
}

// Reads in binary so the bytes compare exactly as written. A file that cannot be opened gives an
// empty string, which then fails the caller's checks.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of a key in an entry's text, as written (still escaped).
std::optional<std::string> entry_value(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only the start of the line, so asking for "Exec" does not
        // find the "TryExec=" line.
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

class ProgmanStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/progman-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // All three are saved before any is changed; otherwise TearDown would put the test's own
        // values back.
        save("XDG_CONFIG_HOME");
        save("XDG_DATA_HOME");
        save("HOME");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        autostart = root / "config" / "autostart";
        groups = root / "data" / "tavirune" / "progman-groups";
    }

    void TearDown() override {
        // A variable that was unset before the test is unset again rather than left empty.
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        platform::dde::reset();
        fs::remove_all(root);
    }

    // Copies the value, because a later setenv may invalidate the pointer that getenv returned. An
    // empty optional records that the variable was not set.
    void save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    bool execute(const std::string& text) {
        return standin.execute("PROGMAN", reinterpret_cast<const uint8_t*>(text.data()),
                               text.size());
    }

    // What the program sends: the text, its zero and one more.
    bool install(const std::string& path_argument) {
        // The path goes in as it is: a caller whose path holds parentheses, commas or brackets
        // must bring the quotes along.
        std::string text = "[CreateGroup(\"Startup\")][ShowGroup(\"Startup\",1)][AddItem(" +
                           path_argument + ",\"Tavirune\",,,,,,,1)]";
        return execute(text + std::string(2, '\0'));
    }

    std::vector<std::string> listing(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no particular order, so the names are sorted to compare
        // reliably.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    fs::path autostart;
    fs::path groups;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    ProgmanStandIn standin;
};

TEST_F(ProgmanStandInTest, AcceptsOrRefusesWholeCommandStrings) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"[CreateGroup(\"Startup\")]", true},
        {"[creategroup(STARTUP)] [SHOWGROUP(startup,1)]", true},
        {std::string("[ShowGroup(\"Startup\",1)]\0\0\0", 27), true},
        {"[CreateGroup(Startup)][AddItem(/usr/bin/prog,\"Prog\",,,,,,,1)]", true},
        {"[CreateGroup(Startup)][AddItem(\"/opt/a, (b)/prog\")]", true},
        {"[CreateGroup(Startup)][AddItem(/usr/bin/prog,Prog,,,,,,,1,2)]", false},
        {"[CreateGroup(Startup)][AddItem(/usr/bin/prog,Prog,,x)]", false},
        {"[CreateGroup(Startup)][AddItem(,Prog)]", false},
        {"[CreateGroup()]", false},
        {"[CreateGroup(Startup,path,more)]", false},
        {"[ShowGroup(Startup)]", false},
        {"[ShowGroup(Startup,normal)]", false},
        {"[ShowGroup(NoSuchGroup,1)]", false},
        {"[DeleteGroup(Startup)]", false},
        {"[CreateGroup(Startup)", false},
        {"garbage", false},
        {"[CreateGroup(Startup)][Nonsense()]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(execute(c.text), c.accepted);
    }
}

TEST_F(ProgmanStandInTest, AddItemNeedsAGroupFirst) {
    EXPECT_FALSE(execute("[AddItem(/usr/bin/prog,Prog)]"));
    // A new conversation starts without a group, whatever the last one left.
    EXPECT_TRUE(execute("[ShowGroup(Startup,1)]"));
    EXPECT_TRUE(standin.accept_conversation("PROGMAN"));
    EXPECT_FALSE(execute("[AddItem(/usr/bin/prog,Prog)]"));
    // Neither the refused items nor showing the group may leave a folder behind.
    EXPECT_FALSE(fs::exists(autostart));
}

TEST_F(ProgmanStandInTest, StartupItemBecomesAnAutostartEntry) {
    ASSERT_TRUE(install("/usr/bin/tavirune"));
    // The file name comes from the item's name in lower case, not from the program's path.
    ASSERT_EQ(listing(autostart), std::vector<std::string>{"tavirune.desktop"});
    std::string text = read_file(autostart / "tavirune.desktop");
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    EXPECT_EQ(entry_value(text, "Type"), "Application");
    EXPECT_EQ(entry_value(text, "Name"), "Tavirune");
    EXPECT_EQ(entry_value(text, "Exec"), "/usr/bin/tavirune");
    EXPECT_EQ(entry_value(text, "TryExec"), "/usr/bin/tavirune");
    // The mask keeps only the nine permission bits; the expected mode is 0644.
    EXPECT_EQ(fs::status(autostart / "tavirune.desktop").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // Installing again from elsewhere replaces the entry, and leaves no temporary behind.
    ASSERT_TRUE(install("/opt/tavirune/bin/tavirune"));
    // The item's name is the same, so the entry lands on the same file name: still one file, now
    // with the new path.
    ASSERT_EQ(listing(autostart), std::vector<std::string>{"tavirune.desktop"});
    EXPECT_EQ(entry_value(read_file(autostart / "tavirune.desktop"), "Exec"),
              "/opt/tavirune/bin/tavirune");
    EXPECT_EQ(entry_value(read_file(autostart / "tavirune.desktop"), "TryExec"),
              "/opt/tavirune/bin/tavirune");
}

TEST_F(ProgmanStandInTest, ExecSplitsBackToTheProgramPath) {
    struct Case {
        std::string path;
        std::string argument;  // as it stands in the command
    };
    // The two columns differ only where the command syntax itself needs quotes. Those quotes
    // belong to the command and must not turn up in the path.
    const Case cases[] = {
        {"/usr/bin/tavirune", "/usr/bin/tavirune"},
        {"/opt/my apps/tavirune", "\"/opt/my apps/tavirune\""},
        {"/opt/x(86)/tavirune", "\"/opt/x(86)/tavirune\""},
        {"/home/$USER/bin/tavirune", "/home/$USER/bin/tavirune"},
        {"/srv/100%/t%u", "/srv/100%/t%u"},
        {"/a/`b`/tavirune", "/a/`b`/tavirune"},
        {"C:\\TOOLS\\PROG.EXE", "C:\\TOOLS\\PROG.EXE"},
        {"/it's ~/a&b;c|d*e?f#g<h>/%$`\\x", "\"/it's ~/a&b;c|d*e?f#g<h>/%$`\\x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(install(c.argument));
        auto exec = entry_value(read_file(autostart / "tavirune.desktop"), "Exec");
        ASSERT_TRUE(exec.has_value());
        // Exactly one argument has to come back. Were /opt/my apps/tavirune written without
        // quotes, the split would give two.
        EXPECT_EQ(split_exec(*exec), std::vector<std::string>{c.path}) << *exec;
    }
    // A literal backslash is escaped once for the quoting and again for the string.
    ASSERT_TRUE(install("C:\\TOOLS\\PROG.EXE"));
    // Each backslash of the path stands as four in the file: the quoting makes it two, the string
    // escape doubles those, and the literal here doubles them once more to eight.
    EXPECT_EQ(entry_value(read_file(autostart / "tavirune.desktop"), "Exec"),
              "\"C:\\\\\\\\TOOLS\\\\\\\\PROG.EXE\"");
}

TEST_F(ProgmanStandInTest, EntriesPassTheDesktopFileValidator) {
    const char* validator = "/usr/bin/desktop-file-validate";
    if (!fs::exists(validator))
        GTEST_SKIP() << validator << " is not installed";
    const std::string arguments[] = {"/usr/bin/tavirune", "/srv/100%/t%u",
                                     "\"/opt/my apps/100% $x`y`\\z\"", "C:\\TOOLS\\PROG.EXE"};
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        ASSERT_TRUE(install(argument));
        // The single quotes keep the shell from splitting the path, and 2>&1 brings the error
        // stream into the output shown on failure.
        std::string command =
            std::string(validator) + " '" + (autostart / "tavirune.desktop").string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[256];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, n);
        // pclose waits for the validator and returns its status, so the output has to be read to
        // its end first.
        int status = pclose(pipe);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("error"), std::string::npos) << output;
    }
}

TEST_F(ProgmanStandInTest, NamesNeverBecomeDirectories) {
    ASSERT_TRUE(execute("[CreateGroup(Startup)][AddItem(/usr/bin/x,\"../../Evil Name/..\")]"));
    // Letters are lowered and every other character of this name becomes a dash: six for "../../",
    // one for the space and three for "/..". Without slashes or dots of its own, the name cannot
    // lead out of the autostart folder.
    EXPECT_EQ(listing(autostart), std::vector<std::string>{"------evil-name---.desktop"});
    EXPECT_EQ(listing(root / "config"), std::vector<std::string>{"autostart"});
    // Only the file name is changed; the entry still shows the name as it was sent.
    EXPECT_EQ(entry_value(read_file(autostart / "------evil-name---.desktop"), "Name"),
              "../../Evil Name/..");

    // Without a name the item is called after the program's file.
    ASSERT_TRUE(execute("[CreateGroup(Startup)][AddItem(C:\\TOOLS\\PROG.EXE)]"));
    // The backslash counts as a path separator here, so the name is PROG.EXE, and its dot becomes
    // a dash in the file name.
    EXPECT_EQ(entry_value(read_file(autostart / "prog-exe.desktop"), "Name"), "PROG.EXE");
}

TEST_F(ProgmanStandInTest, RefusesWhenTheEntryCannotBeWritten) {
    // A file where the directory should be.
    fs::create_directories(root / "config");
    // The parent had to be made first, since opening a stream creates the file but no directories.
    std::ofstream(autostart) << "not a directory";
    EXPECT_FALSE(install("/usr/bin/tavirune"));
    // Clears the blocking file, so that the refusals below can come only from the variables.
    fs::remove(autostart);

    // No home for the entry at all.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(install("/usr/bin/tavirune"));
    // A relative base directory is ignored, and so falls back to a home there is not.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_FALSE(install("/usr/bin/tavirune"));

    // With only a home, the entry goes under it.
    setenv("HOME", (root / "home").c_str(), 1);
    // XDG_CONFIG_HOME is still relative at this point, so the entry has to reach .config through
    // HOME.
    EXPECT_TRUE(install("/usr/bin/tavirune"));
    EXPECT_TRUE(fs::exists(root / "home" / ".config" / "autostart" / "tavirune.desktop"));
}

TEST_F(ProgmanStandInTest, OtherGroupsGoToTheGroupFile) {
    ASSERT_TRUE(execute("[CreateGroup(Games)][AddItem(/usr/games/chess,Chess,,,10,20)]"));
    // The name differs from the first only in case, yet it counts as the same item. The new
    // spelling and path replace the old, and the 10 and 20 do not survive.
    ASSERT_TRUE(execute("[CreateGroup(Games)][AddItem(/usr/games/chess2,chess)]"));
    ASSERT_TRUE(execute("[CreateGroup(\"Tab\tGroup\")][AddItem(/bin/a\\b,x\\y)]"));
    EXPECT_FALSE(fs::exists(autostart));

    std::string text = read_file(groups);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with # carry no data, so the comparison leaves them out.
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    // The second Chess replaced the first; tab and backslash are escaped.
    const std::vector<std::string> expected = {
        "group\tGames",
        "item\tGames\tchess\t/usr/games/chess2\t\t\t\t\t\t\t",
        "group\tTab\\tGroup",
        "item\tTab\\tGroup\tx\\\\y\t/bin/a\\\\b\t\t\t\t\t\t\t",
    };
    // An item's line holds its group, name and path, then seven more fields for the rest of
    // AddItem's nine arguments, here all empty. Games has one group line although it was created
    // twice.
    EXPECT_EQ(lines, expected) << text;

    // A later stand-in finds the groups again.
    ProgmanStandIn later;
    // The group is asked for as "games" but the item is filed under the stored spelling, Games.
    // With no name given, it is called go after the last part of its path.
    const std::string show = "[ShowGroup(games,1)][AddItem(/usr/games/go)]";
    EXPECT_TRUE(
        later.execute("PROGMAN", reinterpret_cast<const uint8_t*>(show.data()), show.size()));
    EXPECT_NE(read_file(groups).find("item\tGames\tgo\t/usr/games/go"), std::string::npos);
}

TEST_F(ProgmanStandInTest, AnswersThroughDdeUnderItsServiceName) {
    platform::progman::register_stand_in();
    DWORD id = 0;
    ASSERT_EQ(
        DdeInitialize(
            &id, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return 0; },
            APPCMD_CLIENTONLY, 0),
        DMLERR_NO_ERROR);
    HSZ hszProgman = DdeCreateStringHandle(id, "PROGMAN", CP_WINANSI);
    HSZ hszOther = DdeCreateStringHandle(id, "Other", CP_WINANSI);
    // The service name alone is not enough: a conversation on another topic is refused.
    EXPECT_EQ(DdeConnect(id, hszProgman, hszOther, nullptr), 0u);
    HCONV hconv = DdeConnect(id, hszProgman, hszProgman, nullptr);
    ASSERT_NE(hconv, 0u);

    // The written \0 and the literal's own terminator both count in sizeof, so two zeros follow
    // the text, as in install().
    const char create[] = "[CreateGroup(\"Startup\")]\0";
    EXPECT_NE(DdeClientTransaction(create, sizeof create, hconv, 0, CF_TEXT, XTYP_EXECUTE, 60111,
                                   nullptr),
              0u);
    const char unknown[] = "[Explode()]\0";
    // A refused command string comes back to the client as a zero result, while the conversation
    // itself was accepted.
    EXPECT_EQ(DdeClientTransaction(unknown, sizeof unknown, hconv, 0, CF_TEXT, XTYP_EXECUTE, 60111,
                                   nullptr),
              0u);
    EXPECT_TRUE(DdeUninitialize(id));
}

}  // namespace
