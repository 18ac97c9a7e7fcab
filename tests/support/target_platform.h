// SPDX-License-Identifier: MIT
// What a host sees differently on the system the module files were built
// for: the byte order of 16-byte identifiers and the values of the failure
// result codes. The module set a suite is built with names the system
// (IIR1_TARGET_LINUX, IIR1_TARGET_WINDOWS or IIR1_TARGET_MACOS). The values
// are written out here, not taken from the interface layer, so that a
// wrong constant there fails the build of the suites.
#pragma once

#include "vst3.h"

namespace target {

#if defined(IIR1_TARGET_WINDOWS)
inline constexpr bool isWindows = true;
// COM order: the first word and the two halves of the second word least
// significant byte first.
inline constexpr bool comByteOrder = true;
inline constexpr tresult noInterface = (tresult)0x80004002u;
inline constexpr tresult invalidArgument = (tresult)0x80070057u;
inline constexpr tresult notImplemented = (tresult)0x80004001u;
inline constexpr tresult outOfMemory = (tresult)0x8007000Eu;
inline constexpr unsigned char iComponentBytes[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#elif defined(IIR1_TARGET_LINUX) || defined(IIR1_TARGET_MACOS)
inline constexpr bool isWindows = false;
// Plain order: every word most significant byte first.
inline constexpr bool comByteOrder = false;
inline constexpr tresult noInterface = -1;
inline constexpr tresult invalidArgument = 2;
inline constexpr tresult notImplemented = 3;
inline constexpr tresult outOfMemory = 6;
inline constexpr unsigned char iComponentBytes[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#else
#error "a module suite is built for one module set: link an iir1_modules_* target"
#endif
// The same on every system.
inline constexpr tresult resultOk = 0;
inline constexpr tresult resultFalse = 1;

// The identifier with the first eight bytes in the other byte order; the
// swap is its own inverse.
constexpr Uid otherOrder(const Uid& u)
{
    Uid s = u;
    const int from[8] = {3, 2, 1, 0, 5, 4, 7, 6};
    for (int i = 0; i < 8; i++)
        s.bytes[i] = u.bytes[from[i]];
    return s;
}

// An identifier written as four 32-bit words, laid out as this system's
// hosts pass it: the interface layer's layout for the target system, not
// the one it picks for the compiler's; iComponentBytes above checks it.
constexpr Uid uid(uint32 w0, uint32 w1, uint32 w2, uint32 w3)
{
    return comByteOrder ? uidCom(w0, w1, w2, w3) : uidPlain(w0, w1, w2, w3);
}

constexpr bool sameUid(const Uid& a, const Uid& b)
{
    for (int i = 0; i < 16; i++)
        if (a.bytes[i] != b.bytes[i])
            return false;
    return true;
}

// The interface layer the suites are compiled with speaks this system's
// language, so every check against its constants checks the module for it.
static_assert(kNoInterface == noInterface && kInvalidArgument == invalidArgument &&
              kNotImplemented == notImplemented && kOutOfMemory == outOfMemory);
static_assert(kResultOk == resultOk && kResultFalse == resultFalse);
constexpr bool hasBytes(const Uid& u, const unsigned char (&bytes)[16])
{
    for (int i = 0; i < 16; i++)
        if ((unsigned char)u.bytes[i] != bytes[i])
            return false;
    return true;
}
static_assert(hasBytes(uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802), iComponentBytes));
static_assert(!hasBytes(otherOrder(uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)), iComponentBytes));
static_assert(sameUid(iidFUnknown, uid(0x00000000, 0x00000000, 0xC0000000, 0x00000046)));
static_assert(sameUid(iidIPluginBase, uid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625)));
static_assert(sameUid(iidIPluginFactory, uid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F)));
static_assert(sameUid(iidIPluginFactory2, uid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB)));
static_assert(sameUid(iidIPluginFactory3, uid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931)));
static_assert(sameUid(iidIComponent, uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)));
static_assert(sameUid(iidIAudioProcessor, uid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D)));
static_assert(sameUid(iidIProcessContextRequirements, uid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0)));
static_assert(sameUid(iidIEditController, uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E)));
static_assert(sameUid(iidIMidiMapping, uid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5)));

}  // namespace target
