// SPDX-License-Identifier: MIT
// The cutoff's mapping through the built modules' controllers, against the
// committed values (tests/support/cutoff_sweep.h says why).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cutoff_sweep.h"
#include "edition_tests.h"
#include "module_paths.h"
#include "test_constants.h"
#include "vst3.h"

namespace {

class CutoffSweep : public testhost::ControllerTest { };

TEST_P(CutoffSweep, PlainValuesAndBackEqualTheCommittedOnes)
{
    // Binary mode keeps line ends untranslated, as the comparison below is byte for byte.
    std::ifstream file(CUTOFF_SWEEP_FILE, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << CUTOFF_SWEEP_FILE;
    std::stringstream expected;
    expected << file.rdbuf();

    std::string actual;
    char line[cutoffSweepLineSize + 1];
    // Both ends are included, which makes cutoffSweepSteps + 1 lines.
    for (int step = 0; step <= cutoffSweepSteps; step++) {
        const double plain =
            ec->vtbl->normalizedParamToPlain(ec, published::cutoffId, cutoffSweepNormalized(step));
        // Converts back from the plain value just obtained, not from the step's own normalized
        // value, so each line records a full round trip.
        const double back = ec->vtbl->plainParamToNormalized(ec, published::cutoffId, plain);
        cutoffSweepLine(line, step, plain, back);
        actual += line;
    }
    if (actual == expected.str())
        return;
    // The first lines that differ, and how many do.
    std::istringstream a(actual), e(expected.str());
    std::string al, el;
    int differing = 0;
    // Stops at the end of the shorter text, so surplus lines are not counted. If one text merely
    // ends early, differing stays 0, and the byte counts in the final message show the difference.
    while (std::getline(e, el) && std::getline(a, al)) {
        // Every differing line is counted, but only the first five are printed.
        if (al != el && ++differing <= 5)
            ADD_FAILURE() << "expected " << el << ", got " << al;
    }
    FAIL() << differing << " of " << cutoffSweepSteps + 1 << " lines differ from " << CUTOFF_SWEEP_FILE
           << " (" << actual.size() << " bytes written, " << expected.str().size() << " committed)";
}

// Each module file is held to the same committed values.
INSTANTIATE_TEST_SUITE_P(Editions, CutoffSweep, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
