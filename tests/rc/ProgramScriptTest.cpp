// SPDX-License-Identifier: MIT
// The program's own resource script, res/tavirune.rc, as the build compiles it.
#include <gtest/gtest.h>

#include "RcTestSupport.h"
#include "platform/resource_table.h"

using rc_test::compile_ok;
using rc_test::find;

namespace {

// Compiles the program's own script and compares the parsed result with literal values: the menu,
// the about box control by control, then the icon, the cursor and the number of frames. Lookups
// return pointers into the script's resource list, so the script object has to outlive them.
// Pointers and sizes that later lines depend on are checked with ASSERT, which ends the test
// before a null pointer or a short list is read.
TEST(RcProgramScript, HasTheMenuAboutBoxIconCursorAndFrames) {
    const std::filesystem::path res(TAVIRUNE_RES_DIR);
    if (!std::filesystem::exists(res / "frames/frames.rc"))
        GTEST_SKIP() << "res/frames/frames.rc has not been generated yet";
    // A compile error is reported inside compile_ok, which then returns an empty script; the menu
    // lookup below gives null and the test ends there.
    rc::ResourceScript s = compile_ok(res / "tavirune.rc");

    const rc::Resource* menu = find(s, platform::kRtMenu, "TAVIRUNE");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->menu.size(), 2u);
    EXPECT_EQ(menu->menu[0].text, "&Install...");
    EXPECT_EQ(menu->menu[0].id, 103);
    EXPECT_EQ(menu->menu[0].flags, 0x0000);
    EXPECT_EQ(menu->menu[1].text, "&About...");
    EXPECT_EQ(menu->menu[1].id, 104);
    // 0x0080 is MF_END, the bit a Windows menu template sets on its last item, so it moves if an
    // item is added after this one.
    EXPECT_EQ(menu->menu[1].flags, 0x0080);

    const rc::Resource* about = find(s, platform::kRtDialog, "ABOUTBOX");
    ASSERT_NE(about, nullptr);
    const rc::Dialog& d = about->dialog;
    // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
    EXPECT_EQ(d.style, 0x80C800C0u);
    EXPECT_EQ(d.x, 85);
    EXPECT_EQ(d.y, 50);
    EXPECT_EQ(d.cx, 143);
    EXPECT_EQ(d.cy, 144);
    EXPECT_EQ(d.caption, "About Tavirune");
    EXPECT_EQ(d.point_size, 8);
    EXPECT_EQ(d.face, "MS Sans Serif");

    constexpr uint32_t kChild = 0x50000000;  // WS_CHILD | WS_VISIBLE
    // 0x20000 is WS_GROUP and the extra 1 is SS_CENTER, so a centred label's full style is
    // 0x50020001.
    constexpr uint32_t kLeft = kChild | 0x20000, kCentre = kChild | 0x20001;
    struct Expected {
        const char* class_name;
        int16_t id;
        uint32_t style;
        int16_t x, y, cx, cy;
    };
    const Expected expected[] = {
        {"STATIC", -1, kChild | 3, 12, 11, 18, 20},
        {"STATIC", -1, kLeft, 33, 17, 79, 8},
        {"STATIC", -1, kCentre, 2, 42, 139, 8},
        {"STATIC", -1, kCentre, 2, 51, 139, 8},
        {"BUTTON", 1, kChild | 0x30001, 85, 98, 41, 14},
        {"STATIC", 101, kCentre, 2, 125, 139, 10},
        {"STATIC", 102, kLeft, 7, 91, 58, 8},
        {"STATIC", 103, kLeft, 7, 100, 65, 8},
        {"STATIC", 104, kLeft, 7, 109, 66, 8},
        {"STATIC", 105, kCentre, 19, 67, 103, 18},
    };
    ASSERT_EQ(d.items.size(), std::size(expected));
    for (size_t i = 0; i < d.items.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const rc::DialogItem& c = d.items[i];
        EXPECT_EQ(c.class_name, expected[i].class_name);
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.style, expected[i].style);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        EXPECT_EQ(c.cx, expected[i].cx);
        EXPECT_EQ(c.cy, expected[i].cy);
    }
    EXPECT_EQ(d.items[0].text, "TaviRune");
    EXPECT_EQ(d.items[1].text, "Tavirune 2.0");
    EXPECT_EQ(d.items[4].text, "OK");

    EXPECT_NE(find(s, platform::kRtIcon, "TAVIRUNE"), nullptr);
    EXPECT_NE(find(s, platform::kRtCursor, uint16_t{9999}), nullptr);
    size_t frames = 0;
    // The condition adds 1 or 0: a frame has type 777 and an id instead of a name.
    for (const rc::Resource& r : s.resources)
        frames += r.type == 777 && !r.name;
    EXPECT_EQ(frames, 236u);
}

}  // namespace
