// SPDX-License-Identifier: MIT
// What each edition's module must report, with the module file it is
// read from.
#pragma once

#include <ostream>
#include <iterator>
#include <string>
#include <vector>

#include "module_paths.h"
#include "test_constants.h"
#include "vst3.h"

struct EditionExpectation {
    testhost::ModuleFile file;
    Uid processorCid;  // in the target system's byte order
    Uid controllerCid;
    const char* productName;
    const char* controllerName;
    std::vector<std::string> extraExports;  // beside the entry points
};

inline EditionExpectation expectationOf(const testhost::ModuleFile& file, const published::EditionRow& e)
{
    return {file,
            published::classId(e.processorWords),
            published::classId(e.controllerWords),
            e.productName,
            e.controllerName,
            published::extraExportsOf(e)};
}

// One per edition, the module set's file beside its row of the list.
inline const std::vector<EditionExpectation> editionExpectations = [] {
    static_assert(testhost::editionCount == std::size(published::editionList));
    std::vector<EditionExpectation> all;
    for (std::size_t i = 0; i < testhost::editionCount; ++i)
        all.push_back(expectationOf(testhost::moduleFiles[i], published::editionList[i]));
    return all;
}();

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
