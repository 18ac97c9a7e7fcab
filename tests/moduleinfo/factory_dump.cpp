// SPDX-License-Identifier: MIT
// factory_dump MODULE: the factory's records as the module returns them,
// one tab-separated line each, for the moduleinfo.json check:
//   factory VENDOR URL EMAIL FLAGS
//   class CID CARDINALITY CATEGORY NAME CLASSFLAGS SUBCATEGORIES VENDOR
//         VERSION SDKVERSION NAME_W VENDOR_W VERSION_W SDKVERSION_W
#include <stdio.h>

#include <string>

#include "module.h"
#include "text.h"

using testhost::fieldText;

// Exit status 2 means a wrong command line, 1 a module or class that refused, 0 a complete dump.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: factory_dump MODULE\n");
        return 2;
    }
    testhost::Module module(argv[1], false);
    // The module is entered before its factory is asked for, and only if it loaded. Either failure
    // leaves f null, which the next test reports with the module's error text.
    IPluginFactory3* f = module.loaded() && module.enter() ? module.factory() : nullptr;
    PFactoryInfo info{};
    if (!f || f->vtbl->getFactoryInfo(f, &info) != kResultOk) {
        fprintf(stderr, "factory_dump: no factory in %s %s\n", argv[1], module.error().c_str());
        return 1;
    }
    printf("factory\t%s\t%s\t%s\t%d\n", fieldText(info.vendor, sizeof info.vendor).c_str(),
           fieldText(info.url, sizeof info.url).c_str(), fieldText(info.email, sizeof info.email).c_str(),
           (int)info.flags);
    for (int32 i = 0; i < f->vtbl->countClasses(f); i++) {
        PClassInfo2 c{};
        PClassInfoW w{};
        // One line needs both records, so a refusal of either ends the dump. Lines already printed
        // stay: if class 1 is refused, the factory line and class 0 are out, and status 1 marks
        // the list as cut short.
        if (f->vtbl->getClassInfo2(f, i, &c) != kResultOk ||
            f->vtbl->getClassInfoUnicode(f, i, &w) != kResultOk) {
            fprintf(stderr, "factory_dump: class %d refused\n", (int)i);
            return 1;
        }
        // Narrow fields are bounded by sizeof, wide ones by 64 units, as sizeof would count two
        // bytes for each UTF-16 unit.
        printf("class\t%s\t%d\t%s\t%s\t%u\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", testhost::hex(c.cid).c_str(),
               (int)c.cardinality, fieldText(c.category, sizeof c.category).c_str(),
               fieldText(c.name, sizeof c.name).c_str(), (unsigned)c.classFlags,
               fieldText(c.subCategories, sizeof c.subCategories).c_str(),
               fieldText(c.vendor, sizeof c.vendor).c_str(), fieldText(c.version, sizeof c.version).c_str(),
               fieldText(c.sdkVersion, sizeof c.sdkVersion).c_str(), testhost::utf8(w.name, 64).c_str(),
               testhost::utf8(w.vendor, 64).c_str(), testhost::utf8(w.version, 64).c_str(),
               testhost::utf8(w.sdkVersion, 64).c_str());
    }
    return 0;
}
