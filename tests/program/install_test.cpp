// SPDX-License-Identifier: MIT
// Installing into the Startup group: the commands sent to Program Manager and the boxes shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/winapp.h"
#include "platform/Platform.h"
#include "platform/dde/Ddeml.h"
#include "platform/kernel/Kernel.h"
#include "platform/progman/ProgmanStandIn.h"
#include "platform/sim/SimDesktop.h"
#include "store/install.h"
#include "tests/support/RecordingProgman.h"

namespace {

namespace dde = platform::dde;
using tavirune::test::RecordingProgman;

// These texts are compared byte for byte with what the recording server received, so any change in
// spacing, quoting or case in the sent commands fails the tests.
const std::string kCreateGroup = "[CreateGroup(\"Startup\")]";
const std::string kShowGroup = "[ShowGroup(\"Startup\",1)]";

// The zeros become part of the string's length, so comparing with a recorded command also checks
// how many bytes were sent, not just the text up to the first zero.
std::string with_zeros(const std::string& text) {
    return text + std::string(2, '\0');
}

// The argument goes in exactly as given: a case that expects quotes around the path must put them
// into the argument itself.
std::string add_item(const std::string& argument) {
    return "[AddItem(" + argument + ",\"Tavirune\",,,,,,,1)]";
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Runs the installation on the simulated desktop, with a window to own its boxes and a user
// who presses OK in every box that opens.
class InstallTest : public ::testing::Test {
protected:
    // DDE state is reset before the platform starts, so nothing left by an earlier test is
    // counted. A failed ASSERT here skips the test body.
    void SetUp() override {
        dde::reset();
        platform::start(sim);
        // hInst is not a member of the fixture but a variable of the program, filled in here
        // because these tests call the installation directly.
        hInst = platform::kernel::program_instance();
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = hInst;
        wc.lpszClassName = "InstallTestOwner";
        ASSERT_NE(RegisterClass(&wc), 0);
        hwnd = CreateWindow("InstallTestOwner", "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                            10, 10, 200, 100, 0, 0, hInst, nullptr);
        ASSERT_NE(hwnd, 0);
        progman = RecordingProgman::Register(&sim);
        // Taken last, so that expect_released() compares against whatever the set-up itself left
        // alive.
        proc_instances_before = platform::kernel::live_proc_instances();
    }
    // Runs in the reverse order of SetUp: the window goes while the platform is still running, and
    // the DDE state is cleared last.
    void TearDown() override {
        DestroyWindow(hwnd);
        platform::stop();
        dde::reset();
    }

    void install(const std::string& module_path) {
        sim.set_module_path(module_path);
        // The box list grows through the whole test. Remembering its length before the
        // installation lets box_texts() return only the boxes of the latest one.
        first_box = sim.boxes().size();
        // An answer for every box there can be; those not needed stay in the script, where they
        // find no box open or answer a later installation's.
        for (int i = 0; i < 4; ++i)
            sim.then([this] { sim.answer_box(IDOK); });
        InstallInStartup(hwnd, hInst);
    }

    // The texts of the boxes the last installation showed, each checked for its caption,
    // style and owner, and for having been closed.
    std::vector<std::string> box_texts() {
        std::vector<std::string> texts;
        for (size_t i = first_box; i < sim.boxes().size(); ++i) {
            const platform::sim::BoxRecord& box = sim.boxes()[i];
            EXPECT_EQ(box.caption, "Install Tavirune");
            EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONHAND));
            EXPECT_EQ(box.owner, hwnd);
            EXPECT_FALSE(box.open);
            texts.push_back(box.text);
        }
        return texts;
    }

    // The DDE counts must be zero, but procedure instances only have to return to the number found
    // in SetUp. These are live totals, so one call after several installations covers them all.
    void expect_released() {
        EXPECT_EQ(dde::live_conversations(), 0u);
        EXPECT_EQ(dde::live_string_handles(), 0u);
        EXPECT_EQ(dde::live_instances(), 0u);
        EXPECT_EQ(platform::kernel::live_proc_instances(), proc_instances_before);
    }

    // The platform and the recording server are given this object's address. It is declared before
    // progman, so it is destroyed after it.
    platform::sim::SimDesktop sim;
    HWND hwnd = 0;
    std::shared_ptr<RecordingProgman> progman;
    int proc_instances_before = 0;
    size_t first_box = 0;
};

TEST_F(InstallTest, SendsTheThreeCommandsAndShowsNothingOnSuccess) {
    install("C:\\TOOLS\\PROG.EXE");

    EXPECT_TRUE(box_texts().empty());
    // A single entry means that one conversation carried all three commands.
    EXPECT_EQ(progman->topics, std::vector<std::string>{"PROGMAN"});
    // Each command goes with its zero and one more; the first is 24 characters, 26 bytes.
    const std::vector<std::string> expected = {with_zeros(kCreateGroup), with_zeros(kShowGroup),
                                               with_zeros(add_item("C:\\TOOLS\\PROG.EXE"))};
    EXPECT_EQ(progman->commands, expected);
    EXPECT_EQ(progman->commands[0].size(), 26u);
    for (const dde::Transaction& t : progman->transactions) {
        EXPECT_EQ(t.type, XTYP_EXECUTE);
        EXPECT_EQ(t.format, CF_TEXT);
        EXPECT_EQ(t.timeout, 60111u);
        EXPECT_EQ(t.item, 0u);
        EXPECT_FALSE(t.has_result_pointer);
    }
    expect_released();
}

// Each flag in refused belongs to the command at the same position. The first two refusals report
// their number, the third has a text without one, and no refusal stops the later commands.
TEST_F(InstallTest, RefusedCommandsAreReportedInTheirOwnWay) {
    struct Case {
        std::vector<bool> refused;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {{true, false, false}, {"Unable to install, error 1"}},
        {{false, true, false}, {"Unable to install, error 2"}},
        {{true, true, false}, {"Unable to install, error 1", "Unable to install, error 2"}},
        {{false, false, true}, {"Unable to install"}},
        {{true, true, true},
         {"Unable to install, error 1", "Unable to install, error 2", "Unable to install"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.refused));
        // The fixture lives through all the cases, so the records checked below are emptied first;
        // otherwise the size and index checks would see earlier commands.
        progman->commands.clear();
        progman->boxes_at_command.clear();
        progman->box_open_at_command.clear();
        progman->refused = c.refused;

        install("/usr/bin/tavirune");

        EXPECT_EQ(box_texts(), c.boxes);
        // Every command is still sent, each only after the box before it was closed.
        ASSERT_EQ(progman->commands.size(), 3u);
        EXPECT_EQ(progman->commands[2], with_zeros(add_item("/usr/bin/tavirune")));
        // Follows how many boxes should exist when each command arrives. With {true, true, false}
        // the expected counts are first_box, first_box + 1 and first_box + 2. A refusal adds its
        // box only after its own command is checked, so the third one's box is covered by
        // box_texts() alone.
        size_t shown = first_box;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(progman->boxes_at_command[i], shown) << "command " << i + 1;
            EXPECT_FALSE(progman->box_open_at_command[i]) << "command " << i + 1;
            shown += c.refused[i] ? 1 : 0;
        }
        expect_released();
    }
}

