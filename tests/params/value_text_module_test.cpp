// SPDX-License-Identifier: MIT
// Value text as hosts meet it: the controller's two text slots and the
// exported parser of the built modules, loaded at run time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "edition_tests.h"
#include "host_objects.h"
#include "module.h"
#include "module_paths.h"
#include "test_constants.h"
#include "text.h"
#include "vst3.h"

namespace {

using published::cutoffId;
using published::inputCoeffId;
using published::lowpassCoeffId;
constexpr TChar sentinel = 0xBEEF;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Normalized value of a coefficient's plain value (the mapping is exact
// for the values used here).
double coefficient(double plain) { return (plain + 1.0) / 2.0; }

class ValueTextModule : public testhost::ControllerTest {
protected:
    // The text the module writes into a String128 that sits at the start
    // of a larger guarded buffer; fails if any unit beyond the 128 changed.
    std::string textOf(ParamID id, double normalized)
    {
        TChar buffer[256];
        for (TChar& c : buffer)
            c = sentinel;
        EXPECT_EQ(kResultOk, ec->vtbl->getParamStringByValue(ec, id, normalized, buffer));
        for (int i = 128; i < 256; i++)
            if (buffer[i] != sentinel)
                ADD_FAILURE() << "unit " << i << " written for " << normalized;
        const std::u16string text = testhost::utf16(buffer);
        if (text.size() >= 128)
            ADD_FAILURE() << "no terminator inside the String128 for " << normalized;
        return testhost::ascii(buffer);
    }

