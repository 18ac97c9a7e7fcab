// SPDX-License-Identifier: MIT
/* Link-time stand-in for libdl.so.2 as every glibc up to 2.33 ships it:
   it defines dladdr at the processor's first version (GLIBC_2.2.5 on
   x86-64, GLIBC_2.17 on AArch64; libdl_stub_<processor>.map), so the
   module records "libdl.so.2" and that version as its need. At run time the system's own
   libdl.so.2 is loaded: the real dladdr before glibc 2.34, a stub whose
   old-version dladdr the loader finds in libc.so.6 since. Never installed,
   never loaded. */
void dladdr(void) { }
