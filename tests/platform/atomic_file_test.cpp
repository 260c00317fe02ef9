// SPDX-License-Identifier: MIT
// The platform's safe save and small-file read: what a save replaces (through links, keeping
// the mode), what it refuses, and that a refused or failed save leaves the folder as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/AtomicFile.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"
#include "tests/support/WriteProtection.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::FileText;
using platform::posix::read_regular_file;
using platform::posix::write_file_atomically;
using tavirune::test::RunInChild;
using tavirune::test::TestDirectory;
using tavirune::test::WriteProtection;

void write_text(const std::string& path, const std::string& text, mode_t mode = 0644) {
    tavirune::test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    chmod(path.c_str(), mode);
}

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes = tavirune::test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Everything a folder holds, entry by entry: a link's target, a file's permission bits and
// text, or the kind of anything else; so that "left as it was" is checked whole.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        std::string path = entry.path().string();
        struct stat st {};
        lstat(path.c_str(), &st);
        std::string& what = entries[path.substr(dir.size())];
        if (S_ISLNK(st.st_mode))
            what = "link to " + fs::read_symlink(path).string();
        else if (S_ISREG(st.st_mode))
            what = "file " + std::to_string(st.st_mode & 07777) + ": " + read_text(path);
        else if (S_ISDIR(st.st_mode))
            what = "folder";
        else
            what = "other " + std::to_string(st.st_mode);
    }
    return entries;
}

// At dir/name, the first of a chain of n symbolic links, each naming the next, the last
// naming dir/file.
void make_link_chain(const std::string& dir, const std::string& name, int n) {
    for (int i = 0; i < n; ++i) {
        std::string link = i == 0 ? name : "link" + std::to_string(i);
        std::string next = i + 1 == n ? "file" : "link" + std::to_string(i + 1);
        fs::create_symlink(next, dir + "/" + link);
    }
}

}  // namespace

// The file that the path names gets the new text and keeps its permission bits; links on the
// way stay the links they were.
TEST(AtomicFile, ReplacesTheFileThatThePathNames) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> setup;
        const char* file;  // where the text lands, under the folder
        mode_t mode;       // the file's permission bits afterwards
    };
    const Case cases[] = {
        {"no file before", [](const std::string&) {}, "/target", 0644},
        {"an old private file",
         [](const std::string& dir) { write_text(dir + "/target", "old", 0600); }, "/target", 0600},
        {"a relative link to a relative link, as dotfile managers make them",
         [](const std::string& dir) {
             fs::create_directories(dir + "/dotfiles/conf");
             write_text(dir + "/dotfiles/conf/real", "old", 0640);
             fs::create_symlink("conf/real", dir + "/dotfiles/current");
             fs::create_symlink("dotfiles/current", dir + "/target");
         },
         "/dotfiles/conf/real", 0640},
        {"a link to a file not made yet",
         [](const std::string& dir) {
             fs::create_directories(dir + "/elsewhere");
             fs::create_symlink(dir + "/elsewhere/new", dir + "/target");
         },
         "/elsewhere/new", 0644},
        {"a chain of 40 links, as many as the system follows",
         [](const std::string& dir) {
             write_text(dir + "/file", "old", 0600);
             make_link_chain(dir, "target", 40);
         },
         "/file", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = TestDirectory("atomic-file-replace");
        c.setup(dir);
        std::map<std::string, std::string> before = snapshot(dir);
        std::string problem = "not cleared";
        ASSERT_TRUE(write_file_atomically(dir + "/target", "new text\n", &problem)) << problem;
        EXPECT_EQ(problem, "");
        EXPECT_EQ(read_text(dir + c.file), "new text\n");
        EXPECT_EQ(mode_of(dir + c.file), c.mode);
        // Nothing else changed: no link replaced, no temporary file left.
        std::map<std::string, std::string> after = snapshot(dir);
        after.erase(c.file);
        before.erase(c.file);
        EXPECT_EQ(after, before);
    }
}

