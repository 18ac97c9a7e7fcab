// SPDX-License-Identifier: MIT
// The samples of 16-, 24- and 32-bit PCM in WAV, AIFF and AU moved as
// bytes through libsndfile's raw interface, in reads and writes of a
// whole chunk, and converted here with the arithmetic libsndfile's own
// float and int interfaces use (the same values, bit for bit). libsndfile
// still reads and writes the headers and counts the frames; every other
// encoding and container goes through its float and int interfaces.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

#include "levels.h"

namespace renderer {

struct PcmBytes {
    int width = 0;      // bytes a sample; 0: not moved as bytes here
    bool swap = false;  // the file's byte order is not this machine's
    int channels = 0;
};

// How file's samples can be moved as bytes (width 0 if they cannot).
PcmBytes pcmBytesOf(SNDFILE* file, const SF_INFO& info);

// As sf_readf_float: up to `frames` frames into out, the frames read
// returned. bytes: room for the raw samples, grown as needed.
sf_count_t readPcmFloats(SNDFILE* file, const PcmBytes& pcm, float* out, sf_count_t frames,
                         std::vector<unsigned char>* bytes, Levels* levels = nullptr);
// As sf_writef_int: the frames of left-justified integers written.
sf_count_t writePcmIntegers(SNDFILE* file, const PcmBytes& pcm, const int32_t* in, sf_count_t frames,
                            std::vector<unsigned char>* bytes);

// The raw halves of those: whole frames of bytes read or written.
sf_count_t readPcmBytes(SNDFILE* file, const PcmBytes& pcm, unsigned char* bytes, sf_count_t frames);
sf_count_t writePcmBytes(SNDFILE* file, const PcmBytes& pcm, const unsigned char* bytes, sf_count_t frames);

// The conversions themselves, n samples, with pcm's width and order.
void pcmToFloats(const unsigned char* in, float* out, size_t n, const PcmBytes& pcm);
// The same, the floats' levels added to *levels.
void pcmToFloats(const unsigned char* in, float* out, size_t n, const PcmBytes& pcm, Levels* levels);
void integersToPcm(const int32_t* in, unsigned char* out, size_t n, const PcmBytes& pcm);
// The same for frames whose channel c is at c * stride in the floats or
// integers (pcm.channels channels).
void pcmToPlanar(const unsigned char* in, float* out, size_t frames, size_t stride, const PcmBytes& pcm);
void planarToPcm(const int32_t* in, size_t stride, unsigned char* out, size_t frames, const PcmBytes& pcm);

}  // namespace renderer
