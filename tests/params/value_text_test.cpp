// SPDX-License-Identifier: MIT
#include "value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "parameters.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// Neither zero nor a character of any expected text, so a unit that was written, or one wrongly
// left alone, stands out.
constexpr TChar sentinel = 0xBEEF;

// Lets the cases name a parameter by its index while the calls still go through the lookup by id.
ParamID idOf(int index) { return parameterInfo[index].id; }
constexpr ParamID unknownId = 0x12345678u;

// Formats into a String128 that sits inside a larger guarded buffer and
// checks that nothing beyond the 128 units was written.
std::u16string text(double plain)
{
    TChar buffer[256];
    for (TChar& c : buffer)
        c = sentinel;
    // An array argument reaches the function as a pointer to its first unit, so the formatter
    // cannot tell that 256 units stand behind it.
    parameterValueToText(plain, buffer);
    for (int i = 128; i < 256; ++i)
        if (buffer[i] != sentinel)
            ADD_FAILURE() << "wrote past the buffer at " << i << " for " << plain;
    // The bound keeps the search out of the guard units when the terminator is missing.
    size_t n = 0;
    while (n < 128 && buffer[n] != 0)
        ++n;
    // ADD_FAILURE records the failure and carries on. The ASSERT macros return without a value, so
    // they cannot be used in a function that returns a string.
    if (n == 128)
        ADD_FAILURE() << "no terminator for " << plain;
    return std::u16string(buffer, n);
}

std::string ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

double parse(const std::u16string& s)
{
    // A start value that no case expects, so a parser that wrote nothing would be noticed.
    double out = 12345.0;
    TCharToD(s.c_str(), &out);
    return out;
}

TEST(ValueToText, Cases)
{
    struct Case {
        double plain;
        const char* text;
    };
    // Fractions are cut, not rounded: 9.999 gives 9.99. The place values 0.1 and 0.1 * 0.1 are not
    // exact either: 3 * 0.1 lies just above 0.3, so 0.3 holds only two whole tenths and reads
    // 0.29. The minus sign does not follow the sign bit: -0.0 gives 0.00, while -0.001 gives
    // -0.00.
    const Case cases[] = {
        {1000, "1000.00"},
        {20, "20.00"},
        {-1, "-1.00"},
        {0, "0.00"},
        {-0.0, "0.00"},
        {0.5, "0.50"},
        {2.5, "2.50"},
        {1.57, "1.57"},
        {0.3, "0.29"},
        {0.25, "0.24"},
        {2.75, "2.74"},
        {0.01, "0.00"},
        {0.05, "0.04"},
        {-0.3, "-0.29"},
        {1, "1.00"},
        {9.999, "9.99"},
        {10, "10.00"},
        {19999.99, "19999.99"},
        {123456789, "123456789.00"},
        {-0.001, "-0.00"},
        {1e22, "10000000000000000000000.00"},
        // Values whose text would not be a number that fits get a fixed text.
        {nan, "nan"},
        {-nan, "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
        {1e123, "huge"},
        {-1e123, "-huge"},
        {1e300, "huge"},
        {-1.7976931348623157e308, "-huge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, ascii(text(c.plain))) << c.plain;
}

// lead, then count times fill, then ".00". (Built by appending: GCC 12
// at -O3 warns wrongly about overlapping copies in "x" + std::string.)
std::string twoDecimals(const char* lead, int count, char fill)
{
    // For example, lead 1, count 3 and fill 0 give 1000.00.
    std::string s(lead);
    s.append((size_t)count, fill);
    s += ".00";
    return s;
}

// The place values are exact powers of ten below 10^23.
TEST(ValueToText, PowersOfTenUpTo22)
{
    double p = 1.0;
    for (int k = 0; k <= 22; ++k, p *= 10.0) {
        EXPECT_EQ(twoDecimals("1", k, '0'), ascii(text(p))) << k;
        // 10p - p is a 9 followed by k zeros: k = 3 gives -9000.00.
        EXPECT_EQ(twoDecimals("-9", k, '0'), ascii(text(-(10.0 * p - p)))) << k;
        // For k = 14 the value is 10^15 - 1, fifteen nines. For k = 15 it would be 10^16 - 1,
        // which is above 2^53 and has no double of its own.
        if (k <= 14) {
            EXPECT_EQ(twoDecimals("9", k, '9'), ascii(text(10.0 * p - 1.0))) << k;
        }
    }
}

TEST(ValueToText, LongestTextsFillTheBufferExactly)
{
    // 123 digits, the point and two decimals make 126 units, and a minus sign makes 127. A value
    // of 1e123 has one digit more, so its negative text would need 129 units with the terminator;
    // from there on the fixed text is used.
    const double below = std::nextafter(1e123, 0.0);
    EXPECT_EQ(126u, text(below).size());
    EXPECT_EQ(127u, text(-below).size());  // plus the terminator: all 128 units
    EXPECT_EQ(u'-', text(-below)[0]);
    // Every magnitude around the powers of ten stays inside the buffer
    // (checked by text()) and keeps to the form of a number below the bound.
    for (int k = 0; k <= 125; ++k) {
        // pow need not give the exact power, so both neighbours are tried as well; 9.99 * p comes
        // close to the next power.
        const double p = std::pow(10.0, k);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, inf), 9.99 * p}) {
            for (double signedValue : {v, -v}) {
                const std::u16string t = text(signedValue);
                // The text has already been made, so values beyond the bound still had their
                // buffer checked; only the check of the form is skipped for them.
                if (std::fabs(signedValue) >= 1e123)
                    continue;
                // Must stop the test on failure: with fewer than three units the unsigned index
                // below would wrap around.
                ASSERT_GE(t.size(), 4u);
                EXPECT_EQ(u'.', t[t.size() - 3]) << signedValue;
            }
        }
    }
}

