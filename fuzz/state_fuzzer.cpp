// SPDX-License-Identifier: MIT
// The processor's setState and the controller's setComponentState on any
// bytes, through streams that fail, lie about their length or deliver
// short. Afterwards the saved state and the controller's values are sound.
#include "fuzz_host.h"
#include "host_objects.h"

using namespace fuzzhost;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    loadModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const testhost::Module& m = anyModule(in);
    const bool initialize = in.ConsumeBool();
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, 40);
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(length);
    testhost::HostContext host;

    auto component = m.createProcessor();
    FUZZ_CHECK(component);
    IComponent* c = component.get();
    if (initialize)
        FUZZ_CHECK(c->vtbl->initialize(c, host.context()) == kResultOk);
    for (int round = 0; round < 2; round++) {
        HostileStream s(in, bytes);
        const tresult r = c->vtbl->setState(c, s.stream());
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);
        checkSavedState(c, initialize);
    }
    if (initialize)
        c->vtbl->terminate(c);

    auto controller = m.createController();
    FUZZ_CHECK(controller);
    IEditController* ec = controller.get();
    FUZZ_CHECK(ec->vtbl->initialize(ec, host.context()) == kResultOk);
    HostileStream s(in, bytes);
    const tresult r = ec->vtbl->setComponentState(ec, s.stream());
    FUZZ_CHECK(r == kResultOk || r == kResultFalse);
    checkControllerValues(ec);
    ec->vtbl->terminate(ec);
    return 0;
}
