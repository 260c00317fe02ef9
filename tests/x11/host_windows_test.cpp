// SPDX-License-Identifier: MIT
// The platform's windows on a real X server: properties, pixels, input, the window manager's
// requests and modal boxes, with the host running in-process and a user on another
// connection.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "platform/x11/X11Desktop.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using tavirune::x11test::kPatience;
using tavirune::x11test::TestDesk;
using tavirune::x11test::wait_until;
using tavirune::x11test::XvfbTest;
using namespace std::chrono_literals;

// What the probe window saw; the user's thread reads it.
struct ProbeLog {
    std::atomic<int> click_x{-1};
    std::atomic<int> click_y{-1};
    std::atomic<int> key_down{0};
    std::atomic<int> character{0};
    std::atomic<int> minimised{0};
    std::atomic<int> restored{0};
    std::atomic<int> box_result{-1};
};
ProbeLog* g_log = nullptr;

constexpr COLORREF kProbeColour = RGB(10, 200, 30);
constexpr UINT kBailOutTimer = 99;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            HBRUSH brush = CreateSolidBrush(kProbeColour);
            FillRect(hdc, &rc, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            g_log->click_x = static_cast<int16_t>(LOWORD(lParam));
            g_log->click_y = static_cast<int16_t>(HIWORD(lParam));
            return 0;
        case WM_RBUTTONUP:
            g_log->box_result = MessageBox(hwnd, "Is this a box?", "Probe box", MB_OKCANCEL);
            return 0;
        case WM_KEYDOWN:
            g_log->key_down = wParam;
            return 0;
        case WM_CHAR:
            g_log->character = wParam;
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED)
                g_log->minimised++;
            else
                g_log->restored++;
            return 0;
        case WM_TIMER:
            if (wParam == kBailOutTimer)
                PostQuitMessage(7);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The popup menu shown on the desktop, once there is one; 0 when none comes.
