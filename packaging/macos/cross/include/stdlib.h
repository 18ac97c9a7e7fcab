// SPDX-License-Identifier: MIT
// The heap and path functions of the macOS C library that the module uses.
#pragma once

#include <stddef.h>

#include "c_decls.h"

IIR1_C_BEGIN
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void free(void* block);
char* realpath(const char* path, char* resolved);
IIR1_C_END
