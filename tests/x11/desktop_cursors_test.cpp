// SPDX-License-Identifier: MIT
// The desktop's cursors on a real X server: captured from the theme, replaced by name,
// uploaded once per picture, reported on screen and put back pixel for pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/user/Cursors.h"
#include "platform/win16.h"
#include "platform/x11/Connection.h"
#include "platform/theme/CursorInk.h"
#include "platform/theme/CursorNames.h"
#include "platform/x11/DesktopCursors.h"
#include "tests/support/ProgramFiles.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/record.h>

namespace {

using platform::x11::Connection;
using platform::x11::DesktopCursors;
using namespace tavirune::test;
using tavirune::x11test::CursorImage;
using tavirune::x11test::theme_picture;
using tavirune::x11test::XvfbTest;

using Block = platform::ShapeBlock;

// A frame picture of the program as a shape block.
Block frame_block(int id) {
    const FramePicture frame = ReadFramePicture(id);
    return Block::of(
        platform::CursorPicture{frame.hot_x, frame.hot_y, frame.and_mask, frame.xor_mask});
}

std::vector<uint32_t> inked(const Block& block) {
    auto pixels = platform::theme::pixels_from_masks(block.and_mask.data(), block.xor_mask.data());
    return std::vector<uint32_t>(pixels.begin(), pixels.end());
}

// How many replies the server sent one client while `act` ran: each is a round trip that the
// client waited for. Read through the RECORD extension, on connections of the test's own.
int round_trips(Display* traced, const std::function<void()>& act) {
    constexpr unsigned char kReply = 1;  // the first byte of a reply (X_Reply, in Xproto.h)
    Display* control = XOpenDisplay(nullptr);
    Display* data = XOpenDisplay(nullptr);
    if (control == nullptr || data == nullptr)
        return -1;
    Pixmap probe = XCreatePixmap(traced, DefaultRootWindow(traced), 1, 1, 1);
    XSync(traced, False);
    XRecordClientSpec client = probe;
    XRecordRange* range = XRecordAllocRange();
    range->core_replies = {1, 127};
    range->ext_replies.ext_major = {128, 255};
    range->ext_replies.ext_minor = {0, 65535};
    XRecordContext context = XRecordCreateContext(control, 0, &client, 1, &range, 1);
    XFree(range);
    XSync(control, False);
    struct Seen {
        unsigned first = 0, marker = 0;
        int replies = 0;
        bool started = false, done = false, ended = false;
    } seen;
    XRecordEnableContextAsync(
        data, context,
        [](XPointer closure, XRecordInterceptData* intercepted) {
            auto* seen = reinterpret_cast<Seen*>(closure);
            const auto* bytes = reinterpret_cast<const unsigned char*>(intercepted->data);
            seen->started = seen->started || intercepted->category == XRecordStartOfData;
            seen->ended = seen->ended || intercepted->category == XRecordEndOfData;
            if (intercepted->category == XRecordFromServer && bytes[0] == kReply && !seen->done) {
                unsigned sequence = bytes[2] | (bytes[3] << 8);
                if (sequence == seen->marker)
                    seen->done = true;
                else if (static_cast<uint16_t>(sequence - seen->first) <
                         static_cast<uint16_t>(seen->marker - seen->first))
                    seen->replies++;
            }
            XRecordFreeData(intercepted);
        },
        reinterpret_cast<XPointer>(&seen));
    // The data connection takes no other request while it records: it is only read.
    auto read_data = [&](const bool& until) {
        return tavirune::x11test::wait_until(
            [&] {
                XRecordProcessReplies(data);
                return until;
            },
            tavirune::x11test::kPatience);
    };
    bool done = false;
    if (read_data(seen.started)) {
        seen.first = static_cast<uint16_t>(NextRequest(traced));
        act();
        // The reply to this marks the end.
        seen.marker = static_cast<uint16_t>(NextRequest(traced));
        XSync(traced, False);
        done = read_data(seen.done);
    }
    XRecordDisableContext(control, context);
    XSync(control, False);
    read_data(seen.ended);
    XRecordFreeContext(control, context);
    XCloseDisplay(data);
    XCloseDisplay(control);
    XFreePixmap(traced, probe);
    return done ? seen.replies : -1;
}

class DesktopCursorsTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        connection = Connection::open(&error);
        ASSERT_TRUE(connection) << error;
        cursors = std::make_unique<DesktopCursors>(*connection);
        ASSERT_TRUE(cursors->can_replace());
    }
    void TearDown() override {
        cursors.reset();
        connection.reset();
        XvfbTest::TearDown();
    }
    void sync() { XSync(connection->display(), False); }
    // Reads the screen reports that have come, as the host's loop does.
    void follow() {
        Display* dpy = connection->display();
        XSync(dpy, False);
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type != connection->extensions().xfixes_event_base + XFixesCursorNotify)
                continue;
            const auto& notify = reinterpret_cast<const XFixesCursorNotifyEvent&>(event);
            cursors->follow_screen(notify.cursor_name, notify.cursor_serial, notify.serial);
        }
    }
    bool shows_soon(const Block& block) {
        return tavirune::x11test::wait_until(
            [&] {
                follow();
                return desk->screen_cursor().pixels == inked(block);
            },
            tavirune::x11test::kPatience);
    }

    std::unique_ptr<Connection> connection;
    std::unique_ptr<DesktopCursors> cursors;
};

