// SPDX-License-Identifier: MIT
// Module entry and exit for Windows: DllMain counts the loads and, at the
// first, records the module's directory and the Resources directory
// beside it.
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "entry_windows_path.h"

// Module-wide, with external linkage so that they stay in the DLL's
// symbol table (never in its export table) where a test can find them.
int32_t refs;   // attaches not yet matched by a detach
char* bindir;   // directory of the module file
char* datadir;  // its parent directory + "\Resources"

static void* moduleFromAddress(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)address, &module))
        return nullptr;
    return module;
}

static uint32_t moduleFileName(void* module, char* buffer, uint32_t size)
{
    return GetModuleFileNameA((HMODULE)module, buffer, size);
}

// Wrappers, so that the table below holds link-time constants rather
// than addresses read from the import table at start-up.
static void* heapAllocate(size_t size) { return malloc(size); }
static void* heapReallocate(void* block, size_t size) { return realloc(block, size); }
static void heapRelease(void* block) { free(block); }
static char* heapDuplicate(const char* text) { return _strdup(text); }

static const ModuleFileServices systemServices = {
    .moduleFromAddress = moduleFromAddress,
    .moduleFileName = moduleFileName,
    .allocate = heapAllocate,
    .reallocate = heapReallocate,
    .release = heapRelease,
    .duplicate = heapDuplicate,
};

static BOOL moduleAttach()
{
    if (refs != 0) {
        refs++;
        return TRUE;
    }
    if (!modulePathsFind(&systemServices, &bindir, &bindir, &datadir))
        return FALSE;
    refs = 1;
    return TRUE;
}

// A detach with no matching attach (the loader sends one after a failed
// attach) changes nothing.
static void moduleDetach()
{
    if (refs <= 0)
        return;
    if (--refs == 0) {
        free(bindir);
        free(datadir);
        bindir = nullptr;
        datadir = nullptr;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: return moduleAttach();
    case DLL_PROCESS_DETACH: moduleDetach(); return TRUE;
    default:  // thread attach and detach
        return TRUE;
    }
}
