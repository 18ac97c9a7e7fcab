// SPDX-License-Identifier: MIT
// Each stage is one thread's: the reader's libsndfile handle, the
// filtering's levels, the writer's handle, dither, counts and progress.
// Chunks pass between them through handoffs, which order the accesses.
#include "stream_chunks.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "handoff.h"
#include "quantizer.h"

namespace renderer {

namespace {

constexpr int chunksInFlight = 3;
// Samples written between starts of the disk writes: a start costs about
// as much for a few MB as for a chunk.
constexpr int64_t writebackSamples = 1 << 21;

struct Chunk {
    std::vector<float> samples;
    std::vector<int32_t> integers;
    sf_count_t frames = 0;
    Levels input;  // taken as the samples were read, where they are (Stages::inputMeasured_)
};

class Stages {
public:
    // With a reader, a writer and a crew that filters, the crew is the
    // slowest stage: PCM bytes then go between bytes and channels in the
    // reader and the writer, so that the crew neither takes the channels
    // apart nor puts them back together.
    Stages(const ChunkStream& s, bool ownThreads, StreamTotals* t)
        : s_(s)
        , t_(t)
        , ditherer_(s.ditherBits ? s.ditherBits : 16, true)
        , planar_(ownThreads && s.rack->threads() > 1 && s.sourceBytes.width && s.integers && s.finish.bits &&
                  s.sinkBytes.width)
        , inputMeasured_(!planar_ && s.sourceBytes.width && !s.flacSource)
    {
    }
    Chunk make() const
    {
        const size_t samples = (size_t)s_.rack->chunkFrames() * s_.channels;
        Chunk c;
        c.samples.resize(samples);
        c.integers.resize(s_.integers ? samples : 0);
        return c;
    }
    bool read(Chunk& c)
    {
        const sf_count_t frames = s_.rack->chunkFrames();
        if (planar_) {
            readBytes_.resize(c.samples.size() * s_.sourceBytes.width);
            c.frames = readPcmBytes(s_.source, s_.sourceBytes, readBytes_.data(), frames);
            pcmToPlanar(readBytes_.data(), c.samples.data(), (size_t)c.frames, (size_t)frames,
                        s_.sourceBytes);
            return c.frames > 0;
        }
        c.input = Levels();
        if (s_.flacSource) {
            c.frames = s_.flacSource->read(c.samples.data(), frames);
            return c.frames > 0;
        }
        c.frames = s_.sourceBytes.width
            ? readPcmFloats(s_.source, s_.sourceBytes, c.samples.data(), frames, &readBytes_, &c.input)
            : sf_readf_float(s_.source, c.samples.data(), frames);
        return c.frames > 0;
    }
    bool filter(Chunk& c, std::string* error)
    {
        if (inputMeasured_)
            t_->filtered.input.merge(c.input);
        return s_.rack->process(c.samples.data(), c.integers.data(), (int)c.frames, s_.finish, &t_->filtered,
                                error, planar_, inputMeasured_);
    }
    bool write(Chunk& c, std::string* error)
    {
        if (s_.ditherBits) {
            const size_t samples = (size_t)c.frames * s_.channels;
            t_->ditherClipped += ditherer_.quantize(c.samples.data(), c.integers.data(), samples);
            t_->dithered.add(c.samples.data(), samples);
        }
        if (s_.room && !s_.room->roomFor(c.frames, error))
            return false;
        if (writeSamples(c) != c.frames) {
            *error = "cannot write " + s_.sinkPath + ": " + writeFailure();
            return false;
        }
        t_->frames += c.frames;
        s_.progress->update(t_->frames);
        unstarted_ += c.frames * s_.channels;
        if (s_.writeback >= 0 && unstarted_ >= writebackSamples) {
            sync_file_range(s_.writeback, 0, 0, SYNC_FILE_RANGE_WRITE);
            unstarted_ = 0;
        }
        return true;
    }

private:
    // libsndfile has no error of its own when the write under its virtual
    // I/O failed (a full disk): the system's reason is then errno's.
    std::string writeFailure() const
    {
        const int why = errno;
        if (s_.flacSink)
            return s_.flacSink->failure();
        if (s_.sink && sf_error(s_.sink) != SF_ERR_NO_ERROR)
            return sf_strerror(s_.sink);
        return std::strerror(why ? why : EIO);
    }

    sf_count_t writeSamples(const Chunk& c)
    {
        if (planar_) {
            writeBytes_.resize(c.integers.size() * s_.sinkBytes.width);
            planarToPcm(c.integers.data(), (size_t)s_.rack->chunkFrames(), writeBytes_.data(),
                        (size_t)c.frames, s_.sinkBytes);
            return writePcmBytes(s_.sink, s_.sinkBytes, writeBytes_.data(), c.frames);
        }
        if (s_.flacSink)
            return s_.flacSink->write(c.integers.data(), c.frames) ? c.frames : 0;
        if (!s_.integers)
            return sf_writef_float(s_.sink, c.samples.data(), c.frames);
        if (s_.sinkBytes.width)
            return writePcmIntegers(s_.sink, s_.sinkBytes, c.integers.data(), c.frames, &writeBytes_);
        return sf_writef_int(s_.sink, c.integers.data(), c.frames);
    }

    const ChunkStream& s_;
    StreamTotals* t_;
    Quantizer ditherer_;
    std::vector<unsigned char> readBytes_, writeBytes_;  // the reader's and the writer's own
    int64_t unstarted_ = 0;                              // samples written since the disk writes were started
    const bool planar_;                                  // chunks hold each channel's samples in a run
    const bool inputMeasured_;                           // the reader takes the input's levels as it converts
};

bool streamOnOneThread(Stages& stages, std::string* error)
{
    Chunk c = stages.make();
    while (stages.read(c))
        if (!stages.filter(c, error) || !stages.write(c, error))
            return false;
    return true;
}

// Reading, filtering and writing at once: a stage that stops closes the
// handoffs, which ends the others once they have let go of their chunk.
bool streamOnThreeThreads(Stages& stages, std::string* error)
{
    std::vector<Chunk> chunks;
    for (int i = 0; i < chunksInFlight; i++)
        chunks.push_back(stages.make());
    Handoff<Chunk*> empty, full, filtered;
    for (Chunk& c : chunks)
        empty.push(&c);
    std::thread reader([&] {
        Chunk* c;
        while (empty.pop(&c) && stages.read(*c) && full.push(c)) { }
        full.close();
    });
    bool writeFailed = false;
    std::string writeError;
    std::thread writer([&] {
        Chunk* c;
        while (filtered.pop(&c))
            if (!stages.write(*c, &writeError)) {
                writeFailed = true;
                empty.close();
                full.close();
                return;
            } else {
                empty.push(c);
            }
    });
    bool filterFailed = false;
    for (Chunk* c; !filterFailed && full.pop(&c);) {
        filterFailed = !stages.filter(*c, error);
        if (!filterFailed)
            filtered.push(c);
    }
    if (filterFailed) {
        empty.close();
        full.close();
    }
    filtered.close();
    reader.join();
    writer.join();
    if (writeFailed && !filterFailed)
        *error = writeError;
    return !writeFailed && !filterFailed;
}

}  // namespace

bool streamChunks(const ChunkStream& stream, bool ownThreads, StreamTotals* totals, std::string* error)
{
    Stages stages(stream, ownThreads, totals);
    return ownThreads ? streamOnThreeThreads(stages, error) : streamOnOneThread(stages, error);
}

}  // namespace renderer
