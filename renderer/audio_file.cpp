// libsndfile wrappers.
#include "audio_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = "cannot read " + path + ": it is a folder";
        return nullptr;
    }
    auto f = std::make_unique<SoundFile>();
    f->path = path;
    f->file = sf_open(path.c_str(), SFM_READ, &f->info);
    if (!f->file) {
        // libsndfile's message for a file it cannot open at all is about the
        // system; for one it opened, about the contents.
        FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
        } else {
            std::fclose(probe);
            *error = "cannot read " + path + " as audio: " + sf_strerror(nullptr);
        }
        return nullptr;
    }
    if (f->info.channels < 1 || f->info.samplerate < 1) {
        *error = "cannot read " + path + " as audio: it has no channels or no sample rate";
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
    if (!f->output.create(path, error))
        return nullptr;
    f->file = sf_open(f->output.tempPath().c_str(), SFM_WRITE, &f->info);
    if (!f->file) {
        *error = "cannot write " + path + " as " + formatName(info.format) + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    sf_command(f->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return f;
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

int outputFormat(int inputFormat, int channels, int rate, const std::string& outPath)
{
    const int inMajor = inputFormat & SF_FORMAT_TYPEMASK;
    const int outMajor = majorForExtension(extensionOf(outPath));
    if (!outMajor || outMajor == inMajor)
        return inputFormat;
    const int keep = outMajor | (inputFormat & SF_FORMAT_SUBMASK);
    if (valid(keep, channels, rate))
        return keep;
    for (int sub : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_FLOAT, SF_FORMAT_VORBIS})
        if (valid(outMajor | sub, channels, rate))
            return outMajor | sub;
    return inputFormat;
}

}  // namespace renderer
