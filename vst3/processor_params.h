// SPDX-License-Identifier: MIT
// Host parameter changes around one audio block, and the reconciliation
// of the audio thread's values with those of the state operations.
#pragma once

#include "processor.h"

// Runs on the audio thread, twice per block: before (true) applies each
// queue's first point at offset 0, after (false) each queue's last point
// at a positive offset. Tries the lock once and never waits.
void processParams(pluginInstance* self, const ProcessData* data, bool before);
