// SPDX-License-Identifier: MIT
// What the program holds on the X server stays bounded however long it runs: thousands of
// assignments and frames through the engine on the X11 host, with the server's own count of
// our cursors, pictures and pixmaps (the X-Resource extension) read along the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Cursors.h"
#include "platform/x11/X11Desktop.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace {

using tavirune::x11test::XvfbTest;

using Counts = std::map<std::string, long>;

// The resources of every client but the server itself and the test's own connection, by type
// name.
Counts ProgramResources(Display* dpy) {
    Counts counts;
    // Our own client is the one whose base holds a pixmap just made here.
    Pixmap probe = XCreatePixmap(dpy, DefaultRootWindow(dpy), 1, 1, 1);
    XSync(dpy, False);
    XResClient* clients = nullptr;
    int client_count = 0;
    if (!XResQueryClients(dpy, &client_count, &clients))
        return counts;
    for (int i = 0; i < client_count; ++i) {
        if (clients[i].resource_base == 0 ||
            (probe & ~clients[i].resource_mask) == clients[i].resource_base)
            continue;
        XResType* types = nullptr;
        int type_count = 0;
        if (!XResQueryClientResources(dpy, clients[i].resource_base, &type_count, &types))
            continue;
        for (int t = 0; t < type_count; ++t) {
            char* name = XGetAtomName(dpy, types[t].resource_type);
            counts[name != nullptr ? name : "?"] += types[t].count;
            XFree(name);
        }
        XFree(types);
    }
    XFree(clients);
    XFreePixmap(dpy, probe);
    return counts;
}

std::string Describe(const Counts& counts) {
    std::string text;
    for (const auto& [name, count] : counts)
        text += name + "=" + std::to_string(count) + " ";
    return text;
}

class ServerResourcesTest : public XvfbTest {};

}  // namespace

TEST_F(ServerResourcesTest, CursorsPicturesAndPixmapsStayBoundedOverThousandsOfAssignments) {
    int major = 0, minor = 0, event_base = 0, error_base = 0;
    if (!XResQueryExtension(desk->display(), &event_base, &error_base) ||
        !XResQueryVersion(desk->display(), &major, &minor))
        GTEST_SKIP() << "the server has no X-Resource extension";
    desk->open_pointer_window("left_ptr", 0, 0, 400, 300);

    std::string error;
    std::unique_ptr<platform::x11::X11Desktop> desktop = platform::x11::X11Desktop::open(&error);
    ASSERT_TRUE(desktop) << error;
    ASSERT_TRUE(desktop->first_copy());
    desktop->start_first_copy();
    platform::start(*desktop);
    hInst = platform::kernel::program_instance();
    CaptureShapes();
    ResetAllSlots();

    // The arrow is on screen, so the ticks step its frames.
    ASSERT_TRUE(tavirune::x11test::wait_until(
        [&] {
            desktop->wait(desktop->now_ms());
            AnimateCursor();
            return iActiveStd == 0;
        },
        tavirune::x11test::kPatience));

    // Every row on every cursor, over and over, each assignment followed by one to eight
    // ticks. Every row has been on every cursor well before half-way: from then on nothing new
    // may be kept.
    const int kAssignments = 10000;
    const char* const kBounded[] = {"CURSOR", "PICTURE", "PIXMAP"};
    Counts most, half_way;
    long frames = 0;
    for (int n = 0; n < kAssignments; ++n) {
        int16_t iStd = static_cast<int16_t>(n % 7);
        int16_t iAnim = static_cast<int16_t>((n / 7) % NUM_ANIMS);
        AssignAnimation(iStd, iAnim);
        for (int t = 0; t < 1 + (n / 7) % 8; ++t) {
            AnimateCursor();
            platform::user::publish_shape_changes();
            ++frames;
        }
        if (n % 250 == 249) {
            desktop->wait(desktop->now_ms());
            Counts now = ProgramResources(desk->display());
            for (const char* type : kBounded)
                most[type] = std::max(most[type], now[type]);
            if (n == kAssignments / 2 - 1)
                half_way = now;
        }
    }
    Counts end = ProgramResources(desk->display());
    std::printf("after %d assignments and %ld ticks: %s\n", kAssignments, frames,
                Describe(end).c_str());
    std::printf("half-way: %s\nmost seen: %s\n", Describe(half_way).c_str(),
                Describe(most).c_str());

    // Each distinct picture may stay uploaded, once: the catalogue's frames and the seven
    // captured shapes bound the pictures, whatever the number of assignments. Cursors and
    // pixmaps are made in passing: at most one for each standard cursor and one more.
    int total_frames = 0;
    for (int i = 0; i < NUM_ANIMS; ++i)
        total_frames += AnimTable[i].nFrames;
    EXPECT_LE(most["PICTURE"], total_frames + 7) << Describe(most);
    EXPECT_LE(most["CURSOR"], 8) << Describe(most);
    EXPECT_LE(most["PIXMAP"], 8) << Describe(most);

    ResetAllSlots();
    ReleaseShapes();
    platform::stop();
    desktop->finish();
}
