// SPDX-License-Identifier: MIT
// Marks a function as one of the module's exported entry points. The
// linker script decides the final export list; this only makes the
// symbol visible under -fvisibility=hidden.
#pragma once

#if defined(_WIN32)
#define MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