TEST_F(DesktopCursorsTest, ReplacesEveryNameOfACursorAndPutsTheThemeBack) {
    desk->open_pointer_window("left_ptr", 0, 0, 300, 300);
    desk->open_pointer_window("default", 400, 0, 300, 300);
    desk->move_pointer(150, 150);
    CursorImage before = desk->screen_cursor();
    ASSERT_EQ(before.pixels, theme_picture(platform::user::kArrow).pixels);

    Block captured = cursors->capture(platform::user::kArrow);
    // The bomb's burst has inverted pixels, which X shows by the ink rule.
    Block burst = frame_block(11017);
    cursors->push(platform::user::kArrow, burst);
    sync();
    for (int x : {150, 550}) {
        desk->move_pointer(x, 150);
        CursorImage shown = desk->screen_cursor();
        EXPECT_EQ(shown.width, 32);
        EXPECT_EQ(shown.pixels, inked(burst)) << "pointer at x " << x;
        EXPECT_EQ(shown.hot_x, 14);
        EXPECT_EQ(shown.hot_y, 14);
        EXPECT_EQ(shown.name, x == 150 ? "left_ptr" : "default");
    }

    // The captured shape means the theme's own cursor, exactly as it was.
    cursors->push(platform::user::kArrow, captured);
    sync();
    for (int x : {150, 550}) {
        desk->move_pointer(x, 150);
        CursorImage shown = desk->screen_cursor();
        EXPECT_EQ(shown.pixels, before.pixels) << "pointer at x " << x;
        EXPECT_EQ(shown.hot_x, before.hot_x);
        EXPECT_EQ(shown.hot_y, before.hot_y);
    }
}

TEST_F(DesktopCursorsTest, UploadsEachPictureOnce) {
    desk->open_pointer_window("left_ptr", 0, 0, 300, 300);
    Block a = frame_block(11100), b = frame_block(11101);
    cursors->push(platform::user::kArrow, a);
    cursors->push(platform::user::kArrow, b);
    for (int cycle = 0; cycle < 5; ++cycle) {
        cursors->push(platform::user::kArrow, a);
        cursors->push(platform::user::kArrow, b);
    }
    // The same picture as another cursor costs nothing more either.
    cursors->push(platform::user::kWait, a);
    sync();
    EXPECT_EQ(cursors->stats().pictures_uploaded, 2u);
    EXPECT_EQ(cursors->stats().upload_bytes, 2u * 32 * 32 * 4);
    EXPECT_EQ(cursors->stats().pushes, 13u);
    EXPECT_EQ(desk->screen_cursor().pixels, inked(b));
}

