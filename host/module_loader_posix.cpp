// SPDX-License-Identifier: MIT
// Loading a module with the dynamic loader, as Linux and macOS hosts do.
#include <dlfcn.h>

#include "module.h"
#include "module_loader.h"

namespace testhost {

LibraryHandle loadLibrary(const std::string& path, std::string* error)
{
    // RTLD_LOCAL: each module keeps its own symbols, as in a host.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        const char* e = dlerror();
        *error = e ? e : "dlopen failed";
    }
    return h;
}

void* findSymbol(LibraryHandle library, const char* name) { return dlsym(library, name); }

void unloadLibrary(LibraryHandle library) { dlclose(library); }

EntryNames platformEntryNames()
{
#if defined(__APPLE__)
    return macEntryNames;
#else
    return {"ModuleEntry", "ModuleExit"};
#endif
}

}  // namespace testhost