// What is at the path, or on the way to it, and may not be replaced: the save says why and
// the folder is left exactly as it was, with no temporary file in it.
TEST(AtomicFile, RefusesWhatItMayNotReplaceAndLeavesItAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> setup;
        const char* problem;            // how the reason starts
        const char* protect = nullptr;  // made impossible to write, under the folder
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& dir) { mkfifo((dir + "/target").c_str(), 0644); },
         "is a FIFO, not a regular file"},
        {"a folder", [](const std::string& dir) { fs::create_directory(dir + "/target"); },
         "is a directory, not a regular file"},
        {"a link to a device",
         [](const std::string& dir) { fs::create_symlink("/dev/null", dir + "/target"); },
         "is a device, not a regular file"},
        // Cut short, such a chain would have its 41st link replaced by a file.
        {"a chain of 41 links",
         [](const std::string& dir) {
             write_text(dir + "/file", "old");
             make_link_chain(dir, "target", 41);
         },
         "leads through more than 40 symbolic links"},
        {"a chain of 80 links",
         [](const std::string& dir) {
             write_text(dir + "/file", "old");
             make_link_chain(dir, "target", 80);
         },
         "leads through more than 40 symbolic links"},
        {"links in a loop",
         [](const std::string& dir) {
             fs::create_symlink("other", dir + "/target");
             fs::create_symlink("target", dir + "/other");
         },
         "leads through more than 40 symbolic links"},
        {"a read-only file", [](const std::string& dir) { write_text(dir + "/target", "old"); },
         "cannot be written: ", "/target"},
        {"a read-only folder", [](const std::string& dir) { write_text(dir + "/target", "old"); },
         "cannot be written: no new file can be made beside it: ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = TestDirectory("atomic-file-refuse");
        c.setup(dir);
        std::optional<WriteProtection> protection;
        if (c.protect != nullptr) {
            protection.emplace(dir + c.protect);
            ASSERT_TRUE(protection->active()) << "could not be made read-only";
        }
        std::map<std::string, std::string> before = snapshot(dir);
        RunInChild([&] {
            // A save that opened the FIFO would wait here, and end the child.
            alarm(30);
            std::string problem;
            EXPECT_FALSE(write_file_atomically(dir + "/target", "new text\n", &problem));
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
            EXPECT_FALSE(write_file_atomically(dir + "/target", "new text\n"));
        });
        EXPECT_EQ(snapshot(dir), before);
    }
}

// The disk fills (here: a file size limit) part of the way through the text: the old file is
// whole and the partial one is gone.
TEST(AtomicFile, AWriteThatFailsPartOfTheWayLeavesTheOldFile) {
    std::string dir = TestDirectory("atomic-file-full");
    write_text(dir + "/target", "old", 0600);
    fs::create_symlink("target", dir + "/link");
    std::map<std::string, std::string> before = snapshot(dir);
    RunInChild([&] {
        // Past the limit a write fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 10;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::string problem;
        EXPECT_FALSE(write_file_atomically(dir + "/link", std::string(100, 'x'), &problem));
        EXPECT_EQ(problem, "could not be written: File too large");
    });
    EXPECT_EQ(snapshot(dir), before);
}

// Nothing but a regular file is opened, so a read never waits; each other thing says what it
// is instead.
TEST(AtomicFile, ReadsARegularFileWholeAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> setup;
        FileText::Status status;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"a regular file", [](const std::string& p) { write_text(p, "four"); }, FileText::kRead,
         "four", ""},
        {"an empty file", [](const std::string& p) { write_text(p, ""); }, FileText::kRead, "", ""},
        {"no file", [](const std::string&) {}, FileText::kMissing, "", "No such file or directory"},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, FileText::kFailed, "",
         "is a FIFO, not a regular file"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, FileText::kFailed, "",
         "is a directory, not a regular file"},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         FileText::kFailed, "", "is a device, not a regular file"},
        {"a file past the limit", [](const std::string& p) { write_text(p, "five!"); },
         FileText::kFailed, "", "is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = TestDirectory("atomic-file-read") + "/file";
        c.setup(path);
        RunInChild([&] {
            alarm(30);
            FileText file = read_regular_file(path, 4);
            EXPECT_EQ(file.status, c.status);
            EXPECT_EQ(file.status == FileText::kRead ? file.text : "", c.text);
            EXPECT_EQ(file.problem, c.problem);
        });
    }
}
