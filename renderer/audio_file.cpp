// SPDX-License-Identifier: MIT
// libsndfile wrappers.
#include "audio_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace renderer {

namespace {

std::string extensionOf(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// The major format a file extension names, or 0.
int majorForExtension(const std::string& ext)
{
    if (ext.empty())
        return 0;
    if (!strcasecmp(ext.c_str(), "aif"))
        return SF_FORMAT_AIFF;
    if (!strcasecmp(ext.c_str(), "ogg") || !strcasecmp(ext.c_str(), "opus"))
        return SF_FORMAT_OGG;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; i++) {
        SF_FORMAT_INFO f{};
        f.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &f, sizeof f) == 0 && f.extension &&
            !strcasecmp(ext.c_str(), f.extension))
            return f.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

bool valid(int format, int channels, int rate)
{
    SF_INFO probe{};
    probe.format = format;
    probe.channels = channels;
    probe.samplerate = rate;
    return sf_format_check(&probe) == SF_TRUE;
}

// The containers that libsndfile writes as a stream, without going back
// to fill in a header.
bool writesToPipe(int major)
{
    return major == SF_FORMAT_AU || major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG ||
        major == SF_FORMAT_RAW;
}

// ".aif .aiff ...": the extensions majorForExtension knows, sorted.
std::string knownExtensions()
{
    std::set<std::string> known = {"aif", "ogg", "opus"};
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

// Bytes per sample of the fixed-size encodings, 0 for others.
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

// libsndfile's virtual I/O over a file read whole into memory.
sf_count_t memoryLength(void* user) { return (sf_count_t)((SoundFile*)user)->memory.size(); }
sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    SoundFile* f = (SoundFile*)user;
    const long long base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR                  ? f->memoryPosition
                                              : (long long)f->memory.size();
    const long long to = base + offset;
    if (to < 0 || to > (long long)f->memory.size())
        return -1;
    return f->memoryPosition = to;
}
sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
    SoundFile* f = (SoundFile*)user;
    const sf_count_t n = std::min<sf_count_t>(count, (sf_count_t)f->memory.size() - f->memoryPosition);
    std::memcpy(out, f->memory.data() + f->memoryPosition, (size_t)n);
    f->memoryPosition += n;
    return n;
}
sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return ((SoundFile*)user)->memoryPosition; }

// libsndfile reads FLAC only from a file it can seek in: FLAC from a pipe
// is read whole into memory first. The pipe's first bytes are looked at
// with tee, which leaves them in the pipe.
bool pipeHoldsFlac()
{
    int copy[2];
    if (pipe(copy) != 0)
        return false;
    char magic[4] = {};
    ssize_t got = 0;
    while (got < 4) {
        const ssize_t n = tee(STDIN_FILENO, copy[1], 4, 0);
        if (n <= 0)
            break;
        got = n;
        if (got < 4) {
            // tee copies what the pipe holds; wait for more by reading the copy.
            close(copy[0]);
            close(copy[1]);
            if (pipe(copy) != 0)
                return false;
            usleep(1000);
        }
    }
    const bool flac = got >= 4 && read(copy[0], magic, 4) == 4 && std::memcmp(magic, "fLaC", 4) == 0;
    close(copy[0]);
    close(copy[1]);
    return flac;
}

}  // namespace

SoundFile::~SoundFile()
{
    if (file)
        sf_close(file);
}

bool SoundFile::close(std::string* error)
{
    if (!file)
        return true;
    sf_write_sync(file);
    const int err = sf_error(file);
    const int closed = sf_close(file);
    file = nullptr;
    if (err != SF_ERR_NO_ERROR || closed != 0) {
        *error = "cannot finish " + path + ": " + sf_error_number(err != SF_ERR_NO_ERROR ? err : closed);
        return false;
    }
    return output.tempPath().empty() || output.commit(error);
}

