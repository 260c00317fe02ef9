// SPDX-License-Identifier: MIT
// The window manager's semantics that the program relies on, on the simulated desktop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "platform/sim/SimDesktop.h"
#include "platform/user/Cursors.h"
#include "tests/support/Scenario.h"

using platform::sim::OtherWindow;
using platform::sim::SimDesktop;
using tavirune::test::RunInChild;

namespace {

// What a test window's procedure saw, in order.
std::vector<std::string> g_log;
// Set before the window is made, as WM_CREATE arrives inside CreateWindow. No test puts these
// globals back, because WithPlatform runs each body in a child and the next one starts from the
// initial values.
LRESULT g_create_result = 0;
int g_timer_ticks = 0;

// Turns a message into a log entry with its wParam in decimal. An empty string means that the
// message is not logged, which keeps the expected lists short.
std::string describe(UINT msg, WPARAM wParam) {
    switch (msg) {
        case WM_CREATE:
            return "create";
        case WM_DESTROY:
            return "destroy";
        case WM_SIZE:
            return "size " + std::to_string(wParam);
        case WM_TIMER:
            return "timer";
        case WM_COMMAND:
            return "command " + std::to_string(wParam);
        case WM_SYSCOMMAND:
            return "syscommand " + std::to_string(wParam);
        default:
            return "";
    }
}

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::string what = describe(msg, wParam);
    // Logs before handling, so a message is recorded even when its handling sends others, and the
    // log keeps the order of arrival.
    if (!what.empty())
        g_log.push_back(what);
    switch (msg) {
        case WM_CREATE:
            return g_create_result;
        case WM_TIMER:
            g_timer_ticks++;
            return 0;
        case WM_DESTROY:
            // The 7 comes back from Pump(), which tells a loop ended by the window's destruction
            // from one that ran out of script and returned -1.
            PostQuitMessage(7);
            return 0;
    }
    // Logged size and command messages come here too, so minimising, restoring and closing are the
    // default handling at work and not this procedure's.
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Without WS_VISIBLE in the default style, a test that needs the window on screen calls ShowWindow
// itself.
HWND MakeTestWindow(DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, HINSTANCE inst = 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.hInstance = inst ? inst : platform::kernel::program_instance();
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    // Names a menu in the program's resources, so windows of this class get a menu bar without
    // passing a menu to CreateWindow.
    wc.lpszMenuName = "TaviRune";
    wc.lpszClassName = "TestClass";
    RegisterClass(&wc);
    return CreateWindow("TestClass", "Test Window", style, 10, 10, 350, 349, 0, 0, wc.hInstance,
                        nullptr);
}

// Runs the message loop until the quit message, or until the script runs out.
int Pump() {
    MSG msg;
    try {
        // GetMessage returns zero for the quit message, whose wParam holds the code given to
        // PostQuitMessage.
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    } catch (const platform::sim::ScriptExhausted&) {
        return -1;
    }
    return msg.wParam;
}

// Runs a body on a fresh desktop in a child process. The desktop is a local that must outlive the
// platform using it, so stop() comes before the end of its scope.
void WithPlatform(const std::function<void(SimDesktop&)>& body) {
    RunInChild([&] {
        SimDesktop sim;
        platform::start(sim);
        body(sim);
        platform::stop();
    });
}

}  // namespace

TEST(Windows, CreateReturningMinusOneDestroysTheWindowAndReturnsNull) {
    WithPlatform([](SimDesktop&) {
        // A result of -1 from WM_CREATE tells CreateWindow to give up.
        g_create_result = -1;
        HWND hwnd = MakeTestWindow();
        EXPECT_EQ(hwnd, 0);
        EXPECT_EQ(g_log, (std::vector<std::string>{"create", "destroy"}));
        // A null title matches any title, so this shows that no window of the class is left.
        EXPECT_EQ(FindWindow("TestClass", nullptr), 0);
        // The quit message posted by WM_DESTROY ends the next loop at once.
        EXPECT_EQ(Pump(), 7);
    });
}

