// SPDX-License-Identifier: MIT
// The processor's state: one little-endian 32-bit float per parameter
// (state_format.h), 4 bytes per parameter, nothing else. The lock is
// held only for the few loads and stores; streams and heap stay outside.
#include <stdlib.h>

#include "parameters.h"
#include "processor.h"
#include "state_format.h"
#include "sync_lock.h"

tresult pluginSetState(IComponent* component, IBStream* stream)
{
    pluginInstance* self = pluginFromComponent(component);
    // A refused state never takes the lock.
    float values[parameterCount];
    if (!stream || stateReadValues(stream, false, values) != StateReadResult::read)
        return kResultFalse;

    syncLockAcquire(&self->syncLock);
    __atomic_store_n(&self->synced, (uint8)0, __ATOMIC_RELAXED);  // read by the audio thread unlocked
    for (int i = 0; i < parameterCount; i++)
        self->stateValues[i] = (float)parameterClamp(&parameterInData[i], values[i]);
    self->stateLoaded = 1;
    syncLockRelease(&self->syncLock);
    return kResultOk;
}

tresult pluginGetState(IComponent* component, IBStream* stream)
{
    pluginInstance* self = pluginFromComponent(component);
    if (!stream)
        return kResultFalse;
    self->stateStream = stream;

    uint8* bytes = (uint8*)malloc(stateSize);
    if (!bytes)
        return kResultFalse;

    // The next audio call that gets the lock takes over host changes that
    // arrived while we held it.
    syncLockAcquire(&self->syncLock);
    __atomic_store_n(&self->synced, (uint8)0, __ATOMIC_RELAXED);
    stateEncode(self->stateValues, bytes);
    syncLockRelease(&self->syncLock);

    int32 written = 0;
    stream->vtbl->write(stream, bytes, (int32)stateSize, &written);
    free(bytes);
    return written == stateSize ? kResultOk : kResultFalse;
}
