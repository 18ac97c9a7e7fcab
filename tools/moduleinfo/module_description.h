// SPDX-License-Identifier: MIT
// What a host lists about a plug-in module without loading it, read from
// the module's own factory.
#pragma once

#include <string>
#include <vector>

#include "module.h"

namespace moduleinfo {

struct ClassDescription {
    std::string cid;  // 32 upper-case hex digits, the same on every system
    std::string category;
    std::string name;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    std::vector<std::string> subCategories;
    uint32 classFlags;
    int32 cardinality;
};

struct ModuleDescription {
    std::string name;     // the bundle's name without .vst3
    std::string version;  // the first class's version
    std::string vendor;
    std::string url;
    std::string email;
    int32 factoryFlags;
    std::vector<ClassDescription> classes;
};

// Reads the factory of a loaded module; false with *error set when the
// factory is missing or refuses a description.
bool describe(const testhost::Module& module, const std::string& name, ModuleDescription* out,
              std::string* error);

// The description as moduleinfo.json text.
std::string moduleInfoJson(const ModuleDescription& d);

}  // namespace moduleinfo
