// SPDX-License-Identifier: MIT
// Finding a loaded DLL's own (not exported) variables through the COFF
// symbol table in its file, so that a test can read the module-wide
// state of the shipped module without it exporting anything extra.
#pragma once

#include <string>

// Address of the global symbol name inside the module loaded at base
// from the file path; null if the file or the symbol is not found.
void* peSymbolAddress(const std::string& path, const void* base, const char* name);
