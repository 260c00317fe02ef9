// SPDX-License-Identifier: MIT
// The Windows directory on a POSIX desktop: the user's XDG config folder, made when missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/posix/WindowsDirectory.h"
#include "tests/support/Scenario.h"

namespace {

namespace fs = std::filesystem;
using tavirune::test::RunInChild;
using tavirune::test::TestDirectory;

// Sets or, with nullptr, unsets a variable; each test runs in a child, so nothing leaks.
void Env(const char* name, const char* value) {
    if (value == nullptr)
        unsetenv(name);
    else
        setenv(name, value, 1);
}

}  // namespace

TEST(PosixWindowsDirectory, ComesFromXdgConfigHomeOrElseHome) {
    struct Case {
        const char* what;
        std::optional<std::string> xdg;  // relative to the test's directory when not absolute
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    const std::string base = TestDirectory("posix-windows-dir");
    const Case cases[] = {
        {"XDG_CONFIG_HOME wins", base + "/xdg", base + "/home", base + "/xdg/tavirune"},
        {"XDG_CONFIG_HOME unset", std::nullopt, base + "/home", base + "/home/.config/tavirune"},
        {"XDG_CONFIG_HOME empty", "", base + "/home", base + "/home/.config/tavirune"},
        {"XDG_CONFIG_HOME relative, ignored", "relative/xdg", base + "/home",
         base + "/home/.config/tavirune"},
        {"missing parents are made", base + "/a/b/c", std::nullopt, base + "/a/b/c/tavirune"},
        {"neither variable", std::nullopt, std::nullopt, std::nullopt},
        {"both empty", "", "", std::nullopt},
        {"HOME relative", std::nullopt, "home", std::nullopt},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            fs::remove_all(base);
            fs::create_directories(base);
            ASSERT_EQ(chdir(base.c_str()), 0);
            Env("XDG_CONFIG_HOME", c.xdg ? c.xdg->c_str() : nullptr);
            Env("HOME", c.home ? c.home->c_str() : nullptr);
            std::optional<std::string> dir = platform::posix::windows_directory();
            EXPECT_EQ(dir, c.expected) << c.what;
            if (dir) {
                EXPECT_TRUE(fs::is_directory(*dir)) << c.what;
            }
            // A relative variable makes nothing relative to wherever the program was started.
            EXPECT_FALSE(fs::exists(base + "/relative")) << c.what;
        });
    }
}

TEST(PosixWindowsDirectory, AnExistingFolderIsUsedAsItIs) {
    RunInChild([] {
        const std::string base = TestDirectory("posix-windows-dir-existing");
        fs::create_directories(base + "/tavirune");
        std::ofstream(base + "/tavirune/TAVIRUNE.DAT") << "keep";
        Env("XDG_CONFIG_HOME", (base + "/").c_str());
        EXPECT_EQ(platform::posix::windows_directory(), base + "/tavirune");
        std::ifstream in(base + "/tavirune/TAVIRUNE.DAT");
        std::string content;
        in >> content;
        EXPECT_EQ(content, "keep");
    });
}

TEST(PosixWindowsDirectory, NothingWhenTheFolderCannotBeMade) {
    RunInChild([] {
        const std::string base = TestDirectory("posix-windows-dir-blocked");
        // A plain file where the config folder should be: no one, root included, can make a
        // directory inside it.
        std::ofstream(base + "/config") << "not a directory";
        Env("XDG_CONFIG_HOME", (base + "/config").c_str());
        EXPECT_EQ(platform::posix::windows_directory(), std::nullopt);
        // The same when the folder itself is taken by a file.
        fs::create_directories(base + "/xdg");
        std::ofstream(base + "/xdg/tavirune") << "not a directory";
        Env("XDG_CONFIG_HOME", (base + "/xdg").c_str());
        EXPECT_EQ(platform::posix::windows_directory(), std::nullopt);
    });
}

// Nothing comes back with one plain reason for the user: which path, and what is wrong with it.
TEST(PosixWindowsDirectory, SaysWhyThereIsNoFolder) {
    struct Case {
        const char* what;
        const char* file;  // made as a plain file, relative to the test's directory
        const char* xdg;   // relative to the test's directory
        const char* reason;
    };
    const Case cases[] = {
        {"the folder is a file", "xdg/tavirune", "xdg", "/xdg/tavirune is a file, not a directory"},
        {"a parent is a file", "config", "config", "/config is a file, not a directory"},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            const std::string base = TestDirectory("posix-windows-dir-why");
            fs::create_directories(fs::path(base + "/" + c.file).parent_path());
            std::ofstream(base + "/" + c.file) << "not a directory";
            Env("XDG_CONFIG_HOME", (base + "/" + c.xdg).c_str());
            std::string problem;
            EXPECT_EQ(platform::posix::windows_directory(&problem), std::nullopt) << c.what;
            EXPECT_EQ(problem, base + c.reason) << c.what;
            // The plain form says the same on stderr, on one line.
            testing::internal::CaptureStderr();
            EXPECT_EQ(platform::posix::windows_directory(), std::nullopt);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "tavirune: " + base + c.reason + "\n")
                << c.what;
        });
    }
    RunInChild([] {
        Env("XDG_CONFIG_HOME", nullptr);
        Env("HOME", nullptr);
        std::string problem;
        EXPECT_EQ(platform::posix::windows_directory(&problem), std::nullopt);
        EXPECT_NE(problem.find("HOME"), std::string::npos) << problem;
    });
}
