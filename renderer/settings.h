// SPDX-License-Identifier: MIT
// --set NAME=VALUE against the parameters the effect reports.
#pragma once

#include <string>
#include <vector>

#include "effect.h"

namespace renderer {

// Each text names a parameter by title or short title (ignoring case) and
// gives a plain value, optionally followed by the parameter's unit, with
// or without a space ("500", "500 Hz", "0.5kHz" for a parameter in Hz). False with the reason in *error: an unknown name (the
// valid ones listed), a value that is no number, or one outside the range.
bool resolveSettings(const Effect& effect, const std::vector<std::string>& texts, std::vector<Setting>* out,
                     std::string* error);

// "20 to 20000", lower end first.
std::string rangeText(const Parameter& p);
// A plain value in its shortest exact-enough form ("1000", "0.5").
std::string plainText(double v);

}  // namespace renderer
