// SPDX-License-Identifier: MIT
// Loading a module file for module_session, as the system's hosts do: on
// Linux dlopen and the module's ModuleEntry and ModuleExit; on Windows
// LoadLibrary, whose DllMain is the module's entry and exit.
#pragma once

#include <stdio.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "vst3.h"

struct moduleLibrary {
    void* handle;
    IPluginFactory3* (*getFactory)();
    bool (*exit)();
};

#if defined(_WIN32)

inline bool moduleOpen(const char* path, moduleLibrary* library)
{
    HMODULE handle = LoadLibraryA(path);
    if (!handle) {
        fprintf(stderr, "module_session: LoadLibrary failed (%lu)\n", (unsigned long)GetLastError());
        return false;
    }
    library->handle = handle;
    library->getFactory = reinterpret_cast<IPluginFactory3* (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(handle, "GetPluginFactory")));
    library->exit = nullptr;
    if (!library->getFactory)
        fprintf(stderr, "module_session: GetPluginFactory is missing\n");
    return library->getFactory != nullptr;
}

inline void moduleClose(moduleLibrary* library) { FreeLibrary(static_cast<HMODULE>(library->handle)); }

#else

inline bool moduleOpen(const char* path, moduleLibrary* library)
{
    library->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) {
        fprintf(stderr, "module_session: %s\n", dlerror());
        return false;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library->handle, "ModuleEntry"));
    library->exit = reinterpret_cast<bool (*)()>(dlsym(library->handle, "ModuleExit"));
    library->getFactory =
        reinterpret_cast<IPluginFactory3* (*)()>(dlsym(library->handle, "GetPluginFactory"));
    if (!entry || !library->exit || !library->getFactory) {
        fprintf(stderr, "module_session: an entry point is missing\n");
        return false;
    }
    if (!entry(library->handle)) {
        fprintf(stderr, "module_session: ModuleEntry failed\n");
        return false;
    }
    return true;
}

// What the last ModuleExit returns is the module's business: the
// session runs it and unloads the module either way.
inline void moduleClose(moduleLibrary* library)
{
    library->exit();
    dlclose(library->handle);
}

#endif
