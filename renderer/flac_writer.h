// SPDX-License-Identifier: MIT
// FLAC written by libFLAC's encoder directly, from the quantizer's
// integers, with the settings libsndfile gives it (so the same bytes as
// through libsndfile): the channels, rate and depth, compression level 5,
// no metadata but STREAMINFO, rewritten at the end where the output seeks.
#pragma once

#include <FLAC/stream_encoder.h>
#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffered_writer.h"

namespace renderer {

class FlacWriter {
public:
    ~FlacWriter();
    FlacWriter(const FlacWriter&) = delete;
    FlacWriter& operator=(const FlacWriter&) = delete;

    // Whether libFLAC is written here for this format, rate and channel
    // count: 8, 16 or 24 bits, the rates and channels libFLAC takes
    // (others go through libsndfile, with its messages).
    static bool handles(const SF_INFO& info);
    // Into a seekable file (STREAMINFO rewritten when finished), or into a
    // pipe or socket fd, in order, its STREAMINFO as a stream's: the
    // frames that will be written where they are known beforehand (as sox
    // gives them; finish fails if another count was written), else length
    // unknown, and the MD5 unknown. Null if libFLAC refuses the settings.
    static std::unique_ptr<FlacWriter> toFile(const SF_INFO& info, BufferedWriter* file);
    static std::unique_ptr<FlacWriter> toPipe(const SF_INFO& info, int fd, long long frames);

    // Interleaved frames of integers at full 32-bit scale (as libsndfile's
    // sf_writef_int takes them). False if the encoder or a write failed.
    bool write(const int32_t* frames, long long count);
    // Encodes what is left and writes STREAMINFO's final form where it can.
    // With no frames written, nothing is: libsndfile starts the stream
    // (its header too) with the first frames.
    bool finish();
    // Why write or finish failed: the system's reason for a failed write
    // (a full disk, a closed pipe), else the encoder's state.
    std::string failure() const;

private:
    FlacWriter() = default;
    static std::unique_ptr<FlacWriter> create(const SF_INFO& info);
    bool init();
    static FLAC__StreamEncoderWriteStatus writeBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                     size_t bytes, uint32_t samples, uint32_t frame,
                                                     void* self);
    static FLAC__StreamEncoderSeekStatus seekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self);
    static FLAC__StreamEncoderTellStatus tellAt(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self);

    FLAC__StreamEncoder* encoder_ = nullptr;
    BufferedWriter* file_ = nullptr;
    SF_VIRTUAL_IO io_{};
    int fd_ = -1;
    long long piped_ = 0;  // bytes written to fd_
    int channels_ = 0;
    int shift_ = 0;  // from 32-bit scale to the depth
    static constexpr size_t pieceFrames = 4096;
    std::vector<FLAC__int32> planes_;  // a piece's channels apart, one after the other
    bool started_ = false;
    bool finished_ = false;
    int failed_ = 0;  // errno of a write that failed
    long long written_ = 0;
    long long promised_ = -1;  // the frames STREAMINFO gives on a pipe, -1: unknown
};

}  // namespace renderer
