// SPDX-License-Identifier: MIT
// Cursors and icons: the standard cursors with their shape blocks, made and loaded cursors,
// the desktop-wide current cursor and the pointer buttons.
#include "platform/user/Cursors.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/Host.h"
#include "platform/HandleSpace.h"
#include "platform/kernel/Kernel.h"
#include "platform/resource_table.h"

namespace platform::user {

namespace {

// Ids of the standard cursors; the first seven are the ones with shape-table indices.
constexpr int kStandardIds[kStandardCursorCount] = {32512, 32514, 32513, 32644, 32645, 32642,
                                                    32643, 32515, 32516, 32640, 32641};

// A standard cursor draws from block, a loaded or created one from picture; standard tells which
// of the two holds the image.
struct CursorObject {
    bool standard = false;
    int std_index = -1;    // 0..10 for standard cursors
    bool created = false;  // made by CreateCursor, so DestroyCursor frees it
    CursorPicture picture;
    ShapeBlock block;
    // Copy of block as the host last heard of it; publish_shape_changes compares the two to find
    // edits.
    ShapeBlock published;
    int locks = 0;
};

struct CursorState {
    std::map<HANDLE, std::unique_ptr<CursorObject>> objects;
    HCURSOR standard[kStandardCursorCount] = {};
    // Keyed by module and address of the resource entry, so an entry found again yields the handle
    // made the first time.
    std::map<std::pair<HINSTANCE, uintptr_t>, HANDLE> loaded;  // LoadCursor/LoadIcon cache
    HCURSOR current = 0;
    bool down[8] = {};
    // Set by a press and cleared by GetAsyncKeyState, so a press and release between two queries
    // still shows up once.
    bool pressed_since_query[8] = {};
    size_t created = 0;
};

CursorState& state() {
    static CursorState s;
    return s;
}

// The map keeps ownership; the pointer is good until DestroyCursor erases the entry or
// stop_cursors resets the state.
CursorObject* object(HANDLE h) {
    auto it = state().objects.find(h);
    return it == state().objects.end() ? nullptr : it->second.get();
}

// Little-endian and bytewise, so p needs no alignment: bytes 20 01 (hex) give 0x0120.
uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t read32(const uint8_t* p) {
    // The top byte is widened to uint32_t before the shift, because shifting a promoted int by 24
    // could run into the sign bit.
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24);
}

// A resource cursor or icon is made once; loading it again gives the same handle.
HANDLE load_from_resource(HINSTANCE hinst, LPCSTR name, uint16_t type, HandleKind kind) {
    const ResourceEntry* entry = kernel::find_entry(hinst, name, type);
    if (entry == nullptr)
        return 0;
    auto key = std::make_pair(hinst, reinterpret_cast<uintptr_t>(entry));
    auto it = state().loaded.find(key);
    if (it != state().loaded.end())
        return it->second;
    auto obj = std::make_unique<CursorObject>();
    // Parsing comes before the handle is allocated, so a bad resource uses up no handle and leaves
    // nothing in the cache.
    if (!parse_cursor_file(static_cast<const uint8_t*>(entry->data), entry->size, &obj->picture))
        return 0;
    HANDLE h = HandleSpace::the().allocate(kind);
    state().objects[h] = std::move(obj);
    state().loaded[key] = h;
    return h;
}

}  // namespace

// Stops first, so a second start releases the old handles instead of leaving them allocated. The
// arrow becomes the current cursor.
void start_cursors() {
    stop_cursors();
    CursorState& s = state();
    for (int i = 0; i < kStandardCursorCount; ++i) {
        auto obj = std::make_unique<CursorObject>();
        obj->standard = true;
        obj->std_index = i;
        obj->block = host().initial_shape(i);
        // Starting equal to block means the first publish reports only later edits, not the
        // initial shapes.
        obj->published = obj->block;
        HCURSOR h = HandleSpace::the().allocate(HandleKind::Cursor);
        s.standard[i] = h;
        s.objects[h] = std::move(obj);
    }
    s.current = s.standard[kArrow];
}

