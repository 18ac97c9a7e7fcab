// SPDX-License-Identifier: MIT
// What a row of a product's parameter list holds, and the checks every
// list must pass. The product's parameter_list.h includes this and gives
// the rows (parameterList, parameterCount and the rows' numbers); the
// parameter tables (params/) derive everything else from them. Plain
// data; it includes nothing of the plug-in, so an engine can read a list.
#pragma once

#include <stdint.h>

#include "compile_time_log.h"

enum class ParameterMapping : uint8_t {
    linear,       // plain = minimum + (maximum - minimum) * normalized
    exponential,  // plain = minimum * exp(normalized * ln(maximum / minimum))
};

enum class ParameterTextFormat : uint8_t {
    twoDecimals,  // sign, digits, full stop, two digits, truncated (value_text.cpp)
};

// ParameterInfo's flag for a parameter the host may automate (kCanAutomate).
inline constexpr int32_t parameterAutomatable = 1;

struct ParameterListRow {
    uint32_t id;             // the host's ParamID, below 2^31
    const char* title;       // ASCII; the host sees it in UTF-16
    const char* shortTitle;  // ASCII
    const char* units;       // ASCII
    double minimum;          // plain
    double maximum;          // plain
    double defaultPlain;     // plain, a float's value: the engine takes it as a float
    ParameterMapping mapping;
    int32_t stepCount;  // 0: continuous
    int32_t flags;      // ParameterInfo flags
    ParameterTextFormat textFormat;
    // The state layout the row arrived in: 1 for the first. A new row goes
    // after every other, with the last row's version or the one after it;
    // states of every earlier layout still load, the row at its default.
    uint8_t stateVersion;
};

// ln(maximum / minimum) of an exponential row, 0 for a linear one.
constexpr double parameterLogRatioOf(const ParameterListRow& row)
{
    return row.mapping == ParameterMapping::exponential ? compileTimeLog(row.maximum / row.minimum) : 0.0;
}

// The normalized image of a plain value, at compile time, with the steps
// the run-time mapping takes.
constexpr double parameterNormalizedOf(const ParameterListRow& row, double plain)
{
    if (row.mapping == ParameterMapping::exponential)
        return compileTimeLog(plain / row.minimum) / parameterLogRatioOf(row);
    return (plain - row.minimum) / (row.maximum - row.minimum);
}

// A row left out still compiles (it is zeroed); this does not. The
// default must be a float's value, so that the engine's default (a float)
// and the tables' (a double) are the same number.
template <int count>
constexpr bool parameterListComplete(const ParameterListRow (&rows)[count])
{
    for (const ParameterListRow& row : rows) {
        if (row.title == nullptr || row.shortTitle == nullptr || row.units == nullptr)
            return false;
        if (!(row.minimum < row.maximum) || row.defaultPlain < row.minimum || row.maximum < row.defaultPlain)
            return false;
        if ((double)(float)row.defaultPlain != row.defaultPlain)
            return false;
        if (row.mapping == ParameterMapping::exponential && !(row.minimum > 0.0))
            return false;
        if (row.id >= 0x80000000u)
            return false;
    }
    return true;
}

// The rows in the order of their state versions, from 1 up by steps of at
// most one: each layout is the one before it with the rows that arrived in
// it appended.
template <int count>
constexpr bool parameterStateVersionsInOrder(const ParameterListRow (&rows)[count])
{
    int version = 1;
    for (const ParameterListRow& row : rows) {
        if (row.stateVersion != version && row.stateVersion != version + 1)
            return false;
        version = row.stateVersion;
    }
    return rows[0].stateVersion == 1;
}

// The newest state layout: the last row's version.
template <int count>
constexpr int parameterStateVersion(const ParameterListRow (&rows)[count])
{
    return rows[count - 1].stateVersion;
}

// How many parameters a state of that layout holds: the leading rows that
// arrived in it or before.
template <int count>
constexpr int parameterCountInState(const ParameterListRow (&rows)[count], int version)
{
    int n = 0;
    while (n < count && rows[n].stateVersion <= version)
        ++n;
    return n;
}

template <int count>
constexpr bool parameterIdsDistinct(const ParameterListRow (&rows)[count])
{
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < i; ++j) {
            if (rows[i].id == rows[j].id)
                return false;
        }
    }
    return true;
}
