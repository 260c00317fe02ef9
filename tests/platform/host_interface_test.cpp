// SPDX-License-Identifier: MIT
// What a host sees of the core and feeds into it (platform/Host.h, platform/Input.h): the
// views of top-level windows, moves by the desktop's window manager, sampled buttons, shape
// blocks, and the places of the parts that a user clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "tests/support/Scenario.h"

namespace {

using platform::WindowState;
using platform::WindowView;
using namespace tavirune::test;
namespace query = platform::query;
namespace input = platform::input;

// A fresh platform on a simulated desktop, for the length of one test's child process.
struct Desk {
    // The start call runs in the constructor body, so sim, though declared below, is already
    // built. At the end the destructor body runs first, so the platform stops while the desktop it
    // was started on still exists.
    Desk() { platform::start(sim); }
    ~Desk() { platform::stop(); }
    platform::sim::SimDesktop sim;
};

// Shared by every window that uses ViewWndProc, so a test that checks it clears it first.
std::vector<UINT> g_mouse;  // the button messages the test window received

// Destroying a window of either class posts the quit message that ends Pump, a child or an owned
// window included. A test that pumps therefore destroys its window as the last step.
LRESULT CALLBACK ViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
        g_mouse.push_back(msg);
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A captioned window at (10, 20), 200x150, with the program's menu and, if asked, its icon.
HWND MakeWindow(bool with_icon, DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) {
    // The icon belongs to the window class, not to the window, so each choice needs a class name
    // of its own. Tests also create windows by the name "ViewPlain" directly, which works only
    // after a call with with_icon false has registered it.
    const char* class_name = with_icon ? "ViewIcon" : "ViewPlain";
    WNDCLASS wc{};
    wc.lpfnWndProc = ViewWndProc;
    wc.hInstance = platform::program_instance();
    wc.hIcon = with_icon ? LoadIcon(wc.hInstance, "TaviRune") : 0;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = "TaviRune";
    wc.lpszClassName = class_name;
    RegisterClass(&wc);
    // The style lacks WS_VISIBLE, so the window stays hidden until ShowWindow. Its edges follow
    // from the arguments: right is 10 + 200 = 210 and bottom is 20 + 150 = 170.
    return CreateWindow(class_name, "Viewed", style, 10, 20, 200, 150, 0, 0, wc.hInstance, nullptr);
}

// Returns when GetMessage takes the quit message and yields 0. Something queued beforehand must
// lead to DestroyWindow, or the loop goes on waiting.
void Pump() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0))
        DispatchMessage(&msg);
}

// Shared edges count as inside, but inner must have a positive width and height. Without that last
// condition an empty rectangle lying within outer would pass for a placed part.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

// Either dimension being zero or negative is enough. The tests use this to recognize the answer
// for a part that isn't there.
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

