// Audio files through libsndfile: opening with clear reasons for failure,
// naming formats, and choosing the output format.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

#include "output_file.h"

namespace renderer {

struct SoundFile {
    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    // Closes the file, and renames a written one over its path. False if
    // libsndfile reports an error while finishing it or the rename fails.
    bool close(std::string* error);

    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::string path;
    OutputFile output;  // where a written file is until it is closed
};

// Opens an existing audio file for reading; null with the reason in *error.
std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error);
// Opens path (which may exist) for writing in the format, rate and channel
// count of info, through a temporary file beside it that takes its place
// when closed; samples beyond full scale are clipped in integer formats.
std::unique_ptr<SoundFile> openForWriting(const std::string& path, const SF_INFO& info, std::string* error);

// "WAV (Microsoft), 32 bit float", from libsndfile's own names.
std::string formatName(int format);
// Whether the format stores integers, which clip at full scale.
bool isIntegerFormat(int format);

// The output's format: the input's, unless out's extension names another
// container, which then gets the input's encoding if it can hold it, or
// the first of 24-bit PCM, 16-bit PCM, float and Vorbis that it can.
int outputFormat(int inputFormat, int channels, int sampleRate, const std::string& outPath);

}  // namespace renderer
