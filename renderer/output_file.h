// SPDX-License-Identifier: MIT
// An output written under a temporary name beside its target and renamed
// over it only when complete, so a failed or interrupted run leaves no
// truncated file and never destroys an existing one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace renderer {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the empty temporary file beside target (beside the file it
    // leads to if it is a symbolic link), with the target's permissions if
    // it exists. False with the reason in *error.
    bool create(const std::string& target, std::string* error);
    const std::string& tempPath() const { return temp_; }
    const std::string& target() const { return target_; }  // the links followed
    // Renames the temporary file over the target.
    bool commit(std::string* error);
    // Removes the temporary file now.
    void discard();

private:
    std::string target_, temp_;
    int slot_ = -1;  // in the signal handler's list
};

// Writes a text file as an OutputFile does: print writes the contents to
// the temporary file, which replaces path only when all of it was written.
// False with the reason in *error.
bool writeTextFile(const std::string& path, const std::function<void(FILE*)>& print, std::string* error);

// On SIGINT, SIGTERM and SIGHUP: remove the temporary file being written,
// say so in one line, then end by the same signal (status 128 + its number
// in the shell).
void removeTemporaryFilesOnSignals();
// Whether a progress bar holds the terminal's line, which the message
// after a signal then clears first.
void setProgressShown(bool shown);

}  // namespace renderer
