// SPDX-License-Identifier: MIT
// Runs a desktop's own command-line tool: an argument vector, never a shell. And a job of the
// program's own that may wait on such tools, run beside the program's loop in a process of its
// own.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace platform::posix {

struct ToolResult {
    bool ran = false;        // the program was found and ended by itself in time
    bool timed_out = false;  // it was still running at the limit, and was ended
    int exit_code = -1;      // its exit code when it ran
    std::string output;      // what it wrote to its standard output (the first kMaxToolOutput)
    bool ok() const { return ran && exit_code == 0; }
};

// What a tool may write to its standard output that is kept; the rest is read and dropped.
constexpr size_t kMaxToolOutput = 256 * 1024;

// What a tool gets besides its arguments.
struct ToolOptions {
    std::vector<std::string> environment;  // "NAME=value", over ours
    std::string input;                     // its standard input, whole
};

// Runs argv[0] (looked up on PATH) with these arguments, its standard input empty, its
// standard output collected, its standard error left as ours. It runs in a process group of
// its own, under a small keeper process that ends the whole group when this process ends,
// however it ends (a SIGKILL too). At timeout_ms, whether it is still running or has ended
// leaving something of its group behind, the whole group is killed, so a call never takes much
// longer than the limit. Nothing from this process but the three standard streams reaches it.
ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms = 5000);
// The same, with these variables in its environment and this text as its standard input.
ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms,
                    const ToolOptions& options);

// While *flag is non-zero (a signal came that the program has not taken yet), no tool starts
// and a running one is ended at once, so that the program can go on to end itself.
void end_tools_on(const volatile sig_atomic_t* flag);

// Whether a program of this name is on PATH.
bool tool_on_path(const std::string& name);

// Opens /dev/null on whichever of the standard descriptors 0, 1 and 2 is closed (a launcher
// or a script may start the program so), before anything else takes those numbers: a pipe
// made later would otherwise become a tool's standard input or output.
void open_standard_streams();

// A job run in a child process beside the program's loop: the loop waits on fd() with its
// other descriptors and calls read_ready() when it is readable. The job's text (what the
// function returns) is there once done() is true; a job that died or was ended gives "".
// The child ends when this process ends, however it ends, and so do the tools it runs.
class Job {
public:
    // Starts the function in a child; failed() when no child could be made.
    explicit Job(const std::function<std::string()>& work);
    ~Job();

    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    bool failed() const { return m_pid <= 0; }
    int fd() const { return m_fd; }
    // Reads what has come; true once the job is over (its text complete, the child reaped).
    bool read_ready();
    // Waits until the job is over, at most timeout_ms; true when it is.
    bool wait(int timeout_ms);
    // Ends the job at once (its tools with it) and reaps it.
    void kill_now();
    bool done() const { return m_done; }
    const std::string& text() const { return m_text; }

private:
    void reap(bool kill_first);

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_done = false;
    std::string m_text;
};

}  // namespace platform::posix
