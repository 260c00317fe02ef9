// SPDX-License-Identifier: MIT
// How much the desktop asks windows to be enlarged on a high-density screen: 1 or 2.
#pragma once

typedef struct _XDisplay Display;

namespace platform::x11 {

// TAVIRUNE_SCALE of 1 or 2 decides. Otherwise GDK_SCALE, as the desktop's toolkits read it
// (2 or more asks for 2, 1 for 1). Otherwise the Xft.dpi resource in the screen's resource
// database: 144 dots per inch or more (one and a half times the usual 96) asks for 2.
// Values that are not numbers are passed over; any argument may be null.
int desktop_scale(const char* tavirune_scale, const char* gdk_scale, const char* resources);

// The same, from this process's environment and the display's RESOURCE_MANAGER string. Says
// on stderr when TAVIRUNE_SCALE holds something else than 1 or 2.
int desktop_scale(Display* dpy);

}  // namespace platform::x11
