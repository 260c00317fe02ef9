// SPDX-License-Identifier: MIT
// A private Xvfb server for one test, on a display number that the server picks itself.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/x11/ProgramRun.h"

namespace tavirune::x11test {

class XvfbServer {
public:
    // The Xvfb binary on PATH, or empty when it is not installed.
    static std::string binary();

    // Starts `Xvfb -displayfd ... -nolisten tcp -screen 0 1024x768x24` (without the SECURITY
    // extension), with these further arguments; ok() tells whether it came up within a few
    // seconds.
    explicit XvfbServer(const std::vector<std::string>& extra_arguments = {});
    // Stops the server, if it still runs.
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !m_display.empty(); }
    // ":N"
    const std::string& display() const { return m_display; }
    pid_t pid() const { return m_process ? m_process->pid() : -1; }
    // Kills the server at once, as a crash would.
    void kill_now();

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
};

}  // namespace tavirune::x11test
