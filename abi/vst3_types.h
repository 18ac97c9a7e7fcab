// SPDX-License-Identifier: MIT
// Scalar types, result codes and constants of the VST3 binary interface.
// Written from the published binary facts; no vendor header is used.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef int64_t int64;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef uint64_t uint64;

typedef int32 tresult;
typedef uint8 TBool;
typedef char char8;
typedef char16_t char16;
typedef char16 TChar;
typedef TChar String128[128];
typedef char TUID[16];
typedef const char* FIDString;

typedef uint32 ParamID;
typedef double ParamValue;
typedef double SampleRate;
typedef float Sample32;
typedef double Sample64;
typedef int32 MediaType;
typedef int32 BusDirection;
typedef int32 BusType;
typedef int32 IoMode;
typedef int32 UnitID;
typedef uint64 SpeakerArrangement;
typedef int16 CtrlNumber;

// Result codes: plain values on Linux and macOS, COM values on Windows.
// kResultOk and kResultFalse are the same everywhere.
enum : tresult {
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
#if defined(_WIN32)
    kNoInterface = (tresult)0x80004002L,
    kInvalidArgument = (tresult)0x80070057L,
    kNotImplemented = (tresult)0x80004001L,
    kOutOfMemory = (tresult)0x8007000EL,
#else
    kNoInterface = -1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kOutOfMemory = 6,
#endif
};

enum : int32 { kAudio = 0, kEvent = 1 };        // MediaType
enum : int32 { kInput = 0, kOutput = 1 };       // BusDirection
enum : int32 { kMain = 0, kAux = 1 };           // BusType
enum : uint32 { kDefaultActive = 1 };           // BusInfo flags
enum : int32 { kSample32 = 0, kSample64 = 1 };  // symbolic sample sizes
enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

enum : int32 {  // ParameterInfo flags
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 0x8000,
    kIsBypass = 0x10000,
};

enum : int32 { kUnicode = 16 };                // PFactoryInfo flags
enum : uint32 { kDistributable = 1 };          // PClassInfo2 class flags
enum : int32 { kManyInstances = 0x7FFFFFFF };  // class cardinality
enum : UnitID { kRootUnitId = 0 };
enum : uint32 { kNoTail = 0 };

static constexpr SpeakerArrangement kSpeakerM = (SpeakerArrangement)1 << 19;
