// SPDX-License-Identifier: MIT
// What the VST3 layer asks of a product's engine: the one header through
// which it sees it. The product's plugin.h (on the module's include path)
// defines the record `plugin`, which the processor embeds by value; the
// calls below are all the layer makes, each with what it relies on. A
// product's engine that declares one differently does not build or link.
#pragma once

#include <stdint.h>

#include "plugin.h"

// [main thread] At initialize, on a record of undefined content: gives
// every parameter the default of its row of the product's parameter list
// (parameterList[number].defaultPlain as a float). Allocates nothing.
void plugin_init(plugin* p);

// [main thread] At setActive(true), before plugin_reset: the host's rate
// in Hz, any float (zero, NaN and the like included; the layer silences
// the blocks of a rate it cannot use and never processes with one).
void plugin_set_sample_rate(plugin* p, float sample_rate);

// [audio thread] A plain value, already within its row's range, for the
// parameter of that number (a row's position in the list); a number
// outside the list is ignored. Neither waits nor allocates; the value
// takes effect from the next plugin_process.
void plugin_set_parameter(plugin* p, uint64_t index, float value);

// [main thread] At setActive(true), after plugin_set_sample_rate: the
// engine ready to process at that rate with its current values, from rest.
void plugin_reset(plugin* p);

// [audio thread] n samples of the one input channel into the one output
// channel; in and out may be the same buffer, and both are null when n is
// 0 (a block that only takes up new values). Neither waits, allocates nor
// calls the host; the floats it writes depend only on its inputs.
void plugin_process(plugin* p, const float* in, float* out, uint32_t n);
