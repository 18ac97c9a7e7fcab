// SPDX-License-Identifier: MIT
// Allocating formatter: measure, allocate, format again.
#include "x_asprintf.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

// A null-buffer vsnprintf gives the length, and a second pass fills a block that the caller frees.
char* x_asprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0)
        return nullptr;
    char* text = (char*)malloc((size_t)n + 1);
    if (!text)
        return nullptr;
    // The first pass used up args, so the list must be started afresh.
    va_start(args, format);
    vsnprintf(text, (size_t)n + 1, format, args);
    va_end(args);
    return text;
}
