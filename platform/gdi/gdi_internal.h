// SPDX-License-Identifier: MIT
// What the rest of the platform asks of GDI beyond the public calls: DCs over window surfaces.
#pragma once

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform::gdi {

// A DC that draws into a window's surface. Coordinates given to GDI calls on it are shifted
// by the origin (the window's client origin inside the surface) and clipped to clip, which is
// in surface coordinates. Its colours, pen, brush, font and current position start at the
// defaults of a fresh DC (white background, black text, opaque, black pen, white brush,
// system font, position 0,0).
HDC create_window_dc(Surface* surface, POINT origin, RECT clip);
// Ends a DC made by create_window_dc. The objects selected into it are not deleted.
void delete_window_dc(HDC hdc);

// The surface a DC draws into (a window surface or its selected bitmap), or nullptr.
Surface* surface_of_dc(HDC hdc);
// The pixels of a bitmap, or nullptr when the handle is not a bitmap.
Surface* surface_of_bitmap(HBITMAP hbm);

// Frees every GDI object; the platform calls this when it shuts down so leak checkers see
// only real leaks. The stock objects are made together by the first GDI call that needs any
// object and hold their handles until then; GDI starts over if it is used again.
void shutdown();

}  // namespace platform::gdi
