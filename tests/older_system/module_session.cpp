// SPDX-License-Identifier: MIT
// module_session MODULE: loads a plug-in module the way a host does and
// runs a short session (factory, one processor, a state round trip, one
// filtered block), printing everything it learns as text. Built twice:
// for this system and against an older system's C library, run there
// inside its root; the two outputs must be identical. It uses nothing
// but the C library, so the older system needs no C++ runtime of ours.
// Also built for Windows (x86-64 and arm64, there with msvcrt alone), where
// the two DLLs give the same session.
#include <stdio.h>
#include <string.h>

#include "module_library.h"
#include "processor_session.h"
#include "state_codec.h"
#include "vst3.h"

namespace {

// A fixed-size memory stream: enough for the state.
struct MemoryStream {
    // Must stay the first member: streamOf turns a pointer to it back into a pointer to the whole
    // record.
    IBStream base;
    unsigned char bytes[256];
    int64 size;
    // Stays between 0 and size; streamRead relies on this, since it subtracts position from size
    // without a check for a negative rest.
    int64 position;
};

MemoryStream* streamOf(IBStream* self) { return reinterpret_cast<MemoryStream*>(self); }

tresult streamQuery(IBStream* self, const TUID iid, void** obj)
{
    *obj = uidEqual(iid, iidFUnknown) ? self : nullptr;
    return *obj ? kResultOk : kNoInterface;
}
// The count is a constant because the streams are locals of runProcessor: no release may free
// them, and they end with that function.
uint32 streamAddRef(IBStream*) { return 1; }
uint32 streamRelease(IBStream*) { return 1; }

tresult streamRead(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead)
{
    MemoryStream* s = streamOf(self);
    // A negative request reads nothing, and one past the end is cut to what is left. With size 12
    // and position 8, a request for 8 bytes gives 4. That still returns kResultOk, so only
    // numBytesRead tells the caller of a short read.
    int64 n = numBytes < 0 ? 0 : numBytes;
    if (n > s->size - s->position)
        n = s->size - s->position;
    memcpy(buffer, s->bytes + s->position, (size_t)n);
    s->position += n;
    if (numBytesRead)
        *numBytesRead = (int32)n;
    return kResultOk;
}

tresult streamWrite(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten)
{
    MemoryStream* s = streamOf(self);
    // A write goes in whole or not at all: at position 250, 10 bytes would end at 260, past the
    // 256 there are, so it is refused and nothing moves.
    if (numBytes < 0 || s->position + numBytes > (int64)sizeof s->bytes)
        return kInvalidArgument;
    memcpy(s->bytes + s->position, buffer, (size_t)numBytes);
    s->position += numBytes;
    // Size only grows here; overwriting bytes in the middle keeps the end where it was.
    if (s->position > s->size)
        s->size = s->position;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult streamSeek(IBStream* self, int64 pos, int32 mode, int64* result)
{
    MemoryStream* s = streamOf(self);
    // Any mode other than set and current counts from the end. With size 16, an offset of -4 from
    // there lands on 12, while +1 is refused, so a seek never leaves a gap of unwritten bytes.
    int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? s->position : s->size;
    if (base + pos < 0 || base + pos > s->size)
        return kInvalidArgument;
    s->position = base + pos;
    if (result)
        *result = s->position;
    return kResultOk;
}

tresult streamTell(IBStream* self, int64* pos)
{
    *pos = streamOf(self)->position;
    return kResultOk;
}

const IBStreamVtbl streamVtbl = {
    .queryInterface = streamQuery,
    .addRef = streamAddRef,
    .release = streamRelease,
    .read = streamRead,
    .write = streamWrite,
    .seek = streamSeek,
    .tell = streamTell,
};

// Prints the bytes in memory order, two digits each, so floats are compared by their exact bits
// and not by a rounded decimal.
void printHex(const char* label, const void* data, size_t n)
{
    printf("%s", label);
    for (size_t i = 0; i < n; i++)
        printf("%02x", ((const unsigned char*)data)[i]);
    printf("\n");
}

// Writes to standard error, apart from the session's text, and returns 1 so that a caller can
// report and leave in one statement.
int fail(const char* what)
{
    fprintf(stderr, "module_session: %s\n", what);
    return 1;
}

// A state of cutoff 440 Hz, input coefficient 0.5, lowpass 0.5 and the
// defaults of any other parameter.
void writeSettings(MemoryStream* s)
{
    float values[parameterCount];
    // Defaults go in first, so that the three assignments below override them and encode never
    // reads an unset value.
    statecodec::defaults(values);
    values[parameterCutoff] = 440.0f;
    values[parameterInputCoeff] = 0.5f;
    values[parameterLowpassCoeff] = 0.5f;
    statecodec::encode(values, s->bytes);
    // The bytes were put in directly, not through streamWrite, so size is set by hand; left at 0,
    // setState would read an empty stream.
    s->size = (int64)statecodec::size;
    s->position = 0;
}

int runProcessor(IPluginFactory3* factory, const TUID cid)
{
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    if (const char* refused = createProcessor(factory, cid, &component, &processor))
        return fail(refused);

    SpeakerArrangement in = kSpeakerM, out = kSpeakerM;
    ProcessSetup setup{0, kSample32, 64, 48000.0};
    // The chain stops at the first refusal, so the order is fixed: initialize, one mono bus each
    // way, the setup, then the buses switched on, all while the component is still inactive.
    if (component->vtbl->initialize(component, nullptr) != kResultOk ||
        processor->vtbl->setBusArrangements(processor, &in, 1, &out, 1) != kResultOk ||
        processor->vtbl->setupProcessing(processor, &setup) != kResultOk ||
        component->vtbl->activateBus(component, kAudio, kInput, 0, 1) != kResultOk ||
        component->vtbl->activateBus(component, kAudio, kOutput, 0, 1) != kResultOk)
        return fail("set-up refused");

    MemoryStream settings{{&streamVtbl}, {}, 0, 0};
    writeSettings(&settings);
    MemoryStream saved{{&streamVtbl}, {}, 0, 0};
    if (component->vtbl->setState(component, &settings.base) != kResultOk ||
        component->vtbl->getState(component, &saved.base) != kResultOk)
        return fail("state refused");
    printHex("state ", saved.bytes, (size_t)saved.size);
    // Sizes are compared first, so a shorter state with the same beginning does not pass. The hex
    // line is already out by then and shows what came back.
    if (saved.size != settings.size || memcmp(saved.bytes, settings.bytes, (size_t)saved.size) != 0)
        return fail("the state read back differs from the state set");

    if (component->vtbl->setActive(component, 1) != kResultOk)
        return fail("setActive refused");
    processor->vtbl->setProcessing(processor, 1);
    float input[64], output[64];
    // A ramp from -0.4375 to 0.4375 in steps of 0.125, repeated every 8 samples, with an impulse
    // of 1 added to sample 0, making it 0.5625. Each value is exact in a float, so the input is
    // the same on every system.
    for (int i = 0; i < 64; i++)
        input[i] = (i == 0 ? 1.0f : 0.0f) + (float)(i % 8) / 8.0f - 0.4375f;
    float* inChannels[1] = {input};
    float* outChannels[1] = {output};
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = 1;
    inBus.channelBuffers32 = inChannels;
    outBus.channelBuffers32 = outChannels;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    // Fills the block to the maximum of 64 samples announced in setup, and must not exceed it.
    data.numSamples = 64;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    if (processor->vtbl->process(processor, &data) != kResultOk)
        return fail("process refused");
    printHex("block ", output, sizeof output);

    // Both references go back here, while the module is still loaded: main unloads it later, and
    // the release functions are the module's own code.
    endProcessor(component, processor);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: module_session MODULE");
    moduleLibrary library{};
    // moduleOpen has already printed its reason, so no second message is added.
    if (!moduleOpen(argv[1], &library))
        return 1;
    IPluginFactory3* factory = library.getFactory();

    PFactoryInfo info{};
    if (factory->vtbl->getFactoryInfo(factory, &info) != kResultOk)
        return fail("getFactoryInfo failed");
    printf("factory %s | %s | %s | %d\n", info.vendor, info.url, info.email, (int)info.flags);
    int32 count = factory->vtbl->countClasses(factory);
    int result = 0;
    bool ranProcessor = false;
    for (int32 i = 0; i < count; i++) {
        PClassInfo2 c{};
        if (factory->vtbl->getClassInfo2(factory, i, &c) != kResultOk)
            return fail("getClassInfo2 failed");
        printHex("class ", c.cid, sizeof c.cid);
        printf("  %s | %s | %s | %u | %s | %s\n", c.category, c.name, c.subCategories, (unsigned)c.classFlags,
               c.version, c.sdkVersion);
        // Only the first class of this category is run; later ones are still listed. A failed run
        // is kept in result, so the listing and moduleClose still follow it.
        if (!ranProcessor && strcmp(c.category, "Audio Module Class") == 0) {
            result = runProcessor(factory, c.cid);
            ranProcessor = true;
        }
    }
    if (!ranProcessor)
        return fail("no processor class");
    moduleClose(&library);
    // Printed only after moduleClose has returned, so this line also shows that the module's exit
    // and unloading went through.
    if (result == 0)
        printf("session complete\n");
    return result;
}
