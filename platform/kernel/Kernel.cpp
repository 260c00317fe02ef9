// SPDX-License-Identifier: MIT
// KERNEL: instances, resources with reference-counted writable copies, the Windows directory,
// the module path, procedure instances and fatal exits.
#include "platform/kernel/Kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/Host.h"
#include "platform/HandleSpace.h"
#include "platform/Text.h"
#include "platform/resource_table.h"
#include "platform/user/Cursors.h"

namespace platform::kernel {

namespace {

struct LoadedResource {
    const ResourceEntry* entry = nullptr;
    std::vector<uint8_t> bytes;  // the writable copy that LockResource hands out
    int loads = 0;
};

struct KernelState {
    HINSTANCE program_instance = 0;
    const ResourceTable* table = nullptr;
    // Found resources: one HRSRC per table entry, made on first FindResource.
    std::map<const ResourceEntry*, HRSRC> found;
    std::map<HRSRC, const ResourceEntry*> found_entries;
    // Loaded resources: one handle per entry while at least one load holds it.
    std::map<const ResourceEntry*, HGLOBAL> loaded_by_entry;
    std::map<HGLOBAL, std::unique_ptr<LoadedResource>> loaded;
    std::vector<HINSTANCE> extra_instances;
    int live_proc_instances = 0;
};

KernelState& state() {
    static KernelState s;
    return s;
}

bool names_equal(const char* a, const char* b) {
    return same_text(a, b);
}

bool entry_matches(const ResourceEntry& entry, LPCSTR name, uint16_t type) {
    if (entry.type != type)
        return false;
    if (IS_INTRESOURCE(name))
        return entry.name == nullptr && entry.id == static_cast<uint16_t>((uintptr_t)name);
    return entry.name != nullptr && names_equal(entry.name, name);
}

}  // namespace

void start(const ResourceTable* table) {
    KernelState& s = state();
    s = KernelState{};
    s.table = table;
    s.program_instance = HandleSpace::the().allocate(HandleKind::Instance);
}

void stop() {
    KernelState& s = state();
    for (auto& [handle, res] : s.loaded)
        HandleSpace::the().release(handle);
    for (auto& [hrsrc, entry] : s.found_entries)
        HandleSpace::the().release(hrsrc);
    if (s.program_instance)
        HandleSpace::the().release(s.program_instance);
    for (HINSTANCE h : s.extra_instances)
        HandleSpace::the().release(h);
    s = KernelState{};
}

HINSTANCE program_instance() {
    return state().program_instance;
}

HINSTANCE new_instance() {
    HINSTANCE h = HandleSpace::the().allocate(HandleKind::Instance);
    state().extra_instances.push_back(h);
    return h;
}

bool is_program_instance(HINSTANCE h) {
    return h != 0 && h == state().program_instance;
}

const ResourceEntry* find_entry(HINSTANCE hinst, LPCSTR name, uint16_t type) {
    KernelState& s = state();
    if (!is_program_instance(hinst) || s.table == nullptr || name == nullptr)
        return nullptr;
    for (size_t i = 0; i < s.table->count; ++i) {
        if (entry_matches(s.table->entries[i], name, type))
            return &s.table->entries[i];
    }
    return nullptr;
}

size_t loaded_resource_count() {
    return state().loaded.size();
}

size_t found_resource_count() {
    return state().found.size();
}

int live_proc_instances() {
    return state().live_proc_instances;
}

}  // namespace platform::kernel

using namespace platform;
using namespace platform::kernel;

HRSRC WINAPI FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType) {
    if (lpszType == nullptr || !IS_INTRESOURCE(lpszType))
        return 0;
    const ResourceEntry* entry =
        find_entry(hInstance, lpszName, static_cast<uint16_t>((uintptr_t)lpszType));
    if (entry == nullptr)
        return 0;
    KernelState& s = state();
    auto it = s.found.find(entry);
    if (it != s.found.end())
        return it->second;
    HRSRC hrsrc = HandleSpace::the().allocate(HandleKind::Resource);
    s.found[entry] = hrsrc;
    s.found_entries[hrsrc] = entry;
    return hrsrc;
}