// A server that refuses the conversation and a missing server must look the same to the user: one
// box with error 0.
TEST_F(InstallTest, NoConversationSendsNothing) {
    progman->accept = false;
    install("/usr/bin/tavirune");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Unable to install, error 0"});
    EXPECT_TRUE(progman->commands.empty());
    expect_released();

    // With no Program Manager at all, the same.
    dde::unregister_all_servers();
    install("/usr/bin/tavirune");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Unable to install, error 0"});
    expect_released();
}

// Unlike a refused conversation, a failed DDEML initialization shows no box, and no connection is
// tried.
TEST_F(InstallTest, FailedInitializationEndsQuietly) {
    dde::set_initialize_failure(DMLERR_DLL_NOT_INITIALIZED);
    install("/usr/bin/tavirune");
    EXPECT_TRUE(box_texts().empty());
    EXPECT_TRUE(progman->topics.empty());
    expect_released();
}

TEST_F(InstallTest, ModulePathsAreCarriedAsOneArgument) {
    // 5 + 300 + 1 + 40 = 346 characters, with nothing in it that calls for quotes, so it must
    // arrive whole and bare.
    const std::string long_path = "/opt/" + std::string(300, 'd') + "/" + std::string(40, 'f');
    struct Case {
        std::string path;
        std::string argument;
    };
    // A space, parenthesis, comma or square bracket puts the whole path in quotes; a dollar sign,
    // apostrophe or tilde does not.
    const Case cases[] = {
        {"/usr/bin/tavirune", "/usr/bin/tavirune"},
        {long_path, long_path},
        {"/opt/My Tools/tavirune", "\"/opt/My Tools/tavirune\""},
        {"/opt/x(86)/tavirune", "\"/opt/x(86)/tavirune\""},
        {"/opt/a,b/tavirune", "\"/opt/a,b/tavirune\""},
        {"/opt/[v2]/tavirune", "\"/opt/[v2]/tavirune\""},
        {"/opt/$it's~/tavirune", "/opt/$it's~/tavirune"},
        // After the long one, so that a stale byte of it would show after the short text.
        {"C:\\TOOLS\\PROG.EXE", "C:\\TOOLS\\PROG.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        progman->commands.clear();
        install(c.path);
        ASSERT_EQ(progman->commands.size(), 3u);
        EXPECT_EQ(progman->commands[2], with_zeros(add_item(c.argument)));
    }
    EXPECT_TRUE(box_texts().empty());
    expect_released();
}

// Quotes delimit the argument, and a path that contains one is turned down before a conversation
// is even opened, hence the empty topics.
TEST_F(InstallTest, APathWithAQuoteIsRefusedBeforeAnythingIsSent) {
    install("/opt/say \"hi\"/tavirune");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Unable to install"});
    EXPECT_TRUE(progman->topics.empty());
    EXPECT_TRUE(progman->commands.empty());
    EXPECT_EQ(dde::last_transaction(), nullptr);
    expect_released();
}

// The whole road: the stand-in makes an autostart entry that starts the program's own file.
TEST_F(InstallTest, InstallsThroughTheStandInIntoAutostart) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/install-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::path root = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards old only
    // tells whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);

    platform::progman::register_stand_in();
    install("/opt/My Tools (x86)/tavirune");

    EXPECT_TRUE(box_texts().empty());
    // If the entry was not written, the stream yields no text and the searches below fail.
    std::ifstream in(root / "autostart" / "tavirune.desktop");
    std::stringstream text;
    text << in.rdbuf();
    // The line breaks on both sides make this match a whole line rather than part of a longer one.
    EXPECT_NE(text.str().find("\nName=Tavirune\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nExec=\"/opt/My Tools (x86)/tavirune\"\n"), std::string::npos)
        << text.str();

    // The checks above are EXPECTs, so a failure still reaches this clean-up; an ASSERT would
    // return early and leave the variable and directory behind. A variable that was unset is
    // removed again, not set to empty.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(root);
}

}  // namespace
