// SPDX-License-Identifier: MIT
// Interface identifiers the plug-in answers for, in the platform's order.
#pragma once

#include "vst3_uid.h"

// Builds at compile time the 16-byte ids that interface requests are matched against, with uidMake
// choosing the byte layout for the platform. The word 0x22888DDB is stored as 22 88 8D DB on Linux
// and macOS, and as DB 8D 88 22 on Windows.
inline constexpr Uid iidFUnknown = uidMake(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid iidIPluginBase = uidMake(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
// IPluginFactory3Vtbl repeats the slots of both older factory interfaces first, so one table can
// serve all three factory ids.
inline constexpr Uid iidIPluginFactory = uidMake(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid iidIPluginFactory2 = uidMake(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid iidIPluginFactory3 = uidMake(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid iidIComponent = uidMake(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid iidIAudioProcessor = uidMake(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid iidIProcessContextRequirements = uidMake(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid iidIEditController = uidMake(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid iidIMidiMapping = uidMake(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
