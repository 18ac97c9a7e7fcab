// SPDX-License-Identifier: MIT
// A test-only loader of Mach-O bundles for Linux, on x86-64 or AArch64:
// maps a macOS module built for the processor it runs on into this process
// (from a universal file, that processor's slice) so that its functions
// can be called here. Its imports from libSystem are bound to the Linux C
// library's functions of the same name, where the two systems' calling
// conventions agree (macho_host.h has the stand-ins where they do not);
// the loader answers dladdr for addresses inside the image itself.
//
// Plain C++ with no test framework, so that a small tool can use it too.
// A refusal is a null result and an error text that names what the loader
// met; a malformed file never crashes it.
#pragma once

#include <stddef.h>

#include <string>

namespace testhost {

struct MachOImage;

// An import the caller binds itself: Mach-O name (with its leading
// underscore, "_malloc") and the address to bind it to.
struct MachOImportOverride {
    const char* name;
    void* address;
};

// Loads the bundle at path (of a universal file, the slice for this
// processor): maps its segments (zero-filled beyond their file size),
// rebases, binds every import eagerly (overrides first), sets the
// segments' protections, flushes the instruction cache and runs the
// image's initializers. Null on refusal, with the reason in *error.
MachOImage* machoLoad(const std::string& path, std::string* error,
                      const MachOImportOverride* overrides = nullptr, size_t overrideCount = 0);
// Address of an exported symbol, found through the export trie (Mach-O
// name, "_GetPluginFactory"), or null.
void* machoExport(const MachOImage* image, const char* name);
// Address of any symbol defined in the image, exported or not, from its
// symbol table ("_bindir"), or null.
void* machoSymbol(const MachOImage* image, const char* name);
// The path the image was loaded from, as dladdr reports it.
const std::string& machoPath(const MachOImage* image);
// Runs the image's terminators and unmaps it.
void machoUnload(MachOImage* image);

}  // namespace testhost
