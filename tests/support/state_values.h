// SPDX-License-Identifier: MIT
// Plain values of every parameter as the tests handle them, with their
// state bytes (state_codec.h) and the host's normalized values, mapped as
// the processor maps them: each row's mapping over its range.
#pragma once

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "compile_time_log.h"
#include "parameter_list.h"
#include "state_codec.h"

namespace statecodec {

inline double logRatioOf(const ParameterListRow& row) { return compileTimeLog(row.maximum / row.minimum); }
inline double normalizedOf(int number, double plain)
{
    const ParameterListRow& row = parameterList[number];
    if (row.mapping == ParameterMapping::exponential)
        return std::log(plain / row.minimum) / logRatioOf(row);
    return (plain - row.minimum) / (row.maximum - row.minimum);
}
inline float plainOf(int number, double normalized)
{
    const ParameterListRow& row = parameterList[number];
    if (row.mapping == ParameterMapping::exponential)
        return (float)(row.minimum * std::exp(normalized * logRatioOf(row)));
    return (float)(row.minimum + (row.maximum - row.minimum) * normalized);
}
inline double cutoffNormalized(double hz) { return normalizedOf(parameterCutoff, hz); }
inline double coeffNormalized(double c) { return normalizedOf(parameterInputCoeff, c); }
inline float cutoffPlain(double normalized) { return plainOf(parameterCutoff, normalized); }

// Plain values by parameter number. Given fewer values than there are
// parameters, the rest are the list's defaults: every state a test writes
// holds every parameter.
struct Values {
    float value[parameterCount];

    Values() { statecodec::defaults(value); }
    template <class... Leading>
    requires(sizeof...(Leading) >= 1 && sizeof...(Leading) <= parameterCount) Values(Leading... leading)
        : Values()
    {
        const float given[] = {(float)leading...};
        for (size_t i = 0; i < sizeof...(Leading); ++i)
            value[i] = given[i];
    }
    // The values of a record's array in the list's order.
    static Values of(const float (&values)[parameterCount])
    {
        Values v;
        std::memcpy(v.value, values, sizeof v.value);
        return v;
    }
    float& operator[](int number) { return value[number]; }
    float operator[](int number) const { return value[number]; }
    bool operator==(const Values&) const = default;
};
inline void PrintTo(const Values& v, std::ostream* os)
{
    for (int i = 0; i < parameterCount; ++i)
        *os << (i ? ", " : "(") << v[i];
    *os << ")";
}

// The state bytes of values, and back (statecodec: the list's layout).
inline std::vector<uint8_t> stateBytes(const Values& v)
{
    std::vector<uint8_t> out(statecodec::size);
    statecodec::encode(v.value, out.data());
    return out;
}
// The state of the leading values' bits; the rest are the defaults.
template <class... Bits>
inline std::vector<uint8_t> stateBits(Bits... bits)
{
    Values v;
    const uint32_t given[] = {(uint32_t)bits...};
    static_assert(sizeof...(Bits) <= parameterCount);
    for (size_t i = 0; i < sizeof...(Bits); ++i)
        std::memcpy(&v.value[i], &given[i], 4);
    return stateBytes(v);
}
inline Values valuesFromBytes(const uint8_t* p)
{
    Values v;
    statecodec::decode(p, v.value);
    return v;
}

}  // namespace statecodec
