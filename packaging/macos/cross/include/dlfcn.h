// SPDX-License-Identifier: MIT
// The dynamic loader's address query, as macOS declares it.
#pragma once

#include "c_decls.h"

IIR1_C_BEGIN
typedef struct dl_info {
    const char* dli_fname;  // file that holds the address
    void* dli_fbase;        // where that file is loaded
    const char* dli_sname;  // nearest symbol, or null
    void* dli_saddr;        // its address
} Dl_info;

int dladdr(const void* address, Dl_info* info);
IIR1_C_END
