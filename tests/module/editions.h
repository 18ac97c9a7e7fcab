// What each edition's module must report, with the module file it is
// read from.
#pragma once

#include <ostream>
#include <string>

#include "module_paths.h"
#include "test_constants.h"
#include "vst3.h"

struct EditionExpectation {
    testhost::ModuleFile file;
    Uid processorCid;  // in the target system's byte order
    Uid controllerCid;
    const char* productName;
    const char* controllerName;
    bool exportsTCharToD;
};

inline EditionExpectation expectationOf(const testhost::ModuleFile& file, const published::Edition& e)
{
    return {file,
            published::classId(e.processorWords),
            published::classId(e.controllerWords),
            e.productName,
            e.controllerName,
            e.exportsTCharToD};
}

inline const EditionExpectation editionExpectations[] = {
    expectationOf(testhost::fxModule, published::fx),
    expectationOf(testhost::fxppModule, published::fxpp),
};

// Test names and messages show the edition, not the record's bytes.
inline void PrintTo(const EditionExpectation& e, std::ostream* os) { *os << e.file.edition; }

// gtest parameter names: the edition.
struct EditionName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.file.edition;
    }
};