    // getParamValueByString takes a writable pointer; give it a copy.
    tresult normalizedOf(ParamID id, std::u16string text, ParamValue* out)
    {
        return ec->vtbl->getParamValueByString(ec, id, text.data(), out);
    }
};

TEST_P(ValueTextModule, TextOfTheNormalizedValue)
{
    struct Case {
        ParamID id;
        double normalized;
        const char* text;
    };
    const Case cases[] = {
        // Two truncated fraction digits; the inexact place values show some
        // exact-looking values one hundredth lower.
        {cutoffId, 0.0, "20.00"},
        {cutoffId, 1.0, "19999.99"},
        {inputCoeffId, 0.7, "0.39"},
        {inputCoeffId, 0.5, "0.00"},
        {lowpassCoeffId, 0.0, "-1.00"},
        {lowpassCoeffId, 1.0, "1.00"},
        {lowpassCoeffId, coefficient(-0.5), "-0.50"},
        {inputCoeffId, coefficient(0.25), "0.24"},
        {inputCoeffId, 1.5, "2.00"},
        {cutoffId, -1e10, "0.00"},  // exp underflows to zero
        // Values whose digits would not fit, or do not exist, get a short fixed text.
        {inputCoeffId, coefficient(1e123), "huge"},
        {lowpassCoeffId, coefficient(-1e123), "-huge"},
        {inputCoeffId, 1e200, "huge"},
        {lowpassCoeffId, -1e200, "-huge"},
        {cutoffId, 50.0, "huge"},
        {cutoffId, 1e10, "inf"},
        {inputCoeffId, inf, "inf"},
        {lowpassCoeffId, -inf, "-inf"},
        {inputCoeffId, nan, "nan"},
        {cutoffId, nan, "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, textOf(c.id, c.normalized)) << std::hex << c.id << std::dec << " " << c.normalized;

    const std::string def = textOf(cutoffId, published::cutoffDefaultNormalized);
    EXPECT_TRUE(def == "999.99" || def == "1000.00") << def;  // the last bit of exp decides
}

// Just below the bound the text is 123 digits long; with a minus sign it
// fills all 128 units, terminator included, and goes no further.
TEST_P(ValueTextModule, LongestTextsStayInsideTheBuffer)
{
    const double below = std::nextafter(1e123, 0.0);
    const std::string positive = textOf(inputCoeffId, coefficient(below));
    const std::string negative = textOf(inputCoeffId, coefficient(-below));
    EXPECT_EQ(126u, positive.size());
    EXPECT_EQ(127u, negative.size());
    EXPECT_EQ('-', negative[0]);
    EXPECT_EQ(".", negative.substr(124, 1));
}

TEST_P(ValueTextModule, NormalizedValueOfTheText)
{
    struct Case {
        ParamID id;
        std::u16string text;
        double normalized;
    };
    const Case cases[] = {
        {cutoffId, u"1000", published::cutoffDefaultNormalized},
        {cutoffId, u"20", 0.0},
        {inputCoeffId, u"-0.5", 0.25},
        {lowpassCoeffId, u"12.5Hz", 6.75},  // the number ends at the first other unit
        {lowpassCoeffId, u"1e3", 1.0},
        {lowpassCoeffId, u"1,5", 1.0},
        {inputCoeffId, u"+5", 0.5},  // no digits first: zero
        {inputCoeffId, u" 5", 0.5},
        {inputCoeffId, u"", 0.5},
        {inputCoeffId, u"\uFF15", 0.5},  // full-width digits are no digits
        {inputCoeffId, u"3", 2.0},       // finite values are neither clamped nor tested
    };
    for (const Case& c : cases) {
        ParamValue out = 99.0;
        ASSERT_EQ(kResultOk, normalizedOf(c.id, c.text, &out));
        EXPECT_EQ(c.normalized, out) << testhost::ascii(c.text.c_str());
    }
    // Far outside [0, 1], but finite: handed on as it is.
    ParamValue out = 99.0;
    ASSERT_EQ(kResultOk, normalizedOf(lowpassCoeffId, u"-1" + std::u16string(300, u'0'), &out));
    EXPECT_NEAR(-5e299, out, 1e288);
    ASSERT_EQ(kResultOk, normalizedOf(cutoffId, u"0.01", &out));
    EXPECT_NEAR(std::log(0.01 / 20.0) / published::cutoffLogRatio, out, 1e-12);
}

// A text whose normalized value would be infinite or NaN is refused like
// an unknown id: the host keeps its value rather than storing one it
// cannot use in its automation and its project.
TEST_P(ValueTextModule, TextsWithoutAFiniteNormalizedValueAreRefused)
{
    const std::u16string pastTheDoubleRange = u"1" + std::u16string(400, u'0');
    struct Case {
        ParamID id;
        std::u16string text;
    };
    const Case cases[] = {
        {cutoffId, u"0"},  // log(0): -infinity
        {cutoffId, u"-0"},
        {cutoffId, u""},  // no digits parse as 0
        {cutoffId, u"Hz"},
        {cutoffId, u"-5"},  // log of a negative value: NaN
        {cutoffId, u"-"},
        {cutoffId, u"0." + std::u16string(400, u'0') + u"1"},  // the weights run out: 0
        {cutoffId, pastTheDoubleRange},
        {inputCoeffId, pastTheDoubleRange},
        {lowpassCoeffId, u"-" + pastTheDoubleRange},
    };
    for (const Case& c : cases) {
        ParamValue out = 0.375;
        EXPECT_EQ(kResultFalse, normalizedOf(c.id, c.text, &out)) << testhost::ascii(c.text.c_str());
        EXPECT_EQ(0.375, out) << "nothing written for " << testhost::ascii(c.text.c_str());
    }
    // The stored values are not touched either.
    EXPECT_EQ(published::cutoffDefaultNormalized, ec->vtbl->getParamNormalized(ec, cutoffId));
}

// The text slots neither read nor change the stored values.
TEST_P(ValueTextModule, TextSlotsLeaveTheStoredValuesAlone)
{
    ASSERT_EQ(kResultOk, ec->vtbl->setParamNormalized(ec, inputCoeffId, 0.75));
    ParamValue out = 0;
    ASSERT_EQ(kResultOk, normalizedOf(inputCoeffId, u"-1", &out));
    EXPECT_EQ("-1.00", textOf(inputCoeffId, 0.0));
    EXPECT_EQ(0.75, ec->vtbl->getParamNormalized(ec, inputCoeffId));
}

#if !defined(IIR1_TARGET_WINDOWS)
// The editions that list the parser among their extra exports export it from their Linux
// and macOS modules; hosts are not expected to call it, but what they find there must be
// the parser the text slots use.
class ExportedParser : public ::testing::TestWithParam<testhost::ModuleFile> { };

std::vector<testhost::ModuleFile> modulesExportingTheParser()
{
    std::vector<testhost::ModuleFile> found;
    for (const testhost::ModuleFile& m : testhost::moduleFiles) {
        for (const std::string& symbol : published::extraExportsOf(published::editionNamed(m.edition)))
            if (symbol == "TCharToD")
                found.push_back(m);
    }
    return found;
}

TEST(ExportedParserEditions, AtLeastOne) { EXPECT_FALSE(modulesExportingTheParser().empty()); }

TEST_P(ExportedParser, ParsesLikeTheTextSlots)
{
    testhost::Module module(GetParam().path);
    ASSERT_TRUE(module.loaded()) << module.error();
    using Parser = void (*)(const TChar*, double*);
    const Parser parse = reinterpret_cast<Parser>(module.symbol("TCharToD"));
    ASSERT_NE(nullptr, parse);
    struct Case {
        std::u16string text;
        double value;
    };
    const Case cases[] = {
        {u"1000", 1000.0}, {u".5", 0.5},      {u"5.", 5.0},
        {u"1.2.3", 1.2},   {u"0.3", 3 * 0.1},  // weights 0.1, 0.1 * 0.1, ...: not the double nearest 0.3
        {u"--5", 0.0},     {u"", 0.0},
    };
    for (const Case& c : cases) {
        double out = 12345.0;
        parse(c.text.c_str(), &out);
        EXPECT_EQ(c.value, out) << testhost::ascii(c.text.c_str());
    }
    double out = 12345.0;
    parse(u"-", &out);
    EXPECT_EQ(0.0, out);
    EXPECT_TRUE(std::signbit(out));
}
INSTANTIATE_TEST_SUITE_P(Editions, ExportedParser, ::testing::ValuesIn(modulesExportingTheParser()),
                         testhost::editionName);
#endif

INSTANTIATE_TEST_SUITE_P(Editions, ValueTextModule, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
