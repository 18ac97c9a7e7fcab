// The processor's state: three little-endian 32-bit floats (cutoff, input
// coefficient, lowpass coefficient), 12 bytes, nothing else. The lock is
// held only for the few loads and stores; streams and heap stay outside.
#include <stdlib.h>
#include <string.h>

#include "parameters.h"
#include "processor.h"
#include "state_read.h"
#include "sync_lock.h"

static const int64 stateSize = 12;

static float floatFromLittleEndian(const uint8* p)
{
    uint32 bits = (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

static void floatToLittleEndian(float value, uint8* p)
{
    uint32 bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; i++)
        p[i] = (uint8)(bits >> (8 * i));
}

static float clampToEntry(float value, const parameterInDataEntry* entry)
{
    if (value < entry->minimum)
        return (float)entry->minimum;
    if (value > entry->maximum)
        return (float)entry->maximum;
    return value;
}

tresult pluginSetState(IComponent* component, IBStream* stream)
{
    pluginInstance* self = pluginFromComponent(component);
    if (!stream)
        return kResultFalse;

    uint8* bytes = nullptr;
    int64 length = 0;
    if (!stateRead(stream, &bytes, &length))
        return kResultFalse;
    if (length != stateSize) {
        free(bytes);
        return kResultFalse;
    }

    float values[parameterCount];
    for (int i = 0; i < parameterCount; i++) {
        values[i] = floatFromLittleEndian(bytes + 4 * i);
        if (values[i] != values[i]) {
            free(bytes);
            return kResultFalse;
        }
    }

    syncLockAcquire(&self->syncLock);
    self->synced = 0;
    for (int i = 0; i < parameterCount; i++)
        self->stateValues[i] = clampToEntry(values[i], &parameterInData[i]);
    self->stateLoaded = 1;
    syncLockRelease(&self->syncLock);

    free(bytes);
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
    self->synced = 0;
    for (int i = 0; i < parameterCount; i++)
        floatToLittleEndian(self->stateValues[i], bytes + 4 * i);
    syncLockRelease(&self->syncLock);

    int32 written = 0;
    stream->vtbl->write(stream, bytes, (int32)stateSize, &written);
    free(bytes);
    return written == stateSize ? kResultOk : kResultFalse;
}
