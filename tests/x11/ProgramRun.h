// SPDX-License-Identifier: MIT
// Processes that the tests start beside the program (real clients, window managers, servers,
// compositors, the program itself), and the catalogue's rows by name.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavirune::x11test {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Variables of the test's own process set (or, without a value, unset) for as long as it lives,
// as a session would have them: the functions of a desktop's row read them.
class ScopedVariables {
public:
    explicit ScopedVariables(
        const std::vector<std::pair<std::string, std::optional<std::string>>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace_back(name,
                                 old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            set(name, value);
        }
    }
    ~ScopedVariables() {
        for (const auto& [name, value] : m_saved)
            set(name, value);
    }
    ScopedVariables(const ScopedVariables&) = delete;
    ScopedVariables& operator=(const ScopedVariables&) = delete;

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The environment a child starts from: the test's own, or none at all (a user's session
// given in full; the sanitizers' options of the test's own still pass).
enum class Environment { kInherited, kOnly };
// Which of the child's standard streams are pipes of ours.
enum class Pipes { kNone, kInput, kOutput, kBoth };
// How the child's process group is ended when the child is destroyed while it runs.
enum class Ending { kKill, kTerminate };

// A user for a child that must not run as root (sway refuses to), with that user's group.
struct User {
    uid_t uid;
    gid_t gid;
};
constexpr User kNobody{65534, 65534};

struct ChildSetup {
    ChildSetup(std::vector<std::string> argv_, std::string log_)
        : argv(std::move(argv_)), log(std::move(log_)) {}

    // argv[0]: a path, or a name looked up on PATH (the child's own PATH).
    std::vector<std::string> argv;
    // Standard error, and standard output unless out_log names another file or it is a pipe.
    std::string log;
    std::string out_log;
    // Changes to the environment (an empty value unsets a variable), or with
    // Environment::kOnly the whole environment.
    Variables environment;
    Environment base = Environment::kInherited;
    // Another user to run as, without supplementary groups; the files above are opened first.
    std::optional<User> user;
    Pipes pipes = Pipes::kNone;
    // The working folder; the test's own when empty.
    std::string cwd;
    Ending ending = Ending::kKill;
};

// A child process in a process group of its own, standard input empty unless it is a pipe,
// standard error in a log. When it is destroyed its whole group ends (the program's own
// children, a compositor's helpers), with SIGKILL or, for Ending::kTerminate, SIGTERM first
// and SIGKILL after a few seconds.
class ChildProcess {
public:
    explicit ChildProcess(const ChildSetup& setup);
    ChildProcess(const std::vector<std::string>& argv, const std::string& log,
                 const Variables& environment = {}, const std::string& out_log = "");
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or 128 + the signal that ended it; nothing while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    bool running() { return !wait_exit(std::chrono::milliseconds(0)); }
    // To the child alone, not its group.
    void signal(int signal_number);
    std::string log() const;
    pid_t pid() const { return m_pid; }

    // With a pipe for standard input: writes the line and a newline; closes the input.
    void say(const std::string& line);
    void close_input();
    // With a pipe for standard output: the next line without its newline, or nothing when
    // none comes within the limit or the output ends; everything until it ends.
    std::optional<std::string> hear(std::chrono::milliseconds limit);
    std::string read_to_end(std::chrono::milliseconds limit);

private:
    void end_group();

    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_log;
    Ending m_ending = Ending::kKill;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

// A tool run to its end: its exit code (or 128 + signal; nothing when it did not end within
// the limit) and its standard output.
struct ToolRun {
    std::optional<int> exit_code;
    std::string output;
    bool ok() const { return exit_code == 0; }
};
ToolRun run_to_end(ChildSetup setup, std::chrono::milliseconds limit);

// The catalogue row of this name, or -1.
int row_named(const char* name);

}  // namespace tavirune::x11test
