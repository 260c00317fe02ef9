// SPDX-License-Identifier: MIT
// The GDI calls that make, select and delete objects and DCs, and the platform's DC hooks.

#include "platform/gdi/Color.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/ObjectTable.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win16.h"

using platform::gdi::Bitmap;
using platform::gdi::Brush;
using platform::gdi::DeviceContext;
using platform::gdi::Font;
using platform::gdi::FontRequest;
using platform::gdi::ObjectTable;
using platform::gdi::Pen;
using platform::gdi::Surface;

namespace {

// Makes, selects and deletes pens, brushes, fonts, bitmaps and DCs, which all live in one shared
// ObjectTable and are passed around as handles. A memory DC starts on the default bitmap and can
// have another selected into it, while a window DC draws into a surface the platform hands over.
// Each kind has its own call to end it, and that call leaves the other kind alone. The colour and
// mode calls change only the DC's record, which the drawing code reads later.
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// Every DC starts with stock handles in its pen, brush and font slots, so the first SelectObject
// has a previous object to return. Only a memory DC gets a bitmap, as a window DC draws into its
// window_surface instead.
DeviceContext fresh_dc(DeviceContext::Kind kind) {
    ObjectTable& table = ObjectTable::the();
    DeviceContext dc;
    dc.kind = kind;
    dc.pen = table.stock(BLACK_PEN);
    dc.brush = table.stock(WHITE_BRUSH);
    dc.font = table.stock(SYSTEM_FONT);
    if (kind == DeviceContext::Kind::Memory)
        dc.bitmap = table.stock(ObjectTable::kDefaultBitmap);
    return dc;
}

// Rows of a bitmap's bits are padded to a 16-bit boundary.
size_t row_bytes(int width, int bits_per_pixel) {
    // Widened before multiplying, so a very wide row cannot overflow an int.
    size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel);
    // Three pixels at 24 bits are 72 bits: (72 + 15) / 16 is 5 words, so 10 bytes, the last one
    // padding. Seventeen mono pixels take 4 bytes.
    return (bits + 15) / 16 * 2;
}

}  // namespace

HGDIOBJ WINAPI GetStockObject(int fnObject) {
    // The default bitmap shares the numbering of the stock objects, so it has to be refused here
    // by its index.
    if (fnObject == ObjectTable::kDefaultBitmap)
        return 0;
    return ObjectTable::the().stock(fnObject);
}

// The type of the object picks the slot, and the handle that was there is returned so the caller
// can put it back. On failure the DC is unchanged.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
    ObjectTable& table = ObjectTable::the();
    auto* dc = table.get<DeviceContext>(hdc);
    if (!dc)
        return 0;
    HANDLE* slot = nullptr;
    if (table.get<Bitmap>(hgdiobj)) {
        // A window DC's surface is fixed when the DC is made, so there is no bitmap to swap.
        if (dc->kind != DeviceContext::Kind::Memory)
            return 0;
        slot = &dc->bitmap;
    } else if (table.get<Pen>(hgdiobj)) {
        slot = &dc->pen;
    } else if (table.get<Brush>(hgdiobj)) {
        slot = &dc->brush;
    } else if (table.get<Font>(hgdiobj)) {
        slot = &dc->font;
    } else {
        return 0;
    }
    HGDIOBJ previous = *slot;
    // Retain comes before release: when the object is already the selected one, its count must not
    // dip in between.
    table.retain(hgdiobj);
    *slot = hgdiobj;
    table.release(previous);
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj) {
    return ObjectTable::the().remove(hgdiobj);
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT cbPlanes, UINT cbBits,
                            const void* lpvBits) {
    ObjectTable& table = ObjectTable::the();
    // Tested before the depth, so an empty size gets the shared default bitmap even with a depth
    // that would be refused below.
    if (nWidth <= 0 || nHeight <= 0)
        return table.stock(ObjectTable::kDefaultBitmap);
    const unsigned depth = cbPlanes * cbBits;
    const auto* bytes = static_cast<const uint8_t*>(lpvBits);
    if (depth == 1) {
        Surface surface(nWidth, nHeight, Surface::Format::Mono);
        // Null bits are allowed; the pixels then stay as the Surface constructor leaves them.
        if (bytes) {
            const size_t stride = row_bytes(nWidth, 1);
            for (int y = 0; y < nHeight; ++y) {
                const uint8_t* row = bytes + stride * static_cast<size_t>(y);
                // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 and shifts it
                // right by 5.
                for (int x = 0; x < nWidth; ++x)
                    surface.set_pixel(x, y, (row[x >> 3] >> (7 - (x & 7))) & 1);
            }
        }
        return table.add(Bitmap{std::move(surface)});
    }
    if (depth != 24 && depth != 32)
        return 0;
    // Colour bits are blue, green, red (and a spare byte at 32 bits) per pixel.
    Surface surface(nWidth, nHeight, Surface::Format::Rgb);
    if (bytes) {
        const size_t stride = row_bytes(nWidth, static_cast<int>(depth));
        const size_t step = depth / 8;
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* row = bytes + stride * static_cast<size_t>(y);
            for (int x = 0; x < nWidth; ++x) {
                const uint8_t* p = row + step * static_cast<size_t>(x);
                // Bytes 10, 20, 30 (hex) become the pixel 0x302010.
                surface.set_pixel(x, y, (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
            }
        }
    }
    return table.add(Bitmap{std::move(surface)});
}

// With no DC the bitmap is colour. Otherwise it takes the format of what the DC draws into, so for
// a memory DC the bitmap selected at that moment decides.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight) {
    ObjectTable& table = ObjectTable::the();
    Surface::Format format = Surface::Format::Rgb;
    if (hdc != 0) {
        std::optional<platform::gdi::Target> target = platform::gdi::target_of(hdc);
        if (!target)
            return 0;
        format = target->format();
    }
    if (nWidth <= 0 || nHeight <= 0)
        return table.stock(ObjectTable::kDefaultBitmap);
    return table.add(Bitmap{Surface(nWidth, nHeight, format)});
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    ObjectTable& table = ObjectTable::the();
    // The given DC is only checked, and 0 is accepted. Nothing is copied from it: the new DC has
    // the defaults, not its colours or objects.
    if (hdc != 0 && !table.get<DeviceContext>(hdc))
        return 0;
    return table.add(fresh_dc(DeviceContext::Kind::Memory));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    ObjectTable& table = ObjectTable::the();
    auto* dc = table.get<DeviceContext>(hdc);
    // A window DC is refused here and ends through delete_window_dc.
    if (!dc || dc->kind != DeviceContext::Kind::Memory)
        return FALSE;
    return table.remove_dc(hdc);
}

HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF clrref) {
    // Styles past the dashed ones (inside-frame and the like) draw as solid lines.
    int style = fnPenStyle >= PS_SOLID && fnPenStyle <= PS_NULL ? fnPenStyle : PS_SOLID;
    // A width of 0 or less means the thinnest line, so a stored pen is at least 1 wide.
    int width = nWidth < 1 ? 1 : nWidth;
    return ObjectTable::the().add(Pen{style, width, clrref});
}

HBRUSH WINAPI CreateSolidBrush(COLORREF clrref) {
    return ObjectTable::the().add(Brush{clrref, false});
}

HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                        BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                        BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                        BYTE fbPitchAndFamily, LPCSTR lpszFace) {
    // Text is always drawn upright in the one character set, so these change nothing.
    (void)nEscapement;
    (void)nOrientation;
    (void)fbCharSet;
    (void)fbOutputPrecision;
    (void)fbClipPrecision;
    (void)fbQuality;
    FontRequest request;
    request.height = nHeight;
    // The width loses its sign, so -8 and 8 ask for the same; the height above keeps its own.
    request.width = nWidth < 0 ? -nWidth : nWidth;
    request.weight = fnWeight == FW_DONTCARE ? FW_NORMAL : fnWeight;
    request.italic = fbItalic != 0;
    request.underline = fbUnderline != 0;
    request.strike_out = fbStrikeOut != 0;
    request.pitch_and_family = fbPitchAndFamily;
    request.face_name = lpszFace ? lpszFace : "";
    return ObjectTable::the().add(Font{std::move(request), nullptr});
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref) {
    auto* dc = ObjectTable::the().get<DeviceContext>(hdc);
    // 0 is the colour black, so a bad handle has to be reported by another value.
    if (!dc)
        return kInvalidColor;
    COLORREF previous = dc->bk_color;
    // Masked on the way in, so later calls return the masked colour rather than the exact value
    // passed.
    dc->bk_color = clrref & platform::gdi::kRgbMask;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    auto* dc = ObjectTable::the().get<DeviceContext>(hdc);
    return dc ? dc->bk_color : kInvalidColor;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref) {
    auto* dc = ObjectTable::the().get<DeviceContext>(hdc);
    if (!dc)
        return kInvalidColor;
    COLORREF previous = dc->text_color;
    dc->text_color = clrref & platform::gdi::kRgbMask;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    auto* dc = ObjectTable::the().get<DeviceContext>(hdc);
    return dc ? dc->text_color : kInvalidColor;
}

int WINAPI SetBkMode(HDC hdc, int fnBkMode) {
    auto* dc = ObjectTable::the().get<DeviceContext>(hdc);
    // Neither mode has the value 0, so a result of 0 can only mean failure, and the old mode then
    // stays.
    if (!dc || (fnBkMode != TRANSPARENT && fnBkMode != OPAQUE))
        return 0;
    int previous = dc->bk_mode;
    dc->bk_mode = fnBkMode;
    return previous;
}

namespace platform::gdi {

// The DC keeps the bare pointer, so the surface must stay in place until delete_window_dc.
HDC create_window_dc(Surface* surface, POINT origin, RECT clip) {
    DeviceContext dc = fresh_dc(DeviceContext::Kind::Window);
    dc.window_surface = surface;
    dc.origin = origin;
    dc.clip = clip;
    return ObjectTable::the().add(dc);
}

void delete_window_dc(HDC hdc) {
    ObjectTable& table = ObjectTable::the();
    auto* dc = table.get<DeviceContext>(hdc);
    if (dc && dc->kind == DeviceContext::Kind::Window)
        table.remove_dc(hdc);
}

Surface* surface_of_dc(HDC hdc) {
    std::optional<Target> target = target_of(hdc);
    return target ? target->surface : nullptr;
}

// The pointer leads into the table's own Bitmap, so it must not be kept beyond the life of that
// object.
Surface* surface_of_bitmap(HBITMAP hbm) {
    auto* bitmap = ObjectTable::the().get<Bitmap>(hbm);
    return bitmap ? &bitmap->surface : nullptr;
}

// Handles and surface pointers obtained earlier, stock handles included, must not be used after
// this.
void shutdown() {
    ObjectTable::the().clear();
    FontEngine::the().shutdown();
}

}  // namespace platform::gdi
