// SPDX-License-Identifier: MIT
// Shared by the C-library declarations below: C linkage in C++.
#pragma once

#ifdef __cplusplus
#define IIR1_C_BEGIN extern "C" {
#define IIR1_C_END }
#else
#define IIR1_C_BEGIN
#define IIR1_C_END
#endif
