// SPDX-License-Identifier: MIT
// libsndfile names the containers and checks what each holds
// (sf_format_check); the tables here add the names users type and the
// rules libsndfile leaves to its caller: which codecs belong to a
// container, the rates MP3 and Opus take, and when WAV is extensible.
#include "output_format.h"

#include "output_file.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

namespace renderer {

bool isLossy(int codec)
{
    return codec == SF_FORMAT_VORBIS || codec == SF_FORMAT_OPUS || codec == SF_FORMAT_MPEG_LAYER_I ||
        codec == SF_FORMAT_MPEG_LAYER_II || codec == SF_FORMAT_MPEG_LAYER_III;
}

bool holds(int major, int codec, int channels, int rate)
{
    SF_INFO probe{};
    probe.format = major | codec;
    probe.channels = channels;
    probe.samplerate = rate;
    return sf_format_check(&probe) == SF_TRUE;
}

namespace {

// A container by a name users type: its major format and, for a lossy
// container, its one codec.
struct Container {
    const char* name;
    int major;
    int codec;  // 0: PCM and the like, chosen by the encoding rules
};

const Container namedContainers[] = {
    {"wav", SF_FORMAT_WAV, 0},
    {"aif", SF_FORMAT_AIFF, 0},
    {"aiff", SF_FORMAT_AIFF, 0},
    {"aifc", SF_FORMAT_AIFF, 0},  // libsndfile writes AIFF-C where the encoding needs it
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
    {"m1a", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};

// The rates each lossy codec takes (libsndfile refuses others).
const std::vector<int> mp3Rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
const std::vector<int> opusRates = {8000, 12000, 16000, 24000, 48000};

std::string extensionOf(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// The container a name or extension names; false if none.
bool containerNamed(const std::string& name, Container* out)
{
    for (const Container& c : namedContainers)
        if (!strcasecmp(name.c_str(), c.name))
            return *out = c, true;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; i++) {
        SF_FORMAT_INFO f{};
        f.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &f, sizeof f) == 0 && f.extension &&
            !strcasecmp(name.c_str(), f.extension) && (f.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG &&
            (f.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
            return *out = {f.extension, f.format & SF_FORMAT_TYPEMASK, 0}, true;
    }
    return false;
}

// The containers libsndfile writes as a stream, and WAV, whose header is
// written here with its lengths at their largest.
bool streams(int major)
{
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AU ||
        major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG ||
        major == SF_FORMAT_RAW;
}

std::string containerName(int major, int codec)
{
    SF_FORMAT_INFO info{};
    info.format = major;
    if (major == SF_FORMAT_WAV)
        return "WAV";
    if (major == SF_FORMAT_WAVEX)
        return "WAV (WAVE_FORMAT_EXTENSIBLE)";
    if (major == SF_FORMAT_OGG)
        return codec == SF_FORMAT_OPUS ? "Ogg Opus" : codec == SF_FORMAT_VORBIS ? "Ogg Vorbis" : "Ogg";
    if (major == SF_FORMAT_MPEG)
        return codec == SF_FORMAT_MPEG_LAYER_III ? "MP3 (MPEG Layer III)" : "MPEG audio";
    if (major == SF_FORMAT_FLAC)
        return "FLAC";
    if (major == SF_FORMAT_RF64)
        return "RF64 (WAV past 4 GiB)";
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name
        ? info.name
        : "format " + std::to_string(major);
}

// The container the command line names: --format, else OUT's extension;
// false without one (OUT then keeps IN's container), *error set when the
// name is unknown.
bool requestedContainer(const OutputRequest& r, Container* out, std::string* error)
{
    const std::string ext = r.path == "-" ? "" : extensionOf(r.path);
    if (!r.format.empty()) {
        if (!containerNamed(r.format, out))
            *error =
                "--format " + r.format + " names no format that can be written; known: " + knownExtensions();
        return error->empty();
    }
    if (ext.empty())
        return false;
    if (!containerNamed(ext, out))
        *error = "cannot tell the format to write from the extension of " + r.path + " (." + ext +
            "); the known extensions: " + knownExtensions() + " (or name one with --format)";
    return error->empty();
}

// -e as libsndfile's encoding family: PCM_16 for signed (the depth chosen
// later), PCM_U8, FLOAT, ULAW, ALAW; 0 for none asked, -1 for a name
// that is none of them.
int requestedFamily(const std::string& name)
{
    const struct {
        const char* name;
        int family;
    } names[] = {{"signed-integer", SF_FORMAT_PCM_16},
                 {"signed", SF_FORMAT_PCM_16},
                 {"unsigned-integer", SF_FORMAT_PCM_U8},
                 {"unsigned", SF_FORMAT_PCM_U8},
                 {"floating-point", SF_FORMAT_FLOAT},
                 {"float", SF_FORMAT_FLOAT},
                 {"u-law", SF_FORMAT_ULAW},
                 {"mu-law", SF_FORMAT_ULAW},
                 {"ulaw", SF_FORMAT_ULAW},
                 {"a-law", SF_FORMAT_ALAW},
                 {"alaw", SF_FORMAT_ALAW}};
    if (name.empty())
        return 0;
    for (const auto& n : names)
        if (!strcasecmp(name.c_str(), n.name))
            return n.family;
    return -1;
}

int signedPcm(int bits)
{
    return bits == 8 ? SF_FORMAT_PCM_S8
        : bits == 16 ? SF_FORMAT_PCM_16
        : bits == 32 ? SF_FORMAT_PCM_32
                     : SF_FORMAT_PCM_24;
}

// The integer depth of plain PCM, 0 for other encodings.
int pcmBits(int codec)
{
    switch (codec) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
    }
}

// The encoding -b and -e ask for; depth: the depth to use for signed PCM
// when -b does not say (IN's, or 24). 0 when they ask for none.
int requestedEncoding(const OutputRequest& r, int major, int depth)
{
    const int family = requestedFamily(r.encoding);
    const int bits = r.bits ? r.bits : depth;
    switch (family) {
    case 0:
        if (!r.bits)
            return 0;
        if (r.bits == 64)
            return SF_FORMAT_DOUBLE;
        if (r.bits == 8 && !holds(major, SF_FORMAT_PCM_S8, 1, 48000))
            return SF_FORMAT_PCM_U8;
        return signedPcm(r.bits);
    case SF_FORMAT_PCM_16: return signedPcm(bits);
    case SF_FORMAT_FLOAT: return r.bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
    default: return family;
    }
}

// -b with -e: the depths each family comes in.
bool bitsFitFamily(const OutputRequest& r, std::string* error)
{
    const int family = requestedFamily(r.encoding);
    if (family < 0) {
        *error = "--encoding " + r.encoding +
            " is none of signed-integer, unsigned-integer, floating-point, u-law, a-law";
        return false;
    }
    bool fits = true;
    if (r.bits && family == SF_FORMAT_PCM_16)
        fits = r.bits != 64;
    else if (r.bits && family == SF_FORMAT_FLOAT)
        fits = r.bits == 32 || r.bits == 64;
    else if (r.bits && family != 0)
        fits = r.bits == 8;
    if (!fits)
        *error = "--bits " + std::to_string(r.bits) + " does not go with --encoding " + r.encoding +
            " (signed: 8 to 32 bits; unsigned, u-law and a-law: 8; floating-point: 32 or 64)";
    return fits;
}

std::string encodingName(int codec)
{
    if (codec == SF_FORMAT_PCM_U8)
        return "unsigned 8-bit PCM";
    if (pcmBits(codec))
        return "signed " + std::to_string(pcmBits(codec)) + "-bit PCM";
    if (codec == SF_FORMAT_FLOAT || codec == SF_FORMAT_DOUBLE)
        return codec == SF_FORMAT_FLOAT ? "32-bit float" : "64-bit float";
    if (codec == SF_FORMAT_ULAW || codec == SF_FORMAT_ALAW)
        return codec == SF_FORMAT_ULAW ? "u-law" : "a-law";
    SF_FORMAT_INFO info{};
    info.format = codec;
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name
        ? info.name
        : "encoding " + std::to_string(codec);
}

std::string listed(const std::vector<int>& values)
{
    std::string s;
    for (int v : values)
        s += (s.empty() ? "" : ", ") + std::to_string(v);
    return s;
}

// MP3's bit rates (kbit/s) at a sample rate: MPEG-1 from 32 kHz, MPEG-2
// from 16 kHz, MPEG-2.5 below.
std::vector<int> mp3Bitrates(int rate)
{
    if (rate >= 32000)
        return {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    if (rate >= 16000)
        return {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    return {8, 16, 24, 32, 40, 48, 56, 64};
}

// Opus's bit rates: 6 to 256 kbit/s for each channel.
constexpr double opusLowest = 6, opusHighest = 256;

// -b, -e and --bitrate against the container: false with the reason.
bool checkCodecOptions(const OutputRequest& r, const Container& c, std::string* error)
{
    const std::string name = containerName(c.major, c.codec);
    if (isLossy(c.codec) && (r.bits || !r.encoding.empty())) {
        *error = name + " is lossy: --bits and --encoding apply to PCM output (--bitrate sets its bit rate)";
        return false;
    }
    if (r.bitrate > 0 && c.codec != SF_FORMAT_MPEG_LAYER_III && c.codec != SF_FORMAT_OPUS) {
        *error = c.codec == SF_FORMAT_VORBIS
            ? "--bitrate applies to MP3 and Opus output: libsndfile writes Ogg Vorbis at a quality, not a "
              "bit rate"
            : "--bitrate applies to MP3 and Opus output, not to " + name + ", which is lossless";
        return false;
    }
    const int asked = isLossy(c.codec) ? 0 : requestedEncoding(r, c.major, 24);
    if (asked && !holds(c.major, asked, 1, 48000) &&
        !(c.major == SF_FORMAT_WAV && holds(SF_FORMAT_WAVEX, asked, 1, 48000))) {
        *error = name + " cannot hold " + encodingName(asked);
        return false;
    }
    return true;
}

// The rates, channels and bit rates MP3 and Opus take, with the reason
// when they do not.
bool checkLossyLimits(const OutputRequest& r, int codec, int channels, int rate, std::string* error,
                      bool* usage)
{
    const bool mp3 = codec == SF_FORMAT_MPEG_LAYER_III;
    if (!mp3 && codec != SF_FORMAT_OPUS)
        return true;
    const std::string name = mp3 ? "MP3" : "Opus";
    const std::vector<int>& rates = mp3 ? mp3Rates : opusRates;
    if (mp3 && channels > 2) {
        *error = "MP3 holds mono or stereo, not " + std::to_string(channels) + " channels";
        return false;
    }
    if (std::find(rates.begin(), rates.end(), rate) == rates.end()) {
        *error = name + " takes the sample rates " + listed(rates) + " Hz, not " + std::to_string(rate) +
            " Hz: resample IN first, or write another format";
        return false;
    }
    if (r.bitrate <= 0)
        return true;
    *usage = true;
    const std::vector<int> mp3Allowed = mp3Bitrates(rate);
    if (mp3 && std::find(mp3Allowed.begin(), mp3Allowed.end(), r.bitrate) == mp3Allowed.end()) {
        *error = "MP3 at " + std::to_string(rate) + " Hz takes the bit rates " + listed(mp3Allowed) +
            " kbit/s, not " + bitrateText(r.bitrate);
        return false;
    }
    if (!mp3 && (r.bitrate < opusLowest * channels || r.bitrate > opusHighest * channels)) {
        *error = "Opus with " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") +
            " takes " + std::to_string((int)opusLowest * channels) + " to " +
            std::to_string((int)opusHighest * channels) + " kbit/s";
        return false;
    }
    *usage = false;
    return true;
}

// The encoding for a container that takes several: -b and -e's, else
// IN's if it is PCM or float (or any of its container's own), else the
// first of 24-bit PCM, 16-bit PCM and float that the container holds.
int chooseEncoding(const OutputRequest& r, int major, int inputFormat, int channels, int rate)
{
    int inMajor = inputFormat & SF_FORMAT_TYPEMASK;
    const int inCodec = inputFormat & SF_FORMAT_SUBMASK;
    if (inMajor == SF_FORMAT_WAVEX)
        inMajor = SF_FORMAT_WAV;
    const auto fits = [&](int codec) {
        return holds(major, codec, channels, rate) ||
            (major == SF_FORMAT_WAV && holds(SF_FORMAT_WAVEX, codec, channels, rate));
    };
    const int asked = requestedEncoding(r, major, pcmBits(inCodec) ? pcmBits(inCodec) : 24);
    if (asked)
        return fits(asked) ? asked : 0;
    const bool keep = pcmBits(inCodec) || inCodec == SF_FORMAT_FLOAT || inCodec == SF_FORMAT_DOUBLE ||
        (major == inMajor && !isLossy(inCodec));
    if (keep && fits(inCodec))
        return inCodec;
    for (int codec : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_FLOAT})
        if (fits(codec))
            return codec;
    return 0;
}

std::string cannotStream(const std::string& path, int major, int codec)
{
    return containerName(major, codec) + " cannot be written to " +
        (path == "-" ? std::string("standard output, which may be a pipe")
                     : path + ", which is written as a stream (a device, FIFO, socket or descriptor)") +
        " (its header is written last); name one that can with --format wav, au, flac, mp3, opus, ogg or raw";
}

}  // namespace

bool checkOutputRequest(const OutputRequest& r, std::string* error)
{
    if (!bitsFitFamily(r, error))
        return false;
    Container c{};
    const bool named = requestedContainer(r, &c, error);
    if (!error->empty())
        return false;
    if (!named)
        return true;  // IN's container, checked when IN is open
    if (isStreamOutput(r.path) && !streams(c.major)) {
        *error = cannotStream(r.path, c.major, c.codec);
        return false;
    }
    if (c.codec == SF_FORMAT_MPEG_LAYER_III && r.bitrate > 0 && (r.bitrate < 8 || r.bitrate > 320)) {
        *error = "MP3 takes 8 to 320 kbit/s (which of them depends on the sample rate)";
        return false;
    }
    return checkCodecOptions(r, c, error);
}

bool outputFormat(const OutputRequest& r, int inputFormat, int channels, int rate, int* format,
                  std::string* error, bool* usage)
{
    *usage = true;
    int inMajor = inputFormat & SF_FORMAT_TYPEMASK;
    const int inCodec = inputFormat & SF_FORMAT_SUBMASK;
    if (inMajor == SF_FORMAT_WAVEX)
        inMajor = SF_FORMAT_WAV;
    Container c{};
    if (!requestedContainer(r, &c, error)) {
        if (!error->empty())
            return false;
        c = {"", inMajor, isLossy(inCodec) ? inCodec : 0};
    }
    if (isStreamOutput(r.path) && !streams(c.major)) {
        *error = cannotStream(r.path, c.major, c.codec);
        return false;
    }
    if (!checkCodecOptions(r, c, error))
        return false;
    *usage = false;
    if (!checkLossyLimits(r, c.codec, channels, rate, error, usage))
        return false;
    const int codec = c.codec ? c.codec : chooseEncoding(r, c.major, inputFormat, channels, rate);
    int major = c.major;
    // The WAV rules: the extensible form for integers of more than 16 bits
    // and for more than 2 channels; float in the 18-byte form otherwise
    // (written by wav_stream.cpp).
    if (major == SF_FORMAT_WAV && (pcmBits(codec) > 16 || channels > 2) &&
        holds(SF_FORMAT_WAVEX, codec, channels, rate))
        major = SF_FORMAT_WAVEX;
    if (!codec || !holds(major, codec, channels, rate)) {
        *usage = r.bits || !r.encoding.empty();
        *error = containerName(c.major, c.codec) + (codec ? ", " + encodingName(codec) + "," : "") +
            " cannot hold " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + " at " +
            std::to_string(rate) + " Hz";
        return false;
    }
    *format = major | codec;
    return true;
}

bool rawInputFormat(const std::string& encoding, int bits, int* format, std::string* error)
{
    OutputRequest r;
    r.encoding = encoding.empty() ? "signed" : encoding;
    const int family = requestedFamily(r.encoding);
    r.bits = bits ? bits : family == SF_FORMAT_ULAW || family == SF_FORMAT_ALAW ? 8 : 16;
    if (!bitsFitFamily(r, error)) {
        for (const char* option : {"--bits", "--encoding"})
            for (size_t at = 0; (at = error->find(option, at)) != std::string::npos; at += 5)
                error->replace(at, 2, "--in-");
        return false;
    }
    *format = SF_FORMAT_RAW | requestedEncoding(r, SF_FORMAT_RAW, r.bits);
    return true;
}

bool setBitrate(SNDFILE* file, int format, int channels, int rate, double kbps, std::string* error)
{
    double highest = opusHighest * channels, lowest = opusLowest * channels;
    const bool mp3 = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III;
    if (mp3) {
        const std::vector<int> allowed = mp3Bitrates(rate);
        highest = allowed.back();
        lowest = allowed.front();
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    // libsndfile's compression level runs from the highest bit rate at 0
    // to the lowest at 1, in a straight line.
    double level = (highest - kbps) / (highest - lowest);
    if (sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE) {
        *error = "libsndfile did not take the bit rate " + bitrateText(kbps);
        return false;
    }
    return true;
}

std::string bitrateText(double kbps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g kbit/s", kbps);
    return text;
}

std::string describeFormat(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK, codec = format & SF_FORMAT_SUBMASK;
    return containerName(major, codec) + (isLossy(codec) ? "" : ", " + encodingName(codec));
}

std::string knownExtensions()
{
    std::set<std::string> known;
    for (const Container& c : namedContainers)
        known.insert(c.name);
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; i++) {
        SF_FORMAT_INFO f{};
        f.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &f, sizeof f) == 0 && f.extension)
            known.insert(f.extension);
    }
    std::string list;
    for (const std::string& ext : known)
        list += (list.empty() ? "." : " .") + ext;
    return list;
}

}  // namespace renderer
