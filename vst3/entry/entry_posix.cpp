// SPDX-License-Identifier: MIT
// Module entry and exit for Linux and macOS: one set of routines, the
// exported names chosen by the system (ModuleEntry/ModuleExit on Linux,
// bundleEntry/bundleExit on macOS; MODULE_ENTRY_MACOS_NAMES picks the
// latter on any system, so that the macOS form is built and tested here).
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "module_entry.h"
#include "module_export.h"
#include "x_asprintf.h"

int32 refs = 0;
char* bindir = nullptr;
char* datadir = nullptr;

bool vstEntry()
{
    if (refs != 0) {
        refs++;
        return true;
    }
    // The file that holds vstExit's code is this module.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&vstExit), &info) == 0 || !info.dli_fname)
        return false;
    char* path = realpath(info.dli_fname, nullptr);
    if (!path)
        return false;
    char* cut = strrchr(path, '/');
    if (!cut) {
        free(path);
        return false;
    }
    *cut = 0;
    bindir = strdup(path);
    if (!bindir) {
        free(path);
        return false;
    }
    // A module directly in "/" has no directory above its own.
    cut = strrchr(path, '/');
    if (cut)
        *cut = 0;
    datadir = cut ? x_asprintf("%s/Resources", path) : nullptr;
    if (!datadir) {
        free(bindir);
        bindir = nullptr;
        free(path);
        return false;
    }
    free(path);
    refs = 1;
    return true;
}

bool vstExit()
{
    // An exit without a matching entry changes and frees nothing.
    if (refs <= 0)
        return false;
    refs--;
    if (refs != 0)
        return true;
    free(bindir);
    free(datadir);
    bindir = nullptr;
    datadir = nullptr;
    return false;
}

#if defined(__APPLE__) || defined(MODULE_ENTRY_MACOS_NAMES)
// The bundle reference is not used: the dynamic loader locates the file.
MODULE_EXPORT bool bundleEntry(void*) { return vstEntry(); }
MODULE_EXPORT bool bundleExit() { return vstExit(); }
#else
// The library handle is not used: the dynamic loader locates the file.
MODULE_EXPORT bool ModuleEntry(void*) { return vstEntry(); }
MODULE_EXPORT bool ModuleExit() { return vstExit(); }
#endif
