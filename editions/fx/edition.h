// Identity of the fx edition: names and class identifiers.
#pragma once

#include "vst3_uid.h"

// The _W macros repeat the same text as UTF-16 literals, so a rename has to change both forms.
#define EDITION_PRODUCT_NAME "Quenfadrel 1st-order IIR filter example"
#define EDITION_CONTROLLER_NAME "Quenfadrel 1st-order IIR filter example Controller"
#define EDITION_PRODUCT_NAME_W u"Quenfadrel 1st-order IIR filter example"
#define EDITION_CONTROLLER_NAME_W u"Quenfadrel 1st-order IIR filter example Controller"

// VST3 hosts identify classes by these values, so they must stay stable.
inline constexpr Uid dataPluginCID = uidMake(0x0C511D73, 0xA6DE41DA, 0xBD8B3658, 0xC0B10AD9);
inline constexpr Uid dataControllerCID = uidMake(0xDFC802BA, 0x451349E4, 0x8C2166FB, 0xB624113A);
