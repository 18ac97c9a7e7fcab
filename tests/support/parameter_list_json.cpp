// SPDX-License-Identifier: MIT
// Writes the parameter list as JSON, for the Python twin of the state
// codec (tests/ardour/state_codec.py): each row's number, id, titles,
// units, range and default (the float the engine takes), in the list's
// order.
#include <cstdio>

#include "parameter_list.h"

int main()
{
    std::printf("{\"parameters\": [\n");
    for (int i = 0; i < parameterCount; ++i) {
        const ParameterListRow& row = parameterList[i];
        std::printf(
            "  {\"number\": %d, \"id\": %u, \"title\": \"%s\", \"shortTitle\": \"%s\", \"units\": \"%s\", "
            "\"minimum\": %.17g, \"maximum\": %.17g, \"default\": %.9g, \"mapping\": \"%s\"}%s\n",
            i, (unsigned)row.id, row.title, row.shortTitle, row.units, row.minimum, row.maximum,
            (double)(float)row.defaultPlain,
            row.mapping == ParameterMapping::exponential ? "exponential" : "linear",
            i + 1 < parameterCount ? "," : "");
    }
    std::printf("]}\n");
    return 0;
}
