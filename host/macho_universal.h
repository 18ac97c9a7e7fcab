// SPDX-License-Identifier: MIT
// Universal (fat) Mach-O files: several images, one per CPU, behind a
// big-endian header. A Mac's loader takes the one slice its processor
// runs; so does the test host's.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace testhost {

// Mach-O CPU types, and the arm64 subtype whose code signs its pointers
// (arm64e), which this loader does not run.
constexpr uint32_t machoCpuX86_64 = 0x01000007;
constexpr uint32_t machoCpuArm64 = 0x0100000C;
constexpr uint32_t machoSubtypeArm64e = 2;

// "x86-64", "arm64", "arm64e" (with the subtype's capability bits cleared),
// or the type in hex.
std::string machoCpuName(uint32_t cpu, uint32_t subtype = 0);

// Whether the file starts with a universal header (FAT_MAGIC or FAT_MAGIC_64).
bool machoIsUniversal(const std::vector<uint8_t>& file);

// Whether the loader on `hostCpu` runs code of this CPU type and subtype:
// the same type, and on arm64 not arm64e.
bool machoRunsOn(uint32_t cpu, uint32_t subtype, uint32_t hostCpu);

// Replaces a universal file's bytes with those of its slice for `cpu`
// (for arm64, the plain arm64 one).
// False, with the reason in *error, when the header is damaged, a slice
// lies outside the file or no slice is for `cpu` (the reason names the
// slices there are).
bool machoTakeSlice(std::vector<uint8_t>& file, uint32_t cpu, std::string* error);

}  // namespace testhost
