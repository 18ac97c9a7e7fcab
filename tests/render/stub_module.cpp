// SPDX-License-Identifier: MIT
// Test-only modules that a renderer must turn away, each with its reason:
//   STUB_NO_FACTORY   loads and enters, but exports no GetPluginFactory;
//   STUB_INSTRUMENT   an audio class of sub-category Instrument, not Fx;
//   STUB_STEREO       an Fx class whose processor refuses mono in and out.
#include <cstring>

#include "vst3.h"

// Implements a minimal VST 3 module by hand, as tables of function pointers filled with
// captureless lambdas. A host enters the module, gets the factory, reads its one class and creates
// it, which leads to query and the single static stubProcessor. That object's two interfaces reach
// each other through the same query function. The build macros decide whether the factory exists
// and which class strings it reports; the processor code is the same for both kinds of class.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

// Outside the #if, so every variant can be loaded and entered. C linkage keeps the name unmangled
// for lookup by name, and default visibility exports it even from a build that hides symbols.
STUB_EXPORT bool ModuleEntry(void*) { return true; }
STUB_EXPORT bool ModuleExit() { return true; }

#if !defined(STUB_NO_FACTORY)

namespace {

// fill reports this id and createInstance compares against it, so a host gets an object only by
// passing back what the class info gave it.
constexpr Uid processorCid = uidMake(0x5354554B, 0x00000001, 0x00000000, 0x00000001);

#if defined(STUB_INSTRUMENT)
constexpr const char* subCategories = "Instrument|Synth";
constexpr const char* className = "Stub instrument";
#else
// Used whenever STUB_INSTRUMENT is not defined.
constexpr const char* subCategories = "Fx|Filter";
constexpr const char* className = "Stub stereo effect";
#endif

// The length is written out because an array parameter is really a pointer, and sizeof would give
// the pointer's size.
bool same(const TUID a, const Uid& b) { return std::memcmp(a, b.bytes, 16) == 0; }

// One static processor object answering IComponent and IAudioProcessor;
// its reference count is not tracked (it is never freed).
struct StubProcessor {
    // Each member holds its own table pointer, so the member's address is the interface pointer a
    // host receives.
    IComponent component;
    IAudioProcessor processor;
};
// Declared ahead to break a circle: query needs the object's address, the object needs the tables,
// and the tables call query.
extern StubProcessor stubProcessor;

tresult query(const TUID iid, void** obj)
{
    // FUnknown gives the component pointer whichever interface was asked, so a host comparing
    // identities sees one object.
    if (same(iid, iidFUnknown) || same(iid, iidIPluginBase) || same(iid, iidIComponent)) {
        *obj = &stubProcessor.component;
        return kResultOk;
    }
    if (same(iid, iidIAudioProcessor)) {
        *obj = &stubProcessor.processor;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Reports one audio bus in each direction and none of other media types, and names no separate
// controller class. Calls that set up or activate simply succeed.
const IComponentVtbl componentVtbl = {
    .queryInterface = [](IComponent*, const TUID iid, void** obj) { return query(iid, obj); },
    .addRef = [](IComponent*) -> uint32 { return 1; },
    .release = [](IComponent*) -> uint32 { return 1; },
    .initialize = [](IComponent*, FUnknown*) -> tresult { return kResultOk; },
    .terminate = [](IComponent*) -> tresult { return kResultOk; },
    .getControllerClassId = [](IComponent*, TUID) -> tresult { return kResultFalse; },
    .setIoMode = [](IComponent*, IoMode) -> tresult { return kNotImplemented; },
    .getBusCount = [](IComponent*, MediaType type, BusDirection) -> int32 { return type == kAudio ? 1 : 0; },
    .getBusInfo = [](IComponent*, MediaType, BusDirection, int32, BusInfo*) -> tresult {
        return kResultFalse;
    },
    .getRoutingInfo = [](IComponent*, RoutingInfo*, RoutingInfo*) -> tresult { return kNotImplemented; },
    .activateBus = [](IComponent*, MediaType, BusDirection, int32, TBool) -> tresult { return kResultOk; },
    .setActive = [](IComponent*, TBool) -> tresult { return kResultOk; },
    .setState = [](IComponent*, IBStream*) -> tresult { return kResultOk; },
    .getState = [](IComponent*, IBStream*) -> tresult { return kResultOk; },
};

const IAudioProcessorVtbl processorVtbl = {
    .queryInterface = [](IAudioProcessor*, const TUID iid, void** obj) { return query(iid, obj); },
    .addRef = [](IAudioProcessor*) -> uint32 { return 1; },
    .release = [](IAudioProcessor*) -> uint32 { return 1; },
    // Only stereo in and out.
    .setBusArrangements = [](IAudioProcessor*, SpeakerArrangement* in, int32 numIns, SpeakerArrangement* out,
                             int32 numOuts) -> tresult {
        // The counts are tested first, so in[0] and out[0] are not read when there are no buses.
        // Any arrangement other than 3 on either side gives kResultFalse.
        return numIns == 1 && numOuts == 1 && in[0] == 3 && out[0] == 3 ? kResultOk : kResultFalse;
    },
    .getBusArrangement = [](IAudioProcessor*, BusDirection, int32, SpeakerArrangement* arr) -> tresult {
        *arr = 3;
        return kResultOk;
    },
    .canProcessSampleSize = [](IAudioProcessor*, int32 size) -> tresult {
        return size == kSample32 ? kResultOk : kResultFalse;
    },
    .getLatencySamples = [](IAudioProcessor*) -> uint32 { return 0; },
    .setupProcessing = [](IAudioProcessor*, ProcessSetup*) -> tresult { return kResultOk; },
    .setProcessing = [](IAudioProcessor*, TBool) -> tresult { return kResultOk; },
    .process = [](IAudioProcessor*, ProcessData*) -> tresult { return kResultOk; },
    .getTailSamples = [](IAudioProcessor*) -> uint32 { return 0; },
};

StubProcessor stubProcessor = {{&componentVtbl}, {&processorVtbl}};

void fill(PClassInfo2* info)
{
    // Clearing first leaves the fields not set below as zero or empty strings.
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, processorCid.bytes, 16);
    info->cardinality = kManyInstances;
    // The category by which VST 3 hosts recognise an audio processor class; the sub-categories
    // then tell an effect from an instrument.
    std::strcpy(info->category, "Audio Module Class");
    std::strcpy(info->name, className);
    std::strcpy(info->subCategories, subCategories);
}

IPluginFactory3 stubFactory;

const IPluginFactory3Vtbl factoryVtbl = {
    .queryInterface = [](IPluginFactory3* self, const TUID iid, void** obj) -> tresult {
        // One pointer serves all three factory versions, because each later interface only appends
        // functions to the earlier one's table.
        if (same(iid, iidFUnknown) || same(iid, iidIPluginFactory) || same(iid, iidIPluginFactory2) ||
            same(iid, iidIPluginFactory3)) {
            *obj = self;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    },
    .addRef = [](IPluginFactory3*) -> uint32 { return 1; },
    .release = [](IPluginFactory3*) -> uint32 { return 1; },
    .getFactoryInfo = [](IPluginFactory3*, PFactoryInfo* info) -> tresult {
        std::memset(info, 0, sizeof *info);
        std::strcpy(info->vendor, "Stub");
        return kResultOk;
    },
    .countClasses = [](IPluginFactory3*) -> int32 { return 1; },
    .getClassInfo = [](IPluginFactory3*, int32 index, PClassInfo* info) -> tresult {
        // countClasses returns 1, so 0 is the only valid index.
        if (index != 0)
            return kInvalidArgument;
        // PClassInfo is the older, shorter record, so the full one is filled and the shared fields
        // are copied, which keeps both answers the same.
        PClassInfo2 full;
        fill(&full);
        std::memcpy(info->cid, full.cid, 16);
        info->cardinality = full.cardinality;
        std::memcpy(info->category, full.category, sizeof info->category);
        std::memcpy(info->name, full.name, sizeof info->name);
        return kResultOk;
    },
    .createInstance = [](IPluginFactory3*, FIDString cid, FIDString iid, void** obj) -> tresult {
        // A foreign class id is turned away before query runs, and obj is then left untouched.
        // With the right id, query still decides whether the interface is supported.
        if (!same(cid, processorCid))
            return kInvalidArgument;
        return query(iid, obj);
    },
    .getClassInfo2 = [](IPluginFactory3*, int32 index, PClassInfo2* info) -> tresult {
        if (index != 0)
            return kInvalidArgument;
        fill(info);
        return kResultOk;
    },
    .getClassInfoUnicode = [](IPluginFactory3*, int32, PClassInfoW*) -> tresult { return kNotImplemented; },
    .setHostContext = [](IPluginFactory3*, FUnknown*) -> tresult { return kResultOk; },
};

}  // namespace

STUB_EXPORT IPluginFactory3* GetPluginFactory()
{
    // The table is attached here, before the pointer goes out; repeated calls store the same value
    // and return the same factory.
    stubFactory.vtbl = &factoryVtbl;
    return &stubFactory;
}

#endif
