// SPDX-License-Identifier: MIT
// Runs a desktop's own command-line tool: an argument vector, never a shell; and jobs beside
// the loop.
#include "platform/posix/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "platform/posix/Clock.h"

namespace platform::posix {

namespace {

// Waits for the child until the deadline; whether it ended (its status in *status).
bool reap_until(pid_t pid, int64_t deadline, int* status) {
    for (;;) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        if (monotonic_ms() >= deadline)
            return false;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

const volatile sig_atomic_t* g_end_flag = nullptr;

bool ending() {
    return g_end_flag != nullptr && *g_end_flag != 0;
}

}  // namespace

void end_tools_on(const volatile sig_atomic_t* flag) {
    g_end_flag = flag;
}

bool tool_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

namespace {

// The signals whose handlers the program sets: a child gets their default actions back, and
// nothing blocked.
void default_signals() {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM, SIGCHLD})
        signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The keeper's answer to the end of the process that started it: its whole group goes.
void end_group(int) {
    kill(0, SIGKILL);
}

// The keeper: the leader of the tool's process group, between this process and the tool. It
// lives as long as the tool, and when the process that started it ends (a SIGKILL too), the
// kernel tells it and it ends the group: the tool and whatever the tool started.
[[noreturn]] void keep_tool(char* const* args, int out_fd, int input_fd, const ToolOptions& options,
                            pid_t parent) {
    setpgid(0, 0);
    default_signals();
    struct sigaction action {};
    action.sa_handler = end_group;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the line above.
    if (getppid() != parent)
        end_group(0);
    int in_fd = input_fd >= 0 ? input_fd : open("/dev/null", O_RDONLY);
    // The input may be fd 0 already (the program's own standard input was closed), where dup2
    // would leave it to be closed at the exec.
    if (in_fd == STDIN_FILENO)
        fcntl(in_fd, F_SETFD, 0);
    else if (in_fd >= 0)
        dup2(in_fd, STDIN_FILENO);
    // This process runs no threads, so the environment can be changed after the fork.
    for (const std::string& variable : options.environment) {
        size_t equals = variable.find('=');
        if (equals != std::string::npos)
            setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
    }
    if (out_fd == STDOUT_FILENO)
        fcntl(out_fd, F_SETFD, 0);
    else
        dup2(out_fd, STDOUT_FILENO);
    // The X connection and every other descriptor of ours stay here.
    close_range(3, ~0U, 0);
    pid_t tool = fork();
    if (tool == 0) {
        signal(SIGTERM, SIG_DFL);
        execvp(args[0], args);
        _exit(127);
    }
    // Only the tool holds its output now: the pipe closes when it (and what it started) is done.
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0)
        dup2(quiet, STDOUT_FILENO);
    if (tool < 0)
        _exit(127);
    int status = 0;
    while (waitpid(tool, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

void open_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is this one.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms) {
    return run_tool(argv, timeout_ms, ToolOptions{});
}

ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms,
                    const ToolOptions& options) {
    ToolResult result;
    if (argv.empty() || ending())
        return result;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The input is written whole before the tool starts: a file in memory never blocks, as
    // a pipe would once the text outgrew it.
    int input_fd = -1;
    if (!options.input.empty()) {
        input_fd = memfd_create("tavirune-input", MFD_CLOEXEC);
        const char* text = options.input.data();
        size_t left = options.input.size();
        while (input_fd >= 0 && left > 0) {
            ssize_t wrote = write(input_fd, text, left);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                close(input_fd);
                input_fd = -1;
                break;
            }
            text += wrote;
            left -= static_cast<size_t>(wrote);
        }
        if (input_fd < 0 || lseek(input_fd, 0, SEEK_SET) != 0) {
            if (input_fd >= 0)
                close(input_fd);
            return result;
        }
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        if (input_fd >= 0)
            close(input_fd);
        return result;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        if (input_fd >= 0)
            close(input_fd);
        return result;
    }
    if (pid == 0)
        keep_tool(args.data(), out[1], input_fd, options, parent);
    // Set from both sides: the kill below must find the group whoever runs first.
    setpgid(pid, pid);
    close(out[1]);
    if (input_fd >= 0)
        close(input_fd);

    // One limit for the whole run: its output, its end, and anything it left holding the pipe.
    int64_t deadline = monotonic_ms() + timeout_ms;
    bool open_pipe = true;
    while (open_pipe) {
        int64_t left = deadline - monotonic_ms();
        if (left <= 0 || ending())
            break;
        pollfd fd{out[0], POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left));
        if (ready <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0)
            result.output.append(
                buffer, std::min(static_cast<size_t>(got),
                                 kMaxToolOutput - std::min(kMaxToolOutput, result.output.size())));
        else if (got == 0 || errno != EINTR)
            open_pipe = false;
    }
    close(out[0]);
    int status = 0;
    bool ended = !open_pipe && reap_until(pid, deadline, &status);
    if (!ended) {
        // Still running, or something it started still holds its output: the group goes. The
        // keeper is not reaped yet, so its number still names the group.
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.timed_out = true;
        return result;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 127) {
        result.ran = true;
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

// --- Jobs beside the loop --------------------------------------------------------------------

Job::Job(const std::function<std::string()>& work) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    // What waits in our buffers would be written twice.
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    if (pid == 0) {
        close(out[0]);
        // None of the program's handlers: they would speak for the program.
        default_signals();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        std::string text = work();
        for (size_t at = 0; at < text.size();) {
            ssize_t put = write(out[1], text.data() + at, text.size() - at);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            at += static_cast<size_t>(put);
        }
        std::fflush(nullptr);
        // Nothing of the program's own ending (its exit handlers, its X connection) runs here.
        _exit(0);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    m_pid = pid;
    m_fd = out[0];
}

Job::~Job() {
    kill_now();
}

bool Job::read_ready() {
    if (m_done || m_fd < 0)
        return true;
    for (;;) {
        char buffer[4096];
        ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got > 0) {
            m_text.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return false;
        break;
    }
    reap(false);
    return true;
}

bool Job::wait(int timeout_ms) {
    int64_t deadline = monotonic_ms() + timeout_ms;
    while (!read_ready()) {
        int64_t left = deadline - monotonic_ms();
        if (left <= 0)
            return false;
        pollfd fd{m_fd, POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
    return true;
}

void Job::kill_now() {
    if (!m_done)
        reap(true);
}

void Job::reap(bool kill_first) {
    if (m_pid > 0) {
        if (kill_first) {
            kill(m_pid, SIGKILL);
            m_text.clear();
        }
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A job that died before its end said nothing whole.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            m_text.clear();
    }
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_pid = -1;
    m_done = true;
}

}  // namespace platform::posix
