// Processes that the X11 tests start beside the program, and the catalogue's rows by name.
#include "tests/x11/ProgramRun.h"

#include "tests/x11/TestDesk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/catalogue.h"

namespace tavirune::x11test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& log,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& out_log)
    : m_log(log) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        int out = out_log.empty() ? err : open(out_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            dup2(out, STDOUT_FILENO);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        execv(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
    wait_until(
        [&] {
            int status = 0;
            if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status.has_value();
        },
        limit);
    return m_status;
}

void ChildProcess::signal(int signal_number) {
    kill(m_pid, signal_number);
}

std::string ChildProcess::log() const {
    std::ifstream in(m_log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int row_named(const char* name) {
    for (int row = 0; row < NUM_ANIMS; ++row) {
        if (std::strcmp(AnimTable[row].lpszName, name) == 0)
            return row;
    }
    return -1;
}

}  // namespace tavirune::x11test
