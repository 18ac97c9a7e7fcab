// SPDX-License-Identifier: MIT
#include "fuzz_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "memory_stream.h"
#include "module_paths.h"
#include "test_constants.h"

namespace fuzzhost {

// Provides what the fuzz steps share: the loaded modules, ids and numbers drawn from the input, a
// host stream with faults, and checks on saved and handed-out values. A broken check ends in an
// abort, so nothing runs on after it. loadModules has to come before module(), whose table holds
// null pointers until then. HostileStream draws its faults once, in its constructor; the functions
// in StreamSlots then act on them whenever the plug-in calls, and the destructor checks that the
// references balance.
void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
    std::abort();
}

namespace {
// Loaded for the whole run: the fuzzer keeps counting the modules' coverage.
testhost::Module* modules[testhost::editionCount] = {};
}  // namespace

void loadModules()
{
    for (size_t e = 0; e < testhost::editionCount; e++) {
        modules[e] = new testhost::Module(testhost::moduleFiles[e].path);
        // A module that loads but cannot be entered counts as missing too. The run stops here
        // instead of going on with one edition fewer.
        if (!modules[e]->loaded() || !modules[e]->entered()) {
            std::fprintf(stderr, "cannot load %s: %s\n", testhost::moduleFiles[e].path,
                         modules[e]->error().c_str());
            std::abort();
        }
    }
}

// Unchecked: edition must lie from 0 to editionCount - 1.
const testhost::Module& module(int edition) { return *modules[edition]; }

ParamID anyId(FuzzedDataProvider& in)
{
    // The upper bound is included and stands for an arbitrary id: with three parameters, say, k
    // runs from 0 to 3 and only 3 draws one. That id may still happen to be a known one, so
    // callers have to compare.
    const int k = in.ConsumeIntegralInRange<uint8_t>(0, published::parameterCount);
    return k < published::parameterCount ? published::parameterIds[k] : in.ConsumeIntegral<uint32_t>();
}

