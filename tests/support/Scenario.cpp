// SPDX-License-Identifier: MIT
// Running the program, or any code that needs a fresh platform, on the simulated desktop.
#include "tests/support/Scenario.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

// Present when the tests are built with a leak checker; a child ends with _exit, which skips
// the checker's own pass at exit, so the child asks for one itself.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace tavirune::test {

void RunInChild(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        int code = 0;
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "uncaught exception: " << e.what();
        }
        if (&__lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0)
            ADD_FAILURE() << "memory leaked in the child process (see the report above)";
        if (::testing::Test::HasFailure())
            code = 1;
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status))
        << "the child process died (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expectations failed in the child process (see above)";
}

std::string TestDirectory(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TAVIRUNE_TEST_OUTPUT_DIR) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

HWND FindTopLevel(const char* title) {
    return FindWindow(nullptr, title);
}

}  // namespace tavirune::test
