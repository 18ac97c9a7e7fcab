// SPDX-License-Identifier: MIT
// iir1_moduleinfo MODULE NAME OUTPUT: loads the built module, reads its
// factory and writes moduleinfo.json for the bundle NAME.vst3, so the
// file always says what the binary says. Run after every link of a
// module; any failure fails the build and leaves no file behind.
#include <stdio.h>

#include <string>

#include "module_description.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: iir1_moduleinfo MODULE NAME OUTPUT\n");
        return 2;
    }
    const std::string output = argv[3];
    remove(output.c_str());

    std::string json;
    {
        testhost::Module module(argv[1], false);
        if (!module.loaded() || !module.enter()) {
            fprintf(stderr, "iir1_moduleinfo: cannot load or enter %s: %s\n", argv[1],
                    module.error().c_str());
            return 1;
        }
        moduleinfo::ModuleDescription d;
        std::string error;
        if (!moduleinfo::describe(module, argv[2], &d, &error)) {
            fprintf(stderr, "iir1_moduleinfo: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        json = moduleinfo::moduleInfoJson(d);
    }

    const std::string partial = output + ".partial";
    FILE* f = fopen(partial.c_str(), "wb");
    bool ok = f && fwrite(json.data(), 1, json.size(), f) == json.size();
    ok = f && fclose(f) == 0 && ok;
    if (!ok || rename(partial.c_str(), output.c_str()) != 0) {
        remove(partial.c_str());
        fprintf(stderr, "iir1_moduleinfo: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
