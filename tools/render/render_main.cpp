// SPDX-License-Identifier: MIT
// iir1_render: filters a raw float32 signal through a plug-in module the
// way Ardour runs it when it renders a track, and writes the raw float32
// result.
//
//   iir1_render --module FILE --rate HZ [--block N] [--preroll SAMPLES]
//               [--set INDEX=PLAIN]... INPUT.f32 OUTPUT.f32
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render_session.h"

namespace {

// Returns 2 for a wrong command line, while failures in reading, rendering or writing return 1.
int usage(const char* why)
{
    std::fprintf(stderr,
                 "iir1_render: %s\n"
                 "usage: iir1_render --module FILE --rate HZ [--block N] [--preroll SAMPLES]\n"
                 "                   [--set INDEX=PLAIN]... INPUT.f32 OUTPUT.f32\n",
                 why);
    return 2;
}

// Succeeds only if the whole text is a number: "48k" stops at the k and is refused, and so is an
// empty text, where nothing is consumed.
bool parseNumber(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == 0;
}

// The whole file as float32 samples; a length that is no multiple of 4 is refused.
bool readFloats(const char* path, std::vector<float>* out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart.
    bool ok = !std::ferror(f) && bytes.size() % sizeof(float) == 0;
    std::fclose(f);
    if (ok) {
        out->resize(bytes.size() / sizeof(float));
        // The bytes are copied as they are, so samples are taken in the machine's own byte order.
        std::memcpy(out->data(), bytes.data(), bytes.size());
    }
    return ok;
}

bool writeFloats(const char* path, const std::vector<float>& samples)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(samples.data(), sizeof(float), samples.size(), f) == samples.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    static_assert(sizeof(float) == 4, "samples are 32-bit floats");
    render::RenderJob job;
    std::vector<const char*> files;
    bool haveRate = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // An option given last, without its value, matches none of the named branches and ends in
        // the "--" branch below as an error.
        const bool hasValue = i + 1 < argc;
        double v = 0;
        if (!std::strcmp(a, "--module") && hasValue) {
            job.modulePath = argv[++i];
        } else if (!std::strcmp(a, "--rate") && hasValue) {
            // Written as a negated comparison so that NaN is refused as well as zero and negative
            // rates.
            if (!parseNumber(argv[++i], &job.sampleRate) || !(job.sampleRate > 0))
                return usage("bad --rate");
            haveRate = true;
        } else if (!std::strcmp(a, "--block") && hasValue) {
            // The limit is 1048576 samples. The range is tested before the cast, since converting
            // a double beyond int's range is undefined; 64.5 casts to 64, differs and is refused.
            if (!parseNumber(argv[++i], &v) || v < 1 || v > 1 << 20 || v != (int)v)
                return usage("bad --block");
            job.blockSize = (int)v;
        } else if (!std::strcmp(a, "--preroll") && hasValue) {
            // Leaving the option out keeps the job's -1, which means two seconds; an explicit 0
            // asks for no pre-roll, and -1 itself can't be given here.
            if (!parseNumber(argv[++i], &v) || v < 0 || v > 1e9 || v != (long long)v)
                return usage("bad --preroll");
            job.prerollSamples = (long long)v;
        } else if (!std::strcmp(a, "--set") && hasValue) {
            std::string s = argv[++i];
            size_t eq = s.find('=');
            double index = 0, plain = 0;
            // For "0=1000" the part before the first '=' gives index 0 and the rest gives plain
            // value 1000. Whether the module has that index shows only when the job runs.
            if (eq == std::string::npos || !parseNumber(s.substr(0, eq).c_str(), &index) || index < 0 ||
                index > 1000 || index != (int)index || !parseNumber(s.c_str() + eq + 1, &plain))
                return usage("bad --set, want INDEX=PLAIN");
            job.settings.push_back({(int)index, plain});
        } else if (a[0] == '-' && a[1] == '-') {
            return usage("unknown option or missing value");
        } else {
            files.push_back(a);
        }
    }
    if (job.modulePath.empty() || !haveRate || files.size() != 2)
        return usage("need --module, --rate, an input and an output file");

    // The input is read whole and closed before the output is opened, so both may be the same
    // path. The output is opened only after a successful render, so a failed one leaves an
    // existing file untouched.
    if (!readFloats(files[0], &job.signal)) {
        std::fprintf(stderr, "iir1_render: cannot read %s as float32 samples\n", files[0]);
        return 1;
    }
    std::string error;
    if (!render::renderThroughModule(job, &error)) {
        std::fprintf(stderr, "iir1_render: %s\n", error.c_str());
        return 1;
    }
    if (!writeFloats(files[1], job.signal)) {
        std::fprintf(stderr, "iir1_render: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
