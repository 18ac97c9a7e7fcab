// SPDX-License-Identifier: MIT
// Reading checks every offset and size against the file before it reads,
// so a damaged file is refused, never read past its end.
#include "preset_file.h"

#include <cstdio>
#include <cstring>

namespace testhost {

namespace {

// Turns a preset in memory into the bytes of a preset file and back. presetBytes writes front to
// back and patches the list's offset into the header once the chunks are in place. parsePreset
// reads the header, then the list, then the chunks it names, stopping at the first failed check.
// put and get move integers lowest byte first on any machine; get checks no bounds, so its caller
// must have proved the range.
void put(std::vector<uint8_t>* out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out->push_back((uint8_t)(v >> (8 * i)));
}

uint64_t get(const std::vector<uint8_t>& in, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (uint64_t)in[at + i] << (8 * i);
    return v;
}

void putId(std::vector<uint8_t>* out, const char* id)
{
    for (int i = 0; i < 4; i++)
        out->push_back((uint8_t)id[i]);
}

}  // namespace

std::string presetClassId(const Uid& cid, bool comLayout)
{
    const auto byte = [&](int i) { return (uint32)(uint8_t)cid.bytes[i]; };
    uint32 words[4];
    for (int w = 0; w < 4; w++)
        words[w] = byte(4 * w) << 24 | byte(4 * w + 1) << 16 | byte(4 * w + 2) << 8 | byte(4 * w + 3);
    // COM order stores the first 32-bit field and the two 16-bit fields after it lowest byte
    // first, so bytes 33 22 11 00 55 44 77 66 give 00112233 44556677. The last eight bytes read
    // the same in both layouts.
    if (comLayout) {
        words[0] = byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
        words[1] = byte(5) << 24 | byte(4) << 16 | byte(7) << 8 | byte(6);
    }
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", words[0], words[1], words[2], words[3]);
    return text;
}

std::vector<uint8_t> presetBytes(const PresetFile& p)
{
    std::vector<uint8_t> out;
    putId(&out, "VST3");
    put(&out, 1, 4);
    // Pads a short id with '0' and cuts a long one, since the header's size is fixed.
    for (size_t i = 0; i < presetClassIdSize; i++)
        out.push_back(i < p.classId.size() ? (uint8_t)p.classId[i] : (uint8_t)'0');
    put(&out, 0, 8);  // the list's offset, filled in below

    struct Entry {
        const char* id;
        size_t offset, size;
    };
    std::vector<Entry> entries;
    // The offset is taken before the chunk is appended. With 10 and 6 bytes of state, 'Comp'
    // starts at 48, 'Cont' at 58 and the list at 64.
    entries.push_back({"Comp", out.size(), p.componentState.size()});
    out.insert(out.end(), p.componentState.begin(), p.componentState.end());
    if (p.hasControllerState) {
        entries.push_back({"Cont", out.size(), p.controllerState.size()});
        out.insert(out.end(), p.controllerState.begin(), p.controllerState.end());
    }
    const size_t list = out.size();
    for (int i = 0; i < 8; i++)
        out[presetListOffsetAt + i] = (uint8_t)((uint64_t)list >> (8 * i));
    putId(&out, "List");
    put(&out, entries.size(), 4);
    for (const Entry& e : entries) {
        putId(&out, e.id);
        put(&out, e.offset, 8);
        put(&out, e.size, 8);
    }
    return out;
}

bool parsePreset(const std::vector<uint8_t>& in, PresetFile* out, std::string* error)
{
    if (in.size() < presetHeaderSize || std::memcmp(in.data(), "VST3", 4) != 0) {
        *error = "not a VST3 preset file (no 'VST3' header)";
        return false;
    }
    if (get(in, presetVersionAt, 4) != 1) {
        *error = "a preset file of version " + std::to_string(get(in, presetVersionAt, 4)) + ", not 1";
        return false;
    }
    out->classId.assign((const char*)in.data() + presetClassIdAt, presetClassIdSize);
    // strchr also finds the terminating zero of the digit string, so a zero byte needs its own
    // test.
    for (char c : out->classId)
        if (!std::strchr("0123456789ABCDEFabcdef", c) || c == 0) {
            *error = "the class id in its header is not 32 hexadecimal digits";
            return false;
        }
    const uint64_t list = get(in, presetListOffsetAt, 8);
    // The order matters: list must be within the file before the subtraction, or the unsigned
    // result would wrap.
    if (list < presetHeaderSize || list > in.size() || in.size() - list < presetListHeaderSize ||
        std::memcmp(in.data() + list, "List", 4) != 0) {
        *error = "its chunk list is missing or damaged (no 'List' at the offset the header gives)";
        return false;
    }
    const uint64_t count = get(in, list + presetListCountAt, 4);
    if (count > (in.size() - list - presetListHeaderSize) / presetEntrySize) {
        *error = "its chunk list is damaged (" + std::to_string(count) + " entries do not fit in the file)";
        return false;
    }
    bool component = false;
    // On a false return *out may be partly filled. Without a 'Cont' chunk controllerState keeps
    // what it held, so go by this flag.
    out->hasControllerState = false;
    for (uint64_t i = 0; i < count; i++) {
        const size_t at = list + presetListHeaderSize + i * presetEntrySize;
        const std::string id((const char*)in.data() + at, 4);
        const uint64_t offset = get(in, at + presetEntryOffsetAt, 8),
                       size = get(in, at + presetEntrySizeAt, 8);
        // Comparing size with list - offset avoids the sum offset + size, which could wrap for
        // huge values. It also bounds the allocation below by the file's size.
        if (offset < presetHeaderSize || offset > list || size > list - offset) {
            *error = "its '" + id + "' chunk lies outside the file's data (offset " + std::to_string(offset) +
                ", " + std::to_string(size) + " bytes)";
            return false;
        }
        std::vector<uint8_t> bytes(size);
        if (size)
            std::memcpy(bytes.data(), in.data() + offset, size);
        // Other ids are skipped once their range is checked; of repeated ids the last one wins.
        if (id == "Comp") {
            out->componentState = std::move(bytes);
            component = true;
        } else if (id == "Cont") {
            out->controllerState = std::move(bytes);
            out->hasControllerState = true;
        }
    }
    if (!component) {
        *error = "it holds no component state (no 'Comp' chunk)";
        return false;
    }
    return true;
}

}  // namespace testhost
