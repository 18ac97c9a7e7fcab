// SPDX-License-Identifier: MIT
// Loading a module with LoadLibrary, as Windows hosts do; the system
// runs the module's DllMain on load and unload.
#include <windows.h>

#include <stdio.h>

#include "module.h"
#include "module_loader.h"

namespace testhost {

LibraryHandle loadLibrary(const std::string& path, std::string* error)
{
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h && error) {
        char text[64];
        snprintf(text, sizeof text, "LoadLibraryA failed, error %lu", (unsigned long)GetLastError());
        *error = text;
    }
    return (LibraryHandle)h;
}

void* findSymbol(LibraryHandle library, const char* name)
{
    return (void*)GetProcAddress((HMODULE)library, name);
}

void unloadLibrary(LibraryHandle library) { FreeLibrary((HMODULE)library); }

// The system calls DllMain on load and unload; there is nothing to call.
EntryNames platformEntryNames() { return {nullptr, nullptr}; }

}  // namespace testhost
