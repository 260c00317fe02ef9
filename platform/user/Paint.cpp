// SPDX-License-Identifier: MIT
// USER's painting: update regions, device contexts of windows, the non-client parts drawn in
// the look of the era, and handing finished pixels to the host.
#include <algorithm>

#include "platform/Host.h"
#include "platform/Rects.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/user/User.h"

namespace platform::user {

namespace {

// Both corners move by the same amount, so the size is kept. Negative amounts bring a rectangle
// from outer coordinates into inner ones.
RECT offset(RECT r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The client area of a window and all its ancestors' client areas, in surface coordinates.
RECT visible_client_in_surface(const Window* w) {
    // Begins with the client area at its full size, then lets each ancestor's client area cut it
    // down on the way up to the top-level window.
    POINT o = client_origin_in_surface(w);
    RECT rc = client_rect_in_window(w);
    RECT r{o.x, o.y, o.x + rc.right - rc.left, o.y + rc.bottom - rc.top};
    for (const Window* p = window(w->parent); p != nullptr; p = window(p->parent)) {
        POINT po = client_origin_in_surface(p);
        RECT prc = client_rect_in_window(p);
        // A child client area spanning 10 to 110 inside a parent whose client area spans 0 to 80
        // is cut to 10 to 80.
        r = intersected(r,
                        RECT{po.x, po.y, po.x + prc.right - prc.left, po.y + prc.bottom - prc.top});
    }
    return r;
}

// Works like visible_client_in_surface, but begins with the whole window, border and caption
// included. The window's own client area takes no part in the clipping, or paint_nonclient could
// not reach the frame.
RECT window_in_surface(const Window* w) {
    POINT o = window_origin_in_surface(w);
    RECT r{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
    for (const Window* p = window(w->parent); p != nullptr; p = window(p->parent)) {
        POINT po = client_origin_in_surface(p);
        RECT prc = client_rect_in_window(p);
        r = intersected(r,
                        RECT{po.x, po.y, po.x + prc.right - prc.left, po.y + prc.bottom - prc.top});
    }
    return r;
}

// LineTo stops one pixel short of its end point, so x2 and y2 are exclusive. That is why the
// arrows below end at cx + half + 1.
void line(HDC hdc, int x1, int y1, int x2, int y2) {
    MoveTo(hdc, x1, y1);
    LineTo(hdc, x2, y2);
}

// Right and bottom are exclusive, as in FillRect. The brush is passed straight to FillRect and not
// selected into the DC, so it can be deleted at once.
void fill(HDC hdc, int l, int t, int r, int b, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rc{l, t, r, b};
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
}

// White on the left and top edges and grey on the right and bottom edges make the box look raised.
// The edge lines lie inside the box, at r - 1 and b - 1.
void bevel_box(HDC hdc, int l, int t, int r, int b) {
    fill(hdc, l, t, r, b, RGB(192, 192, 192));
    HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(hdc, white);
    line(hdc, l, b - 1, l, t);
    line(hdc, l, t, r - 1, t);
    SelectObject(hdc, grey);
    line(hdc, r - 1, t, r - 1, b - 1);
    line(hdc, r - 1, b - 1, l, b - 1);
    // The grey pen has to leave the DC before it is deleted, and the caller gets back the pen it
    // had selected.
    SelectObject(hdc, old);
    DeleteObject(grey);
}

enum class CaptionArrow { Up, Down };

// A raised button at the right end of a caption, with its arrow; returns the caption's new
// right end, left of the button.
int caption_button(HDC hdc, int right, int top, int cap, CaptionArrow arrow) {
    // With cap 20 and right 300 the button takes columns 281 to 299, the black divider goes to
    // column 280, and 280 is returned as the exclusive right end for the next button. The button
    // is 19 rows high because the caption's last row is its black bottom line.
    int left = right - (cap - 1), bottom = top + cap - 1;
    bevel_box(hdc, left, top, right, bottom);
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    line(hdc, left - 1, top, left - 1, bottom);
    int cx = left + (cap - 1) / 2;
    for (int i = 0; i < 4; ++i) {
        // Up gives rows of 1, 3, 5 and 7 pixels from the top down; Down gives the same rows in
        // reverse.
        int half = arrow == CaptionArrow::Up ? i : 3 - i;
        line(hdc, cx - half, top + 7 + i, cx + half + 1, top + 7 + i);
    }
    return left - 1;
}

void draw_scroll_bar(HWND hwnd, HDC hdc, RECT r, bool vertical) {
    fill(hdc, r.left, r.top, r.right, r.bottom, RGB(192, 192, 192));
    HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
    if (vertical) {
        line(hdc, r.left, r.top, r.left, r.bottom);
        // The arrow boxes are as long as the bar is thick, normally the 16 pixels that
        // client_rect_in_window sets aside. They begin one column in, so the black line along the
        // bar's left edge stays.
        int size = r.right - r.left;
        bevel_box(hdc, r.left + 1, r.top, r.right, r.top + size);
        bevel_box(hdc, r.left + 1, r.bottom - size, r.right, r.bottom);
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        line(hdc, r.left, r.top + size, r.right, r.top + size);
        line(hdc, r.left, r.bottom - size - 1, r.right, r.bottom - size - 1);
        int cx = (r.left + r.right) / 2;
        for (int i = 0; i < 4; ++i) {
            // The upper arrow has its tip at row 6 from the top and widens downwards. The lower
            // one mirrors it, with its tip on the seventh row from the bottom.
            line(hdc, cx - i, r.top + 6 + i, cx + i + 1, r.top + 6 + i);
            line(hdc, cx - i, r.bottom - 7 - i, cx + i + 1, r.bottom - 7 - i);
        }
    } else {
        line(hdc, r.left, r.top, r.right, r.top);
        int size = r.bottom - r.top;
        bevel_box(hdc, r.left, r.top + 1, r.left + size, r.bottom);
        bevel_box(hdc, r.right - size, r.top + 1, r.right, r.bottom);
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        line(hdc, r.left + size, r.top, r.left + size, r.bottom);
        line(hdc, r.right - size - 1, r.top, r.right - size - 1, r.bottom);
        int cy = (r.top + r.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            line(hdc, r.left + 6 + i, cy - i, r.left + 6 + i, cy + i + 1);
            line(hdc, r.right - 7 - i, cy - i, r.right - 7 - i, cy + i + 1);
        }
    }
    // The thumb: a raised square between black lines, where the window's position puts it.
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    int start = 0, size = 0;
    // The length passed is that of the whole bar, arrow boxes included, and start is counted from
    // the bar's top or left end. When the call returns false the bar is left without a thumb.
    if (controls::thumb_extent(hwnd, vertical ? SB_VERT : SB_HORZ, length, &start, &size)) {
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        if (vertical) {
            // With r.top 0, start 40 and size 16 the black lines fall on rows 40 and 55, and the
            // raised box fills rows 41 to 54 between them.
            int y = r.top + start;
            line(hdc, r.left, y, r.right, y);
            line(hdc, r.left, y + size - 1, r.right, y + size - 1);
            bevel_box(hdc, r.left + 1, y + 1, r.right, y + size - 1);
        } else {
            int x = r.left + start;
            line(hdc, x, r.top, x, r.bottom);
            line(hdc, x + size - 1, r.top, x + size - 1, r.bottom);
            bevel_box(hdc, x + 1, r.top + 1, x + size - 1, r.bottom);
        }
    }
    SelectObject(hdc, old);
}

}  // namespace

// Collects changed pixels on the top-level window until present_dirty_surfaces hands them to the
// host. Without a surface there is nothing to present, so the call does nothing.
void mark_dirty(Window* top, const RECT& surface_rect) {
    if (top == nullptr || !top->surface)
        return;
    // Callers may pass rectangles that stick out of the surface: when the host draws the frames,
    // window_in_surface begins at negative coordinates.
    RECT bounds{0, 0, top->surface->width(), top->surface->height()};
    RECT r = intersected(surface_rect, bounds);
    if (is_empty(r))
        return;
    // The old dirty_rect counts just while dirty is set. One bounding box is kept, so marks at 0
    // to 10 and 90 to 100 become 0 to 100.
    top->dirty_rect = top->dirty ? united(top->dirty_rect, r) : r;
    top->dirty = true;
}

// The rectangle is in w's client coordinates, and null stands for the whole client area. This
// records what to paint and draws nothing itself; UpdateWindow and BeginPaint use the record
// later.
void invalidate_window(Window* w, const RECT* client, bool erase) {
    if (w == nullptr)
        return;
    RECT rc = client_rect_in_window(w);
    RECT whole{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    RECT r = client ? intersected(*client, whole) : whole;
    if (!is_empty(r)) {
        w->invalid_rect = w->invalid ? united(w->invalid_rect, r) : r;
        w->invalid = true;
        // A request to erase is kept until BeginPaint clears it, so a later call without erase
        // does not cancel an earlier one.
        w->erase = w->erase || erase;
    }
    // Parents draw over their children, so what a parent repaints its children repaint too.
    for (HWND hchild : w->children) {
        Window* child = window(hchild);
        if (child == nullptr || !child->visible)
            continue;
        // A child's rect is in its parent's client coordinates, as r is, so the two can be
        // intersected directly.
        RECT cr = intersected(r, child->rect);
        if (is_empty(cr))
            continue;
        RECT child_client = client_rect_in_window(child);
        // Takes off the child's position and then its own border. For a child at left 50 with a
        // 1-pixel border, a strip from 50 to 70 becomes -1 to 19, and the recursive call cuts it
        // to 0 to 19.
        RECT local =
            offset(cr, -child->rect.left - child_client.left, -child->rect.top - child_client.top);
        // Set even if the strip touches just the border: the client part may then come out empty,
        // and this flag alone makes UpdateWindow dispatch a paint.
        child->nc_invalid = true;
        invalidate_window(child, &local, erase);
    }
}

// The window's own non-client flag is set here because invalidate_window sets it for children, not
// for the window it is given. The window must not be null.
void invalidate_all(Window* w) {
    w->nc_invalid = true;
    invalidate_window(w, nullptr, true);
}

HDC make_client_dc(Window* w, const RECT* clip_client) {
    Window* top = top_level_of(w);
    // The surface has to exist in its current size before its plain pointer goes to the DC below.
    // The top-level window keeps ownership of it.
    ensure_surface(top);
    POINT origin = client_origin_in_surface(w);
    RECT clip = visible_client_in_surface(w);
    if (clip_client != nullptr)
        clip = intersected(clip, offset(*clip_client, origin.x, origin.y));
    return gdi::create_window_dc(top->surface.get(), origin, clip);
}

// What was drawn through the DC is not tracked, so the whole visible client area is marked.
// Drawing reaches the host through this mark, so each DC from make_client_dc should end here.
void release_dc(Window* w, HDC hdc) {
    Window* top = top_level_of(w);
    mark_dirty(top, visible_client_in_surface(w));
    gdi::delete_window_dc(hdc);
}

void present_dirty_surfaces() {
    for (HWND hwnd : state().z_order) {
        Window* w = window(hwnd);
        if (w == nullptr || !w->dirty || !w->surface)
            continue;
        // Cleared before the host is called, so a mark made while presenting stays for the next
        // round.
        w->dirty = false;
        host().present(hwnd, *w->surface, w->dirty_rect);
    }
}

// Frame, caption, minimise box and menu bar of a top-level window; border and scroll bars of
// a child. A host that draws its own frames gets only the menu bar.
void paint_nonclient(Window* w) {
    Window* top = top_level_of(w);
    ensure_surface(top);
    // The DC's origin is the window's top-left corner, so the coordinates below are window
    // coordinates and (0,0) is the outer corner of the frame.
    POINT origin = window_origin_in_surface(w);
    RECT clip = window_in_surface(w);
    HDC hdc = gdi::create_window_dc(top->surface.get(), origin, clip);
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    int f = frame_width(w);
    HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    // With the null brush Rectangle draws just an outline and leaves the fill inside it alone.
    HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    RECT client = client_rect_in_window(w);

    if (w->parent != 0) {
        if (f > 0)
            Rectangle(hdc, 0, 0, width, height);
        // The bars go into the strips that client_rect_in_window takes off the client area. Each
        // stops where the client area ends, so with both bars a corner is left over, which is
        // filled in grey below.
        if (w->style & WS_VSCROLL)
            draw_scroll_bar(w->hwnd, hdc, RECT{client.right, f, width - f + 1 - 1, client.bottom},
                            true);
        if (w->style & WS_HSCROLL)
            draw_scroll_bar(w->hwnd, hdc, RECT{f, client.bottom, client.right, height - f}, false);
        if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
            fill(hdc, client.right, client.bottom, width - f, height - f, RGB(192, 192, 192));
    } else {
        bool active = state().active == w->hwnd;
        if (!host().draws_own_frames()) {
            if (w->style & DS_MODALFRAME) {
                // With f 4 the black outlines lie at pixels 0 and 3, and the coloured band shows
                // between them at 1 and 2.
                fill(hdc, 0, 0, width, height, active ? RGB(0, 0, 128) : RGB(255, 255, 255));
                Rectangle(hdc, 0, 0, width, height);
                Rectangle(hdc, f - 1, f - 1, width - f + 1, height - f + 1);
            } else if (w->style & WS_THICKFRAME) {
                // A sizing border: grey between two black lines, with notches that mark where
                // the corners' diagonal sizing starts.
                fill(hdc, 0, 0, width, height, RGB(192, 192, 192));
                Rectangle(hdc, 0, 0, width, height);
                Rectangle(hdc, f - 1, f - 1, width - f + 1, height - f + 1);
                // With a 4-pixel frame and a 20-pixel caption this is 23, level with the caption's
                // bottom line. On the far side the same notch is mirrored at width - 24.
                int notch = f + caption_height(w) - 1;
                line(hdc, notch, 0, notch, f);
                line(hdc, width - notch - 1, 0, width - notch - 1, f);
                line(hdc, notch, height - f, notch, height);
                line(hdc, width - notch - 1, height - f, width - notch - 1, height);
                line(hdc, 0, notch, f, notch);
                line(hdc, width - f, notch, width, notch);
                line(hdc, 0, height - notch - 1, f, height - notch - 1);
                line(hdc, width - f, height - notch - 1, width, height - notch - 1);
            } else if (f > 0) {
                Rectangle(hdc, 0, 0, width, height);
            }
            int cap = caption_height(w);
            if (cap > 0) {
                // With f 4 and cap 20 the colour fills rows 4 to 22 and the black line takes row
                // 23, so the menu bar or client area begins at row 24.
                int top_y = f, bottom_y = f + cap - 1;
                fill(hdc, f, top_y, width - f, bottom_y,
                     active ? RGB(0, 0, 128) : RGB(255, 255, 255));
                line(hdc, f, bottom_y, width - f, bottom_y);
                int left = f, right = width - f;
                if (w->style & WS_SYSMENU) {
                    fill(hdc, f, top_y, f + cap - 1, bottom_y, RGB(192, 192, 192));
                    line(hdc, f + cap - 1, top_y, f + cap - 1, bottom_y);
                    // With f 4 and cap 20, cy is 13: the white bar covers rows 12 to 14 and its
                    // black outline rows 11 and 15.
                    int cy = top_y + cap / 2 - 1;
                    fill(hdc, f + 4, cy - 1, f + cap - 4, cy + 2, RGB(255, 255, 255));
                    Rectangle(hdc, f + 3, cy - 2, f + cap - 3, cy + 3);
                    left = f + cap;
                }
                // Each button moves right inwards, so the minimise button lands to the left of the
                // maximise button, or at the very end when there is none.
                if (w->style & WS_MAXIMIZEBOX)
                    right = caption_button(hdc, right, top_y, cap, CaptionArrow::Up);
                if (w->style & WS_MINIMIZEBOX)
                    right = caption_button(hdc, right, top_y, cap, CaptionArrow::Down);
                HGDIOBJ old_font = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
                SetBkMode(hdc, TRANSPARENT);
                SetTextColor(hdc, active ? RGB(255, 255, 255) : RGB(0, 0, 0));
                // The title is centred in the space left between the boxes, not across the whole
                // window.
                RECT text{left, top_y, right, bottom_y};
                DrawText(hdc, w->title.c_str(), -1, &text,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                SelectObject(hdc, old_font);
            }
        }
        if (w->menu != 0)
            draw_menu_bar(w, hdc);
    }
    SelectObject(hdc, old_pen);
    SelectObject(hdc, old_brush);
    gdi::delete_window_dc(hdc);
    mark_dirty(top, clip);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

// Takes over the recorded update area and resets it, then gives the program a DC clipped to that
// area. EndPaint must follow, to delete the DC and mark the pixels for the host.
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* lpps) {
    Window* w = window(hwnd);
    if (w == nullptr || lpps == nullptr)
        return 0;
    RECT rc = client_rect_in_window(w);
    // With nothing recorded, the whole client area is painted.
    RECT area = w->invalid ? w->invalid_rect : RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    bool erase = w->erase;
    // Both flags are cleared before WM_ERASEBKGND goes out, so an invalidation made by its handler
    // is kept for another paint.
    w->invalid = false;
    w->erase = false;
    HDC hdc = make_client_dc(w, &area);
    lpps->hdc = hdc;
    lpps->rcPaint = area;
    lpps->fErase = FALSE;
    // A handler that returns 0 has not erased the background, so fErase tells the program to do
    // it.
    if (erase)
        lpps->fErase = send(hwnd, WM_ERASEBKGND, hdc, 0) == 0;
    return hdc;
}

void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* lpps) {
    Window* w = window(hwnd);
    if (lpps == nullptr)
        return;
    // The window may have been destroyed while it painted. Its surface can no longer be found
    // then, but the DC must still be deleted.
    if (w == nullptr) {
        gdi::delete_window_dc(lpps->hdc);
        return;
    }
    release_dc(w, lpps->hdc);
}

// Leaves the update area as it is, and clips to the visible client area alone. The DC goes back
// through ReleaseDC.
HDC WINAPI GetDC(HWND hwnd) {
    Window* w = window(hwnd);
    return w == nullptr ? 0 : make_client_dc(w, nullptr);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    Window* w = window(hwnd);
    if (w == nullptr) {
        gdi::delete_window_dc(hdc);
        return 1;
    }
    release_dc(w, hdc);
    return 1;
}

void WINAPI InvalidateRect(HWND hwnd, const RECT* lprc, BOOL fErase) {
    invalidate_window(window(hwnd), lprc, fErase != 0);
}

void WINAPI ValidateRect(HWND hwnd, const RECT*) {
    if (Window* w = window(hwnd))
        w->invalid = false;
}

void WINAPI UpdateWindow(HWND hwnd) {
    Window* w = window(hwnd);
    if (w == nullptr || !visible_on_screen(w))
        return;
    MSG msg{};
    // The message goes straight to DispatchMessage and not through the queue, so the painting is
    // done before this function returns.
    msg.hwnd = hwnd;
    msg.message = WM_PAINT;
    if (w->invalid || w->nc_invalid)
        DispatchMessage(&msg);
    // The bottom child first, so the first made, on top, paints last.
    std::vector<HWND> children(w->children.rbegin(), w->children.rend());
    // The loop runs over a copy of the handles, so a paint procedure may create or destroy windows
    // meanwhile; a handle that is gone stops at the null check above.
    for (HWND child : children)
        UpdateWindow(child);
}
