// What a host reads from the plug-in, written out once for every suite.
// The factory's texts are written independently of the plug-in's own, so
// that a wrong constant there shows up here. The parameters and the state
// follow from the parameter list (params/list/parameter_list.h), whose
// host-visible values and bytes tests/params pins as hosts have always
// seen them; the version is the project's, set once in the top-level
// CMakeLists.txt.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "parameter_list.h"
#include "product_version.h"
#include "state_codec.h"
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

// The parameters, in the order the controller lists them.
inline constexpr int32 parameterCount = ::parameterCount;
inline constexpr ParamID cutoffId = parameterList[parameterCutoff].id;
inline constexpr ParamID inputCoeffId = parameterList[parameterInputCoeff].id;
inline constexpr ParamID lowpassCoeffId = parameterList[parameterLowpassCoeff].id;
inline constexpr std::array<ParamID, ::parameterCount> parameterIds = [] {
    std::array<ParamID, ::parameterCount> ids{};
    for (int i = 0; i < ::parameterCount; ++i)
        ids[i] = parameterList[i].id;
    return ids;
}();
inline constexpr std::array<const char*, ::parameterCount> parameterTitles = [] {
    std::array<const char*, ::parameterCount> titles{};
    for (int i = 0; i < ::parameterCount; ++i)
        titles[i] = parameterList[i].title;
    return titles;
}();
// The cutoff's 0..1 maps to 20 Hz .. 20 kHz exponentially: 20 * exp(x * ln(1000)).
inline constexpr double cutoffLogRatio = 6.907755278982137;            // ln(20000 / 20)
inline constexpr double cutoffDefaultNormalized = 0.5663233347786729;  // 1000 Hz

// The state (state_codec.h) and its bytes for the defaults.
inline constexpr size_t stateSize = statecodec::size;
inline const std::vector<uint8_t> defaultState = [] {
    float values[::parameterCount];
    statecodec::defaults(values);
    std::vector<uint8_t> bytes(stateSize);
    statecodec::encode(values, bytes.data());
    return bytes;
}();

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
