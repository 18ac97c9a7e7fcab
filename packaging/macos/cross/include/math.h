// SPDX-License-Identifier: MIT
// The double-precision functions of the macOS math library that the module uses.
#pragma once

#include "c_decls.h"

IIR1_C_BEGIN
double exp(double x);
double log(double x);
IIR1_C_END
