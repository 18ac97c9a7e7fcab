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

#include "output_format.h"
#include "output_size.h"
#include "wav_stream.h"

namespace renderer {

namespace {

// libsndfile's virtual I/O over a file read whole into memory.
sf_count_t memoryLength(void* user) { return (sf_count_t)((SoundFile*)user)->memory.size(); }
// Position may equal the size, which is the end of the data. A target outside that range returns
// -1 and leaves the position as it was.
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
    // The count is cut to what is left, so a read at the end returns 0. This needs the position to
    // stay between 0 and the size, which memorySeek keeps.
    const sf_count_t n = std::min<sf_count_t>(count, (sf_count_t)f->memory.size() - f->memoryPosition);
    std::memcpy(out, f->memory.data() + f->memoryPosition, (size_t)n);
    f->memoryPosition += n;
    return n;
}
// The virtual file is opened with SFM_READ only; this fills the callback's slot and reports
// nothing written.
sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return ((SoundFile*)user)->memoryPosition; }

// libsndfile's virtual I/O writing the samples after a header written
// here: forward only, the position counted from the first sample, but
// that a header libsndfile writes of its own (header.droppedBytes, at the
// start and again when it closes) is dropped.
sf_count_t bodyLength(void* user)
{
    const SoundFile* f = (const SoundFile*)user;
    return (sf_count_t)(f->header.droppedBytes + f->bodyBytes);
}
sf_count_t bodySeek(sf_count_t offset, int whence, void* user)
{
    SoundFile* f = (SoundFile*)user;
    const long long end = bodyLength(user);
    const long long to = whence == SEEK_SET ? offset
        : whence == SEEK_CUR                ? f->bodyPosition + offset
                                            : end + offset;
    if (to != end && (to < 0 || to >= (long long)f->header.droppedBytes))
        return -1;
    return f->bodyPosition = to;
}
sf_count_t bodyRead(void*, sf_count_t, void*) { return 0; }
sf_count_t bodyWrite(const void* data, sf_count_t count, void* user)
{
    SoundFile* f = (SoundFile*)user;
    const long long dropped = std::min<long long>(
        count, std::max<long long>(0, (long long)f->header.droppedBytes - f->bodyPosition));
    f->bodyPosition += dropped;
    if (dropped == count)
        return count;
    if (f->bodyPosition != bodyLength(user))
        return dropped;  // samples are written in order only
    sf_count_t done = dropped;
    while (done < count) {
        const ssize_t n = write(f->fd, (const char*)data + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    f->bodyBytes += done - dropped;
    f->bodyPosition += done - dropped;
    return done;
}
sf_count_t bodyTell(void* user) { return (sf_count_t)((SoundFile*)user)->bodyPosition; }

// Writes the header on f->fd (with the lengths of frames, if not
// negative and they fit) and opens libsndfile on the samples after it.
bool openOwnHeader(SoundFile* f, const SF_INFO& info, long long frames, std::string* error)
{
    f->ownHeader = true;
    f->header = ownHeader(info.format, info.channels, info.samplerate, frames);
    const std::string& h = f->header.bytes;
    if (write(f->fd, h.data(), h.size()) != (ssize_t)h.size()) {
        *error = "cannot write " + f->path + ": " + std::strerror(errno);
        return false;
    }
    f->info.format = bodyFormat(info.format);
    SF_VIRTUAL_IO io = {bodyLength, bodySeek, bodyRead, bodyWrite, bodyTell};
    f->file = sf_open_virtual(&io, SFM_WRITE, &f->info, f);
    return true;
}

// libsndfile reads FLAC only from a file it can seek in: FLAC from a pipe
// is read whole into memory first. The pipe's first bytes are looked at
// with tee, which leaves them in the pipe.
bool pipeHoldsFlac(int fd)
{
    int copy[2];
    if (pipe(copy) != 0)
        return false;
    char magic[4] = {};
    ssize_t got = 0;
    while (got < 4) {
        const ssize_t n = tee(fd, copy[1], 4, 0);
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

// A pipe as input: standard input, or a path that names one (bash's
// <(...)). FLAC is read whole first, anything else as it comes.
bool openPipe(SoundFile* f, int fd)
{
    struct stat st;
    if (!(f->info.format & SF_FORMAT_RAW) && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
        pipeHoldsFlac(fd)) {
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                f->memory.insert(f->memory.end(), chunk, chunk + n);
        SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
        f->file = sf_open_virtual(&io, SFM_READ, &f->info, f);
    } else {
        f->file = sf_open_fd(fd, SFM_READ, &f->info, SF_FALSE);
    }
    return f->file != nullptr;
}

// libsndfile never seeks in a pipe or socket it writes to.
bool isPipeOrSocket(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

SoundFile::~SoundFile()
{
    if (file)
        sf_close(file);
    if (fd >= 0 && !stream)
        ::close(fd);
}

namespace {

// A FLAC stream libFLAC writes: finished, then its file put in place.
bool finishFlac(SoundFile* f, std::string* error)
{
    if (!f->flac->finish()) {
        *error = "cannot finish " + f->path + ": " + f->flac->failure();
        f->flac.reset();
        return false;
    }
    f->flac.reset();
    if (f->writer && !f->writer->finish()) {
        *error = "cannot finish " + f->path + ": " + std::strerror(errno);
        return false;
    }
    return f->output.commit(error);
}

}  // namespace

bool SoundFile::close(std::string* error)
{
    if (flac)
        return finishFlac(this, error);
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
    if (writer && !writer->finish()) {
        *error = "cannot finish " + path + ": " + std::strerror(errno);
        return false;
    }
    if (ownHeader && stream && !finishOwnStream(fd, header, bodyBytes)) {
        *error = "cannot finish " + path + ": " +
            (errno == EPROTO ? "wrote " + std::to_string(bodyBytes / header.frameBytes) + " of the " +
                     std::to_string(header.frames) + " frames its header gives"
                             : std::string(std::strerror(errno)));
        return false;
    }
    if (ownHeader && !stream) {
        const bool finished =
            finishOwnHeader(fd, header, bodyBytes, header.frameBytes ? bodyBytes / header.frameBytes : 0);
        const int why = errno;
        const int closedFd = ::close(fd);
        fd = -1;
        if (closedFd != 0 || !finished) {
            *error = "cannot finish " + path + ": " + std::strerror(finished ? errno : why);
            return false;
        }
    }
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && !output.tempPath().empty()) {
        // libsndfile wrote plain WAV (in the extensible form) where it fitted.
        char magic[4] = {};
        FILE* written = std::fopen(output.tempPath().c_str(), "rb");
        if (written && std::fread(magic, 1, 4, written) == 4 && std::memcmp(magic, "RIFF", 4) == 0)
            format = SF_FORMAT_WAVEX | (format & SF_FORMAT_SUBMASK);
        if (written)
            std::fclose(written);
    }
    return output.commit(error);
}

bool SoundFile::roomFor(long long frames, std::string* error)
{
    framesWritten += frames;
    const long long bytes = framesWritten * frameBytes(format, info.channels);
    if (!dataLimit || bytes <= dataLimit)
        return true;
    *error = describeFormat(format) + " holds at most 4 GiB of samples: stopped at " +
        std::to_string(framesWritten - frames) + " frames, and " + path +
        " is left as it was (write WAV, W64, CAF or FLAC for more)";
    return false;
}

std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error, const SF_INFO* raw)
{
    auto f = std::make_unique<SoundFile>();
    f->path = path;
    if (raw)
        f->info = *raw;
    struct stat st;
    if (isStandardStream(path)) {
        f->path = "standard input";
        if (!openPipe(f.get(), STDIN_FILENO)) {
            *error = "cannot read standard input as audio: " + std::string(sf_strerror(nullptr));
            return nullptr;
        }
    } else if (stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        f->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f->fd < 0 || !openPipe(f.get(), f->fd)) {
            *error = "cannot read " + path +
                (f->fd < 0 ? ": " + std::string(std::strerror(errno))
                           : " as audio: " + std::string(sf_strerror(nullptr)));
            return nullptr;
        }
    } else {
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

std::unique_ptr<SoundFile> openForWriting(const std::string& path, const SF_INFO& info, std::string* error,
                                          bool framesExact, bool directFlac)
{
    auto f = std::make_unique<SoundFile>();
    f->path = isStandardStream(path) ? "standard output" : path;
    f->info = info;
    f->info.frames = 0;
    if (!isStreamOutput(path) && !fitToLength(&f->info.format, info.channels, info.frames, error))
        return nullptr;
    f->format = f->info.format;
    if (!f->output.create(isStandardStream(path) ? "/dev/stdout" : path, error, true))
        return nullptr;
    const bool toStream = f->output.kind() == OutputKind::Stream;
    if (!toStream)
        f->dataLimit = containerDataLimit(f->format & SF_FORMAT_TYPEMASK);
    if (writesOwnHeader(f->format, toStream)) {
        f->stream = toStream;
        f->fd = toStream ? f->output.streamFd()
                         : open(f->output.tempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (f->fd < 0 || !openOwnHeader(f.get(), info, toStream && framesExact ? info.frames : -1, error)) {
            if (f->fd < 0)
                *error = "cannot write " + f->path + ": " + std::strerror(errno);
            return nullptr;
        }
    } else if (toStream) {
        if (directFlac && FlacWriter::handles(f->info) && isPipeOrSocket(f->output.streamFd()))
            f->flac = FlacWriter::toPipe(f->info, f->output.streamFd(), framesExact ? info.frames : -1);
        else
            f->file = sf_open_fd(f->output.streamFd(), SFM_WRITE, &f->info, SF_FALSE);
    } else {
        f->writer = std::make_unique<BufferedWriter>();
        if (!f->writer->open(f->output.tempPath())) {
            *error = "cannot write " + f->path + ": " + std::strerror(errno);
            return nullptr;
        }
        SF_VIRTUAL_IO io = BufferedWriter::callbacks();
        if (directFlac && FlacWriter::handles(f->info))
            f->flac = FlacWriter::toFile(f->info, f->writer.get());
        else
            f->file = sf_open_virtual(&io, SFM_WRITE, &f->info, f->writer.get());
    }
    if (f->flac)
        return f;
    if (!f->file) {
        *error = "cannot write " + f->path + " as " + describeFormat(f->format) + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    sf_command(f->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Of a length not known, libsndfile writes plain WAV if it fits; one
    // known to be past 4 GiB is RF64 from its first header on.
    if ((f->format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && info.frames < 0)
        sf_command(f->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    return f;
}

bool isUnknownLengthMark(long long dataBytes, int frameBytes)
{
    // 0xFFFFFFFF: ffmpeg and this tool; sox: the most whole frames in
    // 0x7FFFF000 bytes (0x7FFFEFFF for 24-bit mono).
    return dataBytes == 0xFFFFFFFFLL ||
        (frameBytes > 0 && dataBytes == 0x7FFFF000LL / frameBytes * frameBytes);
}

bool lengthPromised(const SoundFile& file)
{
    if (file.info.frames <= 0 || file.info.frames == SF_COUNT_MAX)
        return false;
    const int major = file.info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AU)
        return true;
    std::vector<char> log(16384);
    sf_command(file.file, SFC_GET_LOG_INFO, log.data(), (int)log.size());
    const std::string text(log.data());
    // AU's data length 0xFFFFFFFF, "not known", which libsndfile logs as -1
    // (and then counts frames to the largest file it can address).
    if (major == SF_FORMAT_AU)
        return text.find("Data Size   : -1\n") == std::string::npos;
    const size_t at = text.find("\ndata : ");
    long long dataBytes = -1;
    return at == std::string::npos || std::sscanf(text.c_str() + at + 8, "%lld", &dataBytes) != 1 ||
        !isUnknownLengthMark(dataBytes, frameBytes(file.info.format, file.info.channels));
}

bool framesKnownBeforehand(const SoundFile& file)
{
    // A lossy decoder's count can differ from what it decodes by a few
    // frames; a header given beforehand must not.
    return lengthPromised(file) && !isLossy(file.info.format & SF_FORMAT_SUBMASK);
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
        const int bytes = frameBytes(file.info.format, file.info.channels);
        if (bytes > 0)
            return (said - own) / bytes;
        if (found > own)
            return (long long)((double)file.info.frames * (double)(said - own) / (double)(found - own) + 0.5);
    }
    return file.info.frames;
}

bool isIntegerFormat(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return false;
    default: return true;
    }
}

}  // namespace renderer
