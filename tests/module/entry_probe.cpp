// SPDX-License-Identifier: MIT
// Test-only companion of the entry code: reads the module-wide state and
// makes the services the first entry uses fail on request. Linked with
// --wrap for dladdr, realpath, strdup, malloc and free, so that only the
// entry code's own calls pass through here.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "module_entry.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
int __real_dladdr(const void* address, Dl_info* info);
char* __real_realpath(const char* path, char* resolved);
char* __real_strdup(const char* s);
void* __real_malloc(size_t n);
void __real_free(void* p);
}

namespace {
enum Service { none, serviceDladdr, serviceRealpath, serviceStrdup, serviceMalloc, serviceNoFileName };
int failing = none;
const char* canonicalName = nullptr;  // what realpath reports instead, when set
int lookups = 0;                      // dladdr calls
void* freed[8];
int freeCount = 0;
void* lastRealpath = nullptr;
void* lastStrdup = nullptr;
}  // namespace

extern "C" int __wrap_dladdr(const void* address, Dl_info* info)
{
    lookups++;
    if (failing == serviceDladdr)
        return 0;
    int r = __real_dladdr(address, info);
    if (failing == serviceNoFileName)
        info->dli_fname = nullptr;
    return r;
}

extern "C" char* __wrap_realpath(const char* path, char* resolved)
{
    if (failing == serviceRealpath)
        return nullptr;
    char* r = canonicalName ? __real_strdup(canonicalName) : __real_realpath(path, resolved);
    lastRealpath = r;
    return r;
}

extern "C" char* __wrap_strdup(const char* s)
{
    if (failing == serviceStrdup)
        return nullptr;
    char* r = __real_strdup(s);
    lastStrdup = r;
    return r;
}

extern "C" void* __wrap_malloc(size_t n)
{
    if (failing == serviceMalloc)
        return nullptr;
    return __real_malloc(n);
}

extern "C" void __wrap_free(void* p)
{
    if (p && freeCount < 8)
        freed[freeCount++] = p;
    __real_free(p);
}

PROBE_EXPORT int probeRefs() { return refs; }
PROBE_EXPORT const char* probeBindir() { return bindir; }
PROBE_EXPORT const char* probeDatadir() { return datadir; }
PROBE_EXPORT int probeLookups() { return lookups; }
// 0 none, 1 dladdr, 2 realpath, 3 strdup, 4 malloc, 5 dladdr without a file name.
PROBE_EXPORT void probeFail(int service) { failing = service; }
// Non-null pointers the entry code freed since the last reset, in order.
PROBE_EXPORT int probeFreed(void** out, int max)
{
    for (int i = 0; i < freeCount && i < max; i++)
        out[i] = freed[i];
    return freeCount;
}
// The canonical name realpath gives from now on (null: the real one).
PROBE_EXPORT void probeCanonicalName(const char* name) { canonicalName = name; }
PROBE_EXPORT void* probeLastRealpath() { return lastRealpath; }
PROBE_EXPORT void* probeLastStrdup() { return lastStrdup; }
PROBE_EXPORT void probeResetCounts()
{
    freeCount = 0;
    lookups = 0;
    lastRealpath = lastStrdup = nullptr;
}
