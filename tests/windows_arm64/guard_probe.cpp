// SPDX-License-Identifier: MIT
// A stand-in for an arm64 module, for link_guards_test.cmake: as it is, it
// links like the module; with PROBE_CONSTRUCTOR it needs a static
// constructor, with PROBE_IMPORT a C library function the .def files do not
// name. Both must be refused.
#include <stdlib.h>
#include <windows.h>

#if defined(PROBE_IMPORT)
#include <stdio.h>
#endif

extern "C" int probeValue(int x);

#if defined(PROBE_CONSTRUCTOR)
static int startValue = probeValue(3);
#else
static int startValue = 3;
#endif

extern "C" __declspec(dllexport) void* GetPluginFactory()
{
#if defined(PROBE_IMPORT)
    puts("a call the module does not make");
#endif
    return malloc((size_t)startValue);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
