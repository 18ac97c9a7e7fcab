// SPDX-License-Identifier: MIT
// The growing-buffer file name lookup and the two cuts at '\'.
#include "entry_windows_path.h"

#include <string.h>

static const char resourcesSuffix[] = "\\Resources";

// Reads the whole file name into a heap buffer, or returns null.
static char* readModuleFileName(const ModuleFileServices* s, void* module)
{
    uint32_t size = modulePathFirstSize;
    char* buffer = (char*)s->allocate(size);
    if (!buffer)
        return nullptr;
    for (;;) {
        uint32_t length = s->moduleFileName(module, buffer, size);
        if (length == 0)
            break;
        if (length < size)
            return buffer;
        // Truncated: the name did not fit. Doubling must not wrap the size.
        if (size > UINT32_MAX / 2)
            break;
        size *= 2;
        char* grown = (char*)s->reallocate(buffer, size);
        if (!grown)
            break;
        buffer = grown;
    }
    s->release(buffer);
    return nullptr;
}

bool modulePathsFind(const ModuleFileServices* s, const void* anchor, char** bindir, char** datadir)
{
    void* module = s->moduleFromAddress(anchor);
    if (!module)
        return false;
    char* path = readModuleFileName(s, module);
    if (!path)
        return false;

    // A name without two separators has no directory to cut back to.
    char* cut = strrchr(path, '\\');
    if (!cut) {
        s->release(path);
        return false;
    }
    *cut = '\0';
    char* bin = s->duplicate(path);
    if (!bin) {
        s->release(path);
        return false;
    }
    cut = strrchr(path, '\\');
    if (!cut) {
        s->release(bin);
        s->release(path);
        return false;
    }
    *cut = '\0';

    size_t parent = strlen(path);
    char* data = (char*)s->allocate(parent + sizeof resourcesSuffix);
    if (!data) {
        s->release(bin);
        s->release(path);
        return false;
    }
    memcpy(data, path, parent);
    memcpy(data + parent, resourcesSuffix, sizeof resourcesSuffix);

    s->release(path);
    *bindir = bin;
    *datadir = data;
    return true;
}
