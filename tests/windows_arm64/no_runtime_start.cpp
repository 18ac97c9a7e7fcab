// SPDX-License-Identifier: MIT
// The start of a console program linked with no C runtime (none exists
// for arm64 Windows here): msvcrt.dll gives the arguments and, through
// exit, flushes stdout. Nothing before main needs a constructor: the
// link map check refuses any.
#include <stdio.h>

extern "C" {
int __getmainargs(int* argc, char*** argv, char*** env, int expandWildcards, int* startInfo);
[[noreturn]] void exit(int status);
}

int main(int argc, char** argv);

// The MinGW-w64 headers name the standard streams through the UCRT's
// __acrt_iob_func, imported; msvcrt.dll lacks it and keeps them in its own
// table. The import slot is a constant here, no code runs to fill it.
static FILE* standardStream(unsigned index) { return &__iob_func()[index]; }
extern "C" FILE* (*__imp___acrt_iob_func)(unsigned) = standardStream;

extern "C" void programStart()
{
    int argc = 0, startInfo = 0;
    char** argv = nullptr;
    char** env = nullptr;
    if (__getmainargs(&argc, &argv, &env, 0, &startInfo) != 0)
        exit(255);
    exit(main(argc, argv));
}
