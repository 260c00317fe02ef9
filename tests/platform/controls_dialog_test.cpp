// SPDX-License-Identifier: MIT
// The dialog manager: DialogBox from the program's "AboutBox" template, its layout in dialog
// units, its keyboard and closing, and timers that keep ticking while it is open.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/user/Cursors.h"
#include "tests/platform/controls_harness.h"

namespace {

using namespace controls_test;
using tavirune::test::RunInChild;

// Opens the program's "AboutBox" template with DialogBox on a simulated desktop and checks its
// layout, focus, colours and ways of closing. DialogBox returns once the box has ended, so a test
// calls it in one script step and makes its checks in later steps, which run inside the dialog's
// own message loop. TestDialogProc writes what it is sent to g_log, and the steps find the
// dialog's handle there. RunScript comes after the steps are queued, since it adds the quitting
// step and starts the loop. Test bodies run through RunInChild, so one test's log does not reach
// the next.
constexpr int kOkResult = 11;
constexpr int kCancelResult = 22;

// Written by TestDialogProc and read by the script steps. The handle stays here after the box has
// ended, so a test can still ask IsWindow about it.
struct DialogLog {
    HWND dialog = 0;
    // The wParam of WM_INITDIALOG: the control that is about to get the focus.
    HWND init_focus = 0;
    std::vector<WORD> commands;
    // The CTLCOLOR_ kinds taken from the high word of WM_CTLCOLOR's lParam, one entry per request,
    // repeats included.
    std::vector<int> colour_types;
    // Runs inside WM_INITDIALOG, so it has to be set before DialogBox is called. Left empty, it is
    // skipped.
    std::function<void(HWND)> on_init;
};
DialogLog g_log;

// Ends with one value for OK and another for Cancel, so a test can tell which ended it.
BOOL CALLBACK TestDialogProc(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_log.dialog = hdlg;
            g_log.init_focus = static_cast<HWND>(wParam);
            if (g_log.on_init)
                g_log.on_init(hdlg);
            // TRUE lets the dialog manager put the focus on the control named in wParam; FALSE
            // would leave the focus to the procedure.
            return TRUE;
        case WM_COMMAND:
            // Logged before the test for OK and Cancel, so the command that ends the box is in the
            // list too. Any other, such as 103, is logged and leaves the box open.
            g_log.commands.push_back(wParam);
            if (wParam == IDOK || wParam == IDCANCEL) {
                // The value given here is what DialogBox returns to its caller.
                EndDialog(hdlg, wParam == IDOK ? kOkResult : kCancelResult);
                return TRUE;
            }
            return FALSE;
        case WM_CTLCOLOR:
            g_log.colour_types.push_back(HIWORD(lParam));
            // Zero means no brush, so the controls and the box keep their default colours, which
            // the colour test reads back as pixels.
            return FALSE;
        default:
            return FALSE;
    }
}

HINSTANCE Program() {
    return platform::kernel::program_instance();
}

// The base units of the template's font: 8-point bold "MS Sans Serif" at 96 dots per inch.
TEXTMETRIC TemplateFont() {
    // A negative height asks for a character height without internal leading: 8 points * 96 / 72 =
    // 10.67, rounded to 11.
    HFONT font = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                            "MS Sans Serif");
    HDC hdc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(hdc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    // The font must be out of the device context before DeleteObject can free it.
    SelectObject(hdc, old);
    DeleteDC(hdc);
    DeleteObject(font);
    return tm;
}

// Four horizontal units make one average character width, and the 2 rounds to the nearest pixel.
// With a width of 7, 85 units give (595 + 2) / 4 = 149.
int X(int du, const TEXTMETRIC& tm) {
    return (du * tm.tmAveCharWidth + 2) / 4;
}
// Eight vertical units make one character height, and the 4 rounds to nearest. With a height of
// 13, 50 units give (650 + 4) / 8 = 81.
int Y(int du, const TEXTMETRIC& tm) {
    return (du * tm.tmHeight + 4) / 8;
}

