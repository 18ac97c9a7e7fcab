// SPDX-License-Identifier: MIT
// Numbers with units as a user types them on the command line: "8 kHz",
// "500Hz", "200ms", "0.5". One parser for every value and time the tool
// reads, so that a unit is accepted everywhere or nowhere.
#pragma once

#include <string>
#include <vector>

namespace renderer {

// A unit a value may carry, and what one of it is in the base unit.
struct Unit {
    std::string name;
    double factor;
};

// Hz, kHz and k, as in "1.5k" (base: Hz); s and ms (base: s); kbit/s and
// its short forms (base: kbit/s).
extern const std::vector<Unit> frequencyUnits;
extern const std::vector<Unit> timeUnits;
extern const std::vector<Unit> bitrateUnits;

// The units a parameter's value may carry: Hz and kHz for a parameter in
// Hz, its own unit for another one, none for a parameter without a unit.
std::vector<Unit> unitsOf(const std::string& parameterUnit);

// A finite decimal number, then (with or without spaces between) nothing
// or one of the units, ignoring case; a bare number is in the base unit.
// *out is in the base unit. False for anything else; *why (when given)
// then says what is wrong with a number that strtod would take but the
// tool refuses (hexadecimal, infinity, NaN), else is left empty.
bool parseQuantity(const std::string& text, const std::vector<Unit>& units, double* out,
                   std::string* why = nullptr);

// "Hz, kHz": the names, for messages.
std::string unitNames(const std::vector<Unit>& units);

}  // namespace renderer