unsigned long shown_popup_menu(TestDesk& desk) {
    Atom popup_type = XInternAtom(desk.display(), "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    unsigned long menu = 0;
    wait_until(
        [&] {
            Window root = None, parent = None, *children = nullptr;
            unsigned int n = 0;
            XQueryTree(desk.display(), DefaultRootWindow(desk.display()), &root, &parent, &children,
                       &n);
            for (unsigned int i = 0; i < n; ++i) {
                if (desk.viewable(children[i]) &&
                    desk.property_values(children[i], "_NET_WM_WINDOW_TYPE") ==
                        std::vector<unsigned long>{popup_type})
                    menu = children[i];
            }
            if (children != nullptr)
                XFree(children);
            return menu != 0;
        },
        kPatience);
    return menu;
}

class HostWindowsTest : public XvfbTest {
protected:
    // Runs the probe window on the X11 host until it closes; the user acts on the desktop
    // from another thread meanwhile and closes the window when done.
    void RunProbe(const std::function<void(TestDesk& user, unsigned long window)>& act) {
        std::string display = server->display();
        tavirune::test::RunInChild([&] {
            ProbeLog log;
            g_log = &log;
            std::string error;
            auto desktop = platform::x11::X11Desktop::open(&error);
            ASSERT_TRUE(desktop) << error;
            ASSERT_TRUE(desktop->first_copy());
            desktop->start_first_copy();
            platform::start(*desktop);
            HINSTANCE hinst = platform::kernel::program_instance();
            WNDCLASS wc{};
            wc.lpfnWndProc = ProbeProc;
            wc.hInstance = hinst;
            wc.hIcon = LoadIcon(hinst, "TaviRune");
            wc.hCursor = LoadCursor(0, IDC_ARROW);
            wc.lpszMenuName = "TaviRune";
            wc.lpszClassName = "Probe";
            RegisterClass(&wc);
            HWND hwnd = CreateWindow("Probe", "Probe", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                     100, 80, 300, 200, 0, 0, hinst, nullptr);
            ShowWindow(hwnd, SW_SHOWNORMAL);
            UpdateWindow(hwnd);
            SetTimer(hwnd, kBailOutTimer, 30000, nullptr);
            std::thread user([&] {
                TestDesk desk(display);
                unsigned long window = 0;
                bool shown = wait_until(
                    [&] {
                        window = desk.find_window("TaviRune", "Probe");
                        return window != 0 && desk.viewable(window);
                    },
                    kPatience);
                EXPECT_TRUE(shown) << "the probe window never showed";
                if (shown)
                    act(desk, window);
                if (window != 0)
                    desk.send_delete_window(window);
            });
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            user.join();
            EXPECT_EQ(msg.wParam, 0) << "the probe window was not closed in time";
            platform::stop();
            desktop->finish();
        });
    }
};

TEST_F(HostWindowsTest, WindowHasItsPropertiesPlaceAndPixels) {
    RunProbe([](TestDesk& desk, unsigned long window) {
        EXPECT_EQ(desk.property_text(window, "WM_NAME"), "Probe");
        EXPECT_EQ(desk.property_text(window, "_NET_WM_NAME"), "Probe");
        EXPECT_EQ(desk.property_text(window, "WM_CLASS"), std::string("tavirune\0TaviRune\0", 18));
        Atom normal = XInternAtom(desk.display(), "_NET_WM_WINDOW_TYPE_NORMAL", False);
        EXPECT_EQ(desk.property_values(window, "_NET_WM_WINDOW_TYPE"),
                  std::vector<unsigned long>{normal});
        // The desktop draws frame and caption: the X window holds the menu bar and client
        // area, 300 - 2 by 200 - 2 - 20, where the client area of the frame would be.
        int x = 0, y = 0;
        desk.position(window, &x, &y);
        EXPECT_EQ(x, 101);
        EXPECT_EQ(y, 101);
        XWindowAttributes attributes;
        XGetWindowAttributes(desk.display(), window, &attributes);
        EXPECT_EQ(attributes.width, 298);
        EXPECT_EQ(attributes.height, 178);
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(desk.display(), window, &hints, &supplied);
        EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
        EXPECT_EQ(hints.min_width, 298);
        EXPECT_EQ(hints.max_width, 298);
        EXPECT_EQ(hints.min_height, 178);
        EXPECT_EQ(hints.max_height, 178);
        EXPECT_EQ(desk.property_values(window, "_NET_WM_ICON").size(), 2u + 32 * 32);

        // The white menu bar on top, the client area painted below it.
        bool painted = wait_until(
            [&] {
                XImage* image =
                    XGetImage(desk.display(), window, 0, 0, 298, 178, AllPlanes, ZPixmap);
                if (image == nullptr)
                    return false;
                bool ok = (XGetPixel(image, 150, 9) & 0xFFFFFF) == 0xFFFFFF &&
                          (XGetPixel(image, 150, 17) & 0xFFFFFF) == 0 &&
                          (XGetPixel(image, 0, 18) & 0xFFFFFF) == 0x0AC81E &&
                          (XGetPixel(image, 297, 177) & 0xFFFFFF) == 0x0AC81E;
                XDestroyImage(image);
                return ok;
            },
            kPatience);
        EXPECT_TRUE(painted) << "the window's pixels did not reach the server";
    });
}

TEST_F(HostWindowsTest, ClicksAndKeysArriveInClientCoordinates) {
    RunProbe([](TestDesk& desk, unsigned long window) {
        int x = 0, y = 0;
        desk.position(window, &x, &y);
        desk.move_pointer(x + 37, y + 18 + 41);
        desk.button(1, true);
        desk.button(1, false);
        EXPECT_TRUE(wait_until([] { return g_log->click_x >= 0; }, kPatience));
        EXPECT_EQ(g_log->click_x, 37);
        EXPECT_EQ(g_log->click_y, 41);

        desk.key(XK_a, true);
        desk.key(XK_a, false);
        EXPECT_TRUE(wait_until([] { return g_log->character != 0; }, kPatience));
        EXPECT_EQ(g_log->key_down, 'A');
        EXPECT_EQ(g_log->character, 'a');
    });
}

TEST_F(HostWindowsTest, RightClickOnTheMenuBarAndAltSpaceOpenTheSystemMenu) {
    RunProbe([](TestDesk& desk, unsigned long window) {
        int x = 0, y = 0;
        desk.position(window, &x, &y);
        const std::function<void()> ways[] = {
            [&] {
                desk.move_pointer(x + 200, y + 9);
                desk.button(3, true);
                desk.button(3, false);
            },
            [&] {
                desk.move_pointer(x + 60, y + 60);
                desk.key(XK_Alt_L, true);
                desk.key(XK_space, true);
                desk.key(XK_space, false);
                desk.key(XK_Alt_L, false);
            },
        };
        for (const auto& way : ways) {
            way();
            unsigned long menu = shown_popup_menu(desk);
            ASSERT_NE(menu, 0u) << "no system menu";
            XWindowAttributes attributes;
            XGetWindowAttributes(desk.display(), menu, &attributes);
            EXPECT_TRUE(attributes.override_redirect);
            // Below the menu bar, at the window's left edge.
            EXPECT_EQ(attributes.x, x);
            EXPECT_EQ(attributes.y, y + 18);
            desk.key(XK_Escape, true);
            desk.key(XK_Escape, false);
            EXPECT_TRUE(wait_until([&] { return !desk.viewable(menu); }, kPatience))
                << "the menu stayed";
        }
    });
}

TEST_F(HostWindowsTest, FollowsTheWindowManagersRequests) {
    RunProbe([](TestDesk& desk, unsigned long window) {
        // A window manager iconifies a window by unmapping it and setting WM_STATE.
        Atom wm_state = XInternAtom(desk.display(), "WM_STATE", False);
        long iconic[2] = {IconicState, None};
        XChangeProperty(desk.display(), window, wm_state, wm_state, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(iconic), 2);
        XSync(desk.display(), False);
        EXPECT_TRUE(wait_until([] { return g_log->minimised == 1; }, kPatience));
        // With no window manager running, the host itself takes the window off the screen.
        EXPECT_TRUE(wait_until([&] { return !desk.viewable(window); }, kPatience));

        // The task list maps it again.
        int restored = g_log->restored;
        XMapWindow(desk.display(), window);
        XSync(desk.display(), False);
        EXPECT_TRUE(wait_until([&] { return g_log->restored == restored + 1; }, kPatience));
        EXPECT_EQ(g_log->minimised, 1);
        // The delete request that ends every probe is the third request.
    });
}

TEST_F(HostWindowsTest, MessageBoxIsADialogTransientForItsOwner) {
    RunProbe([](TestDesk& desk, unsigned long window) {
        int x = 0, y = 0;
        desk.position(window, &x, &y);
        desk.move_pointer(x + 60, y + 60);
        desk.button(3, true);
        desk.button(3, false);
        unsigned long box = 0;
        ASSERT_TRUE(wait_until(
            [&] {
                box = desk.find_window("TaviRune", "Probe box");
                return box != 0 && desk.viewable(box);
            },
            kPatience));
        Window owner = None;
        EXPECT_NE(XGetTransientForHint(desk.display(), box, &owner), 0);
        EXPECT_EQ(owner, window);
        Atom dialog = XInternAtom(desk.display(), "_NET_WM_WINDOW_TYPE_DIALOG", False);
        EXPECT_EQ(desk.property_values(box, "_NET_WM_WINDOW_TYPE"),
                  std::vector<unsigned long>{dialog});
        // The box has the keyboard; Return presses its default button, OK.
        desk.move_pointer(0, 700);
        desk.key(XK_Return, true);
        desk.key(XK_Return, false);
        EXPECT_TRUE(wait_until([] { return g_log->box_result != -1; }, kPatience));
        EXPECT_EQ(g_log->box_result, IDOK);
        EXPECT_TRUE(
            wait_until([&] { return desk.find_window("TaviRune", "Probe box") == 0; }, kPatience));
    });
}

// The desktop says its screen is dense (Xft.dpi 192, as a desktop's settings daemon writes it
// into the screen's resources): the probe keeps its size in its own pixels, and the host shows
// every one of them as a 2x2 square and halves the pointer's places.
class ScaledHostWindowsTest : public HostWindowsTest {
protected:
    void SetUp() override {
        HostWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t192\n";
        XChangeProperty(desk->display(), DefaultRootWindow(desk->display()), XA_RESOURCE_MANAGER,
                        XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources), sizeof resources - 1);
        XSync(desk->display(), False);
    }
};

