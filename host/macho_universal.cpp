// SPDX-License-Identifier: MIT
// The universal header: magic, slice count, then per slice its CPU type
// and subtype, file offset, size and alignment (32-bit fields, or 64-bit
// offset and size after FAT_MAGIC_64), all big-endian.
#include "macho_universal.h"

#include <stdio.h>

namespace testhost {

namespace {

// The capability bits of a CPU subtype (the top byte) say nothing of the code.
constexpr uint32_t subtypeMask = 0x00FFFFFF;

constexpr uint32_t fatMagic = 0xCAFEBABE;
constexpr uint32_t fatMagic64 = 0xCAFEBABF;
// Apple's tools write a handful; a Java class file shares the magic and
// has its version where the count would be (45 or more).
constexpr uint32_t mostSlices = 16;

uint32_t big32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

uint64_t big64(const uint8_t* p) { return (uint64_t)big32(p) << 32 | big32(p + 4); }

}  // namespace

std::string machoCpuName(uint32_t cpu, uint32_t subtype)
{
    if (cpu == machoCpuX86_64)
        return "x86-64";
    if (cpu == machoCpuArm64)
        return (subtype & subtypeMask) == machoSubtypeArm64e ? "arm64e" : "arm64";
    char text[16];
    snprintf(text, sizeof text, "0x%x", cpu);
    return text;
}

bool machoRunsOn(uint32_t cpu, uint32_t subtype, uint32_t hostCpu)
{
    return cpu == hostCpu && !(cpu == machoCpuArm64 && (subtype & subtypeMask) == machoSubtypeArm64e);
}

bool machoIsUniversal(const std::vector<uint8_t>& file)
{
    return file.size() >= 4 && (big32(file.data()) == fatMagic || big32(file.data()) == fatMagic64);
}

bool machoTakeSlice(std::vector<uint8_t>& file, uint32_t cpu, std::string* error)
{
    const bool wide = big32(file.data()) == fatMagic64;
    const size_t entrySize = wide ? 32 : 20;
    if (file.size() < 8) {
        *error = "universal header cut short (truncated?)";
        return false;
    }
    uint32_t count = big32(file.data() + 4);
    if (count == 0 || count > mostSlices) {
        *error = "universal header with " + std::to_string(count) + " slices";
        return false;
    }
    if (file.size() < 8 + count * entrySize) {
        *error = "universal header cut short (truncated?)";
        return false;
    }
    std::string found;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* e = file.data() + 8 + i * entrySize;
        uint32_t sliceCpu = big32(e), subtype = big32(e + 4);
        uint64_t offset = wide ? big64(e + 8) : big32(e + 8);
        uint64_t size = wide ? big64(e + 16) : big32(e + 12);
        found += (found.empty() ? "" : ", ") + machoCpuName(sliceCpu, subtype);
        if (!machoRunsOn(sliceCpu, subtype, cpu))
            continue;
        if (offset < 8 + count * entrySize || offset > file.size() || size > file.size() - offset) {
            *error = "the " + machoCpuName(cpu) + " slice lies beyond the end of the file (truncated?)";
            return false;
        }
        file = std::vector<uint8_t>(file.begin() + (long)offset, file.begin() + (long)(offset + size));
        return true;
    }
    *error = "universal file with slices for " + found + ", none for " + machoCpuName(cpu);
    return false;
}

}  // namespace testhost
