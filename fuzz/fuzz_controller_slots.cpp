// SPDX-License-Identifier: MIT
// Every slot of the controller's two interfaces, in any order, with bad
// indices and ids, null pointers where the interface allows them, the
// processor's saved state and hostile streams. The values it hands out
// stay finite and normalized.
#include <cmath>
#include <string>

#include "fuzz_slots.h"
#include "guarded.h"
#include "memory_stream.h"
#include "test_constants.h"

namespace fuzzhost {
namespace {

// Makes one call, or a short group of calls, on the controller or its MIDI mapping, and aborts
// through FUZZ_CHECK when the answer is not the expected one. callControllerSlot, at the end, lets
// the input pick the function to run. The functions share one Objects, whose controllerInitialized
// flag carries the outcome of initialize and terminate from one step to the next. Steps come in
// any order, so the expected answers must also hold before initialize and after terminate. The
// steps that push values or a state in finish with checkControllerValues, which ties a bad number
// to the step that stored it.
void lifecycle(FuzzedDataProvider& in, Objects& o)
{
    IEditController* ec = o.controller;
    if (in.ConsumeBool()) {
        // The flag is not consulted: terminate has to answer kResultOk on a controller that is not
        // initialized as well.
        FUZZ_CHECK(ec->vtbl->terminate(ec) == kResultOk);
        o.controllerInitialized = false;
        return;
    }
    const tresult r = ec->vtbl->initialize(ec, o.context);
    // Judged by the flag as it was before this call: the first initialize, or one after terminate,
    // gives kResultOk, a second in a row kResultFalse. Setting the flag any earlier would make
    // kResultFalse the only accepted answer.
    FUZZ_CHECK(r == (o.controllerInitialized ? kResultFalse : kResultOk));
    o.controllerInitialized = true;
}

// The processor's saved state, a hostile stream or none.
void componentState(FuzzedDataProvider& in, Objects& o)
{
    IEditController* ec = o.controller;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        testhost::MemoryStream saved;
        FUZZ_CHECK(o.component->vtbl->getState(o.component, saved.stream()) == kResultOk);
        // Writing the state moved the stream's position on; the controller has to read from the
        // first byte.
        saved.setPosition(0);
        FUZZ_CHECK(ec->vtbl->setComponentState(ec, saved.stream()) == kResultOk);
        // The one reference is the stream's own. More would mean that getState or
        // setComponentState kept the stream.
        FUZZ_CHECK(saved.refCount == 1);
        break;
    }
    case 1: {
        HostileStream s(in, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 16)));
        const tresult r = ec->vtbl->setComponentState(ec, s.stream());
        // Both answers are allowed, as the input decides how broken the stream is. What counts is
        // that the values stay finite below and that the stream's destructor finds its references
        // given back.
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);
        break;
    }
    default: FUZZ_CHECK(ec->vtbl->setComponentState(ec, nullptr) == kResultFalse); break;
    }
    checkControllerValues(ec);
}

// The controller keeps no state of its own: both slots refuse, touching
// no stream.
void ownState(FuzzedDataProvider& in, Objects& o)
{
    IEditController* ec = o.controller;
    testhost::MemoryStream s(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 16)));
    IBStream* stream = in.ConsumeBool() ? nullptr : s.stream();
    const tresult r = in.ConsumeBool() ? ec->vtbl->setState(ec, stream) : ec->vtbl->getState(ec, stream);
    FUZZ_CHECK(r == kNotImplemented);
    FUZZ_CHECK(s.reads == 0 && s.writes == 0 && s.seeks == 0 && s.tells == 0 && s.refCount == 1);
}

void parameterInfo(FuzzedDataProvider& in, Objects& o)
{
    IEditController* ec = o.controller;
    FUZZ_CHECK(ec->vtbl->getParameterCount(ec) == published::parameterCount);
    // Half of the draws stay between -1 and parameterCount, one step outside the valid indices on
    // either side, where an off-by-one shows; the others are any int32.
    const int32 index = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(-1, published::parameterCount)
                                         : in.ConsumeIntegral<int32>();
    Guarded<ParameterInfo> info;
    const bool null = in.ConsumeBool();
    const tresult r = ec->vtbl->getParameterInfo(ec, index, null ? nullptr : info.get());
    if (null || index < 0 || index >= published::parameterCount)
        FUZZ_CHECK(r == kResultFalse && info.untouched());
    else
        FUZZ_CHECK(r == kResultOk && info.guardsIntact() &&
                   info.value().id == published::parameterIds[index]);
}

// Decides which answer values() expects, since anyId can also return an id that no parameter has.
bool knownId(ParamID id)
{
    for (ParamID p : published::parameterIds)
        if (p == id)
            return true;
    return false;
}

