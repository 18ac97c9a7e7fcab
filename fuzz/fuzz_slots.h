// SPDX-License-Identifier: MIT
// Every other slot of every interface the plug-in implements, called the
// way a host may call it (bad indices, null pointers where the interface
// allows them, unknown interface ids), each checked for its documented
// result and for writing only into what the caller gave it.
#pragma once

#include "fuzz_host.h"
#include "host_objects.h"

namespace fuzzhost {

// The objects of one input: the processor under test through its three
// interface pointers (the fuzzer holds one reference through each), the
// edition's controller through its two, and the module's factory.
struct Objects {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IProcessContextRequirements* requirements = nullptr;
    IEditController* controller = nullptr;
    IMidiMapping* midiMapping = nullptr;
    bool controllerInitialized = false;
    IPluginFactory3* factory = nullptr;
    FUnknown* context = nullptr;
    testhost::ComponentHandler* handler = nullptr;
    Uid processorCid{}, controllerCid{};
};

// A known interface id most of the time, any 16 bytes otherwise.
Uid anyIid(FuzzedDataProvider& in);

// Queries of the processor, which change nothing its blocks give.
void callProcessorQuery(FuzzedDataProvider& in, Objects& o);
// Any slot of the controller.
void callControllerSlot(FuzzedDataProvider& in, Objects& o);
// Any slot of the factory.
void callFactorySlot(FuzzedDataProvider& in, Objects& o);

}  // namespace fuzzhost
