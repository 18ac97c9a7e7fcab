// SPDX-License-Identifier: MIT
// The 4 GiB rule: past what the 32-bit lengths of WAV, AIFF, AU and the
// like can say, WAV turns RF64 and the others are refused.
#include "output_size.h"

#include <sndfile.h>

#include <cstdio>

#include "output_format.h"

namespace renderer {

// Decides before writing whether the samples fit the container's 32-bit lengths. fitToLength
// multiplies frames by frameBytes, compares the product with this limit, and then keeps the
// format, rewrites it to RF64 or fails with a message.
long long containerDataLimit(int major)
{
    switch (major) {
    case SF_FORMAT_RAW:
    case SF_FORMAT_W64:
    case SF_FORMAT_CAF:
    case SF_FORMAT_RF64:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG: return 0;
    default: return 0xFFFFFFFFLL - 65536;
    }
}

int sampleBytes(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

int frameBytes(int format, int channels) { return sampleBytes(format) * channels; }

bool fitToLength(int* format, int channels, long long frames, std::string* error)
{
    const int major = *format & SF_FORMAT_TYPEMASK, codec = *format & SF_FORMAT_SUBMASK;
    const long long limit = containerDataLimit(major), bytes = frameBytes(*format, channels);
    // Zero bytes means the encoding has no fixed sample size, so a known length passes unchecked.
    // Stereo 24-bit takes 6 bytes a frame: 715816959 frames fit, one more does not.
    if (!limit || (frames >= 0 && (!bytes || frames * bytes <= limit)))
        return true;
    const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    // Only the codec bits carry over to RF64. A WAV whose codec RF64 cannot hold falls through to
    // the rules for other containers.
    if (wav && holds(SF_FORMAT_RF64, codec, channels, 48000)) {
        *format = SF_FORMAT_RF64 | codec;
        return true;
    }
    if (frames < 0)
        return true;  // stopped at the limit while writing
    char size[32];
    // Decimal gigabytes: 800000000 frames of 6 bytes read "4.80 GB".
    std::snprintf(size, sizeof size, "%.2f GB", frames * (double)bytes / 1e9);
    *error = describeFormat(*format) + " holds at most 4 GiB of samples, and this output's are " + size +
        ": write WAV (RF64), W64, CAF or FLAC, or fewer bits (-b)";
    return false;
}

}  // namespace renderer