TEST_F(DesktopCursorsTest, RestoreAllPutsEveryStandardCursorBack) {
    for (int i = 0; i < 7; ++i)
        desk->open_pointer_window(platform::theme::cursor_names(i)[0], (i % 4) * 250, (i / 4) * 250,
                                  200, 200);
    Block frame = frame_block(12300);
    for (int i = 0; i < 7; ++i)
        cursors->push(i, frame);
    sync();
    desk->move_pointer(2 * 250 + 100, 100);
    ASSERT_EQ(desk->screen_cursor().pixels, inked(frame));

    cursors->restore_all();
    cursors->restore_all();  // harmless to repeat
    sync();
    for (int i = 0; i < 7; ++i) {
        desk->move_pointer((i % 4) * 250 + 100, (i / 4) * 250 + 100);
        CursorImage shown = desk->screen_cursor();
        EXPECT_EQ(shown.pixels, theme_picture(i).pixels) << platform::theme::cursor_names(i)[0];
        EXPECT_EQ(shown.name, platform::theme::cursor_names(i)[0]);
    }
}

// The window edges a window manager asks for by name are the sizing arrows of their axis.
TEST_F(DesktopCursorsTest, WindowEdgesShowTheSizingPicturesOfTheirAxis) {
    const std::pair<const char*, int> edges[] = {
        {"top_side", platform::user::kSizeNS},
        {"left_side", platform::user::kSizeWE},
        {"bottom_left_corner", platform::user::kSizeNESW},
        {"nwse-resize", platform::user::kSizeNWSE},
    };
    for (size_t k = 0; k < std::size(edges); ++k)
        desk->open_pointer_window(edges[k].first, static_cast<int>(k) * 250, 0, 200, 200);
    std::vector<Block> frames;
    for (int i = 0; i < 7; ++i) {
        frames.push_back(frame_block(static_cast<uint16_t>(12300 + 100 * (i % 4))));
        // Each cursor its own picture: the hot spot tells them apart.
        frames.back().header.xHotSpot = static_cast<int16_t>(i);
        cursors->push(i, frames.back());
    }
    sync();
    for (size_t k = 0; k < std::size(edges); ++k) {
        desk->move_pointer(static_cast<int>(k) * 250 + 100, 100);
        CursorImage shown = desk->screen_cursor();
        EXPECT_EQ(shown.hot_x, edges[k].second) << edges[k].first;
    }
}

