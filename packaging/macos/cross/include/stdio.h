// SPDX-License-Identifier: MIT
// The formatting functions of the macOS C library that our code uses.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include "c_decls.h"

IIR1_C_BEGIN
int vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int printf(const char* format, ...);
IIR1_C_END
