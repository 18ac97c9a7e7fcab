// SPDX-License-Identifier: MIT
// What the fuzz targets share: both editions' modules loaded once as a
// host loads them, a host stream with faults, the invariants as aborts.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "module.h"
#include "module_paths.h"
#include "vst3.h"

namespace fuzzhost {

// Prints what broke and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fail(const char* what, const char* file, int line);
#define FUZZ_CHECK(cond)                                 \
    do {                                                 \
        if (!(cond))                                     \
            ::fuzzhost::fail(#cond, __FILE__, __LINE__); \
    } while (0)

// Every edition's module, loaded and entered before the first input, so
// that the fuzzer sees their coverage from the start; then by its place in
// testhost::moduleFiles.
void loadModules();
const testhost::Module& module(int edition);
// An edition chosen by the input.
inline const testhost::Module& anyModule(FuzzedDataProvider& in)
{
    return module(in.ConsumeIntegralInRange<int>(0, (int)testhost::editionCount - 1));
}

// One of the parameters' ids (published::parameterIds) most of the time, any
// 32-bit id otherwise.
ParamID anyId(FuzzedDataProvider& in);
// Doubles a host or a file may send: the awkward ones often, any bits otherwise.
double anyDouble(FuzzedDataProvider& in);
float anySample(FuzzedDataProvider& in);

// A host stream over bytes whose seek, tell and read can fail, lie or
// deliver short, as the input decides.
class HostileStream {
public:
    HostileStream(FuzzedDataProvider& in, std::vector<uint8_t> contents);
    HostileStream(const HostileStream&) = delete;
    HostileStream& operator=(const HostileStream&) = delete;
    ~HostileStream();
    IBStream* stream() { return &iface_.iface; }

    bool failSeekEnd = false, failSeekSet = false, failTell = false;
    bool seekIgnored = false;  // seek reports success and stays put
    int64 tellAnswer = 0;      // what tell reports after a seek to the end
    int32 readChunk = 0;       // at most this many bytes per read; 0: no limit
    int32 failReadsFrom = -1;  // reads from this call on deliver nothing; -1: never
    bool readSaysFalse = false;

    std::vector<uint8_t> data;
    int64 pos = 0;
    int reads = 0;
    int32 refCount = 1;

private:
    struct {
        IBStream iface;
        HostileStream* owner;
    } iface_;
    friend struct StreamSlots;
};

// getState writes exactly the state's bytes, in one write: a finite value
// per parameter, inside its range once the processor has been initialized (before that it holds no
// values yet and saves zeros).
void checkSavedState(IComponent* component, bool everInitialized);
// Every normalized value the controller hands out is finite.
void checkControllerValues(IEditController* controller);

}  // namespace fuzzhost
