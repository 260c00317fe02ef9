// SPDX-License-Identifier: MIT
// Processes that the tests start beside the program, and the catalogue's rows by name.
#include "tests/x11/ProgramRun.h"

#include "tests/x11/TestDesk.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/catalogue.h"

// Starts child processes with a chosen environment, set of standard streams, folder and user,
// talks to them over pipes, and ends their process group when the object is destroyed. The
// constructor builds the argument and environment arrays before it forks, so the child only has to
// arrange its descriptors and identity and then execute. hear and read_to_end share m_pending, the
// bytes read but not yet handed out, and m_status keeps the exit status once wait_exit has reaped
// the child. run_to_end combines these steps for a tool with one time limit.
extern char** environ;

namespace tavirune::x11test {

namespace {

// The sanitizers' options reach every child: they belong to the test run, not to a session.
constexpr const char* kSanitizerVariables[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

std::vector<std::string> child_environment(const ChildSetup& setup) {
    Variables variables;
    if (setup.base == Environment::kInherited) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            // The split is at the first '=', so a value may hold more of them: "A=b=c" becomes A
            // with the value "b=c".
            size_t equals = text.find('=');
            if (equals != std::string::npos)
                variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
    } else {
        for (const char* name : kSanitizerVariables) {
            if (const char* value = std::getenv(name))
                variables.emplace_back(name, value);
        }
    }
    // Erasing before adding keeps one entry per name, and the last change wins: A=1 followed by
    // A=2 leaves only A=2.
    for (const auto& [name, value] : setup.environment) {
        std::erase_if(variables, [&](const auto& variable) { return variable.first == name; });
        if (!value.empty())
            variables.emplace_back(name, value);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    return entries;
}

// argv[0] as a path: a bare name is looked up on the child's own PATH.
std::string executable(const std::string& name, const std::vector<std::string>& environment) {
    if (name.find('/') != std::string::npos)
        return name;
    // Used when the child has no PATH entry; the test's own PATH is not consulted.
    std::string path = "/usr/bin:/bin";
    for (const std::string& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0)
            path = entry.substr(5);
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        // An empty entry means the current folder: ":/bin" tries "./name" and then "/bin/name". A
        // trailing colon gives one last empty entry, which is why the loop runs while start equals
        // the size.
        std::string dir = path.substr(start, colon == std::string::npos ? colon : colon - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // execve does no PATH search, so a name returned bare is taken relative to the child's working
    // folder.
    return name;
}

// The result points into the given strings, which must outlive it unchanged; execve needs the null
// at the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const ChildSetup& setup) : m_log(setup.log), m_ending(setup.ending) {
    std::vector<std::string> environment = child_environment(setup);
    std::string binary = executable(setup.argv.empty() ? "" : setup.argv[0], environment);
    std::vector<std::string> args = setup.argv;
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(environment);
    bool pipe_input = setup.pipes == Pipes::kInput || setup.pipes == Pipes::kBoth;
    bool pipe_output = setup.pipes == Pipes::kOutput || setup.pipes == Pipes::kBoth;
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // After a failed pipe m_pid stays -1, and wait_exit then reports 127 at once.
    if ((pipe_input && pipe2(input, O_CLOEXEC) != 0) ||
        (pipe_output && pipe2(output, O_CLOEXEC) != 0))
        return;
    m_pid = fork();
    if (m_pid == 0) {
        setpgid(0, 0);
        int err = open(setup.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int in = pipe_input ? input[0] : open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Sharing err's descriptor gives both streams one file offset, so they don't overwrite
        // each other in the log.
        int out = pipe_output ? output[1]
                  : setup.out_log.empty()
                      ? err
                      : open(setup.out_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in >= 0)
            dup2(in, STDIN_FILENO);
        if (out >= 0)
            dup2(out, STDOUT_FILENO);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        // Nothing else of the test's (its X connections, other children's pipes) leaks in.
        close_range(3, ~0u, 0);
        // The logs are already open, so their relative paths belong to the test's folder, while a
        // relative path to the executable is resolved in the new one.
        if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0)
            _exit(126);
        // The groups and gid must change first, because after setuid the process no longer has the
        // right to change them.
        if (setup.user && (setgroups(0, nullptr) != 0 || setgid(setup.user->gid) != 0 ||
                           setuid(setup.user->uid) != 0))
            _exit(126);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first and end_group can
    // signal it as soon as the constructor returns.
    if (m_pid > 0)
        setpgid(m_pid, m_pid);
    if (pipe_input) {
        // The parent gives up the child's ends; if it kept the writing end of the output, reads
        // would never see the end of the stream.
        close(input[0]);
        m_input = input[1];
    }
    if (pipe_output) {
        close(output[1]);
        m_output = output[0];
    }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& log,
                           const Variables& environment, const std::string& out_log)
    : ChildProcess([&] {
          ChildSetup setup(argv, log);
          setup.environment = environment;
          setup.out_log = out_log;
          return setup;
      }()) {}

ChildProcess::~ChildProcess() {
    close_input();
    if (m_output >= 0)
        close(m_output);
    end_group();
}

void ChildProcess::end_group() {
    if (m_pid <= 0)
        return;
    if (!m_status && m_ending == Ending::kTerminate) {
        kill(-m_pid, SIGTERM);
        // Returns as soon as the child ends, so the five seconds are only the upper bound.
        wait_exit(std::chrono::seconds(5));
    }
    // The whole group, the child's helpers too; a group stays known while a member lives.
    kill(-m_pid, SIGKILL);
    // A child not yet reaped must be waited for here, or it would stay a zombie. One already
    // reaped is skipped, since its pid may belong to another process.
    if (!m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
    if (m_pid <= 0)
        return 127;
    wait_until(
        [&] {
            int status = 0;
            // waitpid delivers a status only once, so it is kept for later calls. Exit code 3
            // gives 3; SIGKILL, signal 9, gives 137.
            if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status.has_value();
        },
        limit);
    return m_status;
}

void ChildProcess::signal(int signal_number) {
    if (m_pid > 0 && !m_status)
        kill(m_pid, signal_number);
}

std::string ChildProcess::log() const {
    std::ifstream in(m_log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ChildProcess::say(const std::string& line) {
    std::string text = line + "\n";
    const char* data = text.data();
    size_t left = text.size();
    // write may take only part of the text, so the loop goes on from where it stopped.
    while (m_input >= 0 && left > 0) {
        ssize_t written = write(m_input, data, left);
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

void ChildProcess::close_input() {
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
}

std::optional<std::string> ChildProcess::hear(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Lines already buffered come first, even with a limit of zero.
        size_t newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_output < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd fd{m_output, POLLIN, 0};
        // A timeout or an interrupted poll returns to the deadline check above.
        if (poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100))) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(m_output, buffer, sizeof buffer);
        // An unfinished last line stays in m_pending, where read_to_end can still fetch it.
        if (got <= 0)
            return std::nullopt;
        m_pending.append(buffer, static_cast<size_t>(got));
    }
}

std::string ChildProcess::read_to_end(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The stream ends only when every process holding its writing end has closed it, helpers
    // included; at the deadline the text so far is returned.
    while (m_output >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{m_output, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got <= 0)
            break;
        m_pending.append(buffer, static_cast<size_t>(got));
    }
    std::string all;
    all.swap(m_pending);
    return all;
}

ToolRun run_to_end(ChildSetup setup, std::chrono::milliseconds limit) {
    setup.pipes = Pipes::kOutput;
    auto start = std::chrono::steady_clock::now();
    ChildProcess child(setup);
    ToolRun run;
    run.output = child.read_to_end(limit);
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // Reading and waiting share the limit: 700 ms spent of 1000 leave 300, and an overrun leaves
    // 0, which still checks the status once.
    run.exit_code = child.wait_exit(std::max(limit - spent, std::chrono::milliseconds(0)));
    return run;
}

int row_named(const char* name) {
    for (int row = 0; row < NUM_ANIMS; ++row) {
        if (std::strcmp(AnimTable[row].lpszName, name) == 0)
            return row;
    }
    return -1;
}

}  // namespace tavirune::x11test