TEST(Windows, MinimiseAndRestoreSendTheirSizeMessages) {
    WithPlatform([](SimDesktop&) {
        HWND hwnd = MakeTestWindow(WS_MINIMIZE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        EXPECT_TRUE(IsIconic(hwnd));
        // Drops what creating and showing the window logged, so that only the calls below are
        // counted.
        g_log.clear();
        OpenIcon(hwnd);
        EXPECT_FALSE(IsIconic(hwnd));
        CloseWindow(hwnd);
        EXPECT_TRUE(IsIconic(hwnd));
        CloseWindow(hwnd);  // already minimised: nothing more
        std::vector<std::string> sizes;
        for (auto& entry : g_log)
            if (entry.rfind("size", 0) == 0)
                sizes.push_back(entry);
        // 0 is the restored size and 1 the minimised one. The second CloseWindow would have added
        // another "size 1" had it sent anything.
        EXPECT_EQ(sizes, (std::vector<std::string>{"size 0", "size 1"}));
    });
}

TEST(Windows, DefaultHandlingOfSystemCommandsAndClose) {
    WithPlatform([](SimDesktop& sim) {
        HWND hwnd = MakeTestWindow();
        ShowWindow(hwnd, SW_SHOWNORMAL);
        // Each step only posts its message; the loop in Pump() has to deliver it before the next
        // step can check the effect.
        sim.then([&] { PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); })
            .then([&] {
                EXPECT_TRUE(IsIconic(hwnd));
                PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            })
            .then([&] {
                EXPECT_FALSE(IsIconic(hwnd));
                // The default handling carries this through to the window's destruction, where the
                // test procedure posts the 7 that Pump() returns.
                PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            });
        EXPECT_EQ(Pump(), 7);
        EXPECT_FALSE(IsWindow(hwnd));
    });
}

TEST(Windows, FindWindowMatchesClassAndTitleWithoutRegardToCase) {
    WithPlatform([](SimDesktop&) {
        HWND hwnd = MakeTestWindow();
        EXPECT_EQ(FindWindow("testclass", "TEST WINDOW"), hwnd);
        // Both the class and the title have to match; one right answer is not enough.
        EXPECT_EQ(FindWindow("TestClass", "Other"), 0);
        EXPECT_EQ(FindWindow("Other", "Test Window"), 0);
    });
}

TEST(Timers, AtMostOneTickIsPendingAndTicksKeepTheirPeriod) {
    WithPlatform([](SimDesktop& sim) {
        HWND hwnd = MakeTestWindow();
        // For a window's timer the result is the id that was asked for.
        ASSERT_EQ(SetTimer(hwnd, 200, 50, nullptr), 200);
        // A busy program misses ten periods, then gets one tick, not ten.
        sim.then([&] { sim.advance_clock(500); })
            .then([&] {
                EXPECT_EQ(g_timer_ticks, 1);
                g_timer_ticks = 0;
            })
            .pause(1000)
            .then([&] {
                // 1000 ms at a period of 50 ms makes 20 ticks; the missed ones from before must
                // not be made up here.
                EXPECT_EQ(g_timer_ticks, 20);
                KillTimer(hwnd, 200);
            })
            .pause(1000)
            .then([&] {
                // Another 1000 ms have passed since KillTimer, so the count must not have moved.
                EXPECT_EQ(g_timer_ticks, 20);
                DestroyWindow(hwnd);
            });
        EXPECT_EQ(Pump(), 7);
    });
}

TEST(Timers, NoTimerWhenTheDesktopHasNone) {
    WithPlatform([](SimDesktop& sim) {
        sim.set_timers_available(false);
        // Zero is how SetTimer reports failure, and the caller has to cope with having no timer.
        EXPECT_EQ(SetTimer(MakeTestWindow(), 200, 50, nullptr), 0);
    });
}