TEST_F(DesktopCursorsTest, CaptureDrawsTheThemeCursorInBlackAndWhite) {
    for (int i = 0; i < 7; ++i) {
        Block block = cursors->capture(i);
        CursorImage theme = theme_picture(i);
        CURSORSHAPE header = block.header;
        EXPECT_EQ(header.xHotSpot, theme.hot_x) << i;
        EXPECT_EQ(header.yHotSpot, theme.hot_y) << i;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                bool and_bit = platform::mask_bit(block.and_mask.data(), x, y);
                bool xor_bit = platform::mask_bit(block.xor_mask.data(), x, y);
                uint32_t p = x < theme.width && y < theme.height
                                 ? theme.pixels[static_cast<size_t>(y * theme.width + x)]
                                 : 0;
                // The outline is black, the body light or dark by the theme's colour, and the
                // faint fringe is left out.
                bool opaque = (p >> 24) >= 128;
                bool light = opaque && p != 0xFF000000u && i % 2 == 0;
                ASSERT_EQ(!and_bit, opaque) << "cursor " << i << " at " << x << "," << y;
                ASSERT_EQ(xor_bit, light) << "cursor " << i << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DesktopCursorsTest, ReportsWhichStandardCursorIsOnScreen) {
    desk->open_pointer_window("xterm", 0, 0, 200, 200);
    desk->open_pointer_window("hand2", 300, 0, 200, 200);
    desk->open_pointer_window("size_ver", 600, 0, 200, 200);
    desk->move_pointer(100, 100);
    EXPECT_EQ(cursors->screen_cursor(), platform::user::kIBeam);

    cursors->watch_screen();
    sync();
    std::vector<int> reported;
    for (int x : {400, 700, 100}) {
        desk->move_pointer(x, 100);
        XEvent event;
        ASSERT_TRUE(tavirune::x11test::wait_until(
            [&] { return XPending(connection->display()) > 0; }, std::chrono::seconds(2)));
        XNextEvent(connection->display(), &event);
        ASSERT_EQ(event.type, connection->extensions().xfixes_event_base + XFixesCursorNotify);
        reported.push_back(
            cursors->std_index_of(reinterpret_cast<XFixesCursorNotifyEvent&>(event).cursor_name));
    }
    EXPECT_EQ(reported, (std::vector<int>{-1, platform::user::kSizeNS, platform::user::kIBeam}));
}

// A cursor made without a name (as xcb-cursor makes them) counts as the standard cursor whose
// theme picture it shows exactly: size, hot spot and every pixel.
TEST_F(DesktopCursorsTest, KnowsACursorWithoutANameByItsThemePicture) {
    Display* user = desk->display();
    struct Case {
        const char* label;
        const char* name;  // the theme's cursor whose picture it starts from
        void (*change)(XcursorImage*);
        int expected;
    };
    const Case cases[] = {
        {"the arrow", "left_ptr", [](XcursorImage*) {}, platform::user::kArrow},
        {"the I-beam", "xterm", [](XcursorImage*) {}, platform::user::kIBeam},
        {"the arrow's hot spot moved", "left_ptr", [](XcursorImage* image) { image->xhot++; }, -1},
        {"one pixel of the arrow changed", "left_ptr",
         [](XcursorImage* image) { image->pixels[5 * image->width + 6] ^= 0x00010101u; }, -1},
    };
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XcursorImage* image =
            XcursorLibraryLoadImage(c.name, XcursorGetTheme(user), XcursorGetDefaultSize(user));
        ASSERT_NE(image, nullptr);
        c.change(image);
        std::vector<uint32_t> pixels(image->pixels, image->pixels + image->width * image->height);
        int hot_x = static_cast<int>(image->xhot);
        XSetWindowAttributes attributes{};
        attributes.cursor = XcursorImageLoadCursor(user, image);
        XcursorImageDestroy(image);
        Window window =
            XCreateWindow(user, DefaultRootWindow(user), x, 0, 100, 100, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWCursor, &attributes);
        XMapWindow(user, window);
        XSync(user, False);
        desk->move_pointer(x + 50, 50);
        CursorImage shown = desk->screen_cursor();
        ASSERT_EQ(shown.pixels, pixels);
        ASSERT_EQ(shown.hot_x, hot_x);
        ASSERT_EQ(shown.name, "");
        EXPECT_EQ(cursors->screen_cursor(), c.expected);
        x += 120;
    }
}

