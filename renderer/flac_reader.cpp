// SPDX-License-Identifier: MIT
#include "flac_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "flac_depth.h"

namespace renderer {

// Decodes a FLAC stream block by block and hands it out in whatever frame counts the caller asks
// for, turning for good to libsndfile's handle once the stream proves irregular. A read first
// empties pending_, then has decodeMore run libFLAC, whose callbacks fill the caller's buffer or
// pending_ and leave flags that decodeMore turns into its result. requests_ records what earlier
// reads asked for, so that throughLibsndfile can bring source_->file to the same place.
FlacReader::~FlacReader()
{
    if (decoder_)
        FLAC__stream_decoder_delete(decoder_);
    // Closed here, before the members go, because stdio uses readBuffer_ until fclose. The decoder
    // was given callbacks, not the file, so it does not close it.
    if (file_)
        std::fclose(file_);
}

std::unique_ptr<FlacReader> FlacReader::open(const SoundFile& source)
{
    const SF_INFO& info = source.info;
    struct stat st;
    const bool fromMemory = !source.memory.empty();
    // Without the bytes in memory the file is opened a second time by its path, which gives the
    // same bytes from the start only for a regular file.
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC || !flacDepth(info.format) || !source.file ||
        (!fromMemory &&
         (isStandardStream(source.path) || source.fd >= 0 || stat(source.path.c_str(), &st) != 0 ||
          !S_ISREG(st.st_mode))))
        return nullptr;
    std::unique_ptr<FlacReader> r(new FlacReader);
    // Set before the decoder starts, since the callbacks read it. The source must outlive this
    // reader and stay at its address, and nothing else may move its handle, or the replay in
    // throughLibsndfile ends up at another place.
    r->source_ = &source;
    r->decoder_ = FLAC__stream_decoder_new();
    if (!r->decoder_)
        return nullptr;
    if (!fromMemory) {
        r->file_ = std::fopen(source.path.c_str(), "rb");
        r->readBuffer_.resize(1 << 16);
        if (!r->file_ || std::setvbuf(r->file_, r->readBuffer_.data(), _IOFBF, r->readBuffer_.size()) != 0)
            return nullptr;
    }
    const FLAC__StreamDecoderInitStatus init =
        FLAC__stream_decoder_init_stream(r->decoder_, fromMemory ? readMemory : readFile, nullptr, nullptr,
                                         nullptr, nullptr, block, streamInfo, damage, r.get());
    // Reading the metadata runs streamInfo, which fills depth_ and may set irregular_. A stream of
    // 20 bits, say, is refused here, as flacDepth gives only 8, 16 or 24.
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(r->decoder_) || r->irregular_ ||
        r->depth_ != flacDepth(info.format))
        return nullptr;
    // Without a frame count the limit is out of reach, so only the stream's end stops read.
    r->limit_ = info.frames > 0 ? info.frames : LLONG_MAX;
    return r;
}

sf_count_t FlacReader::read(float* out, sf_count_t frames)
{
    if (switched_)
        return sf_readf_float(source_->file, out, frames);
    const sf_count_t want = std::min<sf_count_t>(frames, limit_ - delivered_);
    sf_count_t got = takePending(out, want);
    // With blocks of 4096 frames and a request for 10000, two blocks go straight into out (8192),
    // and the third does not fit in the remaining 1808, so it lands in pending_; 1808 frames are
    // taken from it and 2288 wait for the next read.
    while (got < want && !ended_) {
        sf_count_t direct = 0;
        if (!decodeMore(out + got * source_->info.channels, want - got, &direct))
            return throughLibsndfile(out, frames);
        got += direct;
        got += takePending(out + got * source_->info.channels, want - got);
    }
    // Where libsndfile would have read on past STREAMINFO's frames (or, of a
    // stream of unknown length, to its end), it would have found what is
    // there: the end, or more that it leaves (or damage it reports).
    if ((got < frames && !endsCleanly()) || (ended_ && lengthKnown_ && got < want))
        return throughLibsndfile(out, frames);
    // The count asked for is kept, not the count returned, since libsndfile must be asked the same
    // again. A call that falls back is not recorded: throughLibsndfile makes that request itself.
    requests_.push_back(frames);
    delivered_ += got;
    return got;
}

bool FlacReader::endsCleanly()
{
    // With no room given, a further block can only land in pending_, where it shows that the
    // stream goes on; if it passes limit_, block rejects it and decodeMore fails.
    while (!ended_ && pendingAt_ * source_->info.channels >= pending_.size()) {
        sf_count_t direct = 0;
        if (!decodeMore(nullptr, 0, &direct))
            return false;
    }
    return ended_ && pendingAt_ * source_->info.channels >= pending_.size();
}

