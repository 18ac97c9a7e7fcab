// SPDX-License-Identifier: MIT
// Yielding the processor, as macOS declares it.
#pragma once

#include "c_decls.h"

IIR1_C_BEGIN
int sched_yield(void);
IIR1_C_END
