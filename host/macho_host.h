// SPDX-License-Identifier: MIT
// What the Mach-O loader does differently on each processor it runs on
// (macho_host_x86_64.cpp or macho_host_aarch64.cpp, as the build is for).
#pragma once

#include <stdint.h>

namespace testhost {

// The Mach-O CPU type of the code this loader runs: the processor it was
// built for.
extern const uint32_t machoHostCpu;
// The page size of macOS images for that CPU (4 KiB on x86-64, 16 KiB on
// arm64): segments start on its multiples and an image moves by them.
extern const uint64_t machoImagePage;

// A stand-in for the libSystem function `name` (the Mach-O name less its
// underscore) where a call from macOS code cannot go straight to the Linux
// function of that name, or null.
void* machoConventionShim(const char* name);

}  // namespace testhost
