// SPDX-License-Identifier: MIT
// Locating a Windows module's directories from the module-file-name
// service. The system services sit behind a record so that a test can
// stand in for them (path lengths no real loader accepts, failing heaps).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ModuleFileServices {
    // Handle of the module that holds address (GetModuleHandleExA with
    // FROM_ADDRESS | UNCHANGED_REFCOUNT), or null.
    void* (*moduleFromAddress)(const void* address);
    // GetModuleFileNameA: the length written without the NUL; on
    // truncation size (size - 1 bytes and a NUL written); 0 on failure.
    uint32_t (*moduleFileName)(void* module, char* buffer, uint32_t size);
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);
    void (*release)(void* block);
    char* (*duplicate)(const char* text);
};

// First length tried for the file name; doubled while it is too short.
inline constexpr uint32_t modulePathFirstSize = 260;

// Reads the full file name of the module that holds anchor and derives
// bindir (the file's directory) and datadir (its parent + "\Resources").
// True with both set, heap strings for services->release; false with
// both left untouched and nothing held.
bool modulePathsFind(const ModuleFileServices* services, const void* anchor, char** bindir, char** datadir);
