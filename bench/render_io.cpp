// SPDX-License-Identifier: MIT
// The renderer benchmark's inputs and its yardstick, through libsndfile:
//   render_io make OUT SECONDS CHANNELS   noise at 48 kHz, 24 bits (WAV or FLAC by OUT's extension)
//   render_io copy IN OUT                 decode and encode with no processing (the codec's own time)
//   render_io copy-libflac IN OUT         the same FLAC to FLAC through libFLAC alone, with the encoder
//                                         settings libsndfile gives it (no libsndfile copies in between)
//   render_io run COMMAND...              runs it (its output to /dev/null) and prints its wall-clock
//                                         seconds and peak memory in kB: a small process starts it, so
//                                         the peak is the command's own, not a copy of the caller's
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr sf_count_t chunkFrames = 65536;

int formatFor(const std::string& path)
{
    const bool flac = path.size() > 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
    return (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_24;
}

SNDFILE* openOut(const std::string& path, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = formatFor(path);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        std::fprintf(stderr, "render_io: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return f;
}

// Noise gently lowpassed (so FLAC has something to predict), about -12 dBFS.
int make(const std::string& path, double seconds, int channels)
{
    SNDFILE* f = openOut(path, channels, 48000);
    if (!f)
        return 1;
    std::vector<int32_t> chunk((size_t)chunkFrames * channels);
    std::vector<int64_t> state(channels, 0);
    uint64_t noise = 0x9E3779B97F4A7C15u;
    for (sf_count_t left = (sf_count_t)(seconds * 48000); left > 0; left -= chunkFrames) {
        const sf_count_t n = left < chunkFrames ? left : chunkFrames;
        for (sf_count_t i = 0; i < n * channels; i++) {
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            int64_t& s = state[i % channels];
            s += ((int64_t)(int32_t)(noise >> 32) / 4 - s) / 4;
            chunk[i] = (int32_t)s & ~0xFF;
        }
        if (sf_writef_int(f, chunk.data(), n) != n) {
            std::fprintf(stderr, "render_io: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return sf_close(f) == 0 ? 0 : 1;
}

int copy(const std::string& in, const std::string& out)
{
    SF_INFO info{};
    SNDFILE* from = sf_open(in.c_str(), SFM_READ, &info);
    if (!from) {
        std::fprintf(stderr, "render_io: cannot read %s: %s\n", in.c_str(), sf_strerror(nullptr));
        return 1;
    }
    SNDFILE* to = openOut(out, info.channels, info.samplerate);
    if (!to)
        return 1;
    std::vector<int32_t> chunk((size_t)chunkFrames * info.channels);
    for (sf_count_t got; (got = sf_readf_int(from, chunk.data(), chunkFrames)) > 0;)
        if (sf_writef_int(to, chunk.data(), got) != got)
            return 1;
    sf_close(from);
    return sf_close(to) == 0 ? 0 : 1;
}

// Each decoded block goes to the encoder as it is: channels apart, as integers.
struct LibflacCopy {
    std::string out;
    FLAC__StreamEncoder* encoder = nullptr;
    bool failed = false;
};

FLAC__StreamDecoderWriteStatus copyBlock(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* data)
{
    auto* c = static_cast<LibflacCopy*>(data);
    if (!c->encoder) {
        c->encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels(c->encoder, frame->header.channels);
        FLAC__stream_encoder_set_sample_rate(c->encoder, frame->header.sample_rate);
        FLAC__stream_encoder_set_bits_per_sample(c->encoder, frame->header.bits_per_sample);
        FLAC__stream_encoder_set_compression_level(c->encoder, 5);
        if (FLAC__stream_encoder_init_file(c->encoder, c->out.c_str(), nullptr, nullptr) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            c->failed = true;
    }
    if (c->failed || !FLAC__stream_encoder_process(c->encoder, buffer, frame->header.blocksize)) {
        c->failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void copyError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
{
    std::fprintf(stderr, "render_io: %s\n", FLAC__StreamDecoderErrorStatusString[status]);
    static_cast<LibflacCopy*>(data)->failed = true;
}

int copyLibflac(const std::string& in, const std::string& out)
{
    LibflacCopy c{out};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_file(decoder, in.c_str(), copyBlock, nullptr, copyError, &c) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        std::fprintf(stderr, "render_io: cannot read %s\n", in.c_str());
        return 1;
    }
    const bool read = FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    const bool written = c.encoder && FLAC__stream_encoder_finish(c.encoder);
    if (c.encoder)
        FLAC__stream_encoder_delete(c.encoder);
    return read && written && !c.failed ? 0 : 1;
}

int runCommand(char** command)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        std::fprintf(stderr, "render_io: cannot run %s\n", command[0]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage { };
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && !std::strcmp(argv[1], "make"))
        return make(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
    if (argc == 4 && !std::strcmp(argv[1], "copy"))
        return copy(argv[2], argv[3]);
    if (argc == 4 && !std::strcmp(argv[1], "copy-libflac"))
        return copyLibflac(argv[2], argv[3]);
    if (argc >= 3 && !std::strcmp(argv[1], "run"))
        return runCommand(argv + 2);
    std::fprintf(
        stderr,
        "usage: render_io make OUT SECONDS CHANNELS | copy IN OUT | copy-libflac IN OUT | run COMMAND...\n");
    return 2;
}
