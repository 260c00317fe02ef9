// SPDX-License-Identifier: MIT
// The GDI's objects (bitmaps, pens, brushes, fonts, DCs) and the table that maps handles to them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform::gdi {

class FontFace;

struct Bitmap {
    Surface surface;
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = RGB(0, 0, 0);
};

struct Brush {
    COLORREF color = RGB(255, 255, 255);
    bool hollow = false;
};

// What CreateFont was asked for; the face that draws it is found on first use.
struct FontRequest {
    int height = 0;
    int width = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    uint8_t pitch_and_family = 0;
    std::string face_name;
};

struct Font {
    FontRequest request;
    FontFace* face = nullptr;
};

struct DeviceContext {
    enum class Kind { Memory, Window };

    Kind kind = Kind::Memory;
    // Only for window DCs; a memory DC draws into its selected bitmap.
    Surface* window_surface = nullptr;
    POINT origin{0, 0};
    RECT clip{0, 0, 0, 0};

    HBITMAP bitmap = 0;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    COLORREF bk_color = RGB(255, 255, 255);
    COLORREF text_color = RGB(0, 0, 0);
    int bk_mode = OPAQUE;
    POINT position{0, 0};
};

using GdiObject = std::variant<std::monostate, Bitmap, Pen, Brush, Font, DeviceContext>;

// Owns every GDI object. Objects live in slots that are reused, so making and deleting the
// bitmaps and DCs of a picture many times a second costs no allocation beyond the pixels, and
// an object's address stays put for its whole life.
class ObjectTable {
public:
    // The stock objects, made together on first use; index 17 is the 1×1 monochrome bitmap
    // that every new memory DC starts with.
    static constexpr int kDefaultBitmap = 17;
    static constexpr int kStockCount = 18;

    static ObjectTable& the();

    HANDLE add(GdiObject object);

    template <typename T>
    T* get(HANDLE handle) {
        Slot* slot = slot_of(handle);
        return slot ? std::get_if<T>(&slot->object) : nullptr;
    }

    bool is_stock(HANDLE handle);
    HANDLE stock(int index);

    // DeleteObject: stock objects stay; an object still selected into a DC goes when the last
    // DC lets go of it, so no DC is ever left drawing with freed memory.
    bool remove(HANDLE handle);
    // Ends a DC, letting go of what is selected into it.
    bool remove_dc(HANDLE handle);

    // Counts a selection of the object into a DC, or its end.
    void retain(HANDLE handle);
    void release(HANDLE handle);

    // Frees every object and hands every handle back.
    void clear();

private:
    struct Slot {
        GdiObject object;
        HANDLE handle = 0;
        uint32_t selections = 0;
        bool stock = false;
        bool doomed = false;
    };

    static constexpr uint32_t kNoSlot = UINT32_MAX;

    ObjectTable();
    Slot* slot_of(HANDLE handle);
    // When the platform starts over it forgets every handle at once; the table notices at its
    // next use, because its first stock handle is no longer a GDI handle, and forgets too.
    void follow_handle_space();
    void forget_all();
    void make_stock();
    HANDLE add_stock(GdiObject object);
    void free_slot(Slot& slot);

    std::deque<Slot> m_slots;
    std::vector<uint32_t> m_free_slots;
    std::vector<uint32_t> m_slot_of_handle;
    std::array<HANDLE, kStockCount> m_stock{};
    bool m_stock_made = false;
};

}  // namespace platform::gdi
