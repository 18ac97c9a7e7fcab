// SPDX-License-Identifier: MIT
// Streaming a file through the rack, a block at a time.
#include "render_file.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>

#include "audio_file.h"
#include "progress.h"
#include "quantizer.h"

namespace renderer {

namespace {

// Whether OUT names the file IN is (through any link or path form).
bool sameFile(const std::string& in, const std::string& out)
{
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

}  // namespace

void warn(const std::string& what) { std::fprintf(stderr, "iir1-render: warning: %s\n", what.c_str()); }

std::unique_ptr<ChannelRack> ChannelRack::create(const Effect& effect, int channels, double rate, int block,
                                                 const Controls& controls, std::string* error)
{
    std::unique_ptr<ChannelRack> rack(new ChannelRack());
    for (int c = 0; c < channels; c++) {
        std::unique_ptr<EffectInstance> instance = effect.instantiate(rate, block, controls, error);
        if (!instance)
            return nullptr;
        rack->instances_.push_back(std::move(instance));
    }
    rack->channel_.resize(block);
    return rack;
}

bool ChannelRack::process(float* interleaved, int frames, std::string* error)
{
    const size_t channels = instances_.size();
    for (size_t c = 0; c < channels; c++) {
        for (int i = 0; i < frames; i++)
            channel_[i] = interleaved[i * channels + c];
        if (!instances_[c]->process(channel_.data(), frames, error))
            return false;
        for (int i = 0; i < frames; i++)
            interleaved[i * channels + c] = channel_[i];
    }
    return true;
}

void printSummary(FILE* to, const std::string& from, const std::string& into, const RenderReport& r)
{
    char inPeak[32], inRms[32], outPeak[32], outRms[32];
    Levels::format(r.input.peak(), inPeak, sizeof inPeak);
    Levels::format(r.input.rms(), inRms, sizeof inRms);
    Levels::format(r.output.peak(), outPeak, sizeof outPeak);
    Levels::format(r.output.rms(), outRms, sizeof outRms);
    const double duration = r.frames / r.sampleRate;
    std::fprintf(to, "%s -> %s\n", from.c_str(), into.c_str());
    std::fprintf(to, "  %s, %d channel%s, %g Hz, %.3f s\n", r.format.c_str(), r.channels,
                 r.channels == 1 ? "" : "s", r.sampleRate, duration);
    std::fprintf(to, "  input:  peak %s, RMS %s\n", inPeak, inRms);
    std::fprintf(to, "  output: peak %s, RMS %s\n", outPeak, outRms);
    if (r.seconds > 0)
        std::fprintf(to, "  took %.3f s, %.0fx real time\n", r.seconds, duration / r.seconds);
    else
        std::fprintf(to, "  took under a microsecond\n");
}

namespace {

// How a block reaches the output file. Integer encodings: rounded (and
// dithered) and clipped here. Others that hold integers (companded,
// ADPCM): clipped here, encoded by libsndfile. Float: as it is.
struct BlockWriter {
    int bits;
    bool clips;
    Quantizer quantizer;
    std::vector<int32_t> integers;

    BlockWriter(int format, bool dither, size_t blockSamples)
        : bits(integerBits(format))
        , clips(isIntegerFormat(format))
        , quantizer(bits ? bits : 16, dither)
        , integers(bits ? blockSamples : 0)
    {
    }

    // Frames written; the samples clipped are counted in *clipped.
    sf_count_t write(SNDFILE* file, float* buffer, sf_count_t frames, size_t samples, int64_t* clipped)
    {
        if (bits) {
            *clipped += quantizer.quantize(buffer, integers.data(), samples);
            return sf_writef_int(file, integers.data(), frames);
        }
        if (clips)
            for (size_t i = 0; i < samples; i++)
                if (std::fabs(buffer[i]) > 1.0f) {
                    buffer[i] = std::copysign(1.0f, buffer[i]);
                    (*clipped)++;
                }
        return sf_writef_float(file, buffer, frames);
    }
};

// Every block of the source through the rack into the sink.
bool streamBlocks(SoundFile& source, SoundFile& sink, ChannelRack& rack, BlockWriter& writer, int block,
                  Progress& progress, RenderReport* report, std::string* error)
{
    const int channels = source.info.channels;
    std::vector<float> buffer((size_t)block * channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(source.file, buffer.data(), block);
        if (got <= 0)
            return true;
        const size_t samples = (size_t)got * channels;
        report->input.add(buffer.data(), samples);
        if (!rack.process(buffer.data(), (int)got, error))
            return false;
        const sf_count_t written = writer.write(sink.file, buffer.data(), got, samples, &report->clipped);
        report->output.add(buffer.data(), samples);
        if (written != got) {
            *error = "cannot write " + sink.path + ": " + sf_strerror(sink.file);
            return false;
        }
        report->frames += got;
        progress.update(report->frames);
    }
}

// A file that ends before its header says: what is there is rendered,
// with a warning, as other audio tools do. A read error otherwise fails.
bool checkTheEnd(SoundFile& source, bool lengthKnown, const RenderReport& report, std::string* error)
{
    const SF_INFO& info = source.info;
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

}  // namespace

bool renderFile(const Effect& effect, const RenderSetup& setup, const std::string& in, const std::string& out,
                RenderReport* report, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    if (!setup.inPlace && sameFile(in, out)) {
        *error = "the output " + out + " is the input file: give another output, or --in-place to replace it";
        return false;
    }
    std::unique_ptr<SoundFile> source = openForReading(in, error);
    if (!source)
        return false;
    const SF_INFO& info = source->info;
    SF_INFO outInfo = info;
    if (!outputFormat(info.format, info.channels, info.samplerate, out, setup.format, &outInfo.format, error))
        return false;
    std::unique_ptr<ChannelRack> rack =
        ChannelRack::create(effect, info.channels, info.samplerate, setup.block, setup.controls, error);
    if (!rack)
        return false;
    std::unique_ptr<SoundFile> sink = openForWriting(out, outInfo, error);
    if (!sink)
        return false;

    report->channels = info.channels;
    report->sampleRate = info.samplerate;
    report->format = formatName(outInfo.format);
    BlockWriter writer(outInfo.format, setup.dither, (size_t)setup.block * info.channels);
    if (setup.dither && !writer.bits)
        warn("--dither applies to PCM output only; " + report->format + " is written without it");
    const bool lengthKnown = info.frames > 0 && info.frames != SF_COUNT_MAX;
    Progress progress(lengthKnown ? info.frames : 0, info.samplerate, !setup.quiet);
    if (!streamBlocks(*source, *sink, *rack, writer, setup.block, progress, report, error))
        return false;
    progress.finish();
    if (!checkTheEnd(*source, lengthKnown, *report, error) || !sink->close(error))
        return false;
    if (report->clipped)
        warn(std::to_string(report->clipped) + " output samples beyond full scale were clipped");
    report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

}  // namespace renderer
