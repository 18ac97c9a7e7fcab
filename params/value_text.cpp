// SPDX-License-Identifier: MIT
// Text form of plain values: sign, integer digits, full stop and two
// fraction digits, truncated rather than rounded; and the matching parser.
#include "value_text.h"

#include "parameters.h"

// The one text format there is; a row that asks for another has no code.
// Checked per row, so that the compiler's note names the row that fails
// (rowHasTextCode<the row's enumerator>).
template <ParameterNumber row>
struct rowHasTextCode {
    static_assert(parameterList[row].textFormat == ParameterTextFormat::twoDecimals,
                  "the row of parameterList named above (rowHasTextCode<its enumerator>) asks for a text "
                  "format that value_text.cpp has no code for. To add one: its writer and parser in "
                  "value_text.cpp beside twoDecimals', chosen by the row's textFormat in "
                  "parameterStringByValue and parameterValueByString, and this check widened to take it");
    static constexpr bool value = true;
};
template <int row = 0>
static constexpr bool everyRowHasTextCode()
{
    if constexpr (row == parameterCount)
        return true;
    else
        return rowHasTextCode<(ParameterNumber)row>::value && everyRowHasTextCode<row + 1>();
}
static_assert(everyRowHasTextCode());

namespace {

constexpr TChar unitMinus = 0x2D;
constexpr TChar unitStop = 0x2E;
constexpr TChar unitZero = 0x30;

// From this magnitude on the text would not fit into a String128 (and from
// infinity on the place-value search would not end). Below it the search
// stops after at most 123 steps of x10, since the place value it reaches
// there lies above the double 1e123, and the digit loop takes one digit per
// step: sign, 123 digits, full stop, two digits and terminator make 128.
constexpr double textMagnitudeLimit = 1e123;
constexpr double largestFinite = 1.7976931348623157e308;

// Truncate toward zero to int32 (saturating, NaN gives 0, so the
// conversion is always defined), then keep the low 8 bits as signed.
int8_t digitOf(double q)
{
    int32_t d;
    if (q != q)
        d = 0;
    else if (q >= 2147483647.0)
        d = 2147483647;
    else if (q <= -2147483648.0)
        d = -2147483647 - 1;
    else
        d = (int32_t)q;
    return (int8_t)(uint8_t)(uint32_t)d;
}

TChar digitUnit(int8_t d) { return (TChar)(unitZero + d); }

// Copies an ASCII text and its terminator.
void writeFixed(const char* text, TChar* string)
{
    int p = 0;
    for (; text[p] != 0; ++p)
        string[p] = (TChar)text[p];
    string[p] = 0;
}

bool isDigit(TChar c) { return (uint16_t)(c - unitZero) <= 9; }

}  // namespace

void parameterValueToText(double plain, TChar* string)
{
    double v = plain;
    if (v != v)
        return writeFixed("nan", string);
    if (v >= textMagnitudeLimit)
        return writeFixed(v > largestFinite ? "inf" : "huge", string);
    if (v <= -textMagnitudeLimit)
        return writeFixed(v < -largestFinite ? "-inf" : "-huge", string);

    int p = 0;
    if (0 > v) {
        string[p++] = unitMinus;
        v = -v;
    }
    if (1 > v) {
        string[p++] = unitZero;
    } else {
        double e = 1.0;
        while (v >= e)
            e = e * 10.0;
        e = e * 0.1;
        while (e >= 1.0) {
            const int8_t d = digitOf(v / e);
            string[p++] = digitUnit(d);
            v = v - d * e;
            e = e * 0.1;
        }
    }
    string[p] = unitStop;
    const int8_t d1 = digitOf(v / 0.1);
    string[p + 1] = digitUnit(d1);
    v = v - d1 * 0.1;
    const int8_t d2 = digitOf(v / 0.010000000000000002);
    string[p + 2] = digitUnit(d2);
    string[p + 3] = 0;
}

// Visible for the export lists that name it; Windows modules export only
// what their definition files list, so nothing is marked there.
#if defined(_WIN32)
#define TEXT_PARSER_VISIBLE
#else
#define TEXT_PARSER_VISIBLE __attribute__((visibility("default")))
#endif

extern "C" TEXT_PARSER_VISIBLE void TCharToD(const TChar* text, double* out)
{
    const TChar* c = text;
    const bool negative = *c == unitMinus;
    if (negative)
        ++c;
    double value = 0.0;
    for (; isDigit(*c); ++c)
        value = value * 10.0 + (double)(*c - unitZero);
    if (*c == unitStop && isDigit(c[1])) {
        double w = 1.0;
        for (++c; isDigit(*c); ++c) {
            w = w * 0.1;
            value = value + (double)(*c - unitZero) * w;
        }
    }
    if (negative)
        value = -value;
    *out = value;
}

tresult parameterStringByValue(ParamID id, ParamValue normalized, TChar* string)
{
    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(id, &number);
    if (!entry)
        return kResultFalse;
    parameterValueToText(parameterToPlain(entry, normalized), string);
    return kResultOk;
}

tresult parameterValueByString(ParamID id, const TChar* string, ParamValue* normalized)
{
    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(id, &number);
    if (!entry)
        return kResultFalse;
    double plain;
    TCharToD(string, &plain);
    // The host would store an infinite or NaN value in its automation and
    // its project (0 or below for an exponential row, a text without digits, a
    // number past the double range): refused like an unknown id.
    const double value = parameterToNormalized(entry, plain);
    if (!__builtin_isfinite(value))
        return kResultFalse;
    *normalized = value;
    return kResultOk;
}
