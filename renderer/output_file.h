// SPDX-License-Identifier: MIT
// An output written as what its path names. A regular file (or a new one)
// is written under a temporary name beside it and takes its place only
// when complete, so a failed or interrupted run leaves no truncated file
// and never destroys an existing one: renamed over it when the new file
// can carry its mode and owner and it has one link, else copied into it
// (the same inode, links, owner and mode). A device, FIFO, socket or an
// open descriptor (/dev/stdout, /dev/fd/N) is written in place as a
// stream. A symbolic link is followed and stays.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace renderer {

enum class OutputKind {
    Replace,    // the temporary file is renamed over the target
    WriteBack,  // the temporary file is copied into the target's inode
    Stream,     // written in place through streamFd(), in order
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the output for target ("-": standard output): a stream,
    // or the empty temporary file beside the file it names (through
    // symbolic links) with the target's permissions and owner if it
    // exists. A stream only where streams are taken, else refused. False
    // with the reason in *error.
    bool create(const std::string& target, std::string* error, bool streamsTaken = false);
    OutputKind kind() const { return kind_; }
    const std::string& tempPath() const { return temp_; }  // empty for a stream
    int streamFd() const { return streamFd_; }             // -1 unless a stream
    const std::string& target() const { return target_; }  // the links followed
    // Puts the complete temporary file in the target's place, or closes the
    // stream. False with the reason (the temporary file is then removed,
    // unless the target was already changed: the reason then names it).
    bool commit(std::string* error);
    // Removes the temporary file now.
    void discard();

private:
    bool createTemporary(const std::string& target, std::string* error);
    bool writeBack(std::string* error);

    OutputKind kind_ = OutputKind::Replace;
    std::string target_, temp_;
    int slot_ = -1;      // in the signal handler's list
    int streamFd_ = -1;  // the stream written
    bool ownsStream_ = false;
    int targetFd_ = -1;  // WriteBack: the target, open since create
};

// Whether OUT is written as a stream: "-", an open descriptor's name, or a
// path that leads to a device, FIFO or socket.
bool isStreamOutput(const std::string& path);
// Whether OUT is this process's standard output ("-", /dev/stdout,
// /dev/fd/1), where the summary then must not go.
bool isStandardOutput(const std::string& path);

// Writes a text file as an OutputFile does: print writes the contents to
// the temporary file (or the stream), which replaces path only when all
// of it was written. False with the reason in *error.
bool writeTextFile(const std::string& path, const std::function<void(FILE*)>& print, std::string* error);

// On SIGINT, SIGTERM and SIGHUP: remove the temporary file being written,
// say so in one line, then end by the same signal (status 128 + its number
// in the shell).
void removeTemporaryFilesOnSignals();
// Whether a progress bar holds the terminal's line, which the message
// after a signal then clears first.
void setProgressShown(bool shown);

// Writes all n bytes of data at offset at of fd, again after an
// interruption or a short write. False with errno set (EIO where the
// file took nothing).
bool writeAllAt(int fd, const char* data, size_t n, long long at);

}  // namespace renderer
