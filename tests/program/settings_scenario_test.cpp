// SPDX-License-Identifier: MIT
// The settings file through the real WinMain: read at start, written at every minimise and at
// the end, and the end of the program when the Windows directory cannot be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/winapp.h"
#include "engine/slots.h"
#include "platform/sim/SimDesktop.h"
#include "res/resource.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"

namespace {

namespace fs = std::filesystem;
using platform::sim::SimDesktop;
using namespace tavirune::test;

void ClickOk(SimDesktop& sim) {
    RECT r;
    GetWindowRect(GetDlgItem(MainWindow(), ID_OKBUTTON), &r);
    sim.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

// Without a file every cursor keeps "(default)" and nothing is said; the file appears, all
// zeros, when the program ends.
TEST(SettingsScenario, NoFileAtStartIsNoErrorAndTheEndWritesOne) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = TestDirectory("settings-scenario-no-file");
        sim.set_windows_directory(dir);
        sim.then([&] {
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(Slots[i].iAnim, 0) << "cursor " << i;
            EXPECT_FALSE(fs::exists(SettingsPath(dir)));
            PostMessage(MainWindow(), WM_CLOSE, 0, 0);
        });
        ProgramRun run = RunProgram(sim);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(sim.boxes().empty());
        EXPECT_EQ(ReadBytes(SettingsPath(dir)), std::vector<uint8_t>(14, 0));
    });
}

// Every way of minimising the window writes the file, each time, changed or not; restoring it
// writes nothing.
TEST(SettingsScenario, EveryMinimiseWritesTheFile) {
    struct Case {
        const char* what;
        std::function<void(SimDesktop&)> minimise;
    };
    const Case cases[] = {
        {"CloseWindow", [](SimDesktop&) { CloseWindow(MainWindow()); }},
        {"the OK button", [](SimDesktop& sim) { ClickOk(sim); }},
        {"the minimise command",
         [](SimDesktop&) { SendMessage(MainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            SimDesktop sim;
            std::string dir = TestDirectory("settings-scenario-minimise");
            const std::string file = SettingsPath(dir);
            sim.set_windows_directory(dir);
            for (int round = 0; round < 2; ++round) {
                sim.then([&] {
                    fs::remove(file);
                    OpenIcon(MainWindow());
                });
                sim.pause(100).then([&, round] {
                    EXPECT_FALSE(IsIconic(MainWindow())) << c.what;
                    EXPECT_FALSE(fs::exists(file)) << c.what << ": restoring wrote the file";
                    if (round == 0)
                        PickAnimation(4, 24);
                    c.minimise(sim);
                });
                sim.pause(100).then([&] {
                    EXPECT_TRUE(IsIconic(MainWindow())) << c.what;
                    EXPECT_EQ(ReadBytes(file), SettingsBytes({0, 0, 0, 0, 24, 0, 0})) << c.what;
                });
            }
            sim.then([] { PostMessage(MainWindow(), WM_CLOSE, 0, 0); });
            ProgramRun run = RunProgram(sim);
            EXPECT_EQ(run.exit_code, 0) << c.what;
        });
    }
}

// The Windows directory cannot be had at start: the assertion box, and the program ends there.
TEST(SettingsScenario, NoWindowsDirectoryAtStartEndsTheProgram) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(std::nullopt);
        sim.then([&] { EXPECT_TRUE(sim.answer_box(IDOK)); });
        ProgramRun run = RunProgram(sim);
        ASSERT_TRUE(run.fatal_message.has_value());
        EXPECT_EQ(*run.fatal_message, "ABNORMAL PROGRAM TERMINATION");
        ASSERT_EQ(sim.boxes().size(), 1u);
        const platform::sim::BoxRecord& box = sim.boxes()[0];
        EXPECT_EQ(box.text,
                  "Expression GetWindowsDirectory(pszWindowsDir, _MAX_PATH) != 0, File winapp, "
                  "Line 1169\n");
        EXPECT_EQ(box.caption, "ASSERTION FAILED");
        EXPECT_EQ(box.style, UINT(MB_TASKMODAL | MB_ICONHAND));
        EXPECT_EQ(box.owner, 0);
    });
}