sf_count_t FlacReader::takePending(float* out, sf_count_t frames)
{
    const size_t channels = (size_t)source_->info.channels;
    const size_t n = std::min<size_t>((size_t)frames, pending_.size() / channels - pendingAt_);
    if (n)  // pending_ may have no storage yet
        std::memcpy(out, pending_.data() + pendingAt_ * channels, n * channels * sizeof(float));
    pendingAt_ += n;
    return (sf_count_t)n;
}

bool FlacReader::decodeMore(float* out, sf_count_t room, sf_count_t* direct)
{
    target_ = out;
    room_ = room;
    intoTarget_ = 0;
    pending_.clear();
    pendingAt_ = 0;
    const bool decoded = FLAC__stream_decoder_process_single(decoder_);
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
        ended_ = true;
    // Bytes after the last frame that are no frame (libsndfile's FLAC on a
    // pipe ends in 27): lost sync and then the end, which libsndfile takes
    // as the end. Lost sync anywhere else is read again by it.
    if ((!decoded && !ended_) || state > FLAC__STREAM_DECODER_END_OF_STREAM || (lostSync_ && !ended_))
        irregular_ = true;
    *direct = intoTarget_;
    return !irregular_;
}

sf_count_t FlacReader::throughLibsndfile(float* out, sf_count_t frames)
{
    // After earlier reads of 4096 and 4096 frames, for instance, libsndfile reads those two again
    // and they are dropped; then it reads the current request into out from its start, over
    // anything this call had decoded there.
    switched_ = true;
    std::vector<float> again;
    for (const sf_count_t n : requests_) {
        again.resize((size_t)n * source_->info.channels);
        sf_readf_float(source_->file, again.data(), n);
    }
    return sf_readf_float(source_->file, out, frames);
}

// As libsndfile's float read: each sample times 1 / 2^(depth - 1), a float.
FLAC__StreamDecoderWriteStatus FlacReader::block(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* self)
{
    FlacReader* r = (FlacReader*)self;
    const uint32_t frames = frame->header.blocksize, channels = (uint32_t)r->source_->info.channels;
    // A block after a lost sync shows that the trouble was not just trailing bytes. The channel
    // count has to be checked before anything is stored, as the buffers are sized for the source's
    // channels.
    if (frame->header.channels != channels || (int)frame->header.bits_per_sample != r->depth_ ||
        r->decoded_ + frames > r->limit_ || r->lostSync_) {
        r->irregular_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    r->decoded_ += frames;
    // At 16 bits this is 1 / 32768, so -32768 becomes -1.0 and 16384 becomes 0.5.
    const float norm = 1.0 / (1 << (frame->header.bits_per_sample - 1));
    float* out = r->target_;
    if (frames <= r->room_) {
        r->intoTarget_ = frames;
    } else {
        r->pending_.resize((size_t)frames * channels);
        out = r->pending_.data();
    }
    for (uint32_t ch = 0; ch < channels; ch++) {
        const FLAC__int32* in = buffer[ch];
        float* to = out + ch;
        for (uint32_t i = 0; i < frames; i++)
            to[(size_t)i * channels] = in[i] * norm;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacReader::streamInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* self)
{
    FlacReader* r = (FlacReader*)self;
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    r->depth_ = (int)m->data.stream_info.bits_per_sample;
    r->lengthKnown_ = m->data.stream_info.total_samples > 0;
    if ((int)m->data.stream_info.channels != r->source_->info.channels)
        r->irregular_ = true;
}

void FlacReader::damage(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
{
    FlacReader* r = (FlacReader*)self;
    // One lost sync is left for decodeMore to judge; a second one, or another kind of error,
    // settles it at once.
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC && !r->lostSync_)
        r->lostSync_ = true;
    else
        r->irregular_ = true;
}

FLAC__StreamDecoderReadStatus FlacReader::readMemory(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                     size_t* bytes, void* self)
{
    FlacReader* r = (FlacReader*)self;
    const std::vector<char>& memory = r->source_->memory;
    const size_t n = std::min(*bytes, memory.size() - r->memoryAt_);
    std::memcpy(buffer, memory.data() + r->memoryAt_, n);
    r->memoryAt_ += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// Through a large buffer, and with no position asked (libFLAC's own file
// reading asks for it at every frame, a system call each time).
FLAC__StreamDecoderReadStatus FlacReader::readFile(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                   size_t* bytes, void* self)
{
    FILE* file = ((FlacReader*)self)->file_;
    *bytes = std::fread(buffer, 1, *bytes, file);
    if (*bytes)
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    // A read error must not pass for the end: the abort puts the decoder in a state beyond
    // END_OF_STREAM, which decodeMore counts as irregular.
    return std::ferror(file) ? FLAC__STREAM_DECODER_READ_STATUS_ABORT
                             : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

}  // namespace renderer
