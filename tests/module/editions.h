// What each edition's module must report, written out independently of
// the edition headers so that a wrong constant there shows up here.
#pragma once

#include <ostream>
#include <string>

#include "module_paths.h"
#include "vst3.h"

struct EditionExpectation {
    testhost::ModuleFile file;
    unsigned char processorCid[16];
    unsigned char controllerCid[16];
    const char* productName;
    const char* controllerName;
    bool exportsTCharToD;
};

inline const EditionExpectation editionExpectations[] = {
    {testhost::fxModule,
     {0x0C, 0x51, 0x1D, 0x73, 0xA6, 0xDE, 0x41, 0xDA, 0xBD, 0x8B, 0x36, 0x58, 0xC0, 0xB1, 0x0A, 0xD9},
     {0xDF, 0xC8, 0x02, 0xBA, 0x45, 0x13, 0x49, 0xE4, 0x8C, 0x21, 0x66, 0xFB, 0xB6, 0x24, 0x11, 0x3A},
     "Quenfadrel 1st-order IIR filter example",
     "Quenfadrel 1st-order IIR filter example Controller",
     false},
    {testhost::fxppModule,
     {0xEB, 0xEF, 0x71, 0x2C, 0x02, 0xAD, 0x4F, 0x57, 0x9A, 0xB6, 0x33, 0xD4, 0x73, 0xA1, 0x88, 0x94},
     {0x9C, 0x81, 0xC2, 0xD8, 0x35, 0xFA, 0x45, 0x7C, 0x9D, 0x39, 0x3E, 0xF0, 0x81, 0xE8, 0xF1, 0xF4},
     "Quenfadrel 1st-order IIR filter example (C++)",
     "Quenfadrel 1st-order IIR filter example (C++) Controller",
     true},
};

// Test names and messages show the edition, not the record's bytes.
inline void PrintTo(const EditionExpectation& e, std::ostream* os) { *os << e.file.edition; }

inline Uid uidOf(const unsigned char (&bytes)[16])
{
    Uid u{};
    for (int i = 0; i < 16; i++)
        u.bytes[i] = (char)bytes[i];
    return u;
}

// gtest parameter names: the edition.
struct EditionName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.file.edition;
    }
};
