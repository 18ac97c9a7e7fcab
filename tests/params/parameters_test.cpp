// SPDX-License-Identifier: MIT
#include "parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "per_parameter.h"

namespace {

// NaN compares unequal to everything, itself included, so a NaN result has to be checked with
// std::isnan and not with EXPECT_EQ.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Every unit of a String128, the zeros after the text included.
void expectText(const std::u16string& expected, const TChar (&field)[128])
{
    // Leaves at least one unit for the terminating zero. A failed ASSERT returns from this helper
    // only, so the calling test goes on to its next field.
    ASSERT_LT(expected.size(), 128u);
    for (size_t i = 0; i < 128; ++i) {
        const TChar want = i < expected.size() ? expected[i] : 0;
        ASSERT_EQ(want, field[i]) << "unit " << i;
    }
}

// What the tables derive from the parameter list, written out as hosts
// have always been given it.
TEST(ParameterTables, InfoRecords)
{
    struct Row {
        ParamID id;
        std::u16string title, shortTitle, units;
        double defaultNormalized;
    };
    // The rows stand in index order, because the loop pairs rows[i] with parameterInfo[i].
    const PerParameter<Row> rows = perParameter<Row>({
        {0x6A566FCDu, u"Cutoff", u"Cutoff", u"Hz", 0.5663233347786729},
        {0x00691A45u, u"Input coefficient", u"In coeff", u"", 1.0},
        {0x006C1B04u, u"Lowpass coefficient", u"LP coeff", u"", 0.5},
    });
    for (int i = 0; i < parameterCount; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo& info = parameterInfo[i];
        EXPECT_EQ(rows[i].id, info.id);
        expectText(rows[i].title, info.title);
        expectText(rows[i].shortTitle, info.shortTitle);
        expectText(rows[i].units, info.units);
        // In VST 3 a step count of 0 means a continuous parameter.
        EXPECT_EQ(0, info.stepCount);
        // Compared for exact equality, so a change in the last bit fails. The cutoff's figure is
        // ln(1000 / 20) / ln(20000 / 20) = 3.912 / 6.908 = 0.5663.
        EXPECT_EQ(rows[i].defaultNormalized, info.defaultNormalizedValue);
        EXPECT_EQ(kRootUnitId, info.unitId);
        EXPECT_EQ(kCanAutomate, info.flags);
    }
}

TEST(ParameterTables, DataEntriesAndDefaultsAgree)
{
    struct Row {
        double minimum, maximum, defaultPlain;
        uint32_t flags;
        // ln(maximum / minimum) for the exponential row: ln(20000 / 20) = ln(1000) = 6.9078. The
        // linear rows hold 0.
        double logRatio;
    };
    const PerParameter<Row> rows = perParameter<Row>({
        {20.0, 20000.0, 1000.0, parameterFlagExponential, 6.907755278982137},
        {-1.0, 1.0, 1.0, 0, 0.0},
        {-1.0, 1.0, 0.0, 0, 0.0},
    });
    for (int i = 0; i < parameterCount; ++i) {
        SCOPED_TRACE(i);
        const parameterInDataEntry& e = parameterInData[i];
        EXPECT_EQ(rows[i].minimum, e.minimum);
        EXPECT_EQ(rows[i].maximum, e.maximum);
        EXPECT_EQ(rows[i].defaultPlain, e.defaultPlain);
        EXPECT_EQ(rows[i].flags, e.flags);
        EXPECT_EQ(rows[i].logRatio, e.logRatio);
        // The host's default is the image of the default plain value.
        EXPECT_EQ(parameterInfo[i].defaultNormalizedValue, parameterToNormalized(&e, e.defaultPlain));
    }
}

TEST(ParameterIndexForId, FindsEachAndNothingNearThem)
{
    for (int i = 0; i < parameterCount; ++i) {
        const ParamID id = parameterInfo[i].id;
        EXPECT_EQ(i, parameterIndexForId(id));
        // VST 3 keeps ids with the top bit set for the host, so a parameter's id must stay below
        // 2^31.
        EXPECT_LT(id, 0x80000000u);
        // Flips one bit at a time, giving 32 near misses for each id: 0x00691A45 with bit 0
        // flipped is 0x00691A44 and must give -1. A lookup that ignored some bits would fail here,
        // and so would a list in which two ids differ by a single bit.
        for (int bit = 0; bit < 32; ++bit)
            EXPECT_EQ(-1, parameterIndexForId(id ^ (1u << bit))) << i << " " << bit;
    }
    EXPECT_EQ(0, parameterIndexForId(0x6A566FCDu));
    EXPECT_EQ(1, parameterIndexForId(0x00691A45u));
    EXPECT_EQ(2, parameterIndexForId(0x006C1B04u));
    EXPECT_EQ(-1, parameterIndexForId(0));
    EXPECT_EQ(-1, parameterIndexForId(0xFFFFFFFFu));
}

const parameterInDataEntry& cutoff = parameterInData[0];
const parameterInDataEntry& coefficient = parameterInData[1];

// The coefficient maps linearly, plain = 2 * normalized - 1, so 0.25 gives -0.5. Inputs outside
// the range follow the same line (1.5 gives 2.0), which shows that mapping does not clamp;
// parameterConstrain does that.
TEST(ParameterMapping, Cases)
{
    struct Case {
        const parameterInDataEntry* entry;
        double normalized, plain;
    };
    // Pairs that map exactly both ways.
    const Case exact[] = {
        {&cutoff, 0.0, 20.0},       {&coefficient, 1.0, 1.0},
        {&coefficient, 0.5, 0.0},   {&coefficient, 0.0, -1.0},
        {&coefficient, 1.5, 2.0},   {&coefficient, -1.0, -3.0},
        {&coefficient, 0.25, -0.5}, {&cutoff, 0.5663233347786729, 1000.0},
    };
    for (const Case& c : exact) {
        EXPECT_EQ(c.normalized, parameterToNormalized(c.entry, c.plain)) << c.plain;
        // The way to plain runs through exp for the cutoff, so only normalized 0, where exp(0) is
        // exactly 1, can be compared exactly. The cutoff's default gets a tolerance after the
        // loop.
        if (c.entry != &cutoff || c.normalized == 0.0) {
            EXPECT_EQ(c.plain, parameterToPlain(c.entry, c.normalized));
        }
    }
    // exp is the platform's: the defaults and the top come back to within a few units.
    EXPECT_NEAR(1000.0, parameterToPlain(&cutoff, 0.5663233347786729), 4e-13 * 1000);
    // The top of the range comes back slightly below 20000, which is why its text elsewhere reads
    // 19999.99. Doubles near 20000 lie about 3.6e-12 apart, so the tolerance of 1e-11 allows two
    // units of error.
    const double top = parameterToPlain(&cutoff, 1.0);
    EXPECT_LT(top, 20000.0);
    EXPECT_NEAR(20000.0, top, 1e-11);
    // ln(40000 / 20) / ln(1000) is about 1.10: above the maximum the result goes past 1 instead of
    // stopping there.
    EXPECT_GT(parameterToNormalized(&cutoff, 40000.0), 1.0);
    // The logarithm of 0 is -infinity and that of a negative ratio is NaN. Callers that take text
    // from a host have to refuse both.
    EXPECT_EQ(-inf, parameterToNormalized(&cutoff, 0.0));
    EXPECT_TRUE(std::isnan(parameterToNormalized(&cutoff, -5.0)));
}

TEST(ParameterConstrain, Cases)
{
    const parameterInDataEntry toggle1 = {-10, 10, 0, parameterFlagToggle, 0};
    const parameterInDataEntry toggle2 = {-10, 10, 0, parameterFlagToggleAlt, 0};
    const parameterInDataEntry toggleInt = {-10, 10, 0, parameterFlagToggle | parameterFlagInteger, 0};
    // Tells the order of the steps: 0.9 first becomes 1, then is clamped to 0.75, and 0.1 becomes
    // 0, then 0.25. Clamping first would end in 1 and 0, outside this entry's range.
    const parameterInDataEntry toggleNarrow = {0.25, 0.75, 0.25, parameterFlagToggle, 0};
    const parameterInDataEntry integer = {-10, 10, 0, parameterFlagInteger, 0};
    // Bounds far beyond 32 bits, so that the clamp to the range cannot hide the saturation of the
    // integer rounding.
    const parameterInDataEntry wide = {-1e300, 1e300, 0, parameterFlagInteger, 0};
    struct Case {
        const parameterInDataEntry* entry;
        double in, out;
    };
    // The largest doubles below each threshold. They pin that a toggle switches on at exactly 0.5,
    // and that an integer entry rounds 2.5 to 3 but the value one step lower to 2.
    const double belowHalf = std::nextafter(0.5, 0.0);
    const double belowTwoAndHalf = std::nextafter(2.5, 0.0);
    const Case cases[] = {
        {&coefficient, 2.0, 1.0},
        {&coefficient, -7.0, -1.0},
        {&coefficient, 0.3, 0.3},
        {&cutoff, 19.9, 20.0},
        {&cutoff, 20000.0, 20000.0},
        {&cutoff, 20000.000001, 20000.0},
        {&cutoff, inf, 20000.0},
        {&cutoff, -inf, 20.0},
        {&toggle1, 0.5, 1.0},
        {&toggle1, belowHalf, 0.0},
        {&toggle1, nan, 0.0},
        {&toggle1, 7.0, 1.0},
        {&toggle2, 0.5, 1.0},
        {&toggle2, belowHalf, 0.0},
        {&toggleInt, 2.5, 1.0},
        {&toggleNarrow, 0.9, 0.75},
        {&toggleNarrow, 0.1, 0.25},
        {&integer, 2.5, 3.0},
        {&integer, -2.5, -3.0},
        {&integer, belowTwoAndHalf, 2.0},
        {&integer, -0.4, 0.0},
        {&integer, 99.6, 10.0},
        {&integer, -99.6, -10.0},
        // Roundings beyond the 32-bit range saturate instead of converting out of range.
        {&wide, 2147483646.6, 2147483647.0},
        {&wide, 2147483647.5, 2147483647.0},
        {&wide, 3e9, 2147483647.0},
        {&wide, 1e300, 2147483647.0},
        {&wide, -2147483648.4, -2147483648.0},
        {&wide, -2147483648.5, -2147483648.0},
        {&wide, -3e9, -2147483648.0},
        {&wide, inf, 2147483647.0},
        {&wide, -inf, -2147483648.0},
    };
    // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign of a zero, as for -0.4 on the integer
    // entry, is not checked.
    for (const Case& c : cases)
        EXPECT_EQ(c.out, parameterConstrain(c.entry, c.in)) << c.in;
    // NaN passes through the clamp and the integer rounding, while a toggle turns it into 0.
    EXPECT_TRUE(std::isnan(parameterConstrain(&cutoff, nan)));
    EXPECT_TRUE(std::isnan(parameterConstrain(&integer, nan)));
}

// The log that derives the tables' constants at compile time, against the
// math library's over a wide sweep: a wrong reduction or a series cut
// short would show as an error of many units in the last place.
TEST(CompileTimeLog, WithinOneUnitInTheLastPlaceOfTheMathLibrary)
{
    int exact = 0, total = 0;
    // 286 exponents times 7 mantissas make 2002 values. The exponents stay within the range of
    // normal doubles, and the mantissas run from 1 to the last double below 2.
    for (int e = -1000; e <= 1000; e += 7) {
        for (double m : {1.0, 1.0625, 1.25, 1.4142135623730951, 1.5, 1.75, 1.9999999999999998}) {
            const double x = std::ldexp(m, e);
            const double want = std::log(x);
            const double got = compileTimeLog(x);
            // 2 * want lies farther from zero than want for either sign, so nextafter steps away
            // from zero and the difference is one unit in the last place. Exponent 0 is not among
            // the steps, so want is not 0 here.
            ASSERT_LE(std::fabs(got - want), std::fabs(std::nextafter(want, 2 * want) - want)) << x;
            // The comparison adds 1 when both logs agree to the last bit. Of the 2002 values at
            // most 20 may differ.
            exact += got == want;
            ++total;
        }
    }
    // Both are meant to round correctly; a disagreement would be rare.
    EXPECT_GE(exact, total - total / 100);
    // These must match exactly, without the sweep's allowance. 1000 and 50 are the cutoff's
    // maximum and default divided by its minimum, from which its logRatio and normalized default
    // follow.
    for (double ratio : {1000.0, 50.0, 2.0, 10.0, 1200.0, 24000.0 / 20.0, 20000.0 / 30.0})
        EXPECT_EQ(std::log(ratio), compileTimeLog(ratio)) << ratio;
}

}  // namespace