DWORD WINAPI SizeofResource(HINSTANCE, HRSRC hrsrc) {
    auto it = state().found_entries.find(hrsrc);
    return it == state().found_entries.end() ? 0 : it->second->size;
}

// A resource still loaded is handed out again, memory and all; after its last FreeResource
// the next load starts from the stored bytes.
HGLOBAL WINAPI LoadResource(HINSTANCE, HRSRC hrsrc) {
    KernelState& s = state();
    auto found = s.found_entries.find(hrsrc);
    if (found == s.found_entries.end())
        return 0;
    const ResourceEntry* entry = found->second;
    auto loaded = s.loaded_by_entry.find(entry);
    if (loaded != s.loaded_by_entry.end()) {
        s.loaded[loaded->second]->loads++;
        return loaded->second;
    }
    auto res = std::make_unique<LoadedResource>();
    res->entry = entry;
    const auto* data = static_cast<const uint8_t*>(entry->data);
    res->bytes.assign(data, data + entry->size);
    res->loads = 1;
    HGLOBAL handle = HandleSpace::the().allocate(HandleKind::Resource);
    s.loaded_by_entry[entry] = handle;
    s.loaded[handle] = std::move(res);
    return handle;
}

void* WINAPI LockResource(HGLOBAL hglb) {
    auto it = state().loaded.find(hglb);
    if (it == state().loaded.end())
        return nullptr;
    return it->second->bytes.data();
}

BOOL WINAPI FreeResource(HGLOBAL hglb) {
    KernelState& s = state();
    auto it = s.loaded.find(hglb);
    if (it == s.loaded.end())
        return FALSE;
    if (--it->second->loads == 0) {
        s.loaded_by_entry.erase(it->second->entry);
        s.loaded.erase(it);
        HandleSpace::the().release(hglb);
    }
    return TRUE;
}

// The only global memory the program touches is the standard cursors' shape blocks.
void* WINAPI GlobalLock(HGLOBAL hglb) {
    return platform::user::lock_shape_block(hglb);
}

BOOL WINAPI GlobalUnlock(HGLOBAL hglb) {
    return platform::user::unlock_shape_block(hglb);
}

UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath) {
    std::optional<std::string> dir = host().windows_directory();
    if (!dir || dir->empty())
        return 0;
    if (dir->size() + 1 > cbSysPath)
        return static_cast<UINT>(dir->size() + 1 > 0xFFFF ? 0xFFFF : dir->size() + 1);
    std::memcpy(lpszSysPath, dir->c_str(), dir->size() + 1);
    return static_cast<UINT>(dir->size());
}

// Copies as much of the path as fits, always zero-terminated, and returns the length copied.
int WINAPI GetModuleFileName(HINSTANCE, LPSTR lpszFilename, int cbFileName) {
    if (lpszFilename == nullptr || cbFileName <= 0)
        return 0;
    std::string path = host().module_path();
    size_t n = path.size() < static_cast<size_t>(cbFileName - 1)
                   ? path.size()
                   : static_cast<size_t>(cbFileName - 1);
    std::memcpy(lpszFilename, path.data(), n);
    lpszFilename[n] = '\0';
    return static_cast<int>(n);
}

// There are no data segments to bind on this platform: a procedure instance is the
// procedure itself. The count of live ones lets tests see that each is freed.
FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE) {
    state().live_proc_instances++;
    return lpProc;
}

void WINAPI FreeProcInstance(FARPROC lpProc) {
    if (lpProc != nullptr && state().live_proc_instances > 0)
        state().live_proc_instances--;
}

void WINAPI FatalAppExit(UINT, LPCSTR lpszMessageText) {
    host().fatal_exit(lpszMessageText ? lpszMessageText : "");
    std::abort();
}
