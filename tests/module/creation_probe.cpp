// SPDX-License-Identifier: MIT
// Test-only companion of a module build whose object creation can be
// refused heap memory. Linked with --wrap=calloc, so that only the
// module's own requests pass through here.
#include <stddef.h>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" void* __real_calloc(size_t count, size_t size);

namespace {
bool refusing = false;
int requests = 0;
}  // namespace

extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    requests++;
    return refusing ? nullptr : __real_calloc(count, size);
}

// While on, every heap request of the module fails.
PROBE_EXPORT void probeRefuseHeap(bool on) { refusing = on; }
// Heap requests since the last call, which starts the count again.
PROBE_EXPORT int probeTakeHeapRequests()
{
    int n = requests;
    requests = 0;
    return n;
}
