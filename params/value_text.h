// SPDX-License-Identifier: MIT
// Text form of parameter values: two fraction digits, ASCII only, UTF-16.
#pragma once

#include "vst3_types.h"

// Writes the text of a plain value into a String128, always terminated.
void parameterValueToText(double plain, TChar* string);

// Parses a decimal number as far as it goes. Exported from the Linux and
// macOS modules of the editions that list it among their extra exports
// (editions/editions.json); hidden everywhere else.
extern "C" void TCharToD(const TChar* text, double* out);

// Cores of the controller's two text operations.
tresult parameterStringByValue(ParamID id, ParamValue normalized, TChar* string);
tresult parameterValueByString(ParamID id, const TChar* string, ParamValue* normalized);