// A cursor without a name that shows a replaced cursor's theme picture is looked for under the
// pointer, among the window manager's windows: the program's windows below it, however deep,
// cost no round trip of their own.
TEST_F(DesktopCursorsTest, AReportOverAProgramsWindowsDoesNotWalkDownThem) {
    Display* user = desk->display();
    cursors->watch_screen();
    cursors->push(platform::user::kArrow, frame_block(11100));
    follow();
    std::vector<int> trips;
    for (int depth : {1, 4}) {
        // Nested windows of a program, the innermost with an unnamed arrow of its own.
        XcursorImage* image =
            XcursorLibraryLoadImage("left_ptr", XcursorGetTheme(user), XcursorGetDefaultSize(user));
        ASSERT_NE(image, nullptr);
        XSetWindowAttributes attributes{};
        attributes.cursor = XcursorImageLoadCursor(user, image);
        XcursorImageDestroy(image);
        Window parent = DefaultRootWindow(user);
        int x = depth == 1 ? 0 : 300;
        for (int level = 0; level < depth; ++level) {
            bool innermost = level == depth - 1;
            parent = XCreateWindow(user, parent, level == 0 ? x : 10, 10, 200 - 20 * level,
                                   200 - 20 * level, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   innermost ? CWCursor : 0, &attributes);
            XMapWindow(user, parent);
        }
        XSync(user, False);
        follow();
        desk->move_pointer(x + 100, 100);
        XEvent event{};
        Display* dpy = connection->display();
        ASSERT_TRUE(tavirune::x11test::wait_until(
            [&] {
                while (XPending(dpy) > 0) {
                    XNextEvent(dpy, &event);
                    if (event.type ==
                            connection->extensions().xfixes_event_base + XFixesCursorNotify &&
                        reinterpret_cast<XFixesCursorNotifyEvent&>(event).cursor_name == None)
                        return true;
                }
                return false;
            },
            tavirune::x11test::kPatience));
        const auto& notify = reinterpret_cast<const XFixesCursorNotifyEvent&>(event);
        trips.push_back(round_trips(dpy, [&] {
            EXPECT_EQ(
                cursors->follow_screen(notify.cursor_name, notify.cursor_serial, notify.serial),
                platform::user::kArrow);
        }));
    }
    ASSERT_GT(trips[0], 0);
    EXPECT_EQ(trips[1], trips[0]) << "one window deep: " << trips[0] << ", four: " << trips[1];
}

// A device cursor on the desktop that no push reaches (one a window manager that ended left
// there) may show one of our frames; the next frame must reach the desktop all the same.
TEST_F(DesktopCursorsTest, ACursorNoPushReachesIsNotTakenForOursWhenItShowsOurFrame) {
    Display* user = desk->display();
    XDefineCursor(user, DefaultRootWindow(user), XcursorLibraryLoadCursor(user, "left_ptr"));
    desk->move_pointer(500, 500);
    cursors->watch_screen();
    Block a = frame_block(11100), b = frame_block(11101);
    cursors->push(platform::user::kArrow, a);
    ASSERT_TRUE(shows_soon(a));

    // The picture of frame a, on the desktop for the pointer device, as another client's.
    std::vector<uint32_t> pixels = inked(a);
    XcursorImage* image = XcursorImageCreate(32, 32);
    image->xhot = static_cast<XcursorDim>(a.header.xHotSpot);
    image->yhot = static_cast<XcursorDim>(a.header.yHotSpot);
    std::copy(pixels.begin(), pixels.end(), image->pixels);
    Cursor left_behind = XcursorImageLoadCursor(user, image);
    XcursorImageDestroy(image);
    int device = 0;
    ASSERT_TRUE(XIGetClientPointer(user, None, &device));
    XFixesSetCursorName(user, left_behind, "left_ptr");
    XIDefineCursor(user, device, DefaultRootWindow(user), left_behind);
    // Only the desktop holds it now, as after its client ended.
    XFreeCursor(user, left_behind);
    XSync(user, False);
    follow();

    cursors->push(platform::user::kArrow, b);
    EXPECT_TRUE(shows_soon(b)) << "the desktop kept frame a";
    cursors->restore_all();
    sync();
    EXPECT_EQ(desk->screen_cursor().pixels, theme_picture(platform::user::kArrow).pixels);
}

