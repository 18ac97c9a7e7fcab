// SPDX-License-Identifier: MIT
// One process() call of any shape a host may send (bus and channel
// counts, null pointers, in-place buffers, hostile samples, any parameter
// queues), given to the processor under test and to its twin, which has
// had every call that may change its output but none of those that must
// not. Nothing outside the host's output buffers is written, the
// floating-point modes come back, and the two outputs are the same bits.
#pragma once

#include <cstdlib>

#include "fuzz_host.h"

namespace fuzzhost {

// What the host side knows about the processor: the rate it was set up
// with, the rate of the last activation, and whether any input since then
// was infinite, NaN or huge.
struct Session {
    float setupRate = 0.0f;  // initialize starts from 0
    float activeRate = 0.0f;
    bool inputsWild = false;
    bool trace = std::getenv("IIR1_FUZZ_TRACE") != nullptr;  // prints each step, for a found input
};

// The same block, from the input, through subject and then twin.
void runBlock(FuzzedDataProvider& in, IAudioProcessor* subject, IAudioProcessor* twin, Session& session);

}  // namespace fuzzhost
