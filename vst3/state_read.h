// SPDX-License-Identifier: MIT
// Reads a whole host stream, from position 0 to its end, into memory.
#pragma once

#include "vst3.h"

// On success *buffer is a malloc'd block of *length bytes that the caller
// frees, or null when the stream is empty. On failure nothing is left
// for the caller to free.
bool stateRead(IBStream* stream, uint8** buffer, int64* length);
