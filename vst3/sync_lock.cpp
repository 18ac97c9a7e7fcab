// One byte, atomic exchange only, sequentially consistent: the acquiring
// exchange orders the guarded reads after it, the releasing one the
// guarded writes before it.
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
    while (__atomic_exchange_n(lock, (uint8)1, __ATOMIC_SEQ_CST) != 0)
        yieldCpu();
}

bool syncLockTry(uint8* lock)
{
    bool owned = __atomic_exchange_n(lock, (uint8)1, __ATOMIC_SEQ_CST) == 0;
#if defined(IIR1_LOCK_PROBE)
    if (!owned)
        __atomic_add_fetch(&lockMisses, 1, __ATOMIC_RELAXED);
#endif
    return owned;
}

void syncLockRelease(uint8* lock) { __atomic_exchange_n(lock, (uint8)0, __ATOMIC_SEQ_CST); }