// Takes the child's screen rectangle and subtracts the screen position of the dialog's client
// corner, so the result compares directly with X and Y values.
RECT ChildRect(HWND hdlg, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    POINT o{0, 0};
    ClientToScreen(hdlg, &o);
    return RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

// One way to end the box: act runs while it is open, command is the WM_COMMAND it should lead to,
// and result is what DialogBox should then return.
struct EndingCase {
    const char* how;
    std::function<void(platform::sim::SimDesktop&)> act;
    WORD command;
    int result;
};

// Every case gets its own child process and desktop. The log must hold exactly two commands: the
// 103 that leaves the box open, then the one that ends it.
TEST(ControlsDialog, OkEscAndCloseEndTheBoxWithWhatTheProcedurePasses) {
    static const EndingCase cases[] = {
        {"click OK",
         [](platform::sim::SimDesktop& sim) {
             HWND ok = GetDlgItem(g_log.dialog, IDOK);
             Click(sim, ok, 10, 8);
         },
         IDOK, kOkResult},
        {"Enter", [](platform::sim::SimDesktop& sim) { sim.key(VK_RETURN); }, IDOK, kOkResult},
        {"Space on the focused OK", [](platform::sim::SimDesktop& sim) { sim.key(VK_SPACE); }, IDOK,
         kOkResult},
        {"Esc", [](platform::sim::SimDesktop& sim) { sim.key(VK_ESCAPE); }, IDCANCEL,
         kCancelResult},
        {"Close on the system menu",
         [](platform::sim::SimDesktop&) { PostMessage(g_log.dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
         IDCANCEL, kCancelResult},
        {"Alt+F4", [](platform::sim::SimDesktop& sim) { sim.alt_key(VK_F4); }, IDCANCEL,
         kCancelResult},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.how);
        RunInChild([&c] {
            platform::sim::SimDesktop sim;
            HWND owner = StartWithParent(sim);
            SetFocus(owner);
            // Differs from both results, so a DialogBox call that never returned cannot pass for
            // one that did.
            int returned = -100;
            sim.then([&] { returned = DialogBox(Program(), "AboutBox", owner, TestDialogProc); })
                .then([&] {
                    // Another command leaves the box open.
                    SendMessage(g_log.dialog, WM_COMMAND, 103, 0);
                })
                .pause(100)
                .then([&] {
                    EXPECT_TRUE(IsWindow(g_log.dialog));
                    // Checked before acting, because ending the box enables the owner again.
                    EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner waits while the box is open";
                    c.act(sim);
                })
                .pause(100);
            RunScript(sim);
            EXPECT_EQ(returned, c.result);
            ASSERT_EQ(g_log.commands.size(), 2u);
            EXPECT_EQ(g_log.commands[0], 103);
            EXPECT_EQ(g_log.commands[1], c.command);
            EXPECT_FALSE(IsWindow(g_log.dialog));
            EXPECT_TRUE(IsWindowEnabled(owner));
            EXPECT_EQ(GetActiveWindow(), owner);
        });
    }
}

// Derives the expected pixels from the template's units and the measured font, so no pixel
// position is fixed to one font's metrics.
TEST(ControlsDialog, ControlsSitWhereTheDialogUnitsSay) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND owner = StartWithParent(sim);
        const TEXTMETRIC tm = TemplateFont();
        sim.then([&] { DialogBox(Program(), "AboutBox", owner, TestDialogProc); }).then([&] {
            HWND hdlg = g_log.dialog;
            char caption[64] = {};
            GetWindowText(hdlg, caption, sizeof caption);
            EXPECT_STREQ(caption, "About Tavirune");
            EXPECT_EQ(GetParent(hdlg), owner);

            // The template's size is the client area's; its place is relative to the owner's
            // client area.
            RECT client{};
            GetClientRect(hdlg, &client);
            EXPECT_EQ(client.right, X(143, tm));
            EXPECT_EQ(client.bottom, Y(144, tm));
            POINT dialog_origin{0, 0}, owner_origin{0, 0};
            ClientToScreen(owner, &owner_origin);
            RECT window{};
            GetWindowRect(hdlg, &window);
            EXPECT_EQ(window.left, owner_origin.x + X(85, tm));
            EXPECT_EQ(window.top, owner_origin.y + Y(50, tm));
            ClientToScreen(hdlg, &dialog_origin);
            // The client corner less the window corner leaves just the frame, and vertically the
            // caption as well.
            EXPECT_EQ(dialog_origin.x - window.left, 4) << "the modal frame";
            EXPECT_EQ(dialog_origin.y - window.top, 4 + 20) << "frame and caption";

            HWND ok = GetDlgItem(hdlg, IDOK);
            ASSERT_NE(ok, 0);
            RECT r = ChildRect(hdlg, ok);
            EXPECT_EQ(r.left, X(85, tm));
            EXPECT_EQ(r.top, Y(98, tm));
            // Position and size are rounded separately and then added. With a width of 6, X(85) +
            // X(41) is 128 + 62 = 190, while X(126) would be 189.
            EXPECT_EQ(r.right, X(85, tm) + X(41, tm));
            EXPECT_EQ(r.bottom, Y(98, tm) + Y(14, tm));
            EXPECT_TRUE(SendMessage(ok, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);

            HWND notice = GetDlgItem(hdlg, 105);
            r = ChildRect(hdlg, notice);
            EXPECT_EQ(r.left, X(19, tm));
            EXPECT_EQ(r.top, Y(67, tm));
            EXPECT_EQ(r.bottom - r.top, Y(18, tm));
            char text[128] = {};
            GetWindowText(notice, text, sizeof text);
            EXPECT_STREQ(text, "Pick a cursor, then the picture it should wear.");

            // Every control got the dialog's font.
            HFONT font = static_cast<HFONT>(SendMessage(hdlg, WM_GETFONT, 0, 0));
            EXPECT_NE(font, 0);
            EXPECT_EQ(SendMessage(ok, WM_GETFONT, 0, 0), font);
            for (int id : {101, 102, 103, 104, 105})
                EXPECT_EQ(SendMessage(GetDlgItem(hdlg, id), WM_GETFONT, 0, 0), font) << id;

            // The icon static, the first control with id -1, is the icon's size at its place.
            HWND icon = GetDlgItem(hdlg, -1);
            ASSERT_NE(icon, 0);
            r = ChildRect(hdlg, icon);
            EXPECT_EQ(r.left, X(12, tm));
            EXPECT_EQ(r.top, Y(11, tm));
            // Plain pixels, not dialog units: the icon sets the size.
            EXPECT_EQ(r.right - r.left, 32);
            EXPECT_EQ(r.bottom - r.top, 32);
            // Posted, so the box ends from its own loop after this step has finished.
            PostMessage(hdlg, WM_COMMAND, IDOK, 0);
        });
        RunScript(sim);
        // The posted OK is the only command, so opening the box and querying its controls sent
        // none.
        EXPECT_EQ(g_log.commands.size(), 1u);
    });
}

