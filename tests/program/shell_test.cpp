// SPDX-License-Identifier: MIT
// The shell on the simulated desktop: start-up, the menus, one copy at a time, the timer's
// absence and the end of the program, all through the real WinMain.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/winapp.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/gdi/Png.h"
#include "platform/kernel/Kernel.h"
#include "platform/sim/SimDesktop.h"
#include "platform/Platform.h"
#include "platform/user/Cursors.h"
#include "platform/user/User.h"
#include "res/resource.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"
#include "ui/controls.h"
#include "ui/pictures.h"

using platform::sim::SimDesktop;
using namespace tavirune::test;

namespace {

// Only queues a step, so a test calls it after its own steps and before RunProgram; queued
// earlier, the close would come ahead of the checks. The message is posted, not sent, so the step
// returns before the program's message loop deals with the close.
void CloseProgram(SimDesktop& sim) {
    sim.then([] { PostMessage(MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); });
}

// Copies the seven 268-byte blocks end to end into one vector of 1876 bytes. Because it is a copy
// and not a set of pointers, a result taken earlier keeps the old bytes and can be compared with a
// later one.
std::vector<uint8_t> ShapeBlocks() {
    std::vector<uint8_t> all;
    for (int i = 0; i < 7; ++i) {
        const uint8_t* block = platform::user::shape_block(i);
        all.insert(all.end(), block, block + 268);
    }
    return all;
}

// A second copy of the program, started while the first one runs. Each copy of a program
// has its own data; here the copies share ours, so the one global the second copy writes
// is put back afterwards.
int StartSecondCopy() {
    HINSTANCE first = hInst;
    // A writable array, because WinMain takes its command line as a non-const char pointer.
    char command_line[] = "--anything at all";
    // The second argument is the previous instance; passing the running program's own instance
    // there is what makes this call a second copy. The call is nested: it runs to its end inside a
    // step of the first copy's script.
    int code = WinMain(platform::kernel::new_instance(), platform::kernel::program_instance(),
                       command_line, SW_SHOWNORMAL);
    hInst = first;
    return code;
}

// Looks the item up by position, not by command id, and keeps the "&" that marks the access key.
// The buffer holds 63 characters and the terminator, and since it starts zeroed, an item that
// yields no text gives an empty string.
std::string MenuText(HMENU menu, int position) {
    char text[64] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

}  // namespace

// The checks sit in a queued step because the window and its menus exist only while RunProgram is
// inside WinMain; what is checked after RunProgram is the state the program leaves behind.
TEST(Shell, StartsMinimisedWithItsMenusAndEndsWithCodeZeroOnClose) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = TestDirectory("shell-start");
        sim.set_windows_directory(dir);
        sim.then([&] {
            HWND hwnd = MainWindow();
            // A failed ASSERT leaves only this step's lambda. The close queued further down still
            // runs, so the program can end.
            ASSERT_NE(hwnd, 0);
            EXPECT_TRUE(IsIconic(hwnd));
            EXPECT_TRUE(IsWindowVisible(hwnd) || IsIconic(hwnd));
            HMENU menu = GetMenu(hwnd);
            ASSERT_EQ(GetMenuItemCount(menu), 2);
            EXPECT_EQ(MenuText(menu, 0), "&Install...");
            EXPECT_EQ(MenuText(menu, 1), "&About...");
            // FALSE asks for the window's own system menu as it stands; TRUE would reset it to the
            // default one and lose the added item.
            HMENU sys = GetSystemMenu(hwnd, FALSE);
            int last = GetMenuItemCount(sys) - 1;
            EXPECT_EQ(GetMenuItemID(sys, last), UINT(IDM_SETTINGS));
            EXPECT_EQ(MenuText(sys, last), "Se&ttings...");
            // A fixed size: no sizing border, no maximise box.
            LONG style = GetWindowLong(hwnd, GWL_STYLE);
            EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
            RECT r;
            GetWindowRect(hwnd, &r);
            // The window is still minimised here, yet the rectangle expected is the full-size one,
            // 350 by 349, not that of the icon.
            EXPECT_EQ(r.right - r.left, 350);
            EXPECT_EQ(r.bottom - r.top, 349);
            sim.move_pointer(320, 200);
            EXPECT_TRUE(sim.save_screenshot(dir + "/desktop-minimised.png"));
        });
        CloseProgram(sim);
        ProgramRun run = RunProgram(sim);
        EXPECT_FALSE(run.script_exhausted);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_FALSE(IsWindow(MainWindow()));
        // Also shows that the step really ran: had it been skipped, none of the checks inside it
        // could have failed.
        EXPECT_TRUE(std::filesystem::exists(dir + "/desktop-minimised.png"));
    });
}

