// SPDX-License-Identifier: MIT
// Keysyms and pointer buttons as the platform's virtual keys, and the X cursor names of the
// standard cursors.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/win16.h"
#include "platform/theme/CursorNames.h"
#include "platform/x11/KeyMap.h"

#include <X11/keysym.h>

namespace {

using platform::x11::vkey_for_button;
using platform::x11::vkey_for_keysym;

// Table-driven, with 0 as the answer for a keysym that has no virtual key here, as the last two
// rows expect.
TEST(KeyMap, KeysTheControlsUse) {
    struct Case {
        unsigned long keysym;
        int vkey;
    };
    // Several keysyms may share one key: XK_a gives 'A', both Alt keys give VK_MENU, and
    // XK_ISO_Left_Tab, which X commonly sends for Shift+Tab, gives VK_TAB.
    const Case cases[] = {
        {XK_a, 'A'},
        {XK_Z, 'Z'},
        {XK_t, 'T'},
        {XK_0, '0'},
        {XK_9, '9'},
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},
        {XK_Escape, VK_ESCAPE},
        {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB},
        {XK_Up, VK_UP},
        {XK_Down, VK_DOWN},
        {XK_Left, VK_LEFT},
        {XK_Right, VK_RIGHT},
        {XK_Home, VK_HOME},
        {XK_End, VK_END},
        {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},
        {XK_space, VK_SPACE},
        {XK_Alt_L, VK_MENU},
        {XK_Alt_R, VK_MENU},
        {XK_F4, VK_F4},
        {XK_Shift_L, VK_SHIFT},
        {XK_Control_R, VK_CONTROL},
        {XK_BackSpace, VK_BACK},
        {XK_Caps_Lock, 0},
        {XK_eacute, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vkey_for_keysym(c.keysym), c.vkey) << "keysym 0x" << std::hex << c.keysym;
}

// X counts the middle button before the right one, so 2 is VK_MBUTTON and 3 is VK_RBUTTON.
TEST(KeyMap, PointerButtons) {
    EXPECT_EQ(vkey_for_button(1), VK_LBUTTON);
    EXPECT_EQ(vkey_for_button(2), VK_MBUTTON);
    EXPECT_EQ(vkey_for_button(3), VK_RBUTTON);
    EXPECT_EQ(vkey_for_button(4), 0);  // the wheel is no button
    EXPECT_EQ(vkey_for_button(5), 0);
}

TEST(CursorNames, EveryNameBelongsToOneStandardCursor) {
    std::set<std::string> seen;
    for (int i = 0; i < platform::theme::kNamedCursorCount; ++i) {
        // Fatal, because an empty list would skip the inner loop and pass unchecked.
        ASSERT_FALSE(platform::theme::cursor_names(i).empty()) << i;
        for (const char* name : platform::theme::cursor_names(i)) {
            // The set compares text, not pointers, and also catches a name repeated under the same
            // index, which the reverse lookup below would accept.
            EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
            EXPECT_EQ(platform::theme::std_index_for_name(name), i) << name;
        }
    }
    // Fixed numbers pin the order itself: if two cursors swapped places in both directions of the
    // lookup, the loop above would still pass.
    EXPECT_EQ(platform::theme::std_index_for_name("left_ptr"), 0);
    EXPECT_EQ(platform::theme::std_index_for_name("wait"), 1);
    EXPECT_EQ(platform::theme::std_index_for_name("text"), 2);
    EXPECT_EQ(platform::theme::std_index_for_name("nesw-resize"), 6);
    // The window edges that window managers and compositors ask for are the sizing arrows.
    EXPECT_EQ(platform::theme::std_index_for_name("top_side"), 4);
    EXPECT_EQ(platform::theme::std_index_for_name("bottom_side"), 4);
    EXPECT_EQ(platform::theme::std_index_for_name("left_side"), 3);
    EXPECT_EQ(platform::theme::std_index_for_name("right_side"), 3);
    // The same diagonal as nesw-resize above, hence 6 again.
    EXPECT_EQ(platform::theme::std_index_for_name("bottom_left_corner"), 6);
    EXPECT_EQ(platform::theme::std_index_for_name("hand2"), -1);
    // Both ends just outside the range give an empty list, so the -1 of a failed lookup can be
    // passed straight back in.
    EXPECT_TRUE(platform::theme::cursor_names(-1).empty());
    EXPECT_TRUE(platform::theme::cursor_names(platform::theme::kNamedCursorCount).empty());
}

}  // namespace
