// Processes that the X11 tests start beside the program (real clients, window managers), and
// the catalogue's rows by name.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavirune::x11test {

// A child process with stderr in a log file, stdout in another one or the same, and some
// variables of the environment set (an empty value unsets one); killed at the end if it
// still runs. argv[0] is the executable's path.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& log,
                 const std::vector<std::pair<std::string, std::string>>& environment = {},
                 const std::string& out_log = "");
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or 128 + the signal that ended it; nothing while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    void signal(int signal_number);
    std::string log() const;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_log;
};

// The catalogue row of this name, or -1.
int row_named(const char* name);

}  // namespace tavirune::x11test