// The handles are released before the reset, because the map is what lists them. The reset also
// clears the resource cache, the current cursor and the button states.
void stop_cursors() {
    CursorState& s = state();
    for (auto& [h, obj] : s.objects)
        HandleSpace::the().release(h);
    s = CursorState{};
}

// The position in kStandardIds is the slot: 32514 is second there, so it returns standard[1]. An
// id not in the table gives 0.
HCURSOR standard_cursor(int id) {
    for (int i = 0; i < kStandardCursorCount; ++i) {
        if (kStandardIds[i] == id)
            return state().standard[i];
    }
    return 0;
}

int std_index_of(HCURSOR hcur) {
    for (int i = 0; i < 7; ++i) {
        // Slots hold 0 until start_cursors runs, so without the zero test a null handle would
        // match slot 0.
        if (hcur != 0 && state().standard[i] == hcur)
            return i;
    }
    return -1;
}

HCURSOR std_cursor_handle(int std_index) {
    return std_index >= 0 && std_index < kStandardCursorCount ? state().standard[std_index] : 0;
}

// Hands out the cursor's own bytes, not a copy. What a caller writes shows in cursor_picture at
// once and reaches the host with the next publish_shape_changes.
void* lock_shape_block(HGLOBAL h) {
    CursorObject* obj = object(h);
    if (obj == nullptr || !obj->standard)
        return nullptr;
    if (!host().shape_block_lockable(obj->std_index))
        return nullptr;
    obj->locks++;
    return obj->block.bytes();
}

// Unlocking a block that was never locked does nothing, as callers rely on.
BOOL unlock_shape_block(HGLOBAL h) {
    CursorObject* obj = object(h);
    if (obj == nullptr || !obj->standard || obj->locks == 0)
        return FALSE;
    obj->locks--;
    return TRUE;
}

uint8_t* shape_block(int std_index) {
    // An index out of range becomes handle 0, which has no object, and so ends as nullptr.
    CursorObject* obj = object(std_cursor_handle(std_index));
    return obj ? obj->block.bytes() : nullptr;
}

// Icons share the object map with cursors, so an icon handle works here too; icon_picture relies
// on that.
bool cursor_picture(HCURSOR hcur, CursorPicture* out) {
    CursorObject* obj = object(hcur);
    if (obj == nullptr)
        return false;
    *out = obj->standard ? obj->block.picture() : obj->picture;
    return true;
}

bool icon_picture(HICON hicon, CursorPicture* out) {
    // The kind is checked first because cursor_picture would accept a cursor handle just as well.
    if (HandleSpace::the().kind_of(hicon) != HandleKind::Icon)
        return false;
    return cursor_picture(hicon, out);
}

// A .cur or .ico file with one 32x32 1-bit image; the masks come out top row first.
bool parse_cursor_file(const uint8_t* data, size_t size, CursorPicture* out) {
    // The smallest possible file: 22 bytes of directory, a 40-byte bitmap header, 8 bytes of
    // palette and two 128-byte masks, 326 in all.
    if (size < 22 + 40 + 8 + 256)
        return false;
    // Type 1 is an icon and 2 a cursor; bytes 6 and 7 are the first image's width and height.
    uint16_t type = read16(data + 2);
    if ((type != 1 && type != 2) || read16(data + 4) < 1 || data[6] != 32 || data[7] != 32)
        return false;
    uint32_t offset = read32(data + 18);
    if (offset + 40 + 8 + 256 > size)
        return false;
    const uint8_t* bih = data + offset;
    if (read32(bih) != 40 || read16(bih + 14) != 1)
        return false;
    // Two 4-byte palette entries follow the header, then the XOR mask, then the AND mask.
    const uint8_t* xor_rows = bih + 40 + 8;
    const uint8_t* and_rows = xor_rows + 128;
    // Bitmap rows are stored bottom first, so row 0 comes from file row 31 at byte 124. Nothing is
    // written to out before this point, so a rejected file leaves it untouched.
    for (int row = 0; row < 32; ++row) {
        std::memcpy(out->xor_mask.data() + row * 4, xor_rows + (31 - row) * 4, 4);
        std::memcpy(out->and_mask.data() + row * 4, and_rows + (31 - row) * 4, 4);
    }
    // In a cursor's directory entry these two words are the hot spot; in an icon's they mean
    // something else, so icons get 0, 0.
    out->hot_x = type == 2 ? read16(data + 10) : 0;
    out->hot_y = type == 2 ? read16(data + 12) : 0;
    return true;
}

