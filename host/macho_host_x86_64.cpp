// SPDX-License-Identifier: MIT
// On x86-64, macOS and Linux share the System V calling convention,
// va_list included: every import goes straight to the Linux function.
#include "macho_host.h"
#include "macho_universal.h"

namespace testhost {

const uint32_t machoHostCpu = machoCpuX86_64;
const uint64_t machoImagePage = 4096;

void* machoConventionShim(const char*) { return nullptr; }

}  // namespace testhost
