// SPDX-License-Identifier: MIT
// Module-wide state of the Linux and macOS entry code.
#pragma once

#include "vst3_types.h"

// Entry calls not yet matched by an exit; 0 means the paths are not held.
extern int32 refs;
// Directory of the module file, no trailing '/'; heap, null when not held.
extern char* bindir;
// The bundle's Resources directory beside bindir; heap, null when not held.
extern char* datadir;

// Common entry: counts, and at the first entry locates the module file.
bool vstEntry();
// Common exit: the exit that brings refs to 0 frees both paths and
// returns false; others return true.
bool vstExit();