std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error)
{
    auto f = std::make_unique<SoundFile>();
    f->path = path;
    if (isStandardStream(path)) {
        f->path = "standard input";
        struct stat st;
        if (fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode) && pipeHoldsFlac()) {
            char chunk[65536];
            ssize_t n;
            while ((n = read(STDIN_FILENO, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    f->memory.insert(f->memory.end(), chunk, chunk + n);
            SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
            f->file = sf_open_virtual(&io, SFM_READ, &f->info, f.get());
        } else {
            f->file = sf_open_fd(STDIN_FILENO, SFM_READ, &f->info, SF_FALSE);
        }
        if (!f->file) {
            *error = "cannot read standard input as audio: " + std::string(sf_strerror(nullptr));
            return nullptr;
        }
    } else {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (S_ISDIR(st.st_mode)) {
            *error = "cannot read " + path + ": it is a folder";
            return nullptr;
        }
        f->file = sf_open(path.c_str(), SFM_READ, &f->info);
        if (!f->file) {
            // libsndfile's message for a file it cannot open at all is about
            // the system; for one it opened, about the contents.
            FILE* probe = std::fopen(path.c_str(), "rb");
            if (!probe) {
                *error = "cannot read " + path + ": " + std::strerror(errno);
            } else {
                std::fclose(probe);
                *error = "cannot read " + path + " as audio: " + sf_strerror(nullptr);
            }
            return nullptr;
        }
    }
    if (f->info.channels < 1 || f->info.samplerate < 1) {
        *error = "cannot read " + f->path + " as audio: it has no channels or no sample rate";
        return nullptr;
    }
    return f;
}

std::unique_ptr<SoundFile> openForWriting(const std::string& path, const SF_INFO& info, std::string* error)
{
    auto f = std::make_unique<SoundFile>();
    f->path = path;
    f->info = info;
    f->info.frames = 0;
    if (isStandardStream(path)) {
        f->path = "standard output";
        f->file = sf_open_fd(STDOUT_FILENO, SFM_WRITE, &f->info, SF_FALSE);
    } else {
        if (!f->output.create(path, error))
            return nullptr;
        f->file = sf_open(f->output.tempPath().c_str(), SFM_WRITE, &f->info);
    }
    if (!f->file) {
        *error = "cannot write " + f->path + " as " + formatName(info.format) + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    sf_command(f->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return f;
}

long long declaredFrames(const SoundFile& file)
{
    // libsndfile logs a data chunk longer than the file as
    // "data : 96000 (should be 9560)" (WAV; "SSND" in AIFF with 8 bytes
    // of its own, "Data Size" in AU) and reads what is there.
    std::vector<char> log(16384);
    sf_command(file.file, SFC_GET_LOG_INFO, log.data(), (int)log.size());
    const std::string text(log.data());
    // AIFF gives the frame count itself.
    const size_t frames = text.find("  Frames      : ");
    long long count = 0;
    if (frames != std::string::npos && std::sscanf(text.c_str() + frames + 16, "%lld", &count) == 1 &&
        count > file.info.frames)
        return count;
    for (const char* chunk : {"data :", "SSND :", "Data Size   :"}) {
        const size_t at = text.find(chunk);
        if (at == std::string::npos)
            continue;
        long long said = 0, found = 0;
        if (std::sscanf(text.c_str() + at + std::strlen(chunk), " %lld (should be %lld)", &said, &found) !=
                2 ||
            found <= 0 || said <= found)
            continue;
        const long long own = std::string(chunk) == "SSND :" ? 8 : 0;
        const int bytes = sampleBytes(file.info.format) * file.info.channels;
        if (bytes > 0)
            return (said - own) / bytes;
        if (found > own)
            return (long long)((double)file.info.frames * (double)(said - own) / (double)(found - own) + 0.5);
    }
    return file.info.frames;
}

std::string formatName(int format)
{
    SF_FORMAT_INFO major{}, sub{};
    major.format = format & SF_FORMAT_TYPEMASK;
    sub.format = format & SF_FORMAT_SUBMASK;
    std::string name = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 && major.name
        ? major.name
        : "format " + std::to_string(major.format);
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof sub) == 0 && sub.name)
        name += std::string(", ") + sub.name;
    return name;
}

bool isIntegerFormat(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS: return false;
    default: return true;
    }
}

bool outputFormat(int inputFormat, int channels, int rate, const std::string& outPath,
                  const std::string& formatArgument, int* format, std::string* error)
{
    const int inMajor = inputFormat & SF_FORMAT_TYPEMASK;
    const std::string ext = isStandardStream(outPath) ? "" : extensionOf(outPath);
    int outMajor = inMajor;
    if (!formatArgument.empty()) {
        outMajor = majorForExtension(formatArgument);
        if (!outMajor) {
            *error = "--format " + formatArgument +
                " names no format that can be written; known: " + knownExtensions();
            return false;
        }
    } else if (!ext.empty()) {
        outMajor = majorForExtension(ext);
        if (!outMajor) {
            *error = "cannot tell the format to write from the extension of " + outPath + " (." + ext +
                "); the known extensions: " + knownExtensions() + " (or name one with --format)";
            return false;
        }
    }
    if (isStandardStream(outPath) && !writesToPipe(outMajor)) {
        *error = formatName(outMajor) +
            " cannot be written to standard output, which may be a pipe; "
            "name one that can with --format au, flac, ogg or raw";
        return false;
    }
    *format = outMajor | (inputFormat & SF_FORMAT_SUBMASK);
    if (valid(*format, channels, rate))
        return true;
    for (int sub : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_FLOAT, SF_FORMAT_VORBIS})
        if (valid(outMajor | sub, channels, rate)) {
            *format = outMajor | sub;
            return true;
        }
    *error = formatName(outMajor) + " cannot hold " + std::to_string(channels) + " channels at " +
        std::to_string(rate) + " Hz";
    return false;
}

}  // namespace renderer
