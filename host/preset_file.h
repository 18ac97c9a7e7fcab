// SPDX-License-Identifier: MIT
// VST3 preset files (.vstpreset): the 'VST3' header with the processor's
// class id as 32 hexadecimal digits, the chunks' bytes, then the chunk
// list ('List', count, and per chunk its id, offset and size; integers
// little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vst3.h"

namespace testhost {

// The layout, every integer little-endian: the header, then the chunks'
// bytes, then the list, whose offset the header gives.
inline constexpr size_t presetVersionAt = 4;  // 32-bit version, 1
inline constexpr size_t presetClassIdAt = 8;  // 32 hexadecimal digits
inline constexpr size_t presetClassIdSize = 32;
inline constexpr size_t presetListOffsetAt = 40;  // 64-bit offset of the list
inline constexpr size_t presetHeaderSize = 48;    // 'VST3', version, class id, list offset
inline constexpr size_t presetListCountAt = 4;    // in the list: 'List', then the 32-bit count
inline constexpr size_t presetListHeaderSize = 8;
inline constexpr size_t presetEntryOffsetAt = 4;  // in an entry: id, then the chunk's 64-bit offset
inline constexpr size_t presetEntrySizeAt = 12;   // and its 64-bit size
inline constexpr size_t presetEntrySize = 20;

struct PresetFile {
    std::string classId;                   // 32 upper-case hexadecimal digits
    std::vector<uint8_t> componentState;   // the 'Comp' chunk
    bool hasControllerState = false;       // a 'Cont' chunk was there
    std::vector<uint8_t> controllerState;  // the 'Cont' chunk
};

// The class id as preset files write it: the identifier's four 32-bit
// words, each as 8 hexadecimal digits, whatever the system's byte order
// of the identifier (plain on Linux and macOS, COM order on Windows).
std::string presetClassId(const Uid& cid, bool comLayout);

// The file's bytes: header, 'Comp', 'Cont' when there is one, the list.
std::vector<uint8_t> presetBytes(const PresetFile& preset);

// Reads the bytes of a preset file. False with the reason in *error: not a
// preset file, a version other than 1, a list that is missing, damaged or
// points outside the file, no 'Comp' chunk.
bool parsePreset(const std::vector<uint8_t>& bytes, PresetFile* out, std::string* error);

}  // namespace testhost