// Writers change blocks through raw pointers and give no notice, so edits are found by comparing
// each block with its published copy.
void publish_shape_changes() {
    CursorState& s = state();
    for (int i = 0; i < kStandardCursorCount; ++i) {
        CursorObject* obj = object(s.standard[i]);
        if (obj == nullptr || obj->block == obj->published)
            continue;
        // Updated before the host is called, so a publish made from inside that call does not
        // report the same edit again.
        obj->published = obj->block;
        host().shape_changed(i, obj->block);
    }
}

void note_button(int vkey, bool down) {
    if (vkey < 0 || vkey >= 8)
        return;
    // A release clears only this flag; the pressed mark stays until it is queried.
    state().down[vkey] = down;
    if (down)
        state().pressed_since_query[vkey] = true;
}

bool button_is_down(int vkey) {
    return vkey >= 0 && vkey < 8 && state().down[vkey];
}

// Unlike SetCursor this does not call the host back, since the change came from the screen.
void set_current_cursor_from_screen(HCURSOR hcur) {
    state().current = hcur;
}

size_t live_created_cursors() {
    return state().created;
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor) {
    // Without a module the name must be an integer id of a standard cursor; a string name gives 0.
    if (hinst == 0)
        return IS_INTRESOURCE(pszCursor) ? standard_cursor((int)(uintptr_t)pszCursor) : 0;
    return load_from_resource(hinst, pszCursor, kRtCursor, HandleKind::Cursor);
}

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR pszIcon) {
    if (hinst == 0)
        return 0;
    return load_from_resource(hinst, pszIcon, kRtIcon, HandleKind::Icon);
}

// Only 32x32 monochrome cursors exist on this platform.
HCURSOR WINAPI CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                            const void* lpvANDplane, const void* lpvXORplane) {
    if (nWidth != 32 || nHeight != 32 || lpvANDplane == nullptr || lpvXORplane == nullptr)
        return 0;
    auto obj = std::make_unique<CursorObject>();
    obj->created = true;
    obj->picture.hot_x = xHotSpot;
    obj->picture.hot_y = yHotSpot;
    // Each plane must supply 128 bytes: 32 rows of 4 bytes.
    std::memcpy(obj->picture.and_mask.data(), lpvANDplane, 128);
    std::memcpy(obj->picture.xor_mask.data(), lpvXORplane, 128);
    HCURSOR h = HandleSpace::the().allocate(HandleKind::Cursor);
    state().objects[h] = std::move(obj);
    state().created++;
    return h;
}

BOOL WINAPI DestroyCursor(HCURSOR hcur) {
    CursorObject* obj = object(hcur);
    // Standard and resource cursors are refused, which keeps the handles in the standard slots and
    // the cache valid.
    if (obj == nullptr || !obj->created)
        return FALSE;
    // Otherwise GetCursor would go on returning a released handle.
    if (state().current == hcur)
        state().current = 0;
    state().objects.erase(hcur);
    HandleSpace::the().release(hcur);
    state().created--;
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hcur) {
    HCURSOR previous = state().current;
    state().current = hcur;
    // Setting the same cursor again, as happens on repeated mouse moves, does not bother the host.
    if (hcur != previous)
        host().current_cursor_changed(hcur);
    return previous;
}

HCURSOR WINAPI GetCursor() {
    return state().current;
}

// Non-zero when the button is down now or was pressed since the previous query.
int16_t WINAPI GetAsyncKeyState(int vkey) {
    if (vkey < 0 || vkey >= 8)
        return 0;
    CursorState& s = state();
    // A button held since a fresh press gives 0x8001, negative as int16_t; one pressed and
    // released since the last query gives 1, and the next query gives 0.
    int16_t result =
        static_cast<int16_t>((s.down[vkey] ? 0x8000 : 0) | (s.pressed_since_query[vkey] ? 1 : 0));
    s.pressed_since_query[vkey] = false;
    return result;
}
