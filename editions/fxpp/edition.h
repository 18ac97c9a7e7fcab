// Identity of the fxpp edition: names and class identifiers.
#pragma once

#include "vst3_uid.h"

// Defines the same names as the fx edition's header, so one translation unit can include only one
// of them.
#define EDITION_PRODUCT_NAME "Quenfadrel 1st-order IIR filter example (C++)"
#define EDITION_CONTROLLER_NAME "Quenfadrel 1st-order IIR filter example (C++) Controller"
#define EDITION_PRODUCT_NAME_W u"Quenfadrel 1st-order IIR filter example (C++)"
#define EDITION_CONTROLLER_NAME_W u"Quenfadrel 1st-order IIR filter example (C++) Controller"

// Different from the fx values, so hosts can tell the editions apart.
inline constexpr Uid dataPluginCID = uidMake(0xEBEF712C, 0x02AD4F57, 0x9AB633D4, 0x73A18894);
inline constexpr Uid dataControllerCID = uidMake(0x9C81C2D8, 0x35FA457C, 0x9D393EF0, 0x81E8F1F4);
