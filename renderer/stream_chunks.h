// SPDX-License-Identifier: MIT
// The body of a render: chunk after chunk read, filtered and written to
// the end of the input, either all on the calling thread or with reading
// and writing on threads of their own beside the filtering, a few chunks
// in flight between them. The same bytes either way.
#pragma once

#include <sndfile.h>

#include <string>

#include "audio_file.h"
#include "channel_rack.h"
#include "flac_reader.h"
#include "flac_writer.h"
#include "pcm_bytes.h"
#include "progress.h"

namespace renderer {

struct ChunkStream {
    SNDFILE* source = nullptr;
    SNDFILE* sink = nullptr;
    FlacReader* flacSource = nullptr;  // reads source's FLAC, where set
    FlacWriter* flacSink = nullptr;    // writes the output's FLAC in place of sink, where set
    std::string sinkPath;
    int channels = 0;
    ChannelRack* rack = nullptr;
    ChannelFinish finish;             // rounding (without dither) or clipping per channel
    int ditherBits = 0;               // rounding with dither after the channels: its depth, else 0
    bool integers = false;            // written from integers (as bytes, else through libsndfile)
    PcmBytes sourceBytes, sinkBytes;  // the samples moved as bytes where they can be
    Progress* progress = nullptr;
    SoundFile* room = nullptr;  // counts the frames written against the container's limit
    int writeback = -1;         // the output file, whose writing out to disk is started every few MB
};

struct StreamTotals {
    ChunkLevels filtered;  // the channels' levels (before dither, when there is dither)
    Levels dithered;       // the output's levels after dither
    int64_t ditherClipped = 0;
    int64_t frames = 0;
};

// False with the reason in *error when filtering or writing failed; a
// read that ends early ends the stream (the caller looks at the source).
bool streamChunks(const ChunkStream& stream, bool ownThreads, StreamTotals* totals, std::string* error);

}  // namespace renderer
