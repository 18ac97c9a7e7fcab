// SPDX-License-Identifier: MIT
// Streaming a file through the rack, a block at a time.
#include "render_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "audio_file.h"
#include "progress.h"
#include "quantizer.h"
#include "stream_chunks.h"

namespace renderer {

namespace {

// Whether OUT names the file IN is (through any link or path form).
bool sameFile(const std::string& in, const std::string& out)
{
    // Device and inode together identify a file, so links and different spellings of a path are
    // seen through. An output that does not exist yet fails its stat and counts as different.
    struct stat a, b;
    return !isStandardStream(in) && !isStandardStream(out) && stat(in.c_str(), &a) == 0 &&
        stat(out.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string seconds(long long frames, double rate)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.3f s", frames / rate);
    return s;
}

// The output file opened again, to start its disk writes as it is
// written (fd -1: no file of its own), and the blocks of its samples
// reserved at once when their length is known (the file's length
// unchanged): the file system then does not reserve each page as it is
// written. Where it cannot, the writes reserve them.
struct Writeback {
    int fd = -1;
    off_t reserved = 0;
};

Writeback openWriteback(const std::string& temp, off_t sampleBytes)
{
    Writeback w;
    w.fd = temp.empty() ? -1 : open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (w.fd >= 0 && sampleBytes > 0 && fallocate(w.fd, FALLOC_FL_KEEP_SIZE, 0, sampleBytes) == 0)
        w.reserved = sampleBytes;
    return w;
}

// What was reserved past the end (an input shorter than its header says)
// given back.
void closeWriteback(const Writeback& w)
{
    if (w.fd < 0)
        return;
    struct stat st;
    if (w.reserved && fstat(w.fd, &st) == 0 && st.st_size < w.reserved)
        (void)ftruncate(w.fd, st.st_size);
    close(w.fd);
}

}  // namespace

void warn(const std::string& what) { std::fprintf(stderr, "iir1-render: warning: %s\n", what.c_str()); }

void printSummary(FILE* to, const std::string& from, const std::string& into, const RenderReport& r,
                  const std::string& applied)
{
    char inPeak[32], inRms[32], outPeak[32], outRms[32];
    Levels::format(r.input.peak(), inPeak, sizeof inPeak);
    Levels::format(r.input.rms(), inRms, sizeof inRms);
    Levels::format(r.output.peak(), outPeak, sizeof outPeak);
    Levels::format(r.output.rms(), outRms, sizeof outRms);
    const double duration = r.frames / r.sampleRate;
    std::fprintf(to, "%s -> %s\n%s", from.c_str(), into.c_str(), applied.c_str());
    std::fprintf(to, "  %s, %d channel%s, %g Hz, %.3f s\n", r.format.c_str(), r.channels,
                 r.channels == 1 ? "" : "s", r.sampleRate, duration);
    std::fprintf(to, "  input:  peak %s, RMS %s\n", inPeak, inRms);
    std::fprintf(to, "  output: peak %s, RMS %s", outPeak, outRms);
    if (r.integer)
        std::fprintf(to, ", %lld sample%s clipped", (long long)r.clipped, r.clipped == 1 ? "" : "s");
    std::fprintf(to, "\n");
    if (r.frames == 0)
        std::fprintf(to, "  took %.3f s (no audio)\n", r.seconds);
    else if (r.seconds > 0)
        std::fprintf(to, "  took %.3f s, %.0fx real time\n", r.seconds, duration / r.seconds);
    else
        std::fprintf(to, "  took under a microsecond\n");
}

namespace {

// Of the threads a render may use, those that filter: from three on, a
// reader and a writer take two.
int filterThreads(int threads) { return threads >= 3 ? threads - 2 : threads; }

// A render's two files and its rack, open and set up.
struct Render {
    std::unique_ptr<SoundFile> source, sink;
    std::unique_ptr<ChannelRack> rack;
    int outFormat = 0;
};

bool openRender(const Effect& effect, const RenderSetup& setup, const std::string& in, const std::string& out,
                Render* r, RenderReport* report, std::string* error)
{
    if (!setup.inPlace && sameFile(in, out)) {
        *error = "the output " + out + " is the input file: give another output, or --in-place to replace it";
        return false;
    }
    r->source = openForReading(in, error, setup.rawInput.samplerate ? &setup.rawInput : nullptr);
    if (!r->source)
        return false;
    const SF_INFO& info = r->source->info;
    SF_INFO outInfo = info;
    OutputRequest request = setup.output;
    request.path = out;
    if (!outputFormat(request, info.format, info.channels, info.samplerate, &outInfo.format, error,
                      &report->badUsage))
        return false;
    r->rack = ChannelRack::create(effect, info.channels, info.samplerate, setup.block, setup.controls,
                                  filterThreads(setup.threads), error);
    if (!r->rack)
        return false;
    outInfo.frames = lengthPromised(*r->source) ? info.frames : -1;
    r->sink = openForWriting(out, outInfo, error, framesKnownBeforehand(*r->source), true);
    if (r->sink)
        outInfo.format = r->sink->format;  // RF64 for a WAV past 4 GiB
    if (!r->sink ||
        (request.bitrate > 0 &&
         !setBitrate(r->sink->file, outInfo.format, info.channels, info.samplerate, request.bitrate, error)))
        return false;
    r->outFormat = outInfo.format;
    report->channels = info.channels;
    report->sampleRate = info.samplerate;
    report->format = describeFormat(outInfo.format);
    if (request.bitrate > 0)
        report->format += ", " + bitrateText(request.bitrate);
    report->integer = isIntegerFormat(outInfo.format);
    return true;
}

// Reads, filters and writes chunk after chunk to the end of the input.
// Integer encodings: rounded (and dithered) and clipped here. Others that
// hold integers: clipped here, encoded by libsndfile. Float: as it is.
// Dither's noise runs through the frames in order, so dithered rounding
// waits for all channels.
bool streamBlocks(const RenderSetup& setup, Render& r, RenderReport* report, std::string* error)
{
    const SF_INFO& info = r.source->info;
    const int bits = integerBits(r.outFormat);
    if (setup.dither && !bits)
        warn("--dither applies to PCM output only; " + report->format + " is written without it");
    const bool dither = setup.dither && bits;
    Progress progress(lengthPromised(*r.source) ? info.frames : 0, info.samplerate, !setup.quiet);
    ChunkStream stream;
    stream.source = r.source->file;
    stream.sink = r.sink->file;
    const std::unique_ptr<FlacReader> flacSource = FlacReader::open(*r.source);
    stream.flacSource = flacSource.get();
    stream.flacSink = r.sink->flac.get();
    stream.sinkPath = r.sink->path;
    stream.channels = info.channels;
    stream.rack = r.rack.get();
    stream.finish.bits = dither ? 0 : bits;
    stream.finish.clip = !bits && report->integer;
    stream.ditherBits = dither ? bits : 0;
    stream.integers = bits != 0;
    stream.sourceBytes = pcmBytesOf(r.source->file, info);
    stream.sinkBytes = pcmBytesOf(r.sink->file, r.sink->info);
    stream.progress = &progress;
    stream.room = r.sink.get();
    // Reading and writing on threads of their own, but not for chunks
    // larger than usual (a block of many channels): three of them in
    // flight would take more memory than all the rest. The writer also
    // starts the disk writes as it goes, so that the disk writes while we
    // filter and closing the file (which waits for them) finds most done.
    const bool ownThreads =
        setup.threads >= 3 && (size_t)r.rack->chunkFrames() * info.channels <= ChannelRack::chunkSamples;
    const std::string& temp = r.sink->output.tempPath();
    const Writeback writeback = openWriteback(
        temp, lengthPromised(*r.source) ? (off_t)info.frames * info.channels * stream.sinkBytes.width : 0);
    stream.writeback = writeback.fd;
    StreamTotals totals;
    const bool streamed = streamChunks(stream, ownThreads, &totals, error);
    closeWriteback(writeback);
    if (!streamed)
        return false;
    progress.finish();
    const ChunkLevels& levels = totals.filtered;
    report->frames = totals.frames;
    report->input = levels.input;
    report->output = dither ? totals.dithered : levels.output;
    report->clipped = levels.clipped + totals.ditherClipped;
    report->filteredPeak = std::max<double>(levels.filteredPeak, levels.output.peak());
    return true;
}

// A file that ends before its header says: what is there is rendered,
// with a warning, as other audio tools do. False for another read error.
bool checkInputEnd(const SoundFile& source, const RenderReport& report, std::string* error)
{
    const SF_INFO& info = source.info;
    const bool lengthKnown = lengthPromised(source);
    const long long promised = lengthKnown ? std::max<long long>(info.frames, declaredFrames(source)) : 0;
    const int readError = sf_error(source.file);
    if (report.frames < promised) {
        warn(source.path + " ends before its header says: read " + std::to_string(report.frames) + " of " +
             std::to_string(promised) + " frames (" + seconds(report.frames, info.samplerate) + " of " +
             seconds(promised, info.samplerate) + ")" +
             (readError != SF_ERR_NO_ERROR ? std::string("; ") + sf_strerror(source.file) : ""));
    } else if (readError != SF_ERR_NO_ERROR) {
        *error = "cannot read " + source.path + ": " + sf_strerror(source.file);
        return false;
    }
    return true;
}

// A peak above full scale, whatever the output: an integer format clips
// it here, a float file keeps it (a player or a conversion clips it), a
// lossy file clips when it is decoded.
void warnAboveFullScale(const RenderReport& report, int format)
{
    if (!(report.filteredPeak > 1.0) && !report.clipped)
        return;
    char peak[32];
    std::snprintf(peak, sizeof peak, "%+.2f dBFS", Levels::dBFS(report.filteredPeak));
    const int encoding = format & SF_FORMAT_SUBMASK;
    if (report.integer)
        warn(std::to_string(report.clipped) +
             " output samples beyond full scale were clipped: the filter's output "
             "peaks at " +
             peak);
    else if (encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE)
        warn(std::string("the output peaks at ") + peak +
             ", above full scale: the float file keeps it, but playing it or converting it to integers clips "
             "it");
    else
        warn(std::string("the output peaks at ") + peak + ", above full scale: it will clip when decoded");
}

}  // namespace

bool renderFile(const Effect& effect, const RenderSetup& setup, const std::string& in, const std::string& out,
                RenderReport* report, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    Render r;
    if (!openRender(effect, setup, in, out, &r, report, error) || !streamBlocks(setup, r, report, error) ||
        !checkInputEnd(*r.source, *report, error) || !r.sink->close(error))
        return false;
    if (r.sink->format != r.outFormat)
        report->format = describeFormat(r.sink->format);  // RF64 or the plain WAV it fell back to
    warnAboveFullScale(*report, r.outFormat);
    report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

}  // namespace renderer
