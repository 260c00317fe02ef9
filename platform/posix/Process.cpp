// Runs a desktop's own command-line tool: an argument vector, never a shell.
#include "platform/posix/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace platform::posix {

namespace {

int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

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
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        if (input_fd >= 0)
            close(input_fd);
        return result;
    }
    if (pid == 0) {
        // A group of its own, so that whatever it starts ends with it at the limit.
        setpgid(0, 0);
        int in_fd = input_fd >= 0 ? input_fd : open("/dev/null", O_RDONLY);
        // With our standard input closed, the input may already be fd 0, where dup2 would
        // leave it to be closed at the exec.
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
        dup2(out[1], STDOUT_FILENO);
        // The X connection and every other descriptor of ours stay here.
        close_range(3, ~0U, 0);
        // The tool gets the signals' default actions back, and none of our handlers.
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
            signal(signal_number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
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
        char buffer[512];
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0)
            result.output.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            open_pipe = false;
    }
    close(out[0]);
    int status = 0;
    bool ended = !open_pipe && reap_until(pid, deadline, &status);
    if (!ended) {
        // Still running, or something it started still holds its output: the group goes. The
        // tool is not reaped yet, so its number still names the group.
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

}  // namespace platform::posix
