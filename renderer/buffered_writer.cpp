// SPDX-License-Identifier: MIT
// Only writes that follow one another are gathered; a seek (libsndfile
// going back to fill in a header) or a read writes out what is gathered
// first, so the file is always what libsndfile wrote where it wrote it.
#include "buffered_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "output_file.h"

namespace renderer {

namespace {

constexpr size_t gatherBytes = 64 * 1024;

BufferedWriter* self(void* user) { return (BufferedWriter*)user; }

}  // namespace

BufferedWriter::~BufferedWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool BufferedWriter::open(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return false;
    size_ = st.st_size;
    gathered_.reserve(gatherBytes);
    return true;
}

bool BufferedWriter::flush()
{
    if (!writeAllAt(fd_, gathered_.data(), gathered_.size(), gatheredAt_)) {
        failed_ = errno;
        gathered_.clear();
        return false;
    }
    size_ = std::max<long long>(size_, gatheredAt_ + (long long)gathered_.size());
    gathered_.clear();
    return true;
}

sf_count_t BufferedWriter::length()
{
    return std::max<long long>(size_, gatheredAt_ + (long long)gathered_.size());
}

sf_count_t BufferedWriter::seek(sf_count_t offset, int whence)
{
    const long long to = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : length()) + offset;
    if (to < 0)
        return -1;
    if (to != position_ && !flush())
        return -1;
    return position_ = to;
}

sf_count_t BufferedWriter::read(void* to, sf_count_t count)
{
    if (!flush())
        return 0;
    const ssize_t n = pread(fd_, to, (size_t)count, position_);
    if (n <= 0)
        return 0;
    position_ += n;
    return n;
}

sf_count_t BufferedWriter::write(const void* from, sf_count_t count)
{
    if (failed_)
        return 0;
    if (gathered_.empty())
        gatheredAt_ = position_;
    else if (position_ != gatheredAt_ + (long long)gathered_.size() && !flush())
        return 0;
    if (gathered_.empty())
        gatheredAt_ = position_;
    if ((size_t)count >= gatherBytes)
        return writeThrough(from, count);
    const char* bytes = (const char*)from;
    gathered_.insert(gathered_.end(), bytes, bytes + count);
    position_ += count;
    if (gathered_.size() >= gatherBytes && !flush())
        return 0;
    return count;
}

// A write as large as a gathering goes out as it is, after what was
// gathered before it: copying it first would only cost.
sf_count_t BufferedWriter::writeThrough(const void* from, sf_count_t count)
{
    if (!gathered_.empty() && !flush())
        return 0;
    if (!writeAllAt(fd_, (const char*)from, (size_t)count, position_)) {
        failed_ = errno;
        return 0;
    }
    position_ += count;
    size_ = std::max<long long>(size_, position_);
    return count;
}

bool BufferedWriter::finish()
{
    const bool written = flush() && fsync(fd_) == 0;
    const int why = failed_ ? failed_ : errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || failed_)
        errno = why;
    return written && closed && !failed_;
}

SF_VIRTUAL_IO BufferedWriter::callbacks()
{
    SF_VIRTUAL_IO io;
    io.get_filelen = [](void* user) { return self(user)->length(); };
    io.seek = [](sf_count_t offset, int whence, void* user) { return self(user)->seek(offset, whence); };
    io.read = [](void* to, sf_count_t count, void* user) { return self(user)->read(to, count); };
    io.write = [](const void* from, sf_count_t count, void* user) { return self(user)->write(from, count); };
    io.tell = [](void* user) { return (sf_count_t)self(user)->position_; };
    return io;
}

}  // namespace renderer