double anyDouble(FuzzedDataProvider& in)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Besides infinities and NaN these include subnormals such as 1e-310 and finite values such as
    // 1e123 that are too large for a float.
    static const double awkward[] = {
        0.0,         -0.0,   0.5,   1.0,    -1.0,     2.0,      1e-310,
        -1e-310,     inf,    -inf,  NAN,    -NAN,     1e300,    -1e300,
        1e123,       -1e123, 1e308, 1e-300, 0.999999, 1.000001, 0.5663233347786729,
        2147483648.0};
    switch (in.ConsumeIntegralInRange<uint8_t>(0, 3)) {
    case 0: return awkward[in.ConsumeIntegralInRange<size_t>(0, std::size(awkward) - 1)];
    // Surrounds the normalized range of 0 to 1 on both sides, so clamping is exercised at either
    // end.
    case 1: return in.ConsumeFloatingPointInRange<double>(-2.0, 3.0);
    default: {
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double d;
        // Copying the bits is the defined way to reinterpret them, and it reaches every double,
        // all NaN patterns included.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

float anySample(FuzzedDataProvider& in)
{
    static const float awkward[] = {0.0f,    -0.0f,    1.0f,     -1.0f,     1e-40f, -1e-40f,
                                    3.4e38f, -3.4e38f, INFINITY, -INFINITY, NAN};
    // One sample in eight comes from the table; the others are any 32 bits, so they can be
    // infinite or NaN as well.
    if (in.ConsumeIntegralInRange<uint8_t>(0, 7) == 0)
        return awkward[in.ConsumeIntegralInRange<size_t>(0, std::size(awkward) - 1)];
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

struct StreamSlots {
    static HostileStream* self(IBStream* s)
    {
        // The plug-in holds the address of iface, the first member of iface_, which is therefore
        // the address of iface_ itself. The cast relies on iface staying first.
        return reinterpret_cast<decltype(HostileStream::iface_)*>(s)->owner;
    }
    static tresult query(IBStream* s, const TUID iid, void** obj)
    {
        // Only the base id is answered, and it adds a reference that the plug-in must release
        // before the stream is destroyed.
        if (uidEqual(iid, iidFUnknown)) {
            *obj = s;
            self(s)->refCount++;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    static uint32 addRef(IBStream* s) { return (uint32)++self(s)->refCount; }
    static uint32 release(IBStream* s) { return (uint32)--self(s)->refCount; }
    static tresult read(IBStream* s, void* buffer, int32 numBytes, int32* numBytesRead)
    {
        HostileStream* h = self(s);
        FUZZ_CHECK(numBytes >= 0);
        int64 n = 0;
        // Counted from 0, failed calls included: failReadsFrom 0 fails the first read, 2 lets two
        // through.
        const int call = h->reads++;
        if (h->failReadsFrom < 0 || call < h->failReadsFrom) {
            const int64 size = (int64)h->data.size();
            // seek puts no limit on pos, so it can be negative or past the end; nothing is left to
            // read then, and the copy never starts outside data.
            n = h->pos >= 0 && h->pos < size ? size - h->pos : 0;
            n = n < numBytes ? n : numBytes;
            // With 10 bytes, pos 4, a request for 8 and a readChunk of 3, 6 bytes are left, 3 are
            // copied and pos becomes 7.
            if (h->readChunk > 0 && n > h->readChunk)
                n = h->readChunk;
            // Every byte lands inside the plug-in's buffer, or ASan says so.
            if (n > 0)
                std::memcpy(buffer, h->data.data() + h->pos, (size_t)n);
            h->pos += n;
        }
        if (numBytesRead)
            *numBytesRead = (int32)n;
        // A short read says kResultFalse although its bytes count. readSaysFalse gives the same
        // answer even to a read that was served in full.
        return h->readSaysFalse || n < numBytes ? kResultFalse : kResultOk;
    }
    static tresult write(IBStream*, void*, int32, int32* numBytesWritten)
    {
        if (numBytesWritten)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    static tresult seek(IBStream* s, int64 pos, int32 mode, int64* result)
    {
        HostileStream* h = self(s);
        // A failed seek changes neither pos nor the caller's result. Seeks from the current
        // position never fail.
        if ((mode == kIBSeekEnd && h->failSeekEnd) || (mode == kIBSeekSet && h->failSeekSet))
            return kResultFalse;
        // When ignored, the seek still succeeds, and result reports the position that did not
        // move.
        if (!h->seekIgnored) {
            const int64 base = mode == kIBSeekEnd ? (int64)h->data.size() : mode == kIBSeekCur ? h->pos : 0;
            h->pos = base + pos;
        }
        if (result)
            *result = h->pos;
        return kResultOk;
    }
    static tresult tell(IBStream* s, int64* pos)
    {
        HostileStream* h = self(s);
        if (h->failTell)
            return kResultFalse;
        FUZZ_CHECK(pos != nullptr);
        // The plug-in asks for the length right after seeking to the end.
        *pos = h->tellAnswer;
        return kResultOk;
    }
    static constexpr IBStreamVtbl vtbl = {
        .queryInterface = query,
        .addRef = addRef,
        .release = release,
        .read = read,
        .write = write,
        .seek = seek,
        .tell = tell,
    };
};

HostileStream::HostileStream(FuzzedDataProvider& in, std::vector<uint8_t> contents)
    : data(std::move(contents))
    , iface_{{&StreamSlots::vtbl}, this}
{
    // The values 1 to 5 set one fault each and the other 251 set none, so these five never occur
    // together. The length, chunk and failing reads below are drawn separately and can combine
    // with any of them.
    const uint8_t faults = in.ConsumeIntegral<uint8_t>();
    failSeekEnd = faults == 1;
    failSeekSet = faults == 2;
    failTell = faults == 3;
    seekIgnored = faults == 4;
    readSaysFalse = faults == 5;
    // Measured on data, because contents has been moved from by now.
    const int64 size = (int64)data.size();
    switch (in.ConsumeIntegralInRange<uint8_t>(0, 7)) {
    // Wrong by a little: for 10 bytes, tell may report anything from -6 to 74.
    case 0: tellAnswer = size + in.ConsumeIntegralInRange<int64>(-16, 64); break;
    // Drawn as a positive number and negated, which cannot overflow because the range stops at the
    // largest int64.
    case 1: tellAnswer = -in.ConsumeIntegralInRange<int64>(1, std::numeric_limits<int64>::max()); break;
    // Lengths no heap can serve: the allocation must fail cleanly.
    case 2: tellAnswer = (int64)1 << in.ConsumeIntegralInRange<int>(48, 62); break;
    case 3: tellAnswer = std::numeric_limits<int64>::max(); break;
    // Half of the streams report their true length, so that reading gets past the length check
    // often enough.
    default: tellAnswer = size; break;
    }
    if (in.ConsumeIntegralInRange<uint8_t>(0, 3) == 0)
        readChunk = in.ConsumeIntegralInRange<int32>(1, 13);
    if (in.ConsumeIntegralInRange<uint8_t>(0, 3) == 0)
        failReadsFrom = in.ConsumeIntegralInRange<int32>(0, 3);
}

HostileStream::~HostileStream()
{
    // Whatever the plug-in took, it gave back.
    FUZZ_CHECK(refCount == 1);
}

void checkSavedState(IComponent* component, bool everInitialized)
{
    testhost::MemoryStream saved;
    FUZZ_CHECK(component->vtbl->getState(component, saved.stream()) == kResultOk);
    // Must come before the decoding below, which is given only a pointer and no length.
    FUZZ_CHECK(saved.data().size() == published::stateSize);
    FUZZ_CHECK(saved.writes == 1);
    float v[parameterCount];
    statecodec::decode(saved.data().data(), v);
    for (int i = 0; i < parameterCount; ++i) {
        FUZZ_CHECK(std::isfinite(v[i]));
        // The limits are narrowed to float like the saved values. A maximum of 0.1 is slightly
        // larger as a float than as a double, so a value saved right at it would fail against the
        // double.
        if (everInitialized)
            FUZZ_CHECK(v[i] >= (float)parameterList[i].minimum && v[i] <= (float)parameterList[i].maximum);
    }
}

void checkControllerValues(IEditController* controller)
{
    for (ParamID id : published::parameterIds)
        FUZZ_CHECK(std::isfinite(controller->vtbl->getParamNormalized(controller, id)));
}

}  // namespace fuzzhost
