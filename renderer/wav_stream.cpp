// SPDX-License-Identifier: MIT
// Field by field as the WAV rules lay them out, little-endian.
#include "wav_stream.h"

#include <sndfile.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace renderer {

namespace {

void put(std::string* s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        s->push_back((char)((v >> (8 * i)) & 0xFF));
}

std::string le32(uint32_t v)
{
    std::string s;
    put(&s, v, 4);
    return s;
}

int bytesPerSample(int codec)
{
    switch (codec) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 1;  // 8-bit PCM, u-law, a-law
    }
}

// The WAV format tag: PCM 1, IEEE float 3, a-law 6, u-law 7.
uint32_t formatTag(int codec)
{
    switch (codec) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return 3;
    case SF_FORMAT_ALAW: return 6;
    case SF_FORMAT_ULAW: return 7;
    default: return 1;
    }
}

uint32_t channelMask(int channels)
{
    switch (channels) {
    case 1: return 0x4;  // front centre
    case 2: return 0x3;  // front left and right
    case 4: return 0x33;
    case 6: return 0x3F;
    case 8: return 0xFF;
    default: return 0;  // no speaker positions
    }
}

}  // namespace

WavHeader wavHeader(int format, int channels, int rate, long long frames)
{
    const int codec = format & SF_FORMAT_SUBMASK;
    const bool extensible = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX;
    const uint32_t bytes = (uint32_t)bytesPerSample(codec), align = bytes * (uint32_t)channels;
    const bool plain = formatTag(codec) == 1 && !extensible;
    WavHeader header;
    header.frameBytes = (int)align;
    std::string& h = header.bytes;
    h = "RIFF";
    put(&h, 0xFFFFFFFFu, 4);
    h += "WAVEfmt ";
    put(&h, extensible ? 40 : plain ? 16 : 18, 4);
    put(&h, extensible ? 0xFFFEu : formatTag(codec), 2);
    put(&h, (uint32_t)channels, 2);
    put(&h, (uint32_t)rate, 4);
    put(&h, (uint32_t)rate * align, 4);
    put(&h, align, 2);
    put(&h, bytes * 8, 2);
    if (extensible) {
        put(&h, 22, 2);
        put(&h, bytes * 8, 2);  // valid bits
        put(&h, channelMask(channels), 4);
        put(&h, formatTag(codec), 4);  // the sub-format GUID: the tag, then a fixed tail
        h += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    } else if (!plain) {
        put(&h, 0, 2);
    }
    if (!plain) {
        h += "fact";
        put(&h, 4, 4);
        header.factOffset = h.size();
        put(&h, 0xFFFFFFFFu, 4);
    }
    h += "data";
    put(&h, 0xFFFFFFFFu, 4);
    const long long data = frames * align, riff = (long long)h.size() - 8 + data + (data & 1);
    if (frames >= 0 && riff <= 0xFFFFFFFFLL) {
        header.frames = frames;
        h.replace(4, 4, le32((uint32_t)riff));
        h.replace(h.size() - 4, 4, le32((uint32_t)data));
        if (header.factOffset)
            h.replace(header.factOffset, 4, le32((uint32_t)frames));
    }
    return header;
}

bool ownWavHeader(int format, bool toStream)
{
    const int major = format & SF_FORMAT_TYPEMASK, codec = format & SF_FORMAT_SUBMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        return false;
    return toStream || (major == SF_FORMAT_WAV && (codec == SF_FORMAT_FLOAT || codec == SF_FORMAT_DOUBLE));
}

int wavBodyFormat(int format)
{
    int codec = format & SF_FORMAT_SUBMASK;
    // 8-bit WAV is unsigned.
    if (codec == SF_FORMAT_PCM_S8)
        codec = SF_FORMAT_PCM_U8;
    return SF_FORMAT_RAW | codec | SF_ENDIAN_LITTLE;
}

bool finishWavHeader(int fd, const WavHeader& header, long long dataBytes, long long frames)
{
    const auto at = [&](uint32_t v, size_t offset) {
        std::string field;
        put(&field, v, 4);
        return pwrite(fd, field.data(), 4, (off_t)offset) == 4;
    };
    const long long padded = dataBytes + (dataBytes & 1);
    const long long riff = (long long)header.bytes.size() - 8 + padded;
    if (riff > 0xFFFFFFFFLL) {
        errno = EFBIG;
        return false;
    }
    if ((dataBytes & 1) && pwrite(fd, "", 1, (off_t)(header.bytes.size() + dataBytes)) != 1)
        return false;
    return at((uint32_t)riff, 4) && at((uint32_t)dataBytes, header.bytes.size() - 4) &&
        (!header.factOffset || at((uint32_t)frames, header.factOffset));
}

bool finishWavStream(int fd, const WavHeader& header, long long dataBytes)
{
    if (header.frames < 0)
        return true;
    if (dataBytes != header.frames * header.frameBytes) {
        errno = EPROTO;
        return false;
    }
    return !(dataBytes & 1) || write(fd, "", 1) == 1;
}

}  // namespace renderer
