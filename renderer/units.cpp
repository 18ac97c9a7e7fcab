// SPDX-License-Identifier: MIT
// strtod reads the number; what it takes that a user rarely means
// (hexadecimal, inf, nan) is refused before it. The rest must be a unit of
// the list.
#include "units.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

namespace renderer {

const std::vector<Unit> frequencyUnits = {{"Hz", 1}, {"kHz", 1000}, {"k", 1000}};
const std::vector<Unit> timeUnits = {{"s", 1}, {"ms", 0.001}};
const std::vector<Unit> bitrateUnits = {{"kbit/s", 1}, {"kbps", 1}, {"k", 1}};

namespace {

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Why strtod's reading of t is not taken, or "" when it is.
std::string refusedNumber(const std::string& t)
{
    const size_t digits = t.find_first_not_of("+-");
    if (digits == std::string::npos)
        return "";
    const std::string start = t.substr(digits, 3);
    if (start.size() >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X'))
        return "hexadecimal is not taken: write the number in decimal";
    if (!strncasecmp(start.c_str(), "inf", 3) || !strncasecmp(start.c_str(), "nan", 3))
        return "infinity and NaN are no values: give a finite number";
    return "";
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

bool parseQuantity(const std::string& text, const std::vector<Unit>& units, double* out, std::string* why)
{
    const std::string t = trim(text);
    const std::string refused = refusedNumber(t);
    if (why)
        *why = refused;
    if (!refused.empty())
        return false;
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