TEST(MessageBoxes, TicksGoOnWhileABoxIsOpenAndTheAnswerComesBack) {
    WithPlatform([](SimDesktop& sim) {
        HWND hwnd = MakeTestWindow();
        ShowWindow(hwnd, SW_SHOWNORMAL);
        SetTimer(hwnd, 1, 50, nullptr);
        int answer = 0;
        // MessageBox does not return until the box is answered, so this step is still running
        // while the later ones answer it. The answer is written to a local that lives until after
        // Pump().
        sim.then([&] {
            answer = MessageBox(hwnd, "Go on?", "Question", MB_OKCANCEL | MB_ICONQUESTION);
        });
        sim.pause(500).then([&] { EXPECT_TRUE(sim.answer_box(IDCANCEL)); });
        sim.then([&] { DestroyWindow(hwnd); });
        // The box's own loop runs the script's actions too.
        EXPECT_EQ(Pump(), 7);
        EXPECT_EQ(answer, IDCANCEL);
        // 500 ms at 50 ms is ten periods. The bound of nine leaves room for a tick that falls
        // right on the edge.
        EXPECT_GE(g_timer_ticks, 9);
        ASSERT_EQ(sim.boxes().size(), 1u);
        EXPECT_EQ(sim.boxes()[0].caption, "Question");
        EXPECT_EQ(sim.boxes()[0].text, "Go on?");
        EXPECT_EQ(sim.boxes()[0].style, UINT(MB_OKCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(sim.boxes()[0].result, IDCANCEL);
    });
}

TEST(MessageBoxes, EnterAnswersTheFirstButtonAndEscapeCancels) {
    struct Case {
        UINT style;
        int key;
        int expected;
    };
    // A box with only an OK button has nothing to cancel, so Escape gives IDOK there and IDCANCEL
    // only where that button exists.
    for (Case c : {Case{MB_OKCANCEL, VK_RETURN, IDOK}, Case{MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
                   Case{MB_OK, VK_ESCAPE, IDOK}}) {
        WithPlatform([c](SimDesktop& sim) {
            int answer = 0;
            // The key has to be scripted before the box opens, because the call below blocks and
            // its own loop runs the script.
            sim.then([&] { sim.key(c.key); });
            answer = MessageBox(0, "Text", "Caption", c.style);
            EXPECT_EQ(answer, c.expected) << "style " << c.style << " key " << c.key;
        });
    }
}

TEST(Menus, ClassMenuFromTheResourcesAndAPerWindowSystemMenu) {
    WithPlatform([](SimDesktop&) {
        HWND one = MakeTestWindow();
        HWND two = CreateWindow("TestClass", "Second", WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, 0,
                                0, platform::kernel::program_instance(), nullptr);
        HMENU menu = GetMenu(one);
        ASSERT_EQ(GetMenuItemCount(menu), 2);
        char text[64];
        GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "&Install...");
        // By position the second item is 1, while its command id is 104; the two ways of naming an
        // item must not be mixed up.
        EXPECT_EQ(GetMenuItemID(menu, 1), 104);

        HMENU sys = GetSystemMenu(one, FALSE);
        // Asking again gives the same menu, so items added through one handle are there for the
        // next caller.
        EXPECT_EQ(GetSystemMenu(one, FALSE), sys);
        AppendMenu(sys, MF_STRING, 300, "Se&ttings...");
        int count = GetMenuItemCount(sys);
        // AppendMenu adds at the end, so the new item is at count - 1.
        EXPECT_EQ(GetMenuItemID(sys, count - 1), 300);
        GetMenuString(sys, 300, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "Se&ttings...");
        // The other window's copy is its own.
        EXPECT_EQ(GetMenuItemCount(GetSystemMenu(two, FALSE)), count - 1);
    });
}

TEST(Menus, ChoosingFromTheIconsSystemMenuSendsTheCommand) {
    WithPlatform([](SimDesktop& sim) {
        HWND hwnd = MakeTestWindow(WS_MINIMIZE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        AppendMenu(GetSystemMenu(hwnd, FALSE), MF_STRING, 300, "Se&ttings...");
        // The icon's place is looked up when the step runs, and the click goes 16 pixels in from
        // its corner. That opens the system menu from which the next step chooses.
        sim.then([&] {
               RECT icon = sim.icon_rect(hwnd);
               sim.click(icon.left + 16, icon.top + 16);
           })
            .then([&] { EXPECT_TRUE(sim.choose_menu_item("Se&ttings...")); })
            .then([&] { DestroyWindow(hwnd); });
        Pump();
        // Searches the whole log, since opening the menu may have logged other system commands.
        // The item's own id, 300, arrives as the wParam.
        EXPECT_NE(std::find(g_log.begin(), g_log.end(), "syscommand 300"), g_log.end());
    });
}

TEST(Menus, AClickOnTheMenuBarSendsItsCommand) {
    WithPlatform([](SimDesktop& sim) {
        HWND hwnd = MakeTestWindow();
        ShowWindow(hwnd, SW_SHOWNORMAL);
        // Aims at the middle of the item, so the test does not depend on its exact width or
        // height.
        sim.then([&] {
               RECT first = sim.menu_bar_item_rect(hwnd, 0);
               sim.click((first.left + first.right) / 2, (first.top + first.bottom) / 2);
           })
            .then([&] { sim.alt_key('A'); })  // the second item, by its letter
            .then([&] { DestroyWindow(hwnd); });
        Pump();
        std::vector<std::string> commands;
        for (auto& entry : g_log)
            if (entry.rfind("command", 0) == 0)
                commands.push_back(entry);
        // The click gives 103 and the letter 104, each exactly once and in the order of the steps.
        EXPECT_EQ(commands, (std::vector<std::string>{"command 103", "command 104"}));
    });
}

TEST(Resources, ALoadedResourceIsSharedAndComesBackFreshAfterTheLastFree) {
    WithPlatform([](SimDesktop&) {
        HINSTANCE inst = platform::kernel::program_instance();
        HRSRC found = FindResource(inst, MAKEINTRESOURCE(10100), MAKEINTRESOURCE(777));
        ASSERT_NE(found, 0);
        EXPECT_EQ(SizeofResource(inst, found), 326u);
        HGLOBAL first = LoadResource(inst, found);
        auto* p = static_cast<uint8_t*>(LockResource(first));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 0);
        p[0] = 1;  // a writable copy
        // Loading again while the first is held gives the same block and counts one more use; each
        // load needs its own free.
        HGLOBAL second = LoadResource(inst, found);
        EXPECT_EQ(second, first);
        EXPECT_EQ(LockResource(second), p);
        FreeResource(first);
        // One use is left after the first free, so the block is still there with the changed byte.
        EXPECT_EQ(static_cast<uint8_t*>(LockResource(second))[0], 1);
        FreeResource(second);
        HGLOBAL again = LoadResource(inst, found);
        // The last free dropped the changed copy, and this load starts from the resource's
        // original data, where the byte is 0.
        EXPECT_EQ(static_cast<uint8_t*>(LockResource(again))[0], 0);
        FreeResource(again);
        // Every load above has been matched by a free; one left over would show here.
        EXPECT_EQ(platform::kernel::loaded_resource_count(), 0u);
        // Names match without regard to case.
        EXPECT_NE(FindResource(inst, "AboutBox", MAKEINTRESOURCE(5)), 0);
        EXPECT_NE(LoadIcon(inst, "TaviRune"), 0);
    });
}

TEST(Cursors, StandardHandlesAreStableAndTheirBlocksLock) {
    WithPlatform([](SimDesktop& sim) {
        // Makes just the I-beam's block refuse to lock; the arrow, left alone, shows the normal
        // case beside it.
        sim.set_shape_block_lockable(platform::user::kIBeam, false);
        HCURSOR arrow = LoadCursor(0, IDC_ARROW);
        EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
        auto* block = static_cast<uint8_t*>(GlobalLock(arrow));
        ASSERT_NE(block, nullptr);
        CURSORSHAPE header;
        // Copies the header out, since a plain byte pointer promises no alignment for the
        // structure.
        std::memcpy(&header, block, sizeof header);
        EXPECT_EQ(header.cx, 32);
        // One bit per pixel: 32 pixels take 4 bytes a row.
        EXPECT_EQ(header.cbWidth, 4);
        EXPECT_EQ(GlobalLock(LoadCursor(0, IDC_IBEAM)), nullptr);
        EXPECT_FALSE(GlobalUnlock(LoadCursor(0, IDC_IBEAM)));  // never locked: no effect
        // The arrow was locked once above, so this unlock has a lock to undo.
        EXPECT_TRUE(GlobalUnlock(arrow));
    });
}

TEST(Cursors, AsyncKeyStateReportsAPressSinceTheLastQuery) {
    WithPlatform([](SimDesktop& sim) {
        EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
        sim.press(VK_LBUTTON);
        sim.release(VK_LBUTTON);
        // The button is already up, but the press is remembered until a query reports it. That
        // query uses it up, so the next one gives 0.
        EXPECT_NE(GetAsyncKeyState(VK_LBUTTON), 0);  // pressed and released since
        EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
        sim.press(VK_RBUTTON);
        EXPECT_NE(GetAsyncKeyState(VK_RBUTTON), 0);
        // The press was used up by the query before, so this result comes from the button still
        // being held.
        EXPECT_NE(GetAsyncKeyState(VK_RBUTTON), 0);  // still down
        sim.release(VK_RBUTTON);
        // Letting go is no press, and the earlier press has been reported, so nothing is left to
        // report.
        EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    });
}

TEST(Cursors, WindowsSetTheirCursorsAsThePointerMoves) {
    WithPlatform([](SimDesktop& sim) {
        sim.add_window(OtherWindow::TextField, RECT{0, 0, 200, 100}, "Text");
        sim.add_window(OtherWindow::Busy, RECT{0, 120, 200, 220}, "Busy");
        // The right and bottom edges lie outside a rectangle, so this window's last pixels are at
        // x 449 and y 199.
        sim.add_window(OtherWindow::Sizable, RECT{250, 0, 450, 200}, "Sizable");
        struct Case {
            int x, y;
            LPCSTR id;
        };
        // Points near one border expect that border's sizing cursor, and points near two expect a
        // diagonal one, so corners win over edges. At (350, 12) the pointer is far enough below
        // the top border to get the arrow again.
        for (Case c :
             {Case{100, 60, IDC_IBEAM}, Case{100, 180, IDC_WAIT}, Case{251, 100, IDC_SIZEWE},
              Case{449, 100, IDC_SIZEWE}, Case{350, 1, IDC_SIZENS}, Case{350, 198, IDC_SIZENS},
              Case{251, 1, IDC_SIZENWSE}, Case{449, 199, IDC_SIZENWSE}, Case{449, 1, IDC_SIZENESW},
              Case{251, 199, IDC_SIZENESW}, Case{350, 12, IDC_ARROW}}) {
            sim.move_pointer(c.x, c.y);
            // Comparing handles works because LoadCursor gives the same handle for the same
            // standard cursor each time.
            EXPECT_EQ(GetCursor(), LoadCursor(0, c.id)) << "at " << c.x << "," << c.y;
        }
    });
}
