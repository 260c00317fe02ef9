// Runs a desktop's own command-line tool: an argument vector, never a shell.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace platform::posix {

struct ToolResult {
    bool ran = false;        // the program was found and ended by itself in time
    bool timed_out = false;  // it was still running at the limit, and was ended
    int exit_code = -1;      // its exit code when it ran
    std::string output;      // what it wrote to its standard output
    bool ok() const { return ran && exit_code == 0; }
};

// What a tool gets besides its arguments.
struct ToolOptions {
    std::vector<std::string> environment;  // "NAME=value", over ours
    std::string input;                     // its standard input, whole
};

// Runs argv[0] (looked up on PATH) with these arguments, its standard input empty, its
// standard output collected, its standard error left as ours. It runs in a process group of
// its own; at timeout_ms, whether it is still running or has ended leaving something of its
// group behind, the whole group is killed, so a call never takes much longer than the limit.
// Nothing from this process but the three standard streams reaches it.
ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms = 5000);
// The same, with these variables in its environment and this text as its standard input.
ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms,
                    const ToolOptions& options);

// While *flag is non-zero (a signal came that the program has not taken yet), no tool starts
// and a running one is ended at once, so that the program can go on to end itself.
void end_tools_on(const volatile sig_atomic_t* flag);

// Whether a program of this name is on PATH.
bool tool_on_path(const std::string& name);

}  // namespace platform::posix
