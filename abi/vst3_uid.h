// SPDX-License-Identifier: MIT
// 16-byte identifiers, each defined once as four 32-bit words and laid
// out in the platform's byte order: plain (each word most significant
// byte first) on Linux and macOS, COM order on Windows (first word and
// the two halves of the second word least significant byte first).
#pragma once

#include "vst3_types.h"

struct Uid {
    char bytes[16];
};

constexpr Uid uidPlain(uint32 w0, uint32 w1, uint32 w2, uint32 w3)
{
    Uid u{};
    const uint32 w[4] = {w0, w1, w2, w3};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            u.bytes[i * 4 + j] = (char)((w[i] >> (24 - 8 * j)) & 0xFF);
    return u;
}

constexpr Uid uidCom(uint32 w0, uint32 w1, uint32 w2, uint32 w3)
{
    Uid u = uidPlain(w0, w1, w2, w3);
    const char b[8] = {u.bytes[3], u.bytes[2], u.bytes[1], u.bytes[0],
                       u.bytes[5], u.bytes[4], u.bytes[7], u.bytes[6]};
    for (int i = 0; i < 8; i++)
        u.bytes[i] = b[i];
    return u;
}

constexpr Uid uidMake(uint32 w0, uint32 w1, uint32 w2, uint32 w3)
{
#if defined(_WIN32)
    return uidCom(w0, w1, w2, w3);
#else
    return uidPlain(w0, w1, w2, w3);
#endif
}

// Whole-identifier comparison, all 16 bytes.
inline bool uidEqual(const char* a, const Uid& b)
{
    for (int i = 0; i < 16; i++)
        if (a[i] != b.bytes[i])
            return false;
    return true;
}

static_assert(sizeof(Uid) == 16);
static_assert(uidPlain(0x01020304, 0x05060708, 0, 0).bytes[0] == 0x01);
static_assert(uidCom(0x01020304, 0x05060708, 0, 0).bytes[0] == 0x04);
static_assert(uidCom(0x01020304, 0x05060708, 0, 0).bytes[4] == 0x06);
static_assert(uidCom(0x01020304, 0x05060708, 0, 0).bytes[6] == 0x08);
