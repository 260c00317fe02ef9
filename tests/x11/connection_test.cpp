// SPDX-License-Identifier: MIT
// The host's connection on a real X server, as the wait loop uses it: a flush (which reads
// what came already), a poll, a read. What they bring reaches Xlib as Xlib would hand it on itself:
// X errors to the error handler, events in order with their serial numbers and their extension
// data, and a server that went away ends the connection.
#include <gtest/gtest.h>

#include <poll.h>

#include <vector>

#include "platform/x11/Connection.h"
#include "tests/x11/XvfbFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {

using platform::x11::Connection;
using tavirune::x11test::kPatience;
using tavirune::x11test::XvfbTest;

class ConnectionTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        connection = Connection::open(&error);
        ASSERT_TRUE(connection) << error;
    }
    void TearDown() override {
        connection.reset();
        XvfbTest::TearDown();
    }

    // As the loop does: what a flush read already is looked at first; then poll until the
    // socket is readable, and read it. Whether `done` came before the patience ran out.
    template <typename Done>
    bool read_until(Done done) {
        while (!done()) {
            if (!connection->alive())
                return false;
            pollfd fd{connection->socket(), POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(kPatience.count() * 1000)) != 1)
                return false;
            connection->read();
        }
        return true;
    }

    // The events that the flush or the reads bring, until `count` have come.
    std::vector<XEvent> read_events(size_t count) {
        std::vector<XEvent> events;
        Display* dpy = connection->display();
        read_until([&] {
            while (XEventsQueued(dpy, QueuedAlready) > 0) {
                XEvent event;
                XNextEvent(dpy, &event);
                events.push_back(event);
            }
            return events.size() >= count;
        });
        return events;
    }

    // The first fatal error that the flush or the reads bring.
    std::optional<std::string> read_fatal_error() {
        std::optional<std::string> error;
        read_until([&] { return (error = connection->take_fatal_error()).has_value(); });
        return error;
    }

    std::unique_ptr<Connection> connection;
};

TEST_F(ConnectionTest, AnErrorThatTheLoopReadsReachesTheErrorHandler) {
    Display* dpy = connection->display();
    // A request without a reply: its error comes in among the events.
    XFreePixmap(dpy, XAllocID(dpy));
    EXPECT_TRUE(connection->has_pending_output());
    connection->flush();
    EXPECT_FALSE(connection->has_pending_output());
    std::optional<std::string> error = read_fatal_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("BadPixmap"), std::string::npos) << *error;
    EXPECT_TRUE(connection->alive());
}

// The errors of requests made under a trap belong to the code that made them: told by its check,
// and never fatal, also when the loop reads them after the trap has ended. An error outside a
// trap that comes after them is still taken for a fault of ours, and is the one reported.
TEST_F(ConnectionTest, ATrappedRequestsErrorIsTheTrapsAlsoWhenItComesAfterTheTrapEnded) {
    Display* dpy = connection->display();
    Window root = DefaultRootWindow(dpy);
    {
        platform::x11::ErrorTrap trap(*connection);
        XIUndefineCursor(dpy, 77, root);
        EXPECT_TRUE(connection->bad_device(trap.check()));
    }
    EXPECT_FALSE(connection->take_fatal_error().has_value());
    {
        platform::x11::ErrorTrap trap(*connection);
        XIUndefineCursor(dpy, 78, root);
    }
    XFreePixmap(dpy, XAllocID(dpy));
    connection->flush();
    std::optional<std::string> error = read_fatal_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("BadPixmap"), std::string::npos) << *error;
    EXPECT_TRUE(connection->alive());
}

TEST_F(ConnectionTest, EventsThatTheLoopReadsComeInOrderWithTheirSerialsAndData) {
    Display* dpy = connection->display();
    Window window = XCreateSimpleWindow(dpy, connection->root(), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(dpy, window, PropertyChangeMask);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(dpy, connection->root(), &mask, 1);
    XSync(dpy, False);

    std::vector<unsigned long> serials;
    for (Atom property : {XA_WM_NAME, XA_WM_ICON_NAME}) {
        serials.push_back(NextRequest(dpy));
        XChangeProperty(dpy, window, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("x"), 1);
    }
    connection->flush();
    std::vector<XEvent> events = read_events(2);
    ASSERT_EQ(events.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(events[i].type, PropertyNotify) << i;
        EXPECT_EQ(events[i].xproperty.serial, serials[i]) << i;
        EXPECT_EQ(events[i].xproperty.atom, i == 0 ? XA_WM_NAME : XA_WM_ICON_NAME);
    }

    // A generic event keeps its data for XGetEventData, the part past its first 32 bytes
    // too: which valuators moved.
    XTestFakeMotionEvent(desk->display(), -1, 123, 45, CurrentTime);
    XSync(desk->display(), False);
    events = read_events(1);
    ASSERT_EQ(events.size(), 1u);
    XGenericEventCookie& cookie = events[0].xcookie;
    ASSERT_EQ(cookie.type, GenericEvent);
    ASSERT_TRUE(XGetEventData(dpy, &cookie));
    EXPECT_EQ(cookie.evtype, XI_RawMotion);
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    ASSERT_GT(raw->valuators.mask_len, 0);
    EXPECT_TRUE(XIMaskIsSet(raw->valuators.mask, 0));
    EXPECT_TRUE(XIMaskIsSet(raw->valuators.mask, 1));
    XFreeEventData(dpy, &cookie);
    EXPECT_FALSE(connection->take_fatal_error().has_value());
}

TEST_F(ConnectionTest, TheReadAfterTheServerWentAwayEndsTheConnection) {
    desk.reset();
    server->kill_now();
    pollfd fd{connection->socket(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, static_cast<int>(kPatience.count() * 1000)), 1);
    connection->read();
    EXPECT_FALSE(connection->alive());
    EXPECT_TRUE(Connection::lost());
}

}  // namespace
