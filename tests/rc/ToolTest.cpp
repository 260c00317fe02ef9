// SPDX-License-Identifier: MIT
// The tavirune-rc command: what it leaves on disk, its depfile, its exit code and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "RcTestSupport.h"

using rc_test::TempDir;

namespace {

// Runs the real command through the shell in a scratch directory, then reads back the files and
// messages it leaves. Paths go through quoted() so that spaces survive the shell, and stderr lands
// in a file that each run overwrites. A missing file reads as an empty string here, so tests that
// care about absence ask the file system instead.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with the given arguments and stderr sent to a file; gives its exit status.
int run_tool(const std::string& args, const std::filesystem::path& err) {
    std::string command =
        std::string("'") + TAVIRUNE_RC_TOOL + "' " + args + " 2>'" + err.string() + "'";
    int status = std::system(command.c_str());
    // The value -1 means the shell did not exit normally, and it cannot be mistaken for the 0 or 1
    // the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

TEST(RcTool, WritesSourceAndDepfileTheSameOnEveryRun) {
    TempDir dir;
    dir.write("my res/ids.h", "#define ID_ARROW 5\n");
    // The length is given because the first byte is NUL, which would otherwise end the string at
    // once.
    dir.write("my res/arrow.cur", std::string("\x00\xff", 2));
    auto script = dir.write("my res/app.rc", "#include \"ids.h\"\nID_ARROW CURSOR \"arrow.cur\"\n");
    auto out = dir / "out.cpp";
    auto dep = dir / "out.d";
    std::string args = quoted(script) + " -o " + quoted(out) + " --depfile " + quoted(dep);

    ASSERT_EQ(run_tool(args, dir / "err.txt"), 0) << read(dir / "err.txt");
    const std::string first = read(out);
    EXPECT_NE(first.find("platform::program_resources()"), std::string::npos);
    EXPECT_NE(first.find("0x00, 0xff,"), std::string::npos);
    // Spaces are escaped for Make; every file read is listed.
    const std::string res = (dir / "my\\ res").string();
    // The whole depfile is compared, so the order matters too: script, header, then cursor.
    EXPECT_EQ(read(dep), out.string() + ": \\\n  " + res + "/app.rc \\\n  " + res +
                             "/ids.h \\\n  " + res + "/arrow.cur\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp.tmp"));

    ASSERT_EQ(run_tool(args, dir / "err.txt"), 0);
    EXPECT_EQ(read(out), first);
}

TEST(RcTool, ErrorExitsWithOneAndLeavesNoOutput) {
    TempDir dir;
    auto script = dir.write("bad.rc", "A ICON \"a.ico\"\n");
    // Both outputs exist beforehand, so the checks below prove that a failed run removes old
    // results, which a build could otherwise take for current ones.
    auto out = dir.write("out.cpp", "// left over from an earlier good run\n");
    auto dep = dir.write("out.d", "out.cpp: old\n");

    EXPECT_EQ(run_tool(quoted(script) + " -o " + quoted(out) + " --depfile " + quoted(dep),
                       dir / "err.txt"),
              1);
    EXPECT_EQ(read(dir / "err.txt"), script.string() + ":1: error: cannot open file 'a.ico'\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(dep));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp.tmp"));
}

TEST(RcTool, UsageErrorsExitWithOne) {
    TempDir dir;
    auto script = dir.write("ok.rc", "");
    EXPECT_EQ(run_tool(quoted(script), dir / "err.txt"), 1);  // no -o
    EXPECT_NE(read(dir / "err.txt").find("usage: tavirune-rc"), std::string::npos);
    // Script and output are both given this time, leaving the unknown option as the only cause of
    // failure.
    EXPECT_EQ(
        run_tool(quoted(script) + " -o " + quoted(dir / "o.cpp") + " --bogus", dir / "err.txt"), 1);
    EXPECT_NE(read(dir / "err.txt").find("unexpected argument '--bogus'"), std::string::npos);
}

}  // namespace
