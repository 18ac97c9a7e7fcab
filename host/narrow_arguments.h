// SPDX-License-Identifier: MIT
// The calls that pass an argument narrower than 32 bits (a TBool or an
// int16), made as the module's system expects them. Apple's arm64
// convention has the caller widen such an argument and Apple-built code
// relies on it; Linux's leaves the upper bits undefined. A host built to
// call Apple-built arm64 code (beside the macOS modules, built for AArch64:
// IIR1_CALLS_APPLE_ARM64) passes them as the 32-bit values an Apple caller
// would; everywhere else these are the plain calls through the table.
#pragma once

#include "vst3.h"

namespace testhost {

#if defined(IIR1_CALLS_APPLE_ARM64)
typedef uint32 TBoolArgument;
typedef int32 Int16Argument;
#else
typedef TBool TBoolArgument;
typedef int16 Int16Argument;
#endif

// The table's slot called as a function taking the widened arguments (the
// same slot where nothing is widened), through void (*)(), the one cast
// between function types the compilers take without a warning.
template <class Widened, class Slot>
Widened widened(Slot slot)
{
    return reinterpret_cast<Widened>(reinterpret_cast<void (*)()>(slot));
}

inline tresult activateBus(IComponent* component, MediaType type, BusDirection dir, int32 index, TBool state)
{
    typedef tresult (*Call)(IComponent*, MediaType, BusDirection, int32, TBoolArgument);
    return widened<Call>(component->vtbl->activateBus)(component, type, dir, index, state);
}

inline tresult setActive(IComponent* component, TBool state)
{
    typedef tresult (*Call)(IComponent*, TBoolArgument);
    return widened<Call>(component->vtbl->setActive)(component, state);
}

inline tresult setProcessing(IAudioProcessor* processor, TBool state)
{
    typedef tresult (*Call)(IAudioProcessor*, TBoolArgument);
    return widened<Call>(processor->vtbl->setProcessing)(processor, state);
}

inline tresult getMidiControllerAssignment(IMidiMapping* mapping, int32 busIndex, int16 channel,
                                           CtrlNumber midiControllerNumber, ParamID* id)
{
    typedef tresult (*Call)(IMidiMapping*, int32, Int16Argument, Int16Argument, ParamID*);
    return widened<Call>(mapping->vtbl->getMidiControllerAssignment)(mapping, busIndex, channel,
                                                                     midiControllerNumber, id);
}

}  // namespace testhost
