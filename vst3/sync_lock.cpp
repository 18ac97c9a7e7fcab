// SPDX-License-Identifier: MIT
// One byte. Taking it is an atomic exchange that orders the guarded reads
// after it (acquire); freeing it a store that orders the guarded writes
// before it (release), which is all a spin lock needs: a locked exchange
// there would add a full barrier that nothing relies on. A spinning caller
// reads the byte until it looks free and exchanges only then, so that it
// does not take the line away from the owner on every try.
#include "sync_lock.h"

#if defined(_WIN32)
#include <windows.h>
static void yieldCpu() { SwitchToThread(); }
#else
#include <sched.h>
static void yieldCpu() { sched_yield(); }
#endif

#if defined(IIR1_LOCK_PROBE)
// Test-only build: counts the audio thread's missed tries.
static uint64 lockMisses;
extern "C" __attribute__((visibility("default"))) uint64 iir1LockProbeMisses()
{
    return __atomic_load_n(&lockMisses, __ATOMIC_RELAXED);
}
#endif

void syncLockAcquire(uint8* lock)
{
    while (__atomic_exchange_n(lock, (uint8)1, __ATOMIC_ACQUIRE) != 0)
        do
            yieldCpu();
        while (__atomic_load_n(lock, __ATOMIC_RELAXED) != 0);
}

bool syncLockTry(uint8* lock)
{
    bool owned = __atomic_exchange_n(lock, (uint8)1, __ATOMIC_ACQUIRE) == 0;
#if defined(IIR1_LOCK_PROBE)
    if (!owned)
        __atomic_add_fetch(&lockMisses, 1, __ATOMIC_RELAXED);
#endif
    return owned;
}

void syncLockRelease(uint8* lock) { __atomic_store_n(lock, (uint8)0, __ATOMIC_RELEASE); }
