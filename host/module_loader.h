// SPDX-License-Identifier: MIT
// Loading a module file into the test process: the one platform-specific
// piece of the test host (dlopen here; a LoadLibrary version can sit
// beside it behind the same three functions).
#pragma once

#include <string>

namespace testhost {

// Opaque handle of a loaded library; null when loading failed.
using LibraryHandle = void*;

// Loads the file at path; on failure returns null and describes why in error.
LibraryHandle loadLibrary(const std::string& path, std::string* error);
// Address of an exported symbol, or null.
void* findSymbol(LibraryHandle library, const char* name);
// Drops this process's reference to the library.
void unloadLibrary(LibraryHandle library);

}  // namespace testhost