// Values in and out: set, read, converted, as text and back.
void values(FuzzedDataProvider& in, Objects& o)
{
    IEditController* ec = o.controller;
    const ParamID id = anyId(in);
    const double v = anyDouble(in);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        // v == v is false for NaN alone, so NaN is refused even for a known id. Other values are
        // accepted however far out they are: 2.0 for a known id gives kResultOk, and case 1 still
        // expects to read back something from 0 to 1.
        FUZZ_CHECK(ec->vtbl->setParamNormalized(ec, id, v) ==
                   (knownId(id) && v == v ? kResultOk : kResultFalse));
        break;
    case 1: {
        const double n = ec->vtbl->getParamNormalized(ec, id);
        // Both comparisons are false for NaN, so this also catches a value that is not a number.
        // An unknown id reads as exactly 0.
        FUZZ_CHECK(knownId(id) ? n >= 0.0 && n <= 1.0 : n == 0.0);  // initialized from the start
        break;
    }
    case 2: {
        const double plain = ec->vtbl->normalizedParamToPlain(ec, id, v);
        const double normalized = ec->vtbl->plainParamToNormalized(ec, id, v);
        // Nothing is asked of the results for a known id here, as v itself may be NaN or infinite.
        // For an unknown id both conversions give 0 whatever v is.
        FUZZ_CHECK(knownId(id) || (plain == 0.0 && normalized == 0.0));
        break;
    }
    default: {
        Guarded<String128> text;
        const bool null = in.ConsumeBool();
        const tresult r = ec->vtbl->getParamStringByValue(ec, id, v, null ? nullptr : *text.get());
        FUZZ_CHECK(null ? r == kResultFalse && text.untouched() : (r == kResultOk || r == kResultFalse));
        FUZZ_CHECK(text.guardsIntact());
        // Starts finite, so the isfinite check below also holds when the call refuses or gets a
        // null pointer and back is never written. Only a bad number stored by the controller can
        // break it.
        ParamValue back = 0.25;
        // The controller's own text is read only after kResultOk; after a refusal or a null buffer
        // there may be no terminated string in it, so 1e3 is typed instead.
        std::u16string typed = in.ConsumeBool() && r == kResultOk ? std::u16string(*text.get()) : u"1e3";
        const tresult b =
            ec->vtbl->getParamValueByString(ec, id, typed.data(), in.ConsumeBool() ? nullptr : &back);
        FUZZ_CHECK(b == kResultOk || b == kResultFalse);
        FUZZ_CHECK(std::isfinite(back));
        break;
    }
    }
    checkControllerValues(ec);
}

void handlerAndView(FuzzedDataProvider& in, Objects& o)
{
    IEditController* ec = o.controller;
    if (in.ConsumeBool()) {
        IComponentHandler* h = in.ConsumeBool() ? o.handler->handler() : nullptr;
        FUZZ_CHECK(ec->vtbl->setComponentHandler(ec, h) == kResultOk);
        // Setting a handler again must not add up references, and setting null must give the held
        // one back.
        FUZZ_CHECK(o.handler->held() == (h ? 1 : 0));
        return;
    }
    // Kept in a local so that c_str() stays valid for the whole call. No view is expected for any
    // name, "editor" and null included.
    const std::string name = in.ConsumeRandomLengthString(16);
    FUZZ_CHECK(ec->vtbl->createView(
                   ec, in.ConsumeBool() ? nullptr : (in.ConsumeBool() ? "editor" : name.c_str())) == nullptr);
}

void midiMapping(FuzzedDataProvider& in, Objects& o)
{
    Guarded<ParamID> id;
    const bool null = in.ConsumeBool();
    const tresult r = o.midiMapping->vtbl->getMidiControllerAssignment(
        o.midiMapping, in.ConsumeIntegral<int32>(), in.ConsumeIntegral<int16>(), in.ConsumeIntegral<int16>(),
        null ? nullptr : id.get());
    // Every bus, channel and controller number is refused, and the id is left as it was.
    FUZZ_CHECK(r == kInvalidArgument && id.untouched());
}

template <class T>
void referenceSlots(FuzzedDataProvider& in, T* from, const Objects& o)
{
    if (in.ConsumeBool()) {
        const uint32 n = from->vtbl->addRef(from);
        // n includes the reference just added, so at least two were held before it. The release in
        // the same check takes the count back to where it was.
        FUZZ_CHECK(n >= 3 && from->vtbl->release(from) == n - 1);
        return;
    }
    const Uid iid = anyIid(in);
    // Points at itself only to be non-null: a refused query must overwrite it with null, and
    // starting from null would hide one that writes nothing.
    void* obj = &obj;
    const tresult r = from->vtbl->queryInterface(from, iid.bytes, &obj);
    // The answer depends on the id alone and not on the interface asked: the base ids lead to the
    // controller pointer even when the query goes through the MIDI mapping.
    void* expected = nullptr;
    if (uidEqual(iid.bytes, iidFUnknown) || uidEqual(iid.bytes, iidIPluginBase) ||
        uidEqual(iid.bytes, iidIEditController))
        expected = o.controller;
    else if (uidEqual(iid.bytes, iidIMidiMapping))
        expected = o.midiMapping;
    FUZZ_CHECK(obj == expected && r == (expected ? kResultOk : kNoInterface));
    // Given back through the pointer's own interface.
    if (expected == o.controller)
        FUZZ_CHECK(o.controller->vtbl->release(o.controller) >= 2);
    else if (expected)
        FUZZ_CHECK(o.midiMapping->vtbl->release(o.midiMapping) >= 2);
}

void references(FuzzedDataProvider& in, Objects& o)
{
    if (in.ConsumeBool())
        referenceSlots(in, o.controller, o);
    else
        referenceSlots(in, o.midiMapping, o);
}

}  // namespace

void callControllerSlot(FuzzedDataProvider& in, Objects& o)
{
    using Slot = void (*)(FuzzedDataProvider&, Objects&);
    static const Slot slots[] = {lifecycle, componentState, ownState,    parameterInfo,
                                 values,    handlerAndView, midiMapping, references};
    // The range follows the table, so a function added there is reachable at once. Reordering the
    // table makes stored inputs run other functions.
    slots[in.ConsumeIntegralInRange<size_t>(0, std::size(slots) - 1)](in, o);
}

}  // namespace fuzzhost