TEST_F(DesktopCursorsTest, CatchesUpWithCursorsMadeAfterThePushOnceEach) {
    desk->open_pointer_window("left_ptr", 0, 0, 300, 300);
    cursors->watch_screen();
    Block still = frame_block(11017);
    cursors->push(platform::user::kArrow, still);
    ASSERT_TRUE(shows_soon(still));

    // A window opened later with a cursor of its own from the theme.
    desk->open_pointer_window("default", 400, 0, 300, 300);
    EXPECT_TRUE(shows_soon(still)) << "the new window kept the theme's arrow";
    uint64_t caught_up = cursors->stats().catch_ups;
    EXPECT_GE(caught_up, 1u);

    // Our own frames on screen are no reason to push again.
    for (int id : {11100, 11101, 11100}) {
        Block frame = frame_block(id);
        cursors->push(platform::user::kArrow, frame);
        ASSERT_TRUE(shows_soon(frame));
    }
    desk->move_pointer(150, 150);
    follow();
    desk->move_pointer(550, 150);
    follow();
    EXPECT_LE(cursors->stats().catch_ups, caught_up + 2)
        << "at most one for each window's first show";
    caught_up = cursors->stats().catch_ups;

    // A pointer grab's cursor is not reached by a push: it is tried once, however often it
    // comes back on screen.
    Display* user = desk->display();
    Cursor grab_cursor = XcursorLibraryLoadCursor(user, "left_ptr");
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(XGrabPointer(user, DefaultRootWindow(user), False, 0, GrabModeAsync,
                               GrabModeAsync, None, grab_cursor, CurrentTime),
                  GrabSuccess);
        XSync(user, False);
        follow();
        EXPECT_EQ(desk->screen_cursor().pixels,
                  k == 0 ? theme_picture(platform::user::kArrow).pixels : inked(frame_block(11100)))
            << "grab " << k;
        XUngrabPointer(user, CurrentTime);
        XSync(user, False);
        follow();
    }
    EXPECT_EQ(cursors->stats().catch_ups, caught_up + 1);
    EXPECT_EQ(desk->screen_cursor().pixels, inked(frame_block(11100)));
    XFreeCursor(user, grab_cursor);
}

