// SPDX-License-Identifier: MIT
// FLAC read by libFLAC's decoder directly, each block's channels turned
// into floats as libsndfile's sf_readf_float turns them (the same bits),
// without libsndfile's copies in between. A stream that goes wrong in any
// way (damage, lost sync but for bytes after the last frame, fewer or more
// frames than STREAMINFO, a change of depth) is read from there on through
// libsndfile, as before: its handle reads again up to the chunk at hand,
// in the same chunks, so that what it returns, logs and reports as an
// error is what it would have.
#pragma once

#include <FLAC/stream_decoder.h>
#include <sndfile.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "audio_file.h"

namespace renderer {

class FlacReader {
public:
    ~FlacReader();
    FlacReader(const FlacReader&) = delete;
    FlacReader& operator=(const FlacReader&) = delete;

    // For a FLAC file libsndfile has open (from a path, or read whole
    // from a pipe); null where libsndfile reads it alone.
    static std::unique_ptr<FlacReader> open(const SoundFile& source);

    // Up to frames interleaved frames, as sf_readf_float returns them.
    sf_count_t read(float* out, sf_count_t frames);

private:
    FlacReader() = default;
    bool decodeMore(float* out, sf_count_t room, sf_count_t* direct);
    sf_count_t takePending(float* out, sf_count_t frames);
    bool endsCleanly();
    sf_count_t throughLibsndfile(float* out, sf_count_t frames);
    static FLAC__StreamDecoderWriteStatus block(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* self);
    static void streamInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* self);
    static void damage(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);
    static FLAC__StreamDecoderReadStatus readFile(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                  size_t* bytes, void* self);
    static FLAC__StreamDecoderReadStatus readMemory(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                    size_t* bytes, void* self);

    const SoundFile* source_ = nullptr;
    FLAC__StreamDecoder* decoder_ = nullptr;
    FILE* file_ = nullptr;              // the file, when not read from memory
    std::vector<char> readBuffer_;      // its buffer
    size_t memoryAt_ = 0;               // the decoder's position in source_->memory
    int depth_ = 0;                     // STREAMINFO's bits per sample
    long long limit_ = 0;               // the frames libsndfile reads at most
    bool lengthKnown_ = false;          // STREAMINFO gives the frames
    long long decoded_ = 0;             // frames decoded so far
    long long delivered_ = 0;           // frames returned so far
    std::vector<sf_count_t> requests_;  // the frames each earlier read asked for
    float* target_ = nullptr;           // where the block being decoded goes if it fits
    sf_count_t room_ = 0, intoTarget_ = 0;
    std::vector<float> pending_;  // a decoded block's frames not yet returned
    size_t pendingAt_ = 0;        // in frames
    bool irregular_ = false;      // read on through libsndfile
    bool lostSync_ = false;       // irregular unless the stream ends before another frame
    bool ended_ = false;
    bool switched_ = false;
};

}  // namespace renderer
