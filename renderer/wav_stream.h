// SPDX-License-Identifier: MIT
// WAV and AU whose header is written here, not by libsndfile. WAV to a
// pipe, which libsndfile does not write (it fills in the lengths at the
// end), with the RIFF, fact and data lengths true when the length is known
// before writing, else at their largest, 0xFFFFFFFF, which readers take
// as "until the end of the stream"; and float WAV in
// the 18-byte fmt form the WAV rules ask for (libsndfile writes 16 bytes),
// its lengths filled in when the file is complete. AU, file or stream,
// with the 28-byte header readers expect (libsndfile writes 24 bytes,
// without the 4-byte annotation field sox asks for), its data length
// likewise true, at its largest or filled in. The samples follow as
// data written by libsndfile (headerless, or its own header dropped).
#pragma once

#include <cstddef>
#include <string>

namespace renderer {

struct OwnHeader {
    std::string bytes;
    size_t riffOffset = 0;  // where the RIFF length is; 0: none (AU)
    size_t dataOffset = 0;  // where the data length is
    size_t factOffset = 0;  // where the fact chunk's frame count is; 0: no fact chunk
    bool bigEndian = false;
    bool padsOddData = false;  // a pad byte after data of odd length
    // The header libsndfile writes of its own before the samples (AU for
    // ADPCM), dropped; 0: it writes none.
    size_t droppedBytes = 0;
    int frameBytes = 0;
    long long frames = -1;  // the frames its lengths give; -1: at their largest
};

// The header for a WAV or WAVEX libsndfile format (PCM, float, u-law,
// a-law), channel count and rate: the lengths of frames where that is not
// negative and fits, else every length 0xFFFFFFFF; the fmt chunk
// in the extensible form for WAVEX (with libsndfile's channel masks), in
// the 18-byte form with a fact chunk for the other encodings than PCM.
OwnHeader wavHeader(int format, int channels, int rate, long long frames = -1);

// The AU header: data offset 28, the data length of frames (0xFFFFFFFF
// when negative or too long), encoding, rate, channels, then 4 zero bytes
// of annotation.
OwnHeader auHeader(int format, int channels, int rate, long long frames = -1);

// wavHeader or auHeader, as format's container is.
OwnHeader ownHeader(int format, int channels, int rate, long long frames = -1);

// Whether output of this format is written with ownHeader: WAV to a pipe,
// float WAV in its 18-byte form, and AU.
bool writesOwnHeader(int format, bool toStream);

// The format the samples after that header are written in: headerless,
// or for AU ADPCM libsndfile's AU, whose header (droppedBytes) is dropped.
int bodyFormat(int format);

// Writes the lengths of a complete file into its header (and the pad byte
// that an odd data length needs) at fd. False with errno set.
bool finishOwnHeader(int fd, const OwnHeader& header, long long dataBytes, long long frames);

// Ends a stream whose header gives its lengths: the pad byte an odd data
// length needs. False with errno EPROTO if dataBytes are not the header's,
// else as write sets it.
bool finishOwnStream(int fd, const OwnHeader& header, long long dataBytes);

}  // namespace renderer
