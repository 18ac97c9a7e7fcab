// SPDX-License-Identifier: MIT
#include "pe_symbols.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

namespace {

// Loads the whole file into memory, follows its PE headers to the COFF symbol table and turns the
// matching symbol's section and offset into an address within the loaded module. u32 and u16
// assemble little-endian values from single bytes and check no bounds, so peSymbolAddress compares
// the header and table sizes with the file size before it walks the symbols. An unreadable file
// comes back empty and fails the first size test.
std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    fclose(f);
    return data;
}

uint32_t u32(const std::vector<unsigned char>& d, size_t at)
{
    return (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}

uint16_t u16(const std::vector<unsigned char>& d, size_t at) { return (uint16_t)(d[at] | d[at + 1] << 8); }

}  // namespace

void* peSymbolAddress(const std::string& path, const void* base, const char* name)
{
    std::vector<unsigned char> d = readFile(path);
    if (d.size() < 0x40)
        return nullptr;
    size_t pe = u32(d, 0x3C);
    if (pe + 24 > d.size() || memcmp(&d[pe], "PE\0\0", 4) != 0)
        return nullptr;
    size_t header = pe + 4;  // IMAGE_FILE_HEADER
    uint16_t sections = u16(d, header + 2);
    uint32_t symbols = u32(d, header + 8);
    uint32_t count = u32(d, header + 12);
    uint16_t optional = u16(d, header + 16);
    size_t sectionTable = header + 20 + optional;
    size_t strings = (size_t)symbols + (size_t)count * 18;
    if (symbols == 0 || strings + 4 > d.size() || sectionTable + sections * 40u > d.size())
        return nullptr;

    for (uint32_t i = 0; i < count; i++) {
        size_t s = symbols + (size_t)i * 18;
        std::string symbolName;
        if (u32(d, s) == 0) {  // long name: offset into the string table
            size_t at = strings + u32(d, s + 4);
            if (at >= d.size())
                continue;
            symbolName = (const char*)&d[at];
        } else {
            // A name of exactly 8 bytes fills the field and has no terminator.
            symbolName.assign((const char*)&d[s], strnlen((const char*)&d[s], 8));
        }
        int16_t section = (int16_t)u16(d, s + 12);
        unsigned char storageClass = d[s + 16];
        unsigned char aux = d[s + 17];
        // Storage class 2 is an external symbol. Section numbers start at 1; zero and negative
        // ones mark symbols that lie in no section.
        if (symbolName == name && section > 0 && section <= sections && storageClass == 2) {
            // Section 2, for example, has its header 40 bytes into the table, with its virtual
            // address at byte 12.
            uint32_t rva = u32(d, sectionTable + (size_t)(section - 1) * 40 + 12) + u32(d, s + 8);
            return (char*)base + rva;
        }
        // Auxiliary records take up symbol slots but hold no symbol.
        i += aux;
    }
    return nullptr;
}
