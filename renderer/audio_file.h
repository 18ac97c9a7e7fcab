// SPDX-License-Identifier: MIT
// Audio files through libsndfile: opening with clear reasons for failure,
// and standard input and output for "-".
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "buffered_writer.h"
#include "output_file.h"
#include "wav_stream.h"

namespace renderer {

// "-" as a file: standard input to read, standard output to write.
inline bool isStandardStream(const std::string& path) { return path == "-"; }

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
    OutputFile output;                       // where a written file is until it is closed
    std::unique_ptr<BufferedWriter> writer;  // the temporary file's writes, gathered
    std::vector<char> memory;                // a file read whole from a pipe
    long long memoryPosition = 0;            // libsndfile's position in it
    // A WAV whose header is written here (see wav_stream.h), and the
    // samples after it through libsndfile's virtual I/O.
    bool ownHeader = false;
    int fd = -1;
    bool stream = false;  // standard output: the lengths stay at their largest
    WavHeader header;
    long long bodyBytes = 0;
};

// Opens an existing audio file, or standard input for "-", for reading;
// null with the reason in *error.
std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error);
// Opens path (which may exist) for writing in the format, rate and channel
// count of info, through a temporary file beside it (beside the file a
// symbolic link points to) that takes its place when closed; "-" writes
// standard output (WAV with its lengths at their largest).
std::unique_ptr<SoundFile> openForWriting(const std::string& path, const SF_INFO& info, std::string* error);

// Whether the header gives the length: not for a pipe libsndfile cannot
// tell the length of, nor for a WAV stream's data length of 0xFFFFFFFF.
bool lengthPromised(const SoundFile& file);

// The frames a file's header promised, when libsndfile found the file
// shorter and read only what is there; otherwise info.frames.
long long declaredFrames(const SoundFile& file);

// Whether the format stores integers, which clip at full scale.
bool isIntegerFormat(int format);

}  // namespace renderer
