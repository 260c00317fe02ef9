// SPDX-License-Identifier: MIT
// Which virtual-key code an X keysym stands for.
#include "platform/x11/KeyMap.h"

#include "platform/win16.h"

#include <X11/keysym.h>

namespace platform::x11 {

namespace {

// Translates X keysyms and pointer button numbers into virtual-key codes by plain lookup, with no
// state. Both functions answer 0 for input they have no code for, so a caller must take 0 as no
// key.
constexpr int kVkInsert = 0x2D;
constexpr int kVkDelete = 0x2E;
constexpr int kVkF1 = 0x70;

}  // namespace

int vkey_for_keysym(unsigned long keysym) {
    // Both letter cases fold to the capital's code, so Shift does not change the key: XK_c and
    // XK_C each give 'A' + 2, which is 'C'.
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<int>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<int>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<int>('0' + (keysym - XK_0));
    // The F keysyms run without gaps, so F5 gives 0x70 + 4 = 0x74; F13 and above end up as 0.
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<int>(kVkF1 + (keysym - XK_F1));
    switch (keysym) {
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_Tab:
        // Shift+Tab usually arrives as this keysym, so it must map to the same key.
        case XK_ISO_Left_Tab:
            return VK_TAB;
        case XK_BackSpace:
            return VK_BACK;
        case XK_space:
            return VK_SPACE;
        case XK_Left:
        // The keypad sends these keysyms when it acts as arrows; its digit keysyms are not mapped.
        case XK_KP_Left:
            return VK_LEFT;
        case XK_Right:
        case XK_KP_Right:
            return VK_RIGHT;
        case XK_Up:
        case XK_KP_Up:
            return VK_UP;
        case XK_Down:
        case XK_KP_Down:
            return VK_DOWN;
        case XK_Home:
        case XK_KP_Home:
            return VK_HOME;
        case XK_End:
        case XK_KP_End:
            return VK_END;
        case XK_Prior:
        case XK_KP_Prior:
            return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next:
            return VK_NEXT;
        case XK_Insert:
            return kVkInsert;
        case XK_Delete:
            return kVkDelete;
        case XK_Alt_L:
        case XK_Alt_R:
        // Left, right and Meta variants share one code, so the side is lost.
        case XK_Meta_L:
        case XK_Meta_R:
            return VK_MENU;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        default:
            return 0;
    }
}

int vkey_for_button(unsigned int button) {
    switch (button) {
        case 1:
            return VK_LBUTTON;
        // X counts the middle button as 2 and the right as 3; wheel buttons, from 4, give 0.
        case 2:
            return VK_MBUTTON;
        case 3:
            return VK_RBUTTON;
        default:
            return 0;
    }
}

}  // namespace platform::x11
