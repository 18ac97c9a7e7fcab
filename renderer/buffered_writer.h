// SPDX-License-Identifier: MIT
// A file libsndfile writes through its virtual I/O, gathered into 64 kB
// writes: libsndfile writes what it encodes in pieces of 8 kB, and a
// system call per piece costs more than the copy. Larger writes (raw
// bytes a chunk at a time) go out as they come.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace renderer {

class BufferedWriter {
public:
    BufferedWriter() = default;
    ~BufferedWriter();
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Opens the existing (empty) file at path. False with errno set.
    bool open(const std::string& path);
    // The callbacks for sf_open_virtual, with this writer as their user data.
    static SF_VIRTUAL_IO callbacks();
    // Writes what is gathered, waits until the file is on disk (as
    // sf_write_sync does for a file libsndfile opens itself) and closes
    // it. False with errno set if any write failed.
    bool finish();

private:
    bool flush();
    sf_count_t length();
    sf_count_t seek(sf_count_t offset, int whence);
    sf_count_t read(void* to, sf_count_t count);
    sf_count_t write(const void* from, sf_count_t count);
    sf_count_t writeThrough(const void* from, sf_count_t count);

    int fd_ = -1;
    std::vector<char> gathered_;
    long long gatheredAt_ = 0;  // the file offset of gathered_[0]
    long long position_ = 0;    // libsndfile's
    long long size_ = 0;        // of the file, without what is gathered
    int failed_ = 0;            // errno of a write that failed
};

}  // namespace renderer
