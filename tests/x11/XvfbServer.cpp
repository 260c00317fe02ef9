// SPDX-License-Identifier: MIT
// A private Xvfb server for one test, on a display number that the server picks itself.
#include "tests/x11/XvfbServer.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace tavirune::x11test {

std::string XvfbServer::binary() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

XvfbServer::XvfbServer(const std::vector<std::string>& extra_arguments) {
    std::string xvfb = binary();
    if (xvfb.empty())
        return;
    // SECURITY refuses to describe a cursor whose maker has disconnected, and the tests read
    // the cursor on screen after the program has ended.
    std::vector<std::string> argv = {xvfb,      "-displayfd", "1",          "-nolisten",
                                     "tcp",     "-noreset",   "-extension", "SECURITY",
                                     "-screen", "0",          "1024x768x24"};
    argv.insert(argv.end(), extra_arguments.begin(), extra_arguments.end());
    ChildSetup setup(argv, "/dev/null");
    setup.pipes = Pipes::kOutput;
    setup.ending = Ending::kTerminate;
    m_process = std::make_unique<ChildProcess>(setup);
    // The server writes its display number and a newline once it accepts connections.
    std::optional<std::string> number = m_process->hear(std::chrono::seconds(15));
    if (number && !number->empty())
        m_display = ":" + *number;
    else
        kill_now();
}

XvfbServer::~XvfbServer() = default;

void XvfbServer::kill_now() {
    if (!m_process)
        return;
    m_process->signal(SIGKILL);
    m_process->wait_exit(std::chrono::seconds(5));
    m_process.reset();
}

}  // namespace tavirune::x11test