TEST(Shell, SettingsOnTheIconsSystemMenuRestoresTheWindow) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(TestDirectory("shell-settings"));
        sim.then([&] {
               // The click and the choice from the menu are separate steps, so the program can
               // handle the click and open the menu in between.
               RECT icon = sim.icon_rect(MainWindow());
               sim.click(icon.left + 16, icon.top + 16);
           })
            .then([&] { EXPECT_TRUE(sim.choose_menu_item("Se&ttings...")); })
            .pause(100)
            .then([&] {
                EXPECT_FALSE(IsIconic(MainWindow()));
                EXPECT_EQ(GetActiveWindow(), MainWindow());
                sim.save_screenshot(TestDirectory("shell-settings-shot") + "/restored.png");
            });
        CloseProgram(sim);
        EXPECT_EQ(RunProgram(sim).exit_code, 0);
    });
}

TEST(Shell, SystemCommandsOtherThanSettingsGoToTheDefaultHandling) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(TestDirectory("shell-syscommand"));
        sim.then([&] {
            HWND hwnd = MainWindow();
            // The program starts minimised, so the window is opened first; otherwise the check
            // after the unknown command could not show that it left the window open.
            OpenIcon(hwnd);
            // 301 is nobody's command; SC_MINIMIZE is the platform's own.
            EXPECT_EQ(SendMessage(hwnd, WM_SYSCOMMAND, IDM_SETTINGS + 1, 0), 0);
            EXPECT_FALSE(IsIconic(hwnd));
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            EXPECT_TRUE(IsIconic(hwnd));
            // SendMessage returns only after the window procedure has finished, so the restored
            // state can be checked on the next line without a pause.
            EXPECT_EQ(SendMessage(hwnd, WM_SYSCOMMAND, IDM_SETTINGS, 0), 0);
            EXPECT_FALSE(IsIconic(hwnd));
        });
        CloseProgram(sim);
        EXPECT_EQ(RunProgram(sim).exit_code, 0);
    });
}

TEST(Shell, ASecondCopyRestoresTheFirstAndTouchesNothing) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = TestDirectory("shell-second-copy");
        sim.set_windows_directory(dir);
        sim.then([&] {
            HWND hwnd = MainWindow();
            // The window has to be minimised at this point, or finding it open afterwards would
            // not prove that the second copy restored it.
            ASSERT_TRUE(IsIconic(hwnd));
            // Shapes, current cursor and window count are all recorded before the second copy
            // starts, as the values it must leave unchanged.
            std::vector<uint8_t> blocks = ShapeBlocks();
            HCURSOR cursor = GetCursor();
            size_t windows = platform::user::state().windows.size();
            EXPECT_EQ(StartSecondCopy(), 0);
            EXPECT_FALSE(IsIconic(hwnd));
            EXPECT_EQ(GetActiveWindow(), hwnd);
            EXPECT_EQ(ShapeBlocks(), blocks);
            EXPECT_EQ(GetCursor(), cursor);
            EXPECT_EQ(platform::user::state().windows.size(), windows);
            // The first copy has not minimised yet, so no settings file exists; the second
            // copy did not write one either.
            EXPECT_FALSE(std::filesystem::exists(SettingsPath(dir)));
        });
        CloseProgram(sim);
        EXPECT_EQ(RunProgram(sim).exit_code, 0);
    });
}

TEST(Shell, ASecondCopyThatFindsNoWindowStillEndsWithZero) {
    RunInChild([] {
        SimDesktop sim;
        // Starts the platform without running a first copy, so WinMain is given a previous
        // instance but there is no main window for it to find.
        platform::start(sim);
        EXPECT_EQ(WinMain(platform::kernel::new_instance(), platform::kernel::program_instance(),
                          nullptr, SW_SHOWNORMAL),
                  0);
        EXPECT_EQ(MainWindow(), 0);
    });
}

