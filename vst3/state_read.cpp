// SPDX-License-Identifier: MIT
// The stream's own position is ignored: the state is always all of it.
#include "state_read.h"

#include <stdlib.h>

// The largest byte count one read call takes.
static const int64 maxChunk = 0x7FFFFFFF;

bool stateRead(IBStream* stream, uint8** buffer, int64* length)
{
    *buffer = nullptr;
    *length = 0;

    int64 size = 0;
    if (stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk)
        return false;
    if (stream->vtbl->tell(stream, &size) != kResultOk)
        return false;
    if (stream->vtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk)
        return false;
    if (size <= 0)
        return true;

    uint8* block = (uint8*)malloc((size_t)size);
    if (!block)
        return false;

    // Only the reported count decides; the read's result code may be
    // anything when the stream ends early.
    int64 done = 0;
    while (done < size) {
        int32 chunk = (int32)(size - done < maxChunk ? size - done : maxChunk);
        int32 got = 0;
        stream->vtbl->read(stream, block + done, chunk, &got);
        if (got != chunk) {
            free(block);
            return false;
        }
        done += chunk;
    }

    *buffer = block;
    *length = size;
    return true;
}
