// SPDX-License-Identifier: MIT
// What a host reads from the plug-in, written out once for every suite.
// The factory's shared texts are written independently of the plug-in's
// own, so that a wrong constant there shows up here. The parameters and
// the state follow from the parameter list (parameter_list/parameter_list.h),
// the editions from editions/editions.json; tests/params and
// FactoryEditions pin what those lists hold to what hosts have always
// seen. The version is the project's, set once in the top-level
// CMakeLists.txt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// Each edition's identity, from editions/editions.json (edition_list.h).
// Class identifiers as four words, laid out in the target system's byte
// order by classId().
struct EditionRow {
    const char* edition;
    uint32 processorWords[4];
    uint32 controllerWords[4];
    const char* productName;
    const char* controllerName;
    // What the Linux and macOS modules export beside their entry points
    // (the Windows DLLs export only those), ending in a null.
    const char* extraExports[4];
};

#include "edition_list.h"

// The extra exports of a module file on the target system: none on Windows.
inline std::vector<std::string> extraExportsOf(const EditionRow& row)
{
    std::vector<std::string> symbols;
    for (const char* const* e = row.extraExports; *e && !target::isWindows; ++e)
        symbols.push_back(*e);
    return symbols;
}

// The edition named so; the first when none is.
constexpr const EditionRow& editionNamed(std::string_view name)
{
    for (const EditionRow& row : editionList) {
        if (name == row.edition)
            return row;
    }
    return editionList[0];
}

constexpr Uid classId(const uint32 (&w)[4]) { return target::uid(w[0], w[1], w[2], w[3]); }

}  // namespace published
