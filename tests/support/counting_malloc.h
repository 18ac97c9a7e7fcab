// SPDX-License-Identifier: MIT
// A malloc of the test's own in front of the C library's, for the heap
// tests: the executable exports it (linked with -rdynamic), so a loaded
// module's calls land here too. Include it in one source file of a test
// program that is built without sanitizers.
#pragma once

// Declared first, so that the definitions below take its declarations.
#include <stdlib.h>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
// Counted only on the thread and while a test asks for it.
thread_local bool counting = false;
thread_local long allocations = 0, releases = 0;
// While counting, every allocation fails (and is still counted).
thread_local bool exhausted = false;
}  // namespace

extern "C" void* malloc(size_t n)
{
    if (counting)
        allocations++;
    return counting && exhausted ? nullptr : __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    if (counting)
        allocations++;
    return counting && exhausted ? nullptr : __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (counting)
        allocations++;
    return counting && exhausted ? nullptr : __libc_realloc(p, n);
}
extern "C" void free(void* p)
{
    if (counting && p)
        releases++;
    __libc_free(p);
}

namespace {

// Counts on this thread from its making to its end; with fail set, every
// allocation meanwhile fails.
struct Count {
    explicit Count(bool fail = false) { allocations = releases = 0, counting = true, exhausted = fail; }
    ~Count() { counting = false, exhausted = false; }
};

}  // namespace
