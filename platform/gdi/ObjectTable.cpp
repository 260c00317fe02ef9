// SPDX-License-Identifier: MIT
// The table of GDI objects: handle lookup, stock objects, selection counts and deletion.
#include "platform/gdi/ObjectTable.h"

#include <cassert>
#include <utility>

#include "platform/HandleSpace.h"

namespace platform::gdi {

namespace {
// One entry for each 16-bit value, so that a handle can index the table directly.
constexpr size_t kHandleValues = 0x10000;

FontRequest stock_font(int height, int weight, uint8_t pitch_and_family, const char* face) {
    FontRequest request;
    request.height = height;
    request.weight = weight;
    request.pitch_and_family = pitch_and_family;
    request.face_name = face;
    return request;
}
}  // namespace

ObjectTable& ObjectTable::the() {
    static ObjectTable table;
    return table;
}

ObjectTable::ObjectTable() : m_slot_of_handle(kHandleValues, kNoSlot) {}

// Notices that the handle space was reset underneath the table: once the white brush's handle is
// no longer a GDI one, all the records here are stale. They are dropped without releasing their
// handles, which may by then belong to something else.
void ObjectTable::follow_handle_space() {
    // The white brush is the first stock object made; until it has its handle there is
    // nothing to check.
    const HANDLE first = m_stock[WHITE_BRUSH];
    if (first != 0 && HandleSpace::the().kind_of(first) != HandleKind::Gdi)
        forget_all();
}

void ObjectTable::forget_all() {
    m_slots.clear();
    m_free_slots.clear();
    m_slot_of_handle.assign(kHandleValues, kNoSlot);
    m_stock.fill(0);
    m_stock_made = false;
}

// Null for a handle with no object, including one already deleted, since free_slot puts its entry
// back to kNoSlot.
ObjectTable::Slot* ObjectTable::slot_of(HANDLE handle) {
    follow_handle_space();
    uint32_t index = m_slot_of_handle[handle];
    return index == kNoSlot ? nullptr : &m_slots[index];
}

HANDLE ObjectTable::add(GdiObject object) {
    follow_handle_space();
    // The stock objects are made before the caller's object gets its handle. make_stock comes back
    // into add() for each of them.
    if (!m_stock_made)
        make_stock();
    HANDLE handle = HandleSpace::the().allocate(HandleKind::Gdi);
    uint32_t index;
    if (m_free_slots.empty()) {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    } else {
        // Reuses the slot freed last, so the table grows only when no slot is free.
        index = m_free_slots.back();
        m_free_slots.pop_back();
    }
    Slot& slot = m_slots[index];
    slot.object = std::move(object);
    slot.handle = handle;
    slot.selections = 0;
    slot.stock = false;
    slot.doomed = false;
    m_slot_of_handle[handle] = index;
    return handle;
}

HANDLE ObjectTable::add_stock(GdiObject object) {
    HANDLE handle = add(std::move(object));
    // Has to follow add(), which clears the flag.
    slot_of(handle)->stock = true;
    return handle;
}

void ObjectTable::make_stock() {
    // Set first: add() makes the stock objects on its first call, and these calls are adds.
    m_stock_made = true;
    m_stock[WHITE_BRUSH] = add_stock(Brush{RGB(255, 255, 255), false});
    m_stock[LTGRAY_BRUSH] = add_stock(Brush{RGB(192, 192, 192), false});
    m_stock[GRAY_BRUSH] = add_stock(Brush{RGB(128, 128, 128), false});
    m_stock[DKGRAY_BRUSH] = add_stock(Brush{RGB(64, 64, 64), false});
    m_stock[BLACK_BRUSH] = add_stock(Brush{RGB(0, 0, 0), false});
    m_stock[NULL_BRUSH] = add_stock(Brush{RGB(0, 0, 0), true});
    m_stock[WHITE_PEN] = add_stock(Pen{PS_SOLID, 1, RGB(255, 255, 255)});
    m_stock[BLACK_PEN] = add_stock(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
    m_stock[NULL_PEN] = add_stock(Pen{PS_NULL, 1, RGB(0, 0, 0)});
    m_stock[OEM_FIXED_FONT] =
        add_stock(Font{stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal"), nullptr});
    m_stock[ANSI_FIXED_FONT] =
        add_stock(Font{stock_font(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"), nullptr});
    m_stock[ANSI_VAR_FONT] =
        add_stock(Font{stock_font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Helv"), nullptr});
    m_stock[SYSTEM_FONT] =
        add_stock(Font{stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"), nullptr});
    // Both indices share one handle and one object.
    m_stock[DEVICE_DEFAULT_FONT] = m_stock[SYSTEM_FONT];
    m_stock[SYSTEM_FIXED_FONT] =
        add_stock(Font{stock_font(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"), nullptr});
    m_stock[kDefaultBitmap] = add_stock(Bitmap{Surface(1, 1, Surface::Format::Mono)});
}

HANDLE ObjectTable::stock(int index) {
    follow_handle_space();
    if (!m_stock_made)
        make_stock();
    if (index < 0 || index >= kStockCount)
        return 0;
    return m_stock[static_cast<size_t>(index)];
}

bool ObjectTable::is_stock(HANDLE handle) {
    Slot* slot = slot_of(handle);
    return slot && slot->stock;
}

// The slot stays in m_slots for reuse, so clear() can free slots while looping over them. The
// handle is read first because it is the only way back to the slot's index.
void ObjectTable::free_slot(Slot& slot) {
    HANDLE handle = slot.handle;
    slot.object = std::monostate{};
    slot.handle = 0;
    slot.selections = 0;
    slot.stock = false;
    slot.doomed = false;
    uint32_t index = m_slot_of_handle[handle];
    m_slot_of_handle[handle] = kNoSlot;
    m_free_slots.push_back(index);
    HandleSpace::the().release(handle);
}

// True does not mean that the object is gone: stock objects are left alone, and selected ones are
// only marked. Device contexts are refused here and go through remove_dc.
bool ObjectTable::remove(HANDLE handle) {
    Slot* slot = slot_of(handle);
    if (!slot || std::holds_alternative<DeviceContext>(slot->object))
        return false;
    if (slot->stock)
        return true;
    if (slot->selections > 0) {
        // A brush selected twice survives this call and the first release(); the second release()
        // brings its count to 0 and frees it.
        slot->doomed = true;
        return true;
    }
    free_slot(*slot);
    return true;
}

bool ObjectTable::remove_dc(HANDLE handle) {
    Slot* slot = slot_of(handle);
    if (!slot)
        return false;
    auto* dc = std::get_if<DeviceContext>(&slot->object);
    if (!dc)
        return false;
    // free_slot overwrites the object, so the context is copied first to keep its four handles
    // readable. Releasing them may in turn free objects that were deleted while selected.
    DeviceContext ended = *dc;
    free_slot(*slot);
    release(ended.bitmap);
    release(ended.pen);
    release(ended.brush);
    release(ended.font);
    return true;
}

// Stock objects are not counted here or in release(), so the two must skip them alike. Each
// release() of another object needs an earlier retain().
void ObjectTable::retain(HANDLE handle) {
    Slot* slot = slot_of(handle);
    if (slot && !slot->stock)
        ++slot->selections;
}

void ObjectTable::release(HANDLE handle) {
    Slot* slot = slot_of(handle);
    if (!slot || slot->stock)
        return;
    assert(slot->selections > 0);
    if (--slot->selections == 0 && slot->doomed)
        free_slot(*slot);
}

// Frees objects whatever their selection counts, stock objects included; a handle of 0 marks a
// slot that is already free. The stock objects are made afresh, with new handles, on the next
// add() or stock().
void ObjectTable::clear() {
    follow_handle_space();
    for (Slot& slot : m_slots) {
        if (slot.handle != 0)
            free_slot(slot);
    }
    forget_all();
}

}  // namespace platform::gdi
