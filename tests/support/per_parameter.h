// SPDX-License-Identifier: MIT
// Tables with one row per parameter of the list. A table written as
// perParameter<Row>({...}) stops the build when it has a row too few or
// too many, where a plain array would be zero-filled or a loop over the
// count would run past its end.
#pragma once

#include <array>
#include <cstddef>

#include "parameter_list.h"

template <class Row>
using PerParameter = std::array<Row, parameterCount>;

template <class Row, std::size_t rows>
constexpr PerParameter<Row> perParameter(Row (&&table)[rows])
{
    static_assert(rows == parameterCount,
                  "this table needs one row per parameter of parameter_list/parameter_list.h");
    PerParameter<Row> out{};
    for (std::size_t i = 0; i < rows; ++i)
        out[i] = table[i];
    return out;
}
