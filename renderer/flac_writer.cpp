// SPDX-License-Identifier: MIT
#include "flac_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "flac_depth.h"

namespace renderer {

// Turns interleaved 32-bit integers into a FLAC stream on a seekable file or a pipe. First create
// sets the encoder up, and toFile or toPipe adds the destination; the first write starts the
// stream, and from then on libFLAC calls writeBytes, seekTo and tellAt, which tell file from pipe
// by whether file_ is null. The caller ends with finish, and failure explains a false result from
// failed_, the frame counts or the encoder's state.
bool FlacWriter::handles(const SF_INFO& info)
{
    return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && flacDepth(info.format) &&
        info.channels >= 1 && info.channels <= 8 && info.samplerate >= 1 && info.samplerate <= 655350;
}

FlacWriter::~FlacWriter()
{
    if (encoder_)
        FLAC__stream_encoder_delete(encoder_);  // finishes the stream, as sf_close would
}

std::unique_ptr<FlacWriter> FlacWriter::create(const SF_INFO& info)
{
    if (!handles(info))
        return nullptr;
    std::unique_ptr<FlacWriter> w(new FlacWriter);
    w->encoder_ = FLAC__stream_encoder_new();
    if (!w->encoder_)
        return nullptr;
    const int depth = flacDepth(info.format);
    w->channels_ = info.channels;
    w->shift_ = 32 - depth;
    w->planes_.resize((size_t)info.channels * pieceFrames);
    // libFLAC accepts settings only before the encoder is initialized, which init does later.
    const bool set = FLAC__stream_encoder_set_channels(w->encoder_, (uint32_t)info.channels) &&
        FLAC__stream_encoder_set_sample_rate(w->encoder_, (uint32_t)info.samplerate) &&
        FLAC__stream_encoder_set_bits_per_sample(w->encoder_, (uint32_t)depth) &&
        FLAC__stream_encoder_set_compression_level(w->encoder_, 5);  // libsndfile's default
    if (!set)
        return nullptr;
    return w;
}

bool FlacWriter::init()
{
    // libFLAC sends the stream's header through writeBytes during this call, so file_ or fd_ must
    // be set by now.
    return FLAC__stream_encoder_init_stream(encoder_, writeBytes, seekTo, tellAt, nullptr, this) ==
        FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

std::unique_ptr<FlacWriter> FlacWriter::toFile(const SF_INFO& info, BufferedWriter* file)
{
    std::unique_ptr<FlacWriter> w = create(info);
    if (!w)
        return nullptr;
    w->file_ = file;
    w->io_ = BufferedWriter::callbacks();
    return w;
}

std::unique_ptr<FlacWriter> FlacWriter::toPipe(const SF_INFO& info, int fd, long long frames)
{
    std::unique_ptr<FlacWriter> w = create(info);
    if (!w)
        return nullptr;
    w->fd_ = fd;
    // The estimate goes into a header that is not rewritten on a pipe, so finish holds the caller
    // to it through promised_. A negative count leaves the length unknown and turns that check
    // off.
    if (frames >= 0 && !FLAC__stream_encoder_set_total_samples_estimate(w->encoder_, (FLAC__uint64)frames))
        return nullptr;
    w->promised_ = frames;
    return w;
}

bool FlacWriter::write(const int32_t* frames, long long count)
{
    if (!started_) {
        // Set before init, so that a failed start is not tried again by the next write.
        started_ = true;
        if (!init())
            return false;
    }
    // In pieces of a FLAC block: the encoder copies them into its own
    // buffer, so that a larger copy here would only take more memory.
    const size_t channels = (size_t)channels_;
    // Eight is enough because create refuses formats that handles does not take, and handles stops
    // at 8 channels.
    const FLAC__int32* planes[8];
    for (long long at = 0; at < count; at += pieceFrames) {
        const size_t n = (size_t)std::min<long long>(pieceFrames, count - at);
        for (size_t ch = 0; ch < channels; ch++) {
            FLAC__int32* out = planes_.data() + ch * pieceFrames;
            // The encoder takes each channel apart, at the stream's own depth. At 16 bits the
            // shift is 16: 0x12345678 becomes 0x1234, its low bits dropped without rounding.
            const int32_t* in = frames + (size_t)at * channels + ch;
            for (size_t i = 0; i < n; i++)
                out[i] = in[i * channels] >> shift_;
            planes[ch] = out;
        }
        if (!FLAC__stream_encoder_process(encoder_, planes, (uint32_t)n))
            return false;
        written_ += (long long)n;
    }
    return true;
}

bool FlacWriter::finish()
{
    if (finished_)
        return true;
    // Set whatever comes next: a later call returns true without looking again, so the first
    // result is the one to keep.
    finished_ = true;
    if (started_ && !FLAC__stream_encoder_finish(encoder_))
        return false;
    return promised_ < 0 || written_ == promised_;
}

std::string FlacWriter::failure() const
{
    if (failed_)
        return std::strerror(failed_);
    // Only after finish is a lower count a failure; before that the stream is just under way.
    if (finished_ && promised_ >= 0 && written_ != promised_)
        return "wrote " + std::to_string(written_) + " of the " + std::to_string(promised_) +
            " frames its header gives";
    return std::string("the FLAC encoder stopped (") +
        FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder_)] + ")";
}

FLAC__StreamEncoderWriteStatus FlacWriter::writeBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                      size_t bytes, uint32_t, uint32_t, void* self)
{
    FlacWriter* w = (FlacWriter*)self;
    if (w->file_) {
        if (w->io_.write(buffer, (sf_count_t)bytes, w->file_) == (sf_count_t)bytes)
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        // EIO replaces an errno of 0, since failure takes 0 to mean that no write failed.
        w->failed_ = errno ? errno : EIO;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    // A pipe may take only part of the bytes, so the rest is sent from done on, and an interrupted
    // call is repeated. A result of 0 counts as a failure, or the loop could go on without
    // progress.
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::write(w->fd_, buffer + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            w->failed_ = n < 0 ? errno : EIO;
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        done += (size_t)n;
        w->piped_ += n;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus FlacWriter::seekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
{
    FlacWriter* w = (FlacWriter*)self;
    // A pipe cannot go back: the encoder then leaves STREAMINFO as it
    // began (length and MD5 unknown) instead of writing its final fields
    // after the last frame, where readers take them for a lost sync.
    if (!w->file_)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
    return w->io_.seek((sf_count_t)offset, SEEK_SET, w->file_) == (sf_count_t)offset
        ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
        : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus FlacWriter::tellAt(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
{
    FlacWriter* w = (FlacWriter*)self;
    // A pipe has no position to ask for, so the bytes sent so far give it.
    const sf_count_t at = w->file_ ? w->io_.tell(w->file_) : w->piped_;
    if (at < 0)
        return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = (FLAC__uint64)at;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

}  // namespace renderer
