// SPDX-License-Identifier: MIT
// A host stream over memory with faults that can be switched on, for
// state save and load tests.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3.h"

namespace testhost {

struct MemoryStreamFaults {
    bool failRead = false;     // read returns kResultFalse, nothing read
    bool failWrite = false;    // write returns kResultFalse, nothing written
    bool failSeek = false;     // seek returns kResultFalse, position unchanged
    bool failTell = false;     // tell returns kResultFalse
    int32 readChunk = -1;      // at most this many bytes per read call (-1: no limit)
    int64 writeCapacity = -1;  // bytes accepted in total; later writes short (-1: no limit)
    bool nullCountsOk = true;  // accept null numBytesRead/numBytesWritten
};

class MemoryStream {
public:
    MemoryStream();
    explicit MemoryStream(std::vector<uint8_t> contents);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // The interface pointer handed to the plug-in.
    IBStream* stream() { return &iface_.iface; }

    std::vector<uint8_t>& data() { return data_; }
    int64 position() const { return pos_; }
    void setPosition(int64 pos) { pos_ = pos; }
    // Leaves the position at the end, as a host that just wrote the data would.
    void seekToEnd() { pos_ = (int64)data_.size(); }
    MemoryStreamFaults faults;

    // Calls seen, and the reference count the plug-in left (starts at 1).
    // addRefs counts successful queries too, as each adds a reference.
    int reads = 0, writes = 0, seeks = 0, tells = 0;
    int addRefs = 0, releases = 0;
    uint32 refCount = 1;
    int64 bytesWritten = 0;  // accepted so far, against writeCapacity

    static MemoryStream* from(IBStream* s);

private:
    struct {
        IBStream iface;  // first: the address the plug-in gets
        MemoryStream* owner;
    } iface_;
    std::vector<uint8_t> data_;
    int64 pos_ = 0;
};

}  // namespace testhost
