// SPDX-License-Identifier: MIT
// Scenarios of the settings window running in the real program, its lists, OK and its boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/dde/Ddeml.h"
#include "platform/kernel/Kernel.h"
#include "platform/sim/SimDesktop.h"
#include "platform/user/User.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/RecordingProgman.h"
#include "tests/support/Scenario.h"
#include "ui/controls.h"
#include "ui/pictures.h"

namespace {

using platform::sim::OtherWindow;
using platform::sim::SimDesktop;
using namespace tavirune::test;

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(hwnd, msg, wParam, lParam);
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Where a list's row is on screen, after scrolling it into view as a user would.
POINT RowOnScreen(HWND list, int row) {
    RECT client;
    GetClientRect(list, &client);
    RECT r{};
    Send(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
        Send(list, LB_SETTOPINDEX, static_cast<WPARAM>(row));
        UpdateWindow(list);
        Send(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    }
    POINT p = Centre(r);
    ClientToScreen(list, &p);
    return p;
}

POINT WindowCentre(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return Centre(r);
}

// The pixel the sample shows for a frame picture's (x, y) on the window's light grey.
uint32_t OnGrey(const FramePicture& f, int x, int y) {
    uint32_t p = f.and_bit(x, y) ? 0xC0C0C0 : 0;
    return f.xor_bit(x, y) ? p ^ 0xFFFFFF : p;
}

// Whether the sample on screen shows this picture.
bool SampleShows(const SimDesktop& sim, const FramePicture& f) {
    POINT origin{277, 241};
    ClientToScreen(MainWindow(), &origin);
    platform::gdi::Surface screen = sim.screenshot();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (screen.pixel(origin.x + x, origin.y + y) != OnGrey(f, x, y))
                return false;
    return true;
}

bool ShapeBlockShows(LPCSTR id, const FramePicture& f) {
    const BYTE* block = static_cast<const BYTE*>(GlobalLock(LoadCursor(0, id)));
    GlobalUnlock(LoadCursor(0, id));
    CURSORSHAPE header;
    std::memcpy(&header, block, sizeof header);
    return header.xHotSpot == f.hot_x && header.yHotSpot == f.hot_y &&
           std::memcmp(block + SHAPE_AND_MASK, f.and_mask.data(), 128) == 0 &&
           std::memcmp(block + SHAPE_XOR_MASK, f.xor_mask.data(), 128) == 0;
}

// The desktop, the program's Windows directory and the end of every script.
class Scenario {
public:
    explicit Scenario(const std::string& name) : dir(TestDirectory(name)) {
        sim.set_windows_directory(dir);
    }

    // Opens the window as tests usually need it; the icon's own menu is tested on its own.
    void restore() {
        sim.then([] { OpenIcon(MainWindow()); });
    }
    // Closes the program and runs the script; returns the program's exit code.
    int run() {
        sim.then([] { PostMessage(MainWindow(), WM_CLOSE, 0, 0); });
        tavirune::test::ProgramRun r = RunProgram(sim);
        EXPECT_FALSE(r.script_exhausted);
        EXPECT_FALSE(r.fatal_message.has_value());
        return r.exit_code;
    }

    SimDesktop sim;
    std::string dir;
};

// ---------------------------------------------------------------------------------------
// The controls.

TEST(SettingsControls, SevenControlsInPlaceWithTheirFontsAndRows) {
    RunInChild([] {
        Scenario s("ui_controls_layout");
        s.restore();
        s.sim.then([] {
            struct Expected {
                HWND hwnd;
                const char* cls;
                const char* text;  // nullptr: not compared
                DWORD style;
                int x, y, cx, cy;  // cy 0: a list, which fits whole rows in its height
                int id;
                bool bold;
            };
            const Expected controls[] = {
                {hwndCursorList, "LISTBOX", nullptr, 0x50910211, 12, 27, 238, 0, 115, true},
                {hwndOK, "BUTTON", "OK", 0x50000000, 262, 26, 74, 34, 116, false},
                {hwndCursorLabel, "STATIC", "Cursor:", 0x50000000, 12, 11, 90, 14, 114, true},
                {hwndAnimList, "LISTBOX", nullptr, 0x50A10001, 12, 81, 323, 0, 106, true},
                {hwndAnimLabel, "STATIC", "Replacement:", 0x50000000, 12, 65, 90, 14, 114, true},
                {hwndSampleLabel, "STATIC", "Sample:", 0x50000000, 252, 217, 83, 14, 114, true},
                {hwndNotice, "STATIC", nullptr, 0x50000000, 12, 218, 230, 89, 101, true},
            };
            HWND main = MainWindow();
            ASSERT_NE(hFont, 0);
            for (const Expected& c : controls) {
                SCOPED_TRACE(c.cls + std::string(" ") + std::to_string(c.id));
                ASSERT_NE(c.hwnd, 0);
                EXPECT_EQ(GetParent(c.hwnd), main);
                EXPECT_EQ(static_cast<DWORD>(GetWindowLong(c.hwnd, GWL_STYLE)), c.style);
                EXPECT_EQ(GetWindowWord(c.hwnd, GWW_ID), c.id);
                EXPECT_STREQ(platform::user::window(c.hwnd)->cls->name.c_str(), c.cls);
                if (c.text) {
                    char text[64] = {};
                    GetWindowText(c.hwnd, text, sizeof text);
                    EXPECT_STREQ(text, c.text);
                }
                RECT r;
                GetWindowRect(c.hwnd, &r);
                POINT corner{r.left, r.top};
                ScreenToClient(main, &corner);
                EXPECT_EQ(corner.x, c.x);
                EXPECT_EQ(corner.y, c.y);
                EXPECT_EQ(r.right - r.left, c.cx);
                if (c.cy)
                    EXPECT_EQ(r.bottom - r.top, c.cy);
                else
                    EXPECT_GT(r.bottom - r.top, 32);
                EXPECT_EQ(static_cast<HFONT>(Send(c.hwnd, WM_GETFONT)), c.bold ? hFont : 0);
            }

            // The notice is several lines of our own words about Tavirune.
            char notice[512] = {};
            GetWindowText(hwndNotice, notice, sizeof notice);
            EXPECT_NE(std::strstr(notice, "Tavirune"), nullptr);
            EXPECT_GT(std::strlen(notice), 60u);

            // The cursor list keeps each cursor's name pointer, rows 32 pixels high.
            ASSERT_EQ(Send(hwndCursorList, LB_GETCOUNT), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(Send(hwndCursorList, LB_GETITEMDATA, static_cast<WPARAM>(i)),
                          reinterpret_cast<LPARAM>(StdCursorNames[i]));
            RECT item{};
            Send(hwndCursorList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
            EXPECT_EQ(item.bottom - item.top, 32);

            // The replacement list shows the catalogue in its own order.
            ASSERT_EQ(Send(hwndAnimList, LB_GETCOUNT), NUM_ANIMS);
            for (int i = 0; i < NUM_ANIMS; ++i) {
                char text[80] = {};
                Send(hwndAnimList, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text));
                EXPECT_STREQ(text, AnimTable[i].lpszName);
            }
        });
        EXPECT_EQ(s.run(), 0);
    });
}

TEST(SettingsControls, NoticeFitsItsStaticInTheBoldFont) {
    RunInChild([] {
        Scenario s("ui_notice");
        s.sim.then([] {
            char notice[512] = {};
            GetWindowText(hwndNotice, notice, sizeof notice);
            HDC hdc = GetDC(hwndNotice);
            HGDIOBJ old = SelectObject(hdc, hFont);
            RECT r{0, 0, 230, 0};
            DrawText(hdc, notice, -1, &r, DT_WORDBREAK | DT_CALCRECT);
            SelectObject(hdc, old);
            ReleaseDC(hwndNotice, hdc);
            EXPECT_LE(r.right, 230);
            EXPECT_LE(r.bottom, 89) << "the notice runs past the bottom of its static";
            EXPECT_GT(r.bottom, 40) << "several lines";
        });
        EXPECT_EQ(s.run(), 0);
    });
}

TEST(SettingsControls, OnlyTheStaticsAreAnsweredWithTheWindowsGrey) {
    RunInChild([] {
        HDC hdc = CreateCompatibleDC(0);
        for (UINT type = CTLCOLOR_MSGBOX; type <= CTLCOLOR_STATIC; ++type) {
            SCOPED_TRACE(type);
            SetBkColor(hdc, RGB(1, 2, 3));
            HBRUSH brush = SetControlColors(hdc, type);
            if (type == CTLCOLOR_STATIC) {
                EXPECT_EQ(brush, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
                EXPECT_EQ(GetBkColor(hdc), RGB(192, 192, 192));
            } else {
                EXPECT_EQ(brush, 0);
                EXPECT_EQ(GetBkColor(hdc), RGB(1, 2, 3));
            }
        }
        DeleteDC(hdc);
    });
}

// ---------------------------------------------------------------------------------------
// The two lists and the cursors.

TEST(SettingsLists, StartUpSelectsTheArrowAndItsStoredAnimation) {
    struct Case {
        const char* what;
        std::optional<std::vector<int>> file;
        int anim;
    };
    const Case cases[] = {
        {"no settings file", std::nullopt, 0},
        {"two tails", std::vector<int>{3, 12, 0, 0, 0, 0, 0}, 3},
        {"the last row", std::vector<int>{37, 0, 0, 0, 0, 0, 0}, 37},
        // "Arrow - Large" is a prefix of the row after it, which must not be chosen.
        {"a name that starts the next one", std::vector<int>{5, 0, 0, 0, 0, 0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunInChild([&] {
            Scenario s("ui_startup");
            if (c.file)
                WriteSettings(s.dir, *c.file);
            s.sim.then([&] {
                EXPECT_EQ(Send(hwndCursorList, LB_GETCURSEL), 0);
                EXPECT_EQ(Send(hwndAnimList, LB_GETCURSEL), c.anim);
                EXPECT_EQ(iSelStd, 0);
                EXPECT_EQ(iSelAnim, c.anim);
                EXPECT_EQ(Slots[0].iAnim, c.anim);
            });
            EXPECT_EQ(s.run(), 0);
        });
    }
}

TEST(SettingsLists, EveryNameSelectsItsOwnRow) {
    RunInChild([] {
        Scenario s("ui_select_names");
        s.sim.then([] {
            for (int16_t i = NUM_ANIMS - 1; i >= 0; --i) {
                SelectAnimInList(i);
                EXPECT_EQ(Send(hwndAnimList, LB_GETCURSEL), i) << AnimTable[i].lpszName;
            }
        });
        EXPECT_EQ(s.run(), 0);
    });
}

// The road of one choice: the user picks "Size N/S", then "Size - Pulsating - N/S".
TEST(SettingsLists, PickingACursorShowsItsChoiceAndPickingAPictureGivesItAtOnce) {
    RunInChild([] {
        Scenario s("ui_pick");
        // "Size - Flow - N/S" (4 frames, 2 ticks each) on the vertical sizing cursor.
        WriteSettings(s.dir, {0, 0, 0, 0, 28, 0, 0});
        s.restore();
        s.sim.pause(330);
        auto frame_before = std::make_shared<int>(-1);
        s.sim.then([&s, frame_before] {
            EXPECT_NE(GetFocus(), hwndAnimList);
            *frame_before = iSampleFrame;
            POINT p = RowOnScreen(hwndCursorList, 4);
            s.sim.click(p.x, p.y);
        });
        // No time passes between these steps, so no tick has drawn anything since the click.
        s.sim.then([&s, frame_before] {
            EXPECT_EQ(Send(hwndCursorList, LB_GETCURSEL), 4);
            EXPECT_EQ(iSelStd, 4);
            EXPECT_EQ(Send(hwndAnimList, LB_GETCURSEL), 28);
            EXPECT_EQ(iSelAnim, 28);
            // The focus went to the replacement list, whose LBN_SETFOCUS assigned the pair
            // again: the sample starts over and owes a redraw.
            EXPECT_EQ(GetFocus(), hwndAnimList);
            EXPECT_EQ(Slots[4].iAnim, 28);
            EXPECT_EQ(iSampleFrame, 0);
            EXPECT_EQ(nSampleCountdown, 0);
            EXPECT_EQ(nSampleRefresh, 1);
            // The sample was drawn at once, one frame on from where it stood.
            const int shown = (*frame_before + 1) % 4;
            EXPECT_TRUE(SampleShows(s.sim, ReadFramePicture(13200 + shown))) << "frame " << shown;
        });
        s.sim.pause(50);
        s.sim.then([&s] {
            // The first tick after an assignment redraws: frame 1 comes first.
            EXPECT_EQ(iSampleFrame, 1);
            EXPECT_EQ(nSampleRefresh, 0);
            EXPECT_TRUE(SampleShows(s.sim, ReadFramePicture(13201)));

            POINT p = RowOnScreen(hwndAnimList, 24);
            s.sim.click(p.x, p.y);
        });
        s.sim.then([] {
            EXPECT_EQ(Send(hwndAnimList, LB_GETCURSEL), 24);
            EXPECT_EQ(iSelAnim, 24);
            EXPECT_EQ(Slots[4].iAnim, 24);
            EXPECT_EQ(Slots[4].nFrames, 8);
            // The vertical sizing cursor wears the new picture at once.
            ASSERT_GE(iFrame, 0);
            ASSERT_LT(iFrame, 8);
            EXPECT_TRUE(ShapeBlockShows(IDC_SIZENS, ReadFramePicture(10500 + iFrame)))
                << "frame " << iFrame;
            // The other cursors keep theirs.
            EXPECT_EQ(Slots[0].iAnim, 0);
            EXPECT_EQ(Slots[3].iAnim, 0);
        });
        // On another program's sizing border the pulsating arrow shows and moves on.
        s.sim.then([&s] {
            s.sim.add_window(OtherWindow::Sizable, RECT{360, 40, 620, 240}, "Sizable");
            s.sim.move_pointer(490, 41);
        });
        s.sim.pause(120);
        s.sim.then([&s] {
            platform::CursorPicture on_screen;
            ASSERT_TRUE(s.sim.cursor_on_screen(&on_screen));
            ASSERT_EQ(iActiveStd, 4);
            FramePicture f = ReadFramePicture(10500 + iFrame);
            EXPECT_EQ(on_screen.and_mask, f.and_mask) << "frame " << iFrame;
            EXPECT_EQ(on_screen.xor_mask, f.xor_mask) << "frame " << iFrame;
            EXPECT_GT(iFrame, 0) << "the picture has moved on";
        });
        EXPECT_EQ(s.run(), 0);

        // Closing saved the choice.
        auto bytes = ReadSettings(s.dir);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0}));
    });
}

TEST(SettingsLists, FocusLeavingOrEnteringTheReplacementListAssignsThePairAgain) {
    RunInChild([] {
        Scenario s("ui_focus");
        // "Arrow - Dash" on the Arrow, "Hourglass - Radioactive" on the hourglass.
        WriteSettings(s.dir, {4, 11, 0, 0, 0, 0, 0});
        // An assignment makes new cursors for the frames, so a changed handle shows that the
        // pair was assigned again even when it is the same pair.
        auto arrow_cursor = std::make_shared<HCURSOR>(0);
        s.restore();
        s.sim.pause(200);
        s.sim.then([&s, arrow_cursor] {
            EXPECT_NE(GetFocus(), hwndAnimList);
            *arrow_cursor = Slots[0].ahcurFrame[0];
            // Into the replacement list, on the row that is already the Arrow's.
            POINT p = RowOnScreen(hwndAnimList, 4);
            s.sim.click(p.x, p.y);
        });
        s.sim.pause(200);
        s.sim.then([&s, arrow_cursor] {
            EXPECT_EQ(GetFocus(), hwndAnimList);
            EXPECT_EQ(Slots[0].iAnim, 4);
            EXPECT_NE(Slots[0].ahcurFrame[0], *arrow_cursor) << "entering assigns again";
            *arrow_cursor = Slots[0].ahcurFrame[0];
            // Clicking the cursor list takes the focus from the replacement list, which
            // assigns the Arrow's pair again, and then shows the Hourglass's choice.
            POINT p = RowOnScreen(hwndCursorList, 1);
            s.sim.click(p.x, p.y);
        });
        s.sim.then([arrow_cursor] {
            EXPECT_NE(Slots[0].ahcurFrame[0], *arrow_cursor) << "leaving assigns again";
            EXPECT_EQ(Slots[0].iAnim, 4);
            EXPECT_EQ(iSelStd, 1);
            EXPECT_EQ(iSelAnim, 11);
            EXPECT_EQ(Send(hwndAnimList, LB_GETCURSEL), 11);
            EXPECT_EQ(Slots[1].iAnim, 11);
            EXPECT_EQ(GetFocus(), hwndAnimList);
        });
        // A double click on a row gives it to the selected cursor.
        s.sim.then([&s] {
            POINT p = RowOnScreen(hwndAnimList, 12);
            s.sim.double_click(p.x, p.y);
        });
        s.sim.then([] {
            EXPECT_EQ(Slots[1].iAnim, 12);
            EXPECT_EQ(iSelAnim, 12);
            SetFocus(hwndCursorList);
        });
        // A keyboard move in the cursor list goes on to the next cursor and sends the focus
        // back to the replacement list.
        s.sim.then([&s] { s.sim.key(VK_RIGHT); });
        s.sim.then([] {
            EXPECT_EQ(Send(hwndCursorList, LB_GETCURSEL), 2);
            EXPECT_EQ(iSelStd, 2);
            EXPECT_EQ(iSelAnim, 0);
            EXPECT_EQ(Send(hwndAnimList, LB_GETCURSEL), 0);
            EXPECT_EQ(GetFocus(), hwndAnimList);
        });
        EXPECT_EQ(s.run(), 0);
        auto bytes = ReadSettings(s.dir);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, (std::vector<uint8_t>{4, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    });
}

// ---------------------------------------------------------------------------------------
// Opening, minimising, and the boxes.

TEST(SettingsWindow, SettingsOnTheIconsMenuOpensAndOkMinimisesAndSaves) {
    RunInChild([] {
        Scenario s("ui_ok");
        WriteSettings(s.dir, {9, 0, 0, 21, 0, 0, 30});
        s.sim.then([&s] {
            EXPECT_TRUE(IsIconic(MainWindow()));
            std::filesystem::remove(SettingsPath(s.dir));
            POINT p = Centre(s.sim.icon_rect(MainWindow()));
            s.sim.click(p.x, p.y);
        });
        s.sim.then([&s] { EXPECT_TRUE(s.sim.choose_menu_item("Se&ttings...")); });
        s.sim.pause(100);
        s.sim.then([&s] {
            EXPECT_FALSE(IsIconic(MainWindow()));
            EXPECT_TRUE(IsWindowVisible(hwndAnimList));
            EXPECT_FALSE(ReadSettings(s.dir).has_value()) << "restoring writes nothing";
            POINT p = WindowCentre(hwndOK);
            s.sim.click(p.x, p.y);
        });
        s.sim.then([&s] {
            EXPECT_TRUE(IsIconic(MainWindow()));
            auto bytes = ReadSettings(s.dir);
            ASSERT_TRUE(bytes.has_value()) << "the OK button's minimise saves";
            EXPECT_EQ(*bytes, (std::vector<uint8_t>{9, 0, 0, 0, 0, 0, 21, 0, 0, 0, 0, 0, 30, 0}));
            // The program runs on as an icon.
            EXPECT_TRUE(IsWindow(MainWindow()));
        });
        EXPECT_EQ(s.run(), 0);
    });
}

HWND AboutBox() {
    return FindWindow(nullptr, "About Tavirune");
}

TEST(SettingsWindow, AboutOpensFromTheMenuOrAltAAndClosesByOkEscOrClose) {
    enum class Open { MenuClick, AltA };
    enum class Close { OkButton, Escape, SystemMenuClose, AltF4 };
    struct Case {
        const char* what;
        Open open;
        Close close;
    };
    const Case cases[] = {
        {"menu, OK", Open::MenuClick, Close::OkButton},
        {"Alt+A, Esc", Open::AltA, Close::Escape},
        {"menu, Close", Open::MenuClick, Close::SystemMenuClose},
        {"Alt+A, Alt+F4", Open::AltA, Close::AltF4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunInChild([&] {
            Scenario s("ui_about");
            s.restore();
            auto proc_instances = std::make_shared<int>(0);
            s.sim.then([&s, c, proc_instances] {
                *proc_instances = platform::kernel::live_proc_instances();
                if (c.open == Open::AltA) {
                    s.sim.alt_key('A');
                    return;
                }
                POINT p = Centre(s.sim.menu_bar_item_rect(MainWindow(), 1));
                s.sim.click(p.x, p.y);
            });
            s.sim.pause(100);
            s.sim.then([&s, c, proc_instances] {
                HWND box = AboutBox();
                ASSERT_NE(box, 0);
                EXPECT_TRUE(IsWindowVisible(box));
                EXPECT_FALSE(IsWindowEnabled(MainWindow())) << "the box is modal";
                EXPECT_EQ(*proc_instances + 1, platform::kernel::live_proc_instances());
                // Commands other than OK and Cancel leave it open.
                for (WPARAM id : {0, 101, 105, 3})
                    Send(box, WM_COMMAND, id, 0);
                EXPECT_TRUE(IsWindow(box));
                switch (c.close) {
                    case Close::OkButton: {
                        POINT p = WindowCentre(GetDlgItem(box, IDOK));
                        s.sim.click(p.x, p.y);
                        break;
                    }
                    case Close::Escape:
                        s.sim.key(VK_ESCAPE);
                        break;
                    case Close::SystemMenuClose: {
                        RECT r;
                        GetWindowRect(box, &r);
                        s.sim.click(r.left + 10, r.top + 12);
                        break;
                    }
                    case Close::AltF4:
                        s.sim.alt_key(VK_F4);
                        break;
                }
            });
            if (c.close == Close::SystemMenuClose)
                s.sim.then([&s] { EXPECT_TRUE(s.sim.choose_menu_item("&Close")); });
            s.sim.then([proc_instances] {
                EXPECT_EQ(AboutBox(), 0);
                EXPECT_TRUE(IsWindowEnabled(MainWindow()));
                EXPECT_TRUE(IsWindow(MainWindow())) << "closing the box leaves the program";
                EXPECT_EQ(*proc_instances, platform::kernel::live_proc_instances());
            });
            EXPECT_EQ(s.run(), 0);
        });
    }
}

TEST(SettingsWindow, CancellingTheInstallConfirmationDoesNothing) {
    RunInChild([] {
        Scenario s("ui_install_cancel");
        auto progman = std::make_shared<RecordingProgman>();
        s.restore();
        s.sim.then([&s, progman] {
            platform::dde::register_server("PROGMAN", progman);
            s.sim.alt_key('I');
        });
        s.sim.then([&s] {
            const platform::sim::BoxRecord* box = s.sim.open_box();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->caption, "Install Tavirune");
            EXPECT_EQ(box->style, static_cast<UINT>(MB_OKCANCEL));
            EXPECT_EQ(box->owner, MainWindow());
            EXPECT_TRUE(s.sim.answer_box(IDCANCEL));
        });
        s.sim.pause(100);
        s.sim.then([&s, progman] {
            ASSERT_EQ(s.sim.boxes().size(), 1u) << "no box beyond the confirmation";
            EXPECT_FALSE(s.sim.boxes()[0].open);
            EXPECT_EQ(s.sim.boxes()[0].result, IDCANCEL);
            EXPECT_TRUE(progman->topics.empty());
            EXPECT_TRUE(progman->commands.empty());
            EXPECT_EQ(platform::dde::last_transaction(), nullptr);
            EXPECT_EQ(platform::dde::live_instances(), 0u);
        });
        EXPECT_EQ(s.run(), 0);
    });
}

}  // namespace