TEST(Shell, WithoutATimerTheUserIsToldAndTheProgramEndsCleanly) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = TestDirectory("shell-no-timer");
        sim.set_windows_directory(dir);
        sim.set_timers_available(false);
        // The Arrow has "Arrow - Two Tails" on disk.
        WriteSettings(dir, {3, 0, 0, 0, 0, 0, 0});
        // The only step in the script: no close is queued, because the program has to end by
        // itself once the box is answered.
        sim.then([&] { EXPECT_TRUE(sim.answer_box(IDOK)); });
        ProgramRun run = RunProgram(sim);
        EXPECT_FALSE(run.script_exhausted);
        EXPECT_EQ(run.exit_code, 0);
        // Asserted, not just expected, because the lines below index the first box.
        ASSERT_EQ(sim.boxes().size(), 1u);
        EXPECT_EQ(sim.boxes()[0].text, "Unable to run--no timer resources available");
        EXPECT_EQ(sim.boxes()[0].caption, "Tavirune");
        EXPECT_EQ(sim.boxes()[0].style, UINT(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(MainWindow(), 0);
        // The file keeps the animations read at start-up; the cursors end with their shapes.
        EXPECT_EQ(ReadSettings(dir),
                  (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(std::memcmp(platform::user::shape_block(i), SavedShapes[i], 268), 0) << i;
    });
}

TEST(Shell, OnlyAMinimiseWritesTheSettingsAndListNotificationsAreSwallowed) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = TestDirectory("shell-size");
        std::string file = SettingsPath(dir);
        sim.set_windows_directory(dir);
        sim.then([&] {
            HWND hwnd = MainWindow();
            OpenIcon(hwnd);
            EXPECT_FALSE(std::filesystem::exists(file));
            // These messages are sent by hand, with no real change of size, so the handler has to
            // tell the cases apart by wParam alone.
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(348, 309));
            SendMessage(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(348, 309));
            EXPECT_FALSE(std::filesystem::exists(file));
            // A double click or a focus change in the cursor list does nothing at all.
            int16_t before = iSelStd;
            // The 16-bit message layout: wParam is the control id, and lParam packs the list's
            // handle in the low word and the notification code in the high word.
            for (int code : {LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS})
                EXPECT_EQ(
                    SendMessage(hwnd, WM_COMMAND, ID_CURSORLIST, MAKELPARAM(hwndCursorList, code)),
                    0);
            EXPECT_EQ(iSelStd, before);
            // A draw request that only moves the focus still answers 1.
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = ID_CURSORLIST;
            // The focus action alone, without the draw or select actions; the fields not set here
            // stay zero.
            dis.itemAction = ODA_FOCUS;
            dis.hDC = GetDC(hwnd);
            EXPECT_EQ(SendMessage(hwnd, WM_DRAWITEM, ID_CURSORLIST, reinterpret_cast<LPARAM>(&dis)),
                      1);
            ReleaseDC(hwnd, dis.hDC);
            CloseWindow(hwnd);
            EXPECT_EQ(ReadBytes(file).size(), 14u);
            // Removed so that the next check can only pass on a newly written file. The window is
            // already minimised, so it is the WM_SIZE message itself that causes the second write.
            std::filesystem::remove(file);
            SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
            EXPECT_EQ(ReadBytes(file).size(), 14u);
        });
        CloseProgram(sim);
        EXPECT_EQ(RunProgram(sim).exit_code, 0);
    });
}

TEST(Shell, WhileMinimisedOnlyTheCursorAnimates) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = TestDirectory("shell-minimised-tick");
        sim.set_windows_directory(dir);
        // The Arrow on "Tetris", which steps every 4 ticks.
        WriteSettings(dir, {13, 0, 0, 0, 0, 0, 0});
        // Declared outside the steps because the first step fills them and the one after the pause
        // reads them. The steps hold references, which stay valid because RunProgram returns
        // before these go out of scope.
        int16_t sample_frame = 0, sample_countdown = 0, cursor_frame = 0;
        sim.then([&] {
               ASSERT_TRUE(IsIconic(MainWindow()));
               sample_frame = iSampleFrame;
               sample_countdown = nSampleCountdown;
               cursor_frame = iFrame;
           })
            .pause(1000)
            .then([&] {
                EXPECT_EQ(iSampleFrame, sample_frame);
                // The countdown is compared as well as the frame: a sample that was still ticking
                // but had not yet reached its next frame would show up only here.
                EXPECT_EQ(nSampleCountdown, sample_countdown);
                EXPECT_NE(iFrame, cursor_frame);
            });
        CloseProgram(sim);
        EXPECT_EQ(RunProgram(sim).exit_code, 0);
    });
}
