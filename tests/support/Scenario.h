// SPDX-License-Identifier: MIT
// Running the program, or any code that needs a fresh platform, on the simulated desktop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/sim/SimDesktop.h"
#include "platform/win16.h"

namespace tavirune::test {

// Runs body in a child process, so that the program's globals start from zero as they do in
// a new process. Failed expectations inside the child fail the calling test.
void RunInChild(const std::function<void()>& body);

struct ProgramRun {
    int exit_code = -1;
    bool script_exhausted = false;
    std::optional<std::string> fatal_message;
};

// Starts the platform on the simulated desktop and runs the program's WinMain until it
// returns, the script runs out, or the program exits fatally. The platform stays up
// afterwards so the test can look at what is left (stop_platform() ends it).
ProgramRun RunProgram(platform::sim::SimDesktop& sim, int nCmdShow = SW_SHOWMINNOACTIVE);
void stop_platform();

// A private directory under the build tree for one test's files.
std::string TestDirectory(const std::string& name);

// The top-level window with this title, or 0.
HWND FindTopLevel(const char* title);

}  // namespace tavirune::test