TEST_F(ScaledHostWindowsTest, ShowsEveryPixelDoubledAndHalvesThePointer) {
    RunProbe([](TestDesk& desk, unsigned long window) {
        // The platform's window at (100, 80), 300 by 200, as in the unscaled test, doubled.
        int x = 0, y = 0;
        desk.position(window, &x, &y);
        EXPECT_EQ(x, 2 * 101);
        EXPECT_EQ(y, 2 * 101);
        XWindowAttributes attributes;
        XGetWindowAttributes(desk.display(), window, &attributes);
        EXPECT_EQ(attributes.width, 2 * 298);
        EXPECT_EQ(attributes.height, 2 * 178);
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(desk.display(), window, &hints, &supplied);
        EXPECT_EQ(hints.min_width, 2 * 298);
        EXPECT_EQ(hints.max_height, 2 * 178);
        // The icon at its own size and doubled, for a task list that wants the larger.
        EXPECT_EQ(desk.property_values(window, "_NET_WM_ICON").size(), 2u + 32 * 32 + 2 + 64 * 64);

        bool painted = wait_until(
            [&] {
                XImage* image =
                    XGetImage(desk.display(), window, 0, 0, 2 * 298, 2 * 178, AllPlanes, ZPixmap);
                if (image == nullptr)
                    return false;
                bool ok = (XGetPixel(image, 300, 18) & 0xFFFFFF) == 0xFFFFFF &&
                          (XGetPixel(image, 300, 34) & 0xFFFFFF) == 0 &&
                          (XGetPixel(image, 300, 35) & 0xFFFFFF) == 0 &&
                          (XGetPixel(image, 0, 36) & 0xFFFFFF) == 0x0AC81E &&
                          (XGetPixel(image, 595, 355) & 0xFFFFFF) == 0x0AC81E;
                XDestroyImage(image);
                return ok;
            },
            kPatience);
        EXPECT_TRUE(painted) << "the window's doubled pixels did not reach the server";
        EXPECT_TRUE(tavirune::x11test::doubled_sharply(desk.screenshot(window)))
            << "blurred or shifted";

        // Either screen pixel of a platform pixel is that pixel.
        desk.move_pointer(x + 2 * 37 + 1, y + 2 * (18 + 41) + 1);
        desk.button(1, true);
        desk.button(1, false);
        EXPECT_TRUE(wait_until([] { return g_log->click_x >= 0; }, kPatience));
        EXPECT_EQ(g_log->click_x, 37);
        EXPECT_EQ(g_log->click_y, 41);

        // The system menu opens below the doubled menu bar, doubled itself.
        desk.move_pointer(x + 400, y + 18);
        desk.button(3, true);
        desk.button(3, false);
        unsigned long menu = shown_popup_menu(desk);
        ASSERT_NE(menu, 0u) << "no system menu";
        XGetWindowAttributes(desk.display(), menu, &attributes);
        EXPECT_EQ(attributes.x, x);
        EXPECT_EQ(attributes.y, y + 2 * 18);
        EXPECT_EQ(attributes.border_width, 2);
        EXPECT_EQ(attributes.width % 2, 0);
        EXPECT_EQ(attributes.height % 2, 0);
        // Once the menu has painted itself (it is mapped before it is painted).
        EXPECT_TRUE(wait_until(
            [&] { return tavirune::x11test::doubled_sharply(desk.screenshot(menu)); }, kPatience));
        desk.key(XK_Escape, true);
        desk.key(XK_Escape, false);
        EXPECT_TRUE(wait_until([&] { return !desk.viewable(menu); }, kPatience));
    });
}

}  // namespace
