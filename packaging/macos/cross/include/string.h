// SPDX-License-Identifier: MIT
// The string and memory functions of the macOS C library that the module uses.
#pragma once

#include <stddef.h>

#include "c_decls.h"

IIR1_C_BEGIN
void* memcpy(void* to, const void* from, size_t n);
void* memset(void* p, int c, size_t n);
size_t strlen(const char* s);
char* strrchr(const char* s, int c);
char* strdup(const char* s);
IIR1_C_END
