// SPDX-License-Identifier: MIT
// The module's one factory object and its constant texts.
#pragma once

#include "vst3.h"

// The static factory: its only field points at factoryVtbl.
extern IPluginFactory3 factory;
extern const IPluginFactory3Vtbl factoryVtbl;

// UTF-16 texts, each 64 units: the text, then zeros to the end.
extern const char16 dataProductNameW[64];
extern const char16 dataVST3ControllerNameW[64];
extern const char16 dataProductVersionW[64];
extern const char16 dataVST3SDKVersionW[64];
