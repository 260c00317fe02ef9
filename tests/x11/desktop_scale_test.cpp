// SPDX-License-Identifier: MIT
// The desktop's scale for our windows: TAVIRUNE_SCALE, then GDK_SCALE, then Xft.dpi.
#include <gtest/gtest.h>

#include "platform/x11/DesktopScale.h"

namespace {

using platform::x11::desktop_scale;

TEST(DesktopScale, OwnSettingThenToolkitsThenTheScreensDpi) {
    struct Case {
        const char* tavirune_scale;
        const char* gdk_scale;
        const char* resources;
        int scale;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 1},
        {nullptr, nullptr, "", 1},
        {nullptr, nullptr, "Xft.dpi:\t96\n", 1},
        {nullptr, nullptr, "Xft.dpi:\t143.9\n", 1},
        {nullptr, nullptr, "Xft.dpi:\t144\n", 2},
        {nullptr, nullptr, "Xft.antialias:\t1\nXft.dpi:\t192.0\nXft.hinting:\t1\n", 2},
        {nullptr, nullptr, "*dpi:\t192\n", 2},
        {nullptr, nullptr, "Xft.dpi:\tlarge\n", 1},
        {nullptr, nullptr, "Xcursor.size:\t48\n", 1},
        {nullptr, "2", nullptr, 2},
        {nullptr, "3", nullptr, 2},
        {nullptr, "1", "Xft.dpi:\t192\n", 1},
        {nullptr, "0", "Xft.dpi:\t192\n", 2},
        {nullptr, "two", nullptr, 1},
        {"1", "2", "Xft.dpi:\t192\n", 1},
        {"2", nullptr, nullptr, 2},
        {"2", "1", "Xft.dpi:\t96\n", 2},
        {"3", "2", nullptr, 2},
        {"3", nullptr, nullptr, 1},
        {"", nullptr, "Xft.dpi:\t192\n", 2},
        {"1.5", nullptr, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tavirune_scale ? c.tavirune_scale : "-") + " / " +
                     (c.gdk_scale ? c.gdk_scale : "-") + " / " + (c.resources ? c.resources : "-"));
        EXPECT_EQ(desktop_scale(c.tavirune_scale, c.gdk_scale, c.resources), c.scale);
    }
}

}  // namespace
