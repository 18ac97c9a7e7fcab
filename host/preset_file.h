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
