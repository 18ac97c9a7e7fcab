// SPDX-License-Identifier: MIT
// The processor's beginning and end as a host makes them, for the module
// programs that run without a C++ runtime (module_session, module_rules).
#pragma once

#include "vst3.h"

// Creates the processor of class cid and asks it for IAudioProcessor.
// Null when both are there, else what was refused.
inline const char* createProcessor(IPluginFactory3* factory, const TUID cid, IComponent** component,
                                   IAudioProcessor** processor)
{
    void* obj = nullptr;
    if (factory->vtbl->createInstance(factory, cid, iidIComponent.bytes, &obj) != kResultOk || !obj)
        return "createInstance refused the processor";
    *component = static_cast<IComponent*>(obj);
    if ((*component)->vtbl->queryInterface(*component, iidIAudioProcessor.bytes, &obj) != kResultOk)
        return "no IAudioProcessor";
    *processor = static_cast<IAudioProcessor*>(obj);
    return nullptr;
}

// Processing off, inactive, terminated, both references given back.
inline void endProcessor(IComponent* component, IAudioProcessor* processor)
{
    processor->vtbl->setProcessing(processor, 0);
    component->vtbl->setActive(component, 0);
    component->vtbl->terminate(component);
    processor->vtbl->release(processor);
    component->vtbl->release(component);
}
