// SPDX-License-Identifier: MIT
// WAV whose header is written here, not by libsndfile: WAV to a pipe,
// which libsndfile does not write (it fills in the lengths at the end),
// with the RIFF, fact and data lengths true when the length is known
// before writing, else at their largest, 0xFFFFFFFF, which readers take
// as "until the end of the stream"; and float WAV in
// the 18-byte fmt form the WAV rules ask for (libsndfile writes 16 bytes),
// its lengths filled in when the file is complete. The samples follow
// as headerless little-endian data written by libsndfile.
#pragma once

#include <cstddef>
#include <string>

namespace renderer {

struct WavHeader {
    std::string bytes;
    size_t factOffset = 0;  // where the fact chunk's frame count is; 0: no fact chunk
    int frameBytes = 0;
    long long frames = -1;  // the frames its lengths give; -1: at their largest
};

// The header for a WAV or WAVEX libsndfile format (PCM, float, u-law,
// a-law), channel count and rate: the lengths of frames where that is not
// negative and fits, else every length 0xFFFFFFFF; the fmt chunk
// in the extensible form for WAVEX (with libsndfile's channel masks), in
// the 18-byte form with a fact chunk for the other encodings than PCM.
WavHeader wavHeader(int format, int channels, int rate, long long frames = -1);

// Whether a WAV of this format is written with wavHeader: to a pipe, and
// float WAV in its 18-byte form.
bool ownWavHeader(int format, bool toStream);

// The headerless format the samples after that header are written in.
int wavBodyFormat(int format);

// Writes the lengths of a complete file into its header (and the pad byte
// that an odd data length needs) at fd. False with errno set.
bool finishWavHeader(int fd, const WavHeader& header, long long dataBytes, long long frames);

// Ends a stream whose header gives its lengths: the pad byte an odd data
// length needs. False with errno EPROTO if dataBytes are not the header's,
// else as write sets it.
bool finishWavStream(int fd, const WavHeader& header, long long dataBytes);

}  // namespace renderer