// Follows the focus from the owner's list to the OK button and back, using the list's notices to
// the owner as evidence.
TEST(ControlsDialog, InitDialogGetsTheFirstTabStopWhichGetsTheFocus) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND owner = StartWithParent(sim);
        HWND list =
            MakeControl("LISTBOX", "", WS_BORDER | LBS_NOTIFY, 10, 10, 100, 100, owner, 106);
        SetFocus(list);
        // Drops the notice that SetFocus(list) has just caused.
        g_notices.clear();
        g_log.on_init = [](HWND hdlg) {
            EXPECT_FALSE(IsWindowVisible(hdlg)) << "WM_INITDIALOG comes before the box is shown";
        };
        sim.then([&] { DialogBox(Program(), "AboutBox", owner, TestDialogProc); })
            .then([&] {
                HWND ok = GetDlgItem(g_log.dialog, IDOK);
                EXPECT_EQ(g_log.init_focus, ok);
                EXPECT_EQ(GetFocus(), ok);
                EXPECT_EQ(GetActiveWindow(), g_log.dialog);
                // The owner's list heard that the focus left it.
                ASSERT_EQ(g_notices.size(), 1u);
                EXPECT_EQ(g_notices[0].code, LBN_KILLFOCUS);
                // Emptied so that the notice counted after the box has closed is the one for the
                // focus coming back.
                g_notices.clear();
                // Tab goes round the one tab stop, staying on it.
                sim.key(VK_TAB);
            })
            .then([&] {
                EXPECT_EQ(GetFocus(), GetDlgItem(g_log.dialog, IDOK));
                sim.key(VK_ESCAPE);
            });
        RunScript(sim);
        // The focus comes back to where it was.
        EXPECT_EQ(GetFocus(), list);
        ASSERT_EQ(g_notices.size(), 1u);
        EXPECT_EQ(g_notices[0].code, LBN_SETFOCUS);
    });
}