TEST(HostInterface, AWindowsViewFollowsTheWindow) {
    RunInChild([] {
        Desk desktop;
        HWND hwnd = MakeWindow(true);
        std::optional<WindowView> view = query::top_level(hwnd);
        // A failed ASSERT returns from this lambda only, before the optional is dereferenced, and
        // desktop's destructor still stops the platform.
        ASSERT_TRUE(view);
        EXPECT_EQ(view->title, "Viewed");
        EXPECT_EQ(view->state(), WindowState::Hidden);
        EXPECT_TRUE(view->captioned());
        // MakeWindow's default style has a caption but no WS_THICKFRAME.
        EXPECT_FALSE(view->sizable());
        EXPECT_EQ(view->frame_width, 1);
        EXPECT_EQ(view->rect.left, 10);
        EXPECT_EQ(view->rect.bottom, 170);
        // The simulated desktop shows the whole window, frame and all.
        EXPECT_EQ(view->surface_origin.x, 10);
        EXPECT_EQ(view->surface_origin.y, 20);
        ASSERT_NE(view->surface, nullptr);
        EXPECT_EQ(view->surface->width(), 200);
        EXPECT_TRUE(view->icon);
        // This call also registers "ViewPlain", which the owned and child windows further down are
        // created from, so it has to stay ahead of them.
        EXPECT_FALSE(query::top_level(MakeWindow(false))->icon);

        ShowWindow(hwnd, SW_SHOWNORMAL);
        SetWindowText(hwnd, "Renamed");
        EnableWindow(hwnd, FALSE);
        // The view is fetched again after each round of changes; the one held from before isn't
        // relied on to follow the window.
        view = query::top_level(hwnd);
        EXPECT_EQ(view->state(), WindowState::Normal);
        EXPECT_EQ(view->title, "Renamed");
        EXPECT_FALSE(view->enabled);
        EXPECT_TRUE(Empty(view->icon_rect));
        // CloseWindow minimizes the window and doesn't destroy it, so hwnd stays valid for the
        // checks that follow.
        CloseWindow(hwnd);
        view = query::top_level(hwnd);
        EXPECT_EQ(view->state(), WindowState::Minimized);
        EXPECT_EQ(view->icon_rect.right - view->icon_rect.left, 32);
        // The icon's lower edge lies 32 pixels above the bottom of the screen, not on it.
        EXPECT_EQ(view->icon_rect.bottom, desktop.sim.screen_height() - 32);
        ShowWindow(hwnd, SW_HIDE);
        EXPECT_EQ(query::top_level(hwnd)->state(), WindowState::Hidden);
        // Hidden takes precedence in state(), while the minimized flag keeps its value underneath.
        // The two have to be read separately for a window hidden as an icon.
        EXPECT_TRUE(query::top_level(hwnd)->minimized);

        // An owned window names its owner's top-level window; a child has no view.
        HWND owned = CreateWindow("ViewPlain", "Owned", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, hwnd,
                                  0, platform::program_instance(), nullptr);
        HWND child = CreateWindow("ViewPlain", "", WS_CHILD, 0, 0, 10, 10, owned, 0,
                                  platform::program_instance(), nullptr);
        EXPECT_EQ(query::top_level(owned)->owner, hwnd);
        // The owner passed here is a child window. The view reports the top-level window
        // containing that child, which is owned, and not hwnd further up the chain.
        HWND second = CreateWindow("ViewPlain", "", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, child, 0,
                                   platform::program_instance(), nullptr);
        EXPECT_EQ(query::top_level(second)->owner, owned);
        EXPECT_FALSE(query::top_level(child));
        std::vector<HWND> stack = query::top_levels();
        EXPECT_EQ(std::count(stack.begin(), stack.end(), owned), 1);
        EXPECT_EQ(std::count(stack.begin(), stack.end(), child), 0);
    });
}

TEST(HostInterface, AMoveByTheWindowManagerMovesTheWindowAndWhatIsInIt) {
    RunInChild([] {
        Desk desktop;
        HWND hwnd = MakeWindow(false);
        HWND child = CreateWindow("ViewPlain", "", WS_CHILD | WS_VISIBLE, 5, 6, 10, 10, hwnd, 0,
                                  platform::program_instance(), nullptr);
        POINT before{0, 0};
        ClientToScreen(child, &before);
        // The point is the new top left corner of the whole window. From (10, 20) to (110, 70) is
        // a shift of 100 and 50, and the size stays 200x150, giving a right edge of 310 and a
        // bottom edge of 220.
        input::window_moved(hwnd, POINT{110, 70});
        RECT r;
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.left, 110);
        EXPECT_EQ(r.top, 70);
        EXPECT_EQ(r.right, 310);
        EXPECT_EQ(r.bottom, 220);
        POINT after{0, 0};
        ClientToScreen(child, &after);
        EXPECT_EQ(after.x - before.x, 100);
        EXPECT_EQ(after.y - before.y, 50);
        // Only top-level windows are moved by the desktop.
        input::window_moved(child, POINT{0, 0});
        RECT child_rect;
        GetWindowRect(child, &child_rect);
        // The child has no border, so the left edge of its window equals the screen position of
        // its client origin, and the two can be compared directly.
        EXPECT_EQ(child_rect.left, after.x);
    });
}

