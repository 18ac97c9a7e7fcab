// Streaming a file through the rack, a block at a time.
#include "render_file.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "audio_file.h"
#include "progress.h"

namespace renderer {

std::unique_ptr<ChannelRack> ChannelRack::create(const Effect& effect, int channels, double rate, int block,
                                                 const std::vector<Setting>& settings, std::string* error)
{
    std::unique_ptr<ChannelRack> rack(new ChannelRack());
    for (int c = 0; c < channels; c++) {
        std::unique_ptr<EffectInstance> instance = effect.instantiate(rate, block, settings, error);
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

void printSummary(const std::string& from, const std::string& to, const RenderReport& r)
{
    char inPeak[32], inRms[32], outPeak[32], outRms[32];
    Levels::format(r.input.peak(), inPeak, sizeof inPeak);
    Levels::format(r.input.rms(), inRms, sizeof inRms);
    Levels::format(r.output.peak(), outPeak, sizeof outPeak);
    Levels::format(r.output.rms(), outRms, sizeof outRms);
    const double duration = r.frames / r.sampleRate;
    std::printf("%s -> %s\n", from.c_str(), to.c_str());
    std::printf("  %s, %d channel%s, %g Hz, %.3f s\n", r.format.c_str(), r.channels,
                r.channels == 1 ? "" : "s", r.sampleRate, duration);
    std::printf("  input:  peak %s, RMS %s\n", inPeak, inRms);
    std::printf("  output: peak %s, RMS %s\n", outPeak, outRms);
    if (r.clipped)
        std::printf("  %lld output samples beyond full scale were clipped\n", (long long)r.clipped);
    if (r.seconds > 0)
        std::printf("  took %.3f s, %.0fx real time\n", r.seconds, duration / r.seconds);
    else
        std::printf("  took under a microsecond\n");
}

bool renderFile(const Effect& effect, const std::vector<Setting>& settings, int block, const std::string& in,
                const std::string& out, RenderReport* report, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<SoundFile> source = openForReading(in, error);
    if (!source)
        return false;
    const SF_INFO& info = source->info;
    std::unique_ptr<ChannelRack> rack =
        ChannelRack::create(effect, info.channels, info.samplerate, block, settings, error);
    if (!rack)
        return false;

    SF_INFO outInfo = info;
    outInfo.format = outputFormat(info.format, info.channels, info.samplerate, out);
    std::unique_ptr<SoundFile> sink = openForWriting(out, outInfo, error);
    if (!sink)
        return false;

    report->channels = info.channels;
    report->sampleRate = info.samplerate;
    report->format = formatName(outInfo.format);
    const bool clips = isIntegerFormat(outInfo.format);
    std::vector<float> buffer((size_t)block * info.channels);
    Progress progress(info.frames, info.samplerate);
    for (;;) {
        const sf_count_t got = sf_readf_float(source->file, buffer.data(), block);
        if (got <= 0)
            break;
        const size_t samples = (size_t)got * info.channels;
        report->input.add(buffer.data(), samples);
        if (!rack->process(buffer.data(), (int)got, error))
            return false;
        report->output.add(buffer.data(), samples);
        if (clips)
            for (size_t i = 0; i < samples; i++)
                report->clipped += std::fabs(buffer[i]) > 1.0f;
        if (sf_writef_float(sink->file, buffer.data(), got) != got) {
            *error = "cannot write " + out + ": " + sf_strerror(sink->file);
            return false;
        }
        report->frames += got;
        progress.update(report->frames);
    }
    progress.finish();
    if (sf_error(source->file) != SF_ERR_NO_ERROR) {
        *error = "cannot read " + in + ": " + sf_strerror(source->file);
        return false;
    }
    if (!sink->close(error))
        return false;
    report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

}  // namespace renderer
