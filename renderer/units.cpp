// SPDX-License-Identifier: MIT
// strtod reads the number (it would also take "inf" and "nan", which are
// refused after it); the rest must be a unit of the list.
#include "units.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

namespace renderer {

const std::vector<Unit> frequencyUnits = {{"Hz", 1}, {"kHz", 1000}};
const std::vector<Unit> timeUnits = {{"s", 1}, {"ms", 0.001}};
const std::vector<Unit> bitrateUnits = {{"kbit/s", 1}, {"kbps", 1}, {"k", 1}};

namespace {

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::vector<Unit> unitsOf(const std::string& parameterUnit)
{
    if (parameterUnit.empty())
        return {};
    if (!strcasecmp(parameterUnit.c_str(), "Hz"))
        return frequencyUnits;
    return {{parameterUnit, 1}};
}

bool parseQuantity(const std::string& text, const std::vector<Unit>& units, double* out)
{
    const std::string t = trim(text);
    char* end = nullptr;
    const double number = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(number))
        return false;
    const std::string rest = trim(end);
    if (rest.empty()) {
        *out = number;
        return true;
    }
    for (const Unit& u : units)
        if (!strcasecmp(rest.c_str(), u.name.c_str())) {
            *out = number * u.factor;
            return std::isfinite(*out);
        }
    return false;
}

std::string unitNames(const std::vector<Unit>& units)
{
    std::string names;
    for (const Unit& u : units)
        names += (names.empty() ? "" : ", ") + u.name;
    return names;
}

}  // namespace renderer
