// SPDX-License-Identifier: MIT
// Audio files through libsndfile: opening with clear reasons for failure,
// and standard input and output for "-".
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "buffered_writer.h"
#include "flac_writer.h"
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
    // A WAV or AU whose header is written here (see wav_stream.h), and the
    // samples after it through libsndfile's virtual I/O.
    bool ownHeader = false;
    int fd = -1;
    bool stream = false;  // standard output: the lengths stay at their largest
    OwnHeader header;
    long long bodyBytes = 0;     // the samples' bytes written after the header
    long long bodyPosition = 0;  // libsndfile's position (its own header included)
    // What is written: the format asked for, or RF64 for a WAV past 4 GiB
    // (after close: the plain WAV libsndfile wrote instead, if it fitted).
    int format = 0;
    long long dataLimit = 0;  // bytes the container holds; 0: no limit
    long long framesWritten = 0;
    // Counts frames about to be written: false with the reason once they
    // pass what the container holds (the file is then not kept).
    bool roomFor(long long frames, std::string* error);
    // FLAC that libFLAC encodes here, in place of file (last, so that it
    // finishes before the writer it writes into goes).
    std::unique_ptr<FlacWriter> flac;
};

// Opens an existing audio file, or standard input for "-", for reading;
// null with the reason in *error. raw: the rate, channels and raw format
// of headerless PCM (null: the file's header says).
std::unique_ptr<SoundFile> openForReading(const std::string& path, std::string* error,
                                          const SF_INFO* raw = nullptr);
// Opens path (which may exist) for writing in the format, rate and channel
// count of info, as OutputFile writes it: through a temporary file beside
// it (beside the file a symbolic link points to) that takes its place
// when closed, or as a stream for "-" (standard output), a device, FIFO,
// socket or descriptor. info.frames: the frames that will be written,
// negative when not known; a WAV stream gives them in its header where
// framesExact (a lossy decoder's count is near, not exact) (else
// its lengths are at their largest); a file follows the size rule
// (fitToLength: RF64, or refused before anything is written).
// directFlac: FLAC that FlacWriter handles is encoded by it (flac) into a
// file or a pipe or socket, the same bytes as libsndfile's; else file.
std::unique_ptr<SoundFile> openForWriting(const std::string& path, const SF_INFO& info, std::string* error,
                                          bool framesExact = true, bool directFlac = false);

// Whether the header gives the length: not for a pipe libsndfile cannot
// tell the length of, nor for a WAV whose data length is a mark for a
// stream of unknown length (isUnknownLengthMark), nor for an AU whose data
// length is 0xFFFFFFFF, its mark for one.
bool lengthPromised(const SoundFile& file);
// Whether a WAV data length is a writer's mark for "until the end of the
// stream": 0xFFFFFFFF, or sox's 0x7FFFF000 rounded down to whole frames.
bool isUnknownLengthMark(long long dataBytes, int frameBytes);
// Whether the frames read will be info.frames, to be given in the
// header of an output written as a stream.
bool framesKnownBeforehand(const SoundFile& file);

// The frames a file's header promised, when libsndfile found the file
// shorter and read only what is there; otherwise info.frames.
long long declaredFrames(const SoundFile& file);

// Whether the format stores integers, which clip at full scale.
bool isIntegerFormat(int format);

}  // namespace renderer
