// SPDX-License-Identifier: MIT
// The output's container and encoding: the container from --format, OUT's
// extension or IN; the encoding from -b and -e, else IN's where the
// container holds it, else a default; never a codec in a container that
// is not its own. WAV of more than 16 bits or 2 channels is
// WAVE_FORMAT_EXTENSIBLE.
#pragma once

#include <sndfile.h>

#include <string>

namespace renderer {

// What the command line asks of the output.
struct OutputRequest {
    std::string path;      // OUT, "-" for standard output
    std::string format;    // --format; empty: from OUT's extension
    std::string encoding;  // -e; empty: none asked
    int bits = 0;          // -b; 0: none asked
    double bitrate = 0;    // --bitrate in kbit/s; 0: the codec's default
};

// Checks what the command line alone decides: a container that can be
// written (and streamed, for "-"), and -b, -e and --bitrate that it takes.
// False with the reason: bad usage.
bool checkOutputRequest(const OutputRequest& request, std::string* error);

// The libsndfile format to write an input of this format, channel count
// and rate as. False with the reason: the container cannot hold them.
// *usage is then set when an option is what the output cannot honour
// (-b, -e or --bitrate, or a container that cannot stream to "-"), however
// the container was chosen: a mistake on the command line, not in IN.
bool outputFormat(const OutputRequest& request, int inputFormat, int channels, int rate, int* format,
                  std::string* error, bool* usage);

// The libsndfile format of raw PCM input in an encoding as -e names it
// (empty: signed) and a depth (0: 16, or 8 for u-law and a-law). False
// with the reason: bad usage.
bool rawInputFormat(const std::string& encoding, int bits, int* format, std::string* error);

// Sets an MP3 or Opus file's bit rate before anything is written.
bool setBitrate(SNDFILE* file, int format, int channels, int rate, double kbps, std::string* error);

// Whether a codec (an SF_FORMAT_SUBMASK value) is lossy: Vorbis, Opus, MPEG.
bool isLossy(int codec);

// Whether libsndfile writes this container and encoding with these
// channels at this rate.
bool holds(int major, int codec, int channels, int rate);

// What a file holds, in words: "WAV (WAVE_FORMAT_EXTENSIBLE), signed
// 24-bit PCM", "FLAC, signed 16-bit PCM", "Ogg Opus".
std::string describeFormat(int format);

// "128 kbit/s".
std::string bitrateText(double kbps);

// ".aif .aiff ...": the extensions and names --format knows, sorted.
std::string knownExtensions();

}  // namespace renderer