TEST(HostInterface, ASampledButtonChangesOnlyWhatGetAsyncKeyStateSays) {
    RunInChild([] {
        Desk desktop;
        HWND hwnd = MakeWindow(false);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        g_mouse.clear();
        // The point (100, 100) lies within the window, which spans 10 to 210 across and 20 to 170
        // down. A button message would thus reach ViewWndProc, which gives the empty g_mouse below
        // its meaning.
        desktop.sim.then([] { input::pointer_moved(100, 100); })
            .then([] {
                input::button_sampled(VK_LBUTTON, true);
                EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
                input::button_sampled(VK_LBUTTON, false);
                // Comparing with 0 demands more than a clear 0x8000 bit: the low bit must be clear
                // too.
                EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
            })
            .then([] { EXPECT_TRUE(g_mouse.empty()); })
            // The same press over the window as input reaches it.
            .then([] {
                input::button_changed(VK_LBUTTON, true);
                input::button_changed(VK_LBUTTON, false);
            })
            .then([hwnd] { DestroyWindow(hwnd); });
        Pump();
        // An exact match proves that the sampled press added nothing and that button_changed
        // delivered one pair in order.
        EXPECT_EQ(g_mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    });
}

TEST(HostInterface, StandardCursorsAndTheirShapeBlocks) {
    RunInChild([] {
        Desk desktop;
        for (int i = 0; i < platform::kStandardCursorCount; ++i) {
            HCURSOR h = query::standard_cursor(i);
            EXPECT_NE(h, 0);
            EXPECT_EQ(query::standard_cursor_index(h), i);
        }
        // An index out of range gives a null handle, and a null handle gives index -1, so neither
        // lookup needs a check beforehand.
        EXPECT_EQ(query::standard_cursor(-1), 0);
        EXPECT_EQ(query::standard_cursor_index(0), -1);
        EXPECT_EQ(LoadCursor(0, IDC_WAIT), query::standard_cursor(platform::kWait));

        // What the program writes through GlobalLock is the block's header and masks.
        HCURSOR wait = LoadCursor(0, IDC_WAIT);
        auto* bytes = static_cast<uint8_t*>(GlobalLock(wait));
        ASSERT_NE(bytes, nullptr);
        // The block starts with its hot spot at (3, 4). Only pixel (5, 6) is then changed, in both
        // masks, so its neighbor (6, 6) can show that the rest kept the blank AND value of 1.
        platform::ShapeBlock block = platform::ShapeBlock::blank(3, 4);
        platform::set_mask_bit(block.and_mask.data(), 5, 6, false);
        platform::set_mask_bit(block.xor_mask.data(), 5, 6, true);
        // The block is copied as raw bytes, so its memory layout must match what the lock exposes,
        // header first and masks after.
        std::copy(block.bytes(), block.bytes() + sizeof block, bytes);
        GlobalUnlock(wait);
        platform::CursorPicture shown;
        ASSERT_TRUE(query::cursor_picture(wait, &shown));
        EXPECT_EQ(shown.hot_x, 3);
        EXPECT_EQ(shown.hot_y, 4);
        EXPECT_FALSE(platform::mask_bit(shown.and_mask.data(), 5, 6));
        EXPECT_TRUE(platform::mask_bit(shown.xor_mask.data(), 5, 6));
        EXPECT_TRUE(platform::mask_bit(shown.and_mask.data(), 6, 6));
        EXPECT_TRUE(platform::ShapeBlock::of(shown) == block);
    });
}

TEST(HostInterface, TheSimulatedUserClicksWhereThePlatformPutsThings) {
    RunInChild([] {
        Desk desktop;
        platform::sim::SimDesktop& sim = desktop.sim;
        HWND hwnd = MakeWindow(false);
        ShowWindow(hwnd, SW_SHOWNORMAL);

        // The menu bar's two items, side by side under the caption.
        RECT window;
        GetWindowRect(hwnd, &window);
        RECT first = sim.menu_bar_item_rect(hwnd, 0), second = sim.menu_bar_item_rect(hwnd, 1);
        EXPECT_TRUE(Inside(first, window));
        EXPECT_TRUE(Inside(second, window));
        EXPECT_EQ(second.left, first.right);
        // One pixel of frame and 20 of caption lie above the menu bar, so with the window's top at
        // 20 the items start at 41.
        EXPECT_EQ(first.top, window.top + 1 + 20);
        EXPECT_TRUE(Empty(sim.menu_bar_item_rect(hwnd, 2)));

        // A box's buttons in a row, left to right in the order of their labels.
        int answer = 0;
        // This step must be queued before MessageBox, which doesn't return until the box is
        // answered. The step runs while that call waits, and its IDNO becomes the return value.
        sim.then([&] {
            HWND box = sim.open_box()->box;
            RECT box_rect;
            GetWindowRect(box, &box_rect);
            RECT yes = query::box_button_rect(box, IDYES), no = query::box_button_rect(box, IDNO),
                 cancel = query::box_button_rect(box, IDCANCEL);
            EXPECT_TRUE(Inside(yes, box_rect) && Inside(no, box_rect) && Inside(cancel, box_rect));
            EXPECT_LT(yes.right, no.left);
            EXPECT_LT(no.right, cancel.left);
            EXPECT_TRUE(Empty(query::box_button_rect(box, IDOK)));
            EXPECT_TRUE(Empty(query::box_button_rect(hwnd, IDYES)));  // no box
            // A button the box doesn't have is refused and the box stays open, so the IDNO answer
            // after it still succeeds.
            EXPECT_FALSE(sim.answer_box(IDOK));
            EXPECT_TRUE(sim.answer_box(IDNO));
        });
        answer = MessageBox(hwnd, "Which?", "Box", MB_YESNOCANCEL);
        EXPECT_EQ(answer, IDNO);

        // The icon's menu: its rows stacked, a separator lower than an item.
        CloseWindow(hwnd);
        // The click lands in the middle of the icon: halfway between left and right, and 16 down
        // from the top of its 32 pixels. The popup is examined in a separate step, after the click
        // has been handled.
        sim.then([&] {
               POINT p{(sim.icon_rect(hwnd).left + sim.icon_rect(hwnd).right) / 2,
                       sim.icon_rect(hwnd).top + 16};
               sim.click(p.x, p.y);
           })
            .then([&] {
                HWND popup = query::open_popup_menu();
                ASSERT_NE(popup, 0);
                HMENU menu = query::popup_menu(popup);
                ASSERT_EQ(menu, GetSystemMenu(hwnd, FALSE));
                int count = GetMenuItemCount(menu);
                // Stopping at i + 1 < count keeps the lower row of each pair a real one; index
                // count itself is tested below as past the end.
                for (int i = 0; i + 1 < count; ++i)
                    EXPECT_EQ(query::popup_item_rect(popup, i).bottom,
                              query::popup_item_rect(popup, i + 1).top);
                RECT item = query::popup_item_rect(popup, 0);
                RECT separator = query::popup_item_rect(popup, 5);  // after Maximize
                EXPECT_LT(separator.bottom - separator.top, item.bottom - item.top);
                EXPECT_TRUE(Empty(query::popup_item_rect(popup, count)));
                EXPECT_FALSE(sim.popup_item_point("No such item"));
                std::optional<POINT> restore = sim.popup_item_point("&Restore");
                ASSERT_TRUE(restore);
                // The bottom edge is excluded because it is also the top of the next row.
                EXPECT_TRUE(restore->y >= item.top && restore->y < item.bottom);
                EXPECT_TRUE(sim.choose_menu_item("&Restore"));
            })
            .then([&] { EXPECT_FALSE(IsIconic(hwnd)); })
            .then([&] { DestroyWindow(hwnd); });
        Pump();
        // Choosing the item must have closed the popup, so no menu is left open once the loop
        // ends.
        EXPECT_EQ(query::open_popup_menu(), 0);
    });
}

}  // namespace