TEST(ControlsDialog, TimersKeepTickingWhileTheBoxIsOpen) {
    // Static because the timer callback is a lambda without captures, as a plain function pointer
    // needs.
    static int ticks = 0;
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND owner = StartWithParent(sim);
        SetTimer(owner, 200, 50, [](HWND, UINT, UINT, DWORD) { ++ticks; });
        // Stays at -1 if the measuring step never runs, which then fails the lower bound.
        int during = -1;
        sim.then([&] { DialogBox(Program(), "AboutBox", owner, TestDialogProc); })
            .then([&] { ticks = 0; })
            .pause(1000)
            .then([&] {
                during = ticks;
                EndDialog(g_log.dialog, 0);
            });
        RunScript(sim);
        // 1000 ms at one tick per 50 ms is 20, with one either way for where the pause falls
        // between ticks.
        EXPECT_GE(during, 19);
        EXPECT_LE(during, 21);
    });
}

TEST(ControlsDialog, ControlsAskTheProcedureForColoursAndTheBoxIsLightGrey) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND owner = StartWithParent(sim);
        sim.then([&] { DialogBox(Program(), "AboutBox", owner, TestDialogProc); }).then([&] {
            HWND hdlg = g_log.dialog;
            auto asked = [](int type) {
                return std::count(g_log.colour_types.begin(), g_log.colour_types.end(), type);
            };
            // Lower bounds, since a repaint may ask for the same control's colours again.
            EXPECT_GE(asked(CTLCOLOR_STATIC), 8);
            EXPECT_GE(asked(CTLCOLOR_BTN), 1);
            EXPECT_GE(asked(CTLCOLOR_DLG), 1);
            EXPECT_EQ(PixelOf(hdlg, 2, 2), RGB(192, 192, 192));
            // A text static stands on the dialog's grey, its letters black.
            HWND version = GetDlgItem(hdlg, 102);
            RECT r{};
            GetClientRect(version, &r);
            // black shows that letters were drawn; other catches any third colour, such as a
            // smoothed edge or a wrong background.
            bool black = false, other = false;
            for (int y = 0; y < r.bottom; ++y)
                for (int x = 0; x < r.right; ++x) {
                    COLORREF c = PixelOf(version, x, y);
                    black = black || c == RGB(0, 0, 0);
                    other = other || (c != RGB(0, 0, 0) && c != RGB(192, 192, 192));
                }
            EXPECT_TRUE(black);
            EXPECT_FALSE(other);
            // Saved before EndDialog, while the box is still on the screen.
            sim.save_screenshot(tavirune::test::TestDirectory("controls_dialog") + "/about.png");
            EndDialog(hdlg, 0);
        });
        RunScript(sim);
    });
}

}  // namespace
