// SPDX-License-Identifier: MIT
#include "state_format.h"

#include <stdlib.h>
#include <string.h>

#include "state_read.h"

// Converts parameter values to and from their saved bytes and decides by length alone which layout
// a stream holds. A load runs stateRead, then layoutOf, then stateDecode, and stops at the first
// step that fails.
bool stateDecode(const uint8* bytes, int count, float values[parameterCount])
{
    bool allNumbers = true;
    for (int i = 0; i < count; i++) {
        const uint8* p = bytes + 4 * i;
        // Assembling by shifts gives the same result on any host byte order: 00 00 80 3F becomes
        // 0x3F800000, which is 1.0f.
        uint32 bits = (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
        memcpy(&values[i], &bits, sizeof bits);
        // A NaN is the one value unequal to itself.
        allNumbers = allNumbers && values[i] == values[i];
    }
    for (int i = count; i < parameterCount; i++)
        values[i] = (float)parameterInData[i].defaultPlain;
    return allNumbers;
}

void stateEncode(const float values[parameterCount], uint8* bytes)
{
    for (int i = 0; i < parameterCount; i++) {
        uint32 bits;
        memcpy(&bits, &values[i], sizeof bits);
        for (int k = 0; k < 4; k++)
            bytes[4 * i + k] = (uint8)(bits >> (8 * k));
    }
}

// The newest layout a stream of length bytes holds: exactly, or with
// acceptLonger at its start. 0 for none.
static int layoutOf(int64 length, bool acceptLonger)
{
    // Newest first matters with acceptLonger: if layouts took 8 and 12 bytes, a 14-byte stream
    // would match 12 before 8.
    for (int version = stateVersion; version >= 1; version--) {
        if (length == stateSizeOf(version) || (acceptLonger && length > stateSizeOf(version)))
            return version;
    }
    return 0;
}

StateReadResult stateReadValues(IBStream* stream, bool acceptLonger, float values[parameterCount])
{
    uint8* bytes = nullptr;
    int64 length = 0;
    if (!stateRead(stream, &bytes, &length))
        return StateReadResult::badStream;
    StateReadResult result = StateReadResult::read;
    const int version = layoutOf(length, acceptLonger);
    if (version == 0)
        result = StateReadResult::wrongSize;
    else if (!stateDecode(bytes, parameterCountInState(parameterList, version), values))
        result = StateReadResult::notANumber;
    // An empty stream leaves bytes null, which free accepts.
    free(bytes);
    return result;
}
