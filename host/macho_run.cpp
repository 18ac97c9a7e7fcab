// SPDX-License-Identifier: MIT
// Runs a program built as a macOS bundle that exports main: loads it with
// the Mach-O loader and calls main with the remaining arguments, the way
// Wine runs the Windows programs of the MinGW build.
//   macho_run BUNDLE [ARGUMENTS...]
#include <stdio.h>

#include <string>

#include "macho_image.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fputs("usage: macho_run BUNDLE [ARGUMENTS...]\n", stderr);
        return 2;
    }
    std::string error;
    testhost::MachOImage* image = testhost::machoLoad(argv[1], &error);
    if (!image) {
        fprintf(stderr, "macho_run: %s\n", error.c_str());
        return 2;
    }
    auto programMain = reinterpret_cast<int (*)(int, char**)>(testhost::machoExport(image, "_main"));
    if (!programMain) {
        fprintf(stderr, "macho_run: %s exports no _main\n", argv[1]);
        return 2;
    }
    int rc = programMain(argc - 1, argv + 1);
    fflush(stdout);
    testhost::machoUnload(image);
    return rc;
}
