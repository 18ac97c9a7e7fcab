// SPDX-License-Identifier: MIT
// Loading a macOS module into this Linux process with the test host's own
// Mach-O loader; exports are named without the leading underscore of
// Mach-O symbols, as dlsym names them on a Mac.
#include <string>

#include "macho_image.h"
#include "module.h"
#include "module_loader.h"

namespace testhost {

LibraryHandle loadLibrary(const std::string& path, std::string* error) { return machoLoad(path, error); }

void* findSymbol(LibraryHandle library, const char* name)
{
    return machoExport(static_cast<const MachOImage*>(library), (std::string("_") + name).c_str());
}

void unloadLibrary(LibraryHandle library) { machoUnload(static_cast<MachOImage*>(library)); }

// The modules this loader takes are macOS modules, entered as a Mac host does.
EntryNames platformEntryNames() { return macEntryNames; }

}  // namespace testhost
