// SPDX-License-Identifier: MIT
// KERNEL's state as the rest of the platform and the tests see it.
#pragma once

#include <cstddef>

#include "platform/resource_table.h"
#include "platform/win16.h"

namespace platform::kernel {

// Starts the kernel over with the program's resources; the program's instance is made here.
void start(const ResourceTable* table);
void stop();

HINSTANCE program_instance();
// Another instance handle, for a second copy or for windows of "other programs".
HINSTANCE new_instance();
bool is_program_instance(HINSTANCE hinst);

// The table entry of a resource of the program, names matched without regard to case.
const ResourceEntry* find_entry(HINSTANCE hinst, LPCSTR name, uint16_t type);

size_t loaded_resource_count();
// Resources found so far: each keeps its handle for the rest of the run, as on Windows.
size_t found_resource_count();
int live_proc_instances();

}  // namespace platform::kernel