// The record of overridden device cursors that a killed run left on the root window: read
// whole however long, and only a window that still carries its mark gets the theme's cursor
// back; a window of the same id without it is another client's and is left alone.
TEST_F(DesktopCursorsTest, RestoreReadsTheWholeRecordAndLeavesUnmarkedWindowsAlone) {
    Display* user = desk->display();
    Window marked = desk->open_pointer_window("left_ptr", 0, 0, 300, 300);
    Window unmarked = desk->open_pointer_window("left_ptr", 400, 0, 300, 300);
    int device = 0;
    ASSERT_TRUE(XIGetClientPointer(user, None, &device));
    Cursor other = XcursorLibraryLoadCursor(user, "watch");
    XIDefineCursor(user, device, marked, other);
    XIDefineCursor(user, device, unmarked, other);
    long mark = 12345;
    XChangeProperty(user, marked, XInternAtom(user, "_TAVIRUNE_DEVICE_CURSOR", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&mark), 1);
    // Far more entries than one read of the property returns, the marked window's last.
    Atom record = XInternAtom(user, "_TAVIRUNE_DEVICE_CURSORS", False);
    long left_ptr = static_cast<long>(XInternAtom(user, "left_ptr", False));
    std::vector<long> values;
    for (int k = 0; k < 3000; ++k)
        values.insert(values.end(), {static_cast<long>(unmarked), device, 0, left_ptr, mark});
    values.insert(values.end(), {static_cast<long>(marked), device, 0, left_ptr, mark});
    XChangeProperty(user, DefaultRootWindow(user), record, record, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(user, False);

    cursors->restore_all();
    sync();
    desk->move_pointer(150, 150);
    EXPECT_EQ(desk->screen_cursor().pixels, theme_picture(platform::user::kArrow).pixels);
    desk->move_pointer(550, 150);
    EXPECT_EQ(desk->screen_cursor().pixels, theme_picture(platform::user::kWait).pixels);
    EXPECT_TRUE(desk->property_values(DefaultRootWindow(user), "_TAVIRUNE_DEVICE_CURSORS").empty());
    EXPECT_TRUE(desk->property_values(marked, "_TAVIRUNE_DEVICE_CURSOR").empty());
    XFreeCursor(user, other);
}

TEST_F(DesktopCursorsTest, AtALargeCursorSizePicturesAreDoubledAndUploadedOnce) {
    const std::pair<int, int> scales[] = {{24, 1}, {32, 1}, {47, 1}, {48, 2},
                                          {64, 2}, {79, 2}, {80, 3}, {96, 3}};
    for (auto [size, scale] : scales)
        EXPECT_EQ(platform::x11::cursor_scale_for_size(size), scale) << size;

    // libXcursor reads the size once for each connection.
    cursors.reset();
    connection.reset();
    setenv("XCURSOR_SIZE", "64", 1);
    std::string error;
    connection = Connection::open(&error);
    ASSERT_TRUE(connection) << error;
    cursors = std::make_unique<DesktopCursors>(*connection);
    desk->open_pointer_window("left_ptr", 0, 0, 300, 300);
    Block frame = frame_block(11017);
    Block captured = cursors->capture(platform::user::kArrow);
    for (int k = 0; k < 5; ++k)
        cursors->push(platform::user::kArrow, frame);
    sync();
    CursorImage shown = desk->screen_cursor();
    ASSERT_EQ(shown.width, 64);
    ASSERT_EQ(shown.height, 64);
    EXPECT_EQ(shown.hot_x, 28);
    EXPECT_EQ(shown.hot_y, 28);
    // Every pixel a 2x2 square, but inverted ink, which is the checker at the size shown, as
    // the cursor theme draws it.
    std::vector<uint32_t> small = inked(frame);
    int inverted = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            bool and_bit = platform::mask_bit(frame.and_mask.data(), x / 2, y / 2);
            bool xor_bit = platform::mask_bit(frame.xor_mask.data(), x / 2, y / 2);
            inverted += and_bit && xor_bit;
            uint32_t expected = and_bit && xor_bit
                                    ? platform::theme::ink(true, true, x, y)
                                    : small[static_cast<size_t>((y / 2) * 32 + x / 2)];
            ASSERT_EQ(shown.pixels[static_cast<size_t>(y * 64 + x)], expected) << x << "," << y;
        }
    }
    EXPECT_GT(inverted, 0) << "the frame should show some inverted ink";
    EXPECT_EQ(cursors->stats().pictures_uploaded, 1u);
    EXPECT_EQ(cursors->stats().upload_bytes, 64u * 64 * 4);

    // The theme's own cursor comes back at its own size.
    cursors->push(platform::user::kArrow, captured);
    sync();
    shown = desk->screen_cursor();
    EXPECT_EQ(shown.width, theme_picture(platform::user::kArrow).width);
    EXPECT_EQ(shown.pixels, theme_picture(platform::user::kArrow).pixels);
    unsetenv("XCURSOR_SIZE");  // for the tests that run after this one in this process
}

TEST_F(DesktopCursorsTest, WithoutAThemeTheCoreCursorIsCaptured) {
    // Only now, after the fixture's theme: no theme at all for a fresh cursor set.
    cursors.reset();
    setenv("XCURSOR_PATH", (dir + "/no-themes-here").c_str(), 1);
    setenv("XCURSOR_THEME", "none", 1);
    cursors = std::make_unique<DesktopCursors>(*connection);
    Block arrow = cursors->capture(platform::user::kArrow);
    Block ibeam = cursors->capture(platform::user::kIBeam);
    int opaque = 0;
    for (int i = 0; i < 128; ++i)
        opaque += __builtin_popcount(static_cast<uint8_t>(~arrow.and_mask[i]));
    EXPECT_GT(opaque, 20);
    EXPECT_FALSE(arrow.and_mask == ibeam.and_mask && arrow.xor_mask == ibeam.xor_mask);
    CURSORSHAPE header = arrow.header;
    EXPECT_LT(header.xHotSpot, 8);
    EXPECT_LT(header.yHotSpot, 8);
}

}  // namespace
