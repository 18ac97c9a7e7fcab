// SPDX-License-Identifier: MIT
// Field by field as the WAV rules lay them out, little-endian, and as AU
// lays them out, big-endian.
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

std::string be32(uint32_t v)
{
    std::string s;
    for (int i = 3; i >= 0; i--)
        s.push_back((char)((v >> (8 * i)) & 0xFF));
    return s;
}

// The AU encoding number: u-law 1, 8- to 32-bit PCM 2 to 5, float 6,
// double 7, the G.72x ADPCMs 23, 25 and 26, a-law 27; 0 for none of them.
uint32_t auEncoding(int codec)
{
    switch (codec) {
    case SF_FORMAT_G721_32: return 23;
    case SF_FORMAT_G723_24: return 25;
    case SF_FORMAT_G723_40: return 26;
    case SF_FORMAT_ULAW: return 1;
    case SF_FORMAT_PCM_S8: return 2;
    case SF_FORMAT_PCM_16: return 3;
    case SF_FORMAT_PCM_24: return 4;
    case SF_FORMAT_PCM_32: return 5;
    case SF_FORMAT_FLOAT: return 6;
    case SF_FORMAT_DOUBLE: return 7;
    case SF_FORMAT_ALAW: return 27;
    default: return 0;
    }
}

bool isAu(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AU; }

// libsndfile encodes ADPCM only inside its own container.
bool isAdpcm(int codec)
{
    return codec == SF_FORMAT_G721_32 || codec == SF_FORMAT_G723_24 || codec == SF_FORMAT_G723_40;
}

// The size of libsndfile's own AU header, which has no annotation field.
constexpr size_t libsndfileAuHeader = 24;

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

OwnHeader wavHeader(int format, int channels, int rate, long long frames)
{
    const int codec = format & SF_FORMAT_SUBMASK;
    const bool extensible = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX;
    const uint32_t bytes = (uint32_t)bytesPerSample(codec), align = bytes * (uint32_t)channels;
    const bool plain = formatTag(codec) == 1 && !extensible;
    OwnHeader header;
    header.riffOffset = 4;
    header.padsOddData = true;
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
    header.dataOffset = h.size();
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

OwnHeader auHeader(int format, int channels, int rate, long long frames)
{
    const int codec = format & SF_FORMAT_SUBMASK;
    OwnHeader header;
    header.bigEndian = true;
    header.dataOffset = 8;
    // ADPCM's length is known only once encoded.
    header.frameBytes = isAdpcm(codec) ? 0 : bytesPerSample(codec) * channels;
    if (isAdpcm(codec))
        header.droppedBytes = libsndfileAuHeader;
    const long long data = frames * header.frameBytes;
    // 0xFFFFFFFF is AU's "length not known", so the longest known is one less.
    const bool known = frames >= 0 && header.frameBytes && data < 0xFFFFFFFFLL;
    if (known)
        header.frames = frames;
    header.bytes = ".snd" + be32(28) + be32(known ? (uint32_t)data : 0xFFFFFFFFu) + be32(auEncoding(codec)) +
        be32((uint32_t)rate) + be32((uint32_t)channels) + std::string(4, '\0');
    return header;
}

OwnHeader ownHeader(int format, int channels, int rate, long long frames)
{
    return isAu(format) ? auHeader(format, channels, rate, frames)
                        : wavHeader(format, channels, rate, frames);
}

bool writesOwnHeader(int format, bool toStream)
{
    const int major = format & SF_FORMAT_TYPEMASK, codec = format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_AU)
        return auEncoding(codec) != 0;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        return false;
    return toStream || (major == SF_FORMAT_WAV && (codec == SF_FORMAT_FLOAT || codec == SF_FORMAT_DOUBLE));
}

int bodyFormat(int format)
{
    int codec = format & SF_FORMAT_SUBMASK;
    if (isAu(format))
        return (isAdpcm(codec) ? SF_FORMAT_AU : SF_FORMAT_RAW | SF_ENDIAN_BIG) | codec;
    // 8-bit WAV is unsigned.
    if (codec == SF_FORMAT_PCM_S8)
        codec = SF_FORMAT_PCM_U8;
    return SF_FORMAT_RAW | codec | SF_ENDIAN_LITTLE;
}

bool finishOwnHeader(int fd, const OwnHeader& header, long long dataBytes, long long frames)
{
    const auto at = [&](uint32_t v, size_t offset) {
        const std::string field = header.bigEndian ? be32(v) : le32(v);
        return pwrite(fd, field.data(), 4, (off_t)offset) == 4;
    };
    const bool pad = header.padsOddData && (dataBytes & 1);
    const long long riff = (long long)header.bytes.size() - 8 + dataBytes + pad;
    // WAV: the RIFF length must fit; AU: the data length must stay below
    // 0xFFFFFFFF, its "length not known".
    if (header.riffOffset ? riff > 0xFFFFFFFFLL : dataBytes >= 0xFFFFFFFFLL) {
        errno = EFBIG;
        return false;
    }
    if (pad && pwrite(fd, "", 1, (off_t)(header.bytes.size() + dataBytes)) != 1)
        return false;
    return (!header.riffOffset || at((uint32_t)riff, header.riffOffset)) &&
        at((uint32_t)dataBytes, header.dataOffset) &&
        (!header.factOffset || at((uint32_t)frames, header.factOffset));
}

bool finishOwnStream(int fd, const OwnHeader& header, long long dataBytes)
{
    if (header.frames < 0)
        return true;
    if (dataBytes != header.frames * header.frameBytes) {
        errno = EPROTO;
        return false;
    }
    return !header.padsOddData || !(dataBytes & 1) || write(fd, "", 1) == 1;
}

}  // namespace renderer
