// SPDX-License-Identifier: MIT
// A record the host hands the plug-in to fill, with guard bytes on both
// sides: a slot may write the record and nothing around it, and a slot
// that fails writes nothing at all.
#pragma once

#include <cstdint>
#include <cstring>

namespace fuzzhost {

template <class T>
class Guarded {
public:
    static constexpr size_t guardBytes = 64;
    static constexpr uint8_t fill = 0xA5;

    Guarded() { std::memset(bytes_, fill, sizeof bytes_); }
    T* get() { return reinterpret_cast<T*>(bytes_ + guardBytes); }
    const T& value() const { return *reinterpret_cast<const T*>(bytes_ + guardBytes); }
    // The guards around the record hold their fill.
    bool guardsIntact() const { return filled(0, guardBytes) && filled(guardBytes + sizeof(T), guardBytes); }
    // Nothing was written, the record included.
    bool untouched() const { return filled(0, sizeof bytes_); }

private:
    bool filled(size_t from, size_t count) const
    {
        for (size_t i = from; i < from + count; i++)
            if (bytes_[i] != fill)
                return false;
        return true;
    }
    alignas(16) uint8_t bytes_[guardBytes + sizeof(T) + guardBytes];
};

}  // namespace fuzzhost
