// What a host reads from the plug-in, written out once for every suite and
// independently of the plug-in's own tables, so that a wrong constant
// there shows up here. Only the version is not repeated: it is the
// project's, set once in the top-level CMakeLists.txt.
#pragma once

#include <cstdint>
#include <vector>

#include "product_version.h"
#include "target_platform.h"
#include "vst3.h"

namespace published {

// The factory and its classes.
inline constexpr const char* vendor = "Velmorin";
inline constexpr const char* version = PRODUCT_VERSION;
inline constexpr const char* sdkVersion = "VST VST 3.7.13 | Duvan";  // the ASCII field
inline constexpr const char* sdkVersionUtf16 = "VST 3.7.13";         // the UTF-16 field
inline constexpr const char* processorCategory = "Audio Module Class";
inline constexpr const char* controllerCategory = "Component Controller Class";
inline constexpr const char* subCategories = "Fx|Filter";

// The three parameters, in the order the controller lists them.
inline constexpr int32 parameterCount = 3;
inline constexpr ParamID cutoffId = 0x6A566FCD;
inline constexpr ParamID inputCoeffId = 0x00691A45;
inline constexpr ParamID lowpassCoeffId = 0x006C1B04;
inline constexpr ParamID parameterIds[parameterCount] = {cutoffId, inputCoeffId, lowpassCoeffId};
inline constexpr const char* parameterTitles[parameterCount] = {"Cutoff", "Input coefficient",
                                                                "Lowpass coefficient"};
// The cutoff's 0..1 maps to 20 Hz .. 20 kHz exponentially: 20 * exp(x * ln(1000)).
inline constexpr double cutoffLogRatio = 6.907755278982137;            // ln(20000 / 20)
inline constexpr double cutoffDefaultNormalized = 0.5663233347786729;  // 1000 Hz

// The state: three little-endian floats, cutoff, input and lowpass
// coefficient; these bytes are the defaults 1000, 1 and 0.
inline constexpr size_t stateSize = 12;
inline const std::vector<uint8_t> defaultState = {0x00, 0x00, 0x7A, 0x44, 0x00, 0x00,
                                                  0x80, 0x3F, 0x00, 0x00, 0x00, 0x00};

// Each edition's identity. Class identifiers as four words, laid out in
// the target system's byte order by classId().
struct Edition {
    const char* edition;  // "fx" or "fxpp"
    uint32 processorWords[4];
    uint32 controllerWords[4];
    const char* productName;
    const char* controllerName;
    // The fxpp modules for Linux and macOS also export the text parser
    // (the Windows DLLs export only their entry points).
    bool exportsTCharToD;
};

inline constexpr Edition fx = {"fx",
                               {0x0C511D73, 0xA6DE41DA, 0xBD8B3658, 0xC0B10AD9},
                               {0xDFC802BA, 0x451349E4, 0x8C2166FB, 0xB624113A},
                               "Quenfadrel 1st-order IIR filter example",
                               "Quenfadrel 1st-order IIR filter example Controller",
                               false};
inline constexpr Edition fxpp = {"fxpp",
                                 {0xEBEF712C, 0x02AD4F57, 0x9AB633D4, 0x73A18894},
                                 {0x9C81C2D8, 0x35FA457C, 0x9D393EF0, 0x81E8F1F4},
                                 "Quenfadrel 1st-order IIR filter example (C++)",
                                 "Quenfadrel 1st-order IIR filter example (C++) Controller",
                                 !target::isWindows};

constexpr Uid classId(const uint32 (&w)[4]) { return target::uid(w[0], w[1], w[2], w[3]); }

}  // namespace published
