// Runs a desktop's own command-line tool: an argument vector, never a shell.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

struct ToolResult {
    bool ran = false;    // the program was found and ended by itself in time
    int exit_code = -1;  // its exit code when it ran
    std::string output;  // what it wrote to its standard output
    bool ok() const { return ran && exit_code == 0; }
};

// Runs argv[0] (looked up on PATH) with these arguments, its standard input empty, its
// standard output collected, its standard error left as ours. A tool that takes longer than
// timeout_ms is killed. Nothing from this process but the three standard streams reaches it.
ToolResult run_tool(const std::vector<std::string>& argv, int timeout_ms = 5000);

// Whether a program of this name is on PATH.
bool tool_on_path(const std::string& name);

}  // namespace platform::posix
