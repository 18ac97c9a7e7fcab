// SPDX-License-Identifier: MIT
// The processor's one-byte spin lock. The state operations spin on it;
// the audio thread only ever tries it once, so it never waits.
#pragma once

#include "vst3_types.h"

// Spins until the lock is ours, yielding the CPU between tries.
void syncLockAcquire(uint8* lock);
// One try: true if the lock is now ours. A false result leaves the lock
// with its owner; the caller must not release it.
bool syncLockTry(uint8* lock);
// Frees the lock (also used to reset it at initialize).
void syncLockRelease(uint8* lock);
