// SPDX-License-Identifier: MIT
// Which virtual-key code an X keysym stands for.
#pragma once

namespace platform::x11 {

// The VK_ code of a keysym, or 0 for a key the platform does not know. Letters map to 'A'..'Z'
// whatever their case, digits to '0'..'9', either Alt (or Meta) key to VK_MENU, either Shift
// or Control key to VK_SHIFT or VK_CONTROL, and the keypad's Enter to VK_RETURN.
int vkey_for_keysym(unsigned long keysym);

// The VK_ code of an X pointer button (1 left, 2 middle, 3 right), or 0 for the wheel and the
// other buttons.
int vkey_for_button(unsigned int button);

}  // namespace platform::x11