TEST(ValueToText, WritesFromTheFirstUnitWithoutReadingIt)
{
    TChar buffer[128];
    // Old digits in every unit: a formatter that appended to the contents, or left out the
    // terminator, would let sevens into the text.
    for (TChar& c : buffer)
        c = u'7';
    parameterValueToText(5.0, buffer);
    EXPECT_EQ(u"5.00", std::u16string(buffer));
}

TEST(TCharToD, Cases)
{
    struct Case {
        std::u16string text;
        double value;
    };
    // The number is an optional minus, digits and one point, and it ends at the first unit that
    // does not fit, so a second point or minus ends it too. The expected values of 0.3 and 0.25
    // are written as sums of the weights because the comparison is exact.
    const Case cases[] = {
        {u"1000", 1000}, {u"-0.5", -0.5},
        {u".5", 0.5},    {u"5.", 5},
        {u"1.2.3", 1.2}, {u"12.5Hz", 12.5},
        {u"1e3", 1},     {u"1,5", 1},
        {u"+5", 0},      {u" 5", 0},
        {u"", 0},        {u"0.3", 3 * 0.1},
        {u"\uFF15", 0},  {u"2\uFF15", 2},
        {u"--5", 0},     {u"0.25", 2 * 0.1 + 5 * (0.1 * 0.1)},
        {u"007", 7},     {u"1" + std::u16string(400, u'0'), inf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, parse(c.text)) << ascii(c.text);
    // A lone minus gives negative zero. EXPECT_EQ cannot tell it from 0.0, hence the look at the
    // sign bit.
    EXPECT_TRUE(std::signbit(parse(u"-")));
    EXPECT_EQ(0.0, parse(u"-"));
    EXPECT_NE(0.3, parse(u"0.3"));                              // 3 * 0.1 is the double just above 0.3
    EXPECT_EQ(1.0, parse(u"1." + std::u16string(1000, u'0')));  // weights underflow harmlessly
}

TEST(ParamStringByValue, TextOfThePlainValue)
{
    struct Case {
        int index;
        double normalized;
        const char* text;
    };
    // The value is first mapped to plain, then formatted. For index 1, 0.7 becomes 2 * 0.7 - 1,
    // just below 0.4, and is cut to 0.39. For the cutoff, 1e10 overflows exp and reads inf.
    const Case cases[] = {
        {0, 1.0, "19999.99"}, {0, 0.0, "20.00"},  {1, 0.7, "0.39"}, {1, 0.5, "0.00"}, {2, 0.0, "-1.00"},
        {2, 1.5, "2.00"},     {1, 1e200, "huge"}, {0, 1e10, "inf"}, {1, nan, "nan"},
    };
    for (const Case& c : cases) {
        String128 s;
        // On failure nothing would have been written to s, so the test must stop before reading
        // it.
        ASSERT_EQ(kResultOk, parameterStringByValue(idOf(c.index), c.normalized, s));
        EXPECT_EQ(c.text, ascii(std::u16string(s))) << c.index << " " << c.normalized;
    }
    String128 s;
    ASSERT_EQ(kResultOk, parameterStringByValue(idOf(0), 0.5663233347786729, s));
    const std::string def = ascii(std::u16string(s));
    EXPECT_TRUE(def == "999.99" || def == "1000.00") << def;  // depends on the last bit of exp
}

TEST(ParamStringByValue, UnknownIdWritesNothing)
{
    String128 s;
    // Fills the whole field, so that even a lone terminator written for an unknown id would show.
    for (TChar& c : s)
        c = sentinel;
    EXPECT_EQ(kResultFalse, parameterStringByValue(unknownId, 0.5, s));
    for (TChar c : s)
        ASSERT_EQ(sentinel, c);
}

TEST(ParamValueByString, NormalizedValueOfTheParsedText)
{
    struct Case {
        int index;
        std::u16string text;
        double normalized;
    };
    // The text is parsed, then mapped back: -0.5 gives (-0.5 + 1) / 2 = 0.25. An empty text parses
    // as 0 and so lands at 0.5, and 3 gives 2.0 because nothing is clamped.
    const Case cases[] = {
        {0, u"1000", 0.5663233347786729},
        {1, u"-0.5", 0.25},
        {2, u"+5", 0.5},
        {1, u"", 0.5},
        {2, u"3", 2.0},
        {1, u"-3", -1.0},
        {0, u"20", 0.0},
    };
    for (const Case& c : cases) {
        double out = 99.0;
        ASSERT_EQ(kResultOk, parameterValueByString(idOf(c.index), c.text.c_str(), &out));
        EXPECT_EQ(c.normalized, out) << c.index << " " << ascii(c.text);
    }
    // Cutoff texts of 0 or below would give -infinity or NaN: refused.
    for (const char16_t* text : {u"0", u"abc", u"-5"}) {
        // abc holds no digits and parses as 0, so it is refused for the same reason as 0. The
        // start value 99 must survive the refusal.
        double out = 99.0;
        EXPECT_EQ(kResultFalse, parameterValueByString(idOf(0), text, &out)) << ascii(text);
        EXPECT_EQ(99.0, out);
    }
}

TEST(ParamValueByString, UnknownIdWritesNothingAndReadsNoText)
{
    double out = 99.0;
    // The null text demands that the id is looked up before the text is touched; parsing first
    // would read through the null pointer.
    EXPECT_EQ(kResultFalse, parameterValueByString(unknownId, nullptr, &out));
    EXPECT_EQ(99.0, out);
}

}  // namespace
