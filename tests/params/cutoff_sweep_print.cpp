// SPDX-License-Identifier: MIT
// cutoff_sweep_print MODULE: prints the cutoff's sweep (cutoff_sweep.h)
// through the module's controller, for the builds whose test suites cannot
// run (the arm64 Windows modules, with no C++ runtime); the output must
// equal cutoff_sweep.txt. Uses nothing but the C library.
#include <stdio.h>
#include <string.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "cutoff_sweep.h"
#include "module_library.h"
#include "parameter_list.h"
#include "vst3.h"

namespace {

constexpr ParamID cutoffId = parameterList[parameterCutoff].id;

int fail(const char* what)
{
    fprintf(stderr, "cutoff_sweep_print: %s\n", what);
    return 1;
}

IEditController* createController(IPluginFactory3* factory)
{
    for (int32 i = 0; i < factory->vtbl->countClasses(factory); i++) {
        PClassInfo2 c{};
        void* obj = nullptr;
        if (factory->vtbl->getClassInfo2(factory, i, &c) == kResultOk &&
            strcmp(c.category, "Component Controller Class") == 0 &&
            factory->vtbl->createInstance(factory, c.cid, iidIEditController.bytes, &obj) == kResultOk)
            return static_cast<IEditController*>(obj);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Text-mode stdout would turn every "\n" into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 2)
        return fail("usage: cutoff_sweep_print MODULE");
    moduleLibrary library{};
    if (!moduleOpen(argv[1], &library))
        return 1;
    IEditController* ec = createController(library.getFactory());
    if (!ec || ec->vtbl->initialize(ec, nullptr) != kResultOk)
        return fail("no controller");
    char line[cutoffSweepLineSize + 1];
    for (int step = 0; step <= cutoffSweepSteps; step++) {
        const double plain = ec->vtbl->normalizedParamToPlain(ec, cutoffId, cutoffSweepNormalized(step));
        cutoffSweepLine(line, step, plain, ec->vtbl->plainParamToNormalized(ec, cutoffId, plain));
        fwrite(line, 1, cutoffSweepLineSize, stdout);
    }
    ec->vtbl->terminate(ec);
    ec->vtbl->release(ec);
    moduleClose(&library);
    return 0;
}
