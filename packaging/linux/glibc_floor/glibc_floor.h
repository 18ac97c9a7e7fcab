// SPDX-License-Identifier: MIT
// Forced into every file of a Linux module: binds the C-library and
// math-library calls whose newest version is above GLIBC_2.17 to their
// oldest version with the same behaviour, so that the module loads on
// every glibc since 2.17, not only on the one it was linked against.
// x86-64, whose first versions are GLIBC_2.2.5:
//   memcpy  2.14 -> 2.2.5  the older one also copies overlapping ranges
//                          correctly; we never rely on either way
//   exp log 2.29 -> 2.2.5  same results; the older ones also set errno
//                          through the old error wrapper
//   dladdr  2.34 -> 2.2.5  lives in libdl.so.2 up to glibc 2.33 and
//                          through it in libc since (see libdl_stub.c)
// AArch64, whose first glibc is 2.17: the same calls at GLIBC_2.17. A
// version AArch64 never had (2.2.5) would bind dladdr to libc's 2.34 one
// and drop libdl.so.2, and the module would not load before glibc 2.34.
// Calls the compiler emits itself (memcpy for copies) are bound too: the
// assembler applies .symver to every reference in the file.
#pragma once

#if defined(__linux__) && defined(__x86_64__)
__asm__(".symver memcpy, memcpy@GLIBC_2.2.5");
__asm__(".symver exp, exp@GLIBC_2.2.5");
__asm__(".symver log, log@GLIBC_2.2.5");
__asm__(".symver dladdr, dladdr@GLIBC_2.2.5");
#elif defined(__linux__) && defined(__aarch64__)
__asm__(".symver memcpy, memcpy@GLIBC_2.17");
__asm__(".symver exp, exp@GLIBC_2.17");
__asm__(".symver log, log@GLIBC_2.17");
__asm__(".symver dladdr, dladdr@GLIBC_2.17");
#elif defined(__linux__)
#error "glibc_floor.h knows the first glibc versions of x86-64 and AArch64 only"
#endif
