// SPDX-License-Identifier: MIT
// The whole interface layer: types, identifiers, records, interfaces.
#pragma once

#include "vst3_types.h"
#include "vst3_uid.h"
#include "vst3_iids.h"
#include "vst3_records.h"
#include "vst3_interfaces.h"
