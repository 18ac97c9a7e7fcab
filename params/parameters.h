// SPDX-License-Identifier: MIT
// The parameters' tables shared by processor and controller, derived from
// the parameter list, and the mappings between normalized and plain values.
#pragma once

#include <stdint.h>

#include "parameter_list.h"
#include "vst3_records.h"

static_assert(parameterListComplete(parameterList),
              "every parameter needs its whole row, with minimum < maximum");
static_assert(parameterIdsDistinct(parameterList), "two parameters share an id");
static_assert(parameterStateVersionsInOrder(parameterList),
              "stateVersion: 1 for the first rows, then the same or one more than the row before (a new row "
              "goes last, in the layout after the newest or in the newest if no state holds it yet)");

// What the processor and the controller need of a parameter to map and
// limit its values, derived from its row of the parameter list.
struct parameterInDataEntry {
    double minimum;
    double maximum;
    double defaultPlain;  // the row's (a float's value, as the engine takes it)
    uint32_t flags;       // parameterFlag* bits
    double logRatio;      // ln(maximum / minimum) when exponential
};

enum : uint32_t {
    parameterFlagToggle = 1,       // snap to 0 or 1
    parameterFlagToggleAlt = 2,    // same as parameterFlagToggle
    parameterFlagInteger = 4,      // round to nearest integer
    parameterFlagExponential = 8,  // plain = minimum * exp(x * logRatio)
};

// The entry of a row; logRatio is derived here once, at compile time, and
// never computed at run time.
constexpr parameterInDataEntry parameterEntryOf(int number)
{
    const ParameterListRow& row = parameterList[number];
    const bool exponential = row.mapping == ParameterMapping::exponential;
    return {row.minimum, row.maximum, row.defaultPlain, exponential ? parameterFlagExponential : 0u,
            parameterLogRatioOf(row)};
}

// A table with one row per parameter, each made from its number by
// rowOf at compile time: what a list-sized table cannot miss a row of.
template <class Row>
struct ParameterTable {
    Row row[parameterCount];
};
template <class Row, class RowOf>
constexpr ParameterTable<Row> parameterTableOf(RowOf rowOf)
{
    ParameterTable<Row> table{};
    for (int i = 0; i < parameterCount; ++i)
        table.row[i] = rowOf(i);
    return table;
}

inline constexpr ParameterTable<parameterInDataEntry> parameterInDataRows =
    parameterTableOf<parameterInDataEntry>(parameterEntryOf);

// By parameter number; every per-parameter value array of the processor,
// the controller and the state follows this order.
inline constexpr const parameterInDataEntry (&parameterInData)[parameterCount] = parameterInDataRows.row;

// What getParameterInfo reports, in the same order; made in parameters.cpp.
extern const ParameterTable<ParameterInfo> parameterInfoRows;
inline constexpr const ParameterInfo (&parameterInfo)[parameterCount] = parameterInfoRows.row;

// The parameter number of an id, or -1 when it names no parameter.
int parameterIndexForId(ParamID id);
double parameterToPlain(const parameterInDataEntry* entry, double normalized);
double parameterToNormalized(const parameterInDataEntry* entry, double plain);
double parameterConstrain(const parameterInDataEntry* entry, double plain);
// The entry of an id; its parameter number goes to *number. Null (and
// *number untouched) when the id names no parameter.
const parameterInDataEntry* parameterEntryForId(ParamID id, uint64_t* number);
// plain limited to [minimum, maximum], the lower bound tested first; a
// NaN passes unchanged.
double parameterClamp(const parameterInDataEntry* entry, double plain);
