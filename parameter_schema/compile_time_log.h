// SPDX-License-Identifier: MIT
// The natural logarithm at compile time, for the constants of the
// parameter tables. The math library's log is not usable in constant
// expressions, so this one carries about 100 bits (a double-double) and
// rounds once at the end, which gives the correctly rounded double for
// the arguments the tables use; static assertions beside each use check
// the result.
#pragma once

namespace compileTimeLogDetail {

struct DoubleDouble {
    double hi, lo;
};

constexpr DoubleDouble twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

constexpr DoubleDouble quickTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// The exact product of two doubles as hi + lo (Dekker's split, no FMA).
constexpr DoubleDouble twoProduct(double a, double b)
{
    const double p = a * b;
    const double ta = 134217729.0 * a;
    const double ah = ta - (ta - a);
    const double al = a - ah;
    const double tb = 134217729.0 * b;
    const double bh = tb - (tb - b);
    const double bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DoubleDouble add(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

constexpr DoubleDouble multiply(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DoubleDouble divide(DoubleDouble a, DoubleDouble b)
{
    const double q1 = a.hi / b.hi;
    DoubleDouble r = add(a, multiply(b, {-q1, 0.0}));
    const double q2 = r.hi / b.hi;
    r = add(r, multiply(b, {-q2, 0.0}));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), {q3, 0.0});
}

// ln 2 to about 107 bits.
inline constexpr DoubleDouble ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

}  // namespace compileTimeLogDetail

// ln x for a finite x > 0.
constexpr double compileTimeLog(double x)
{
    using namespace compileTimeLogDetail;
    // x = m * 2^k with m in [sqrt(1/2), sqrt(2)]; the scalings are exact.
    double m = x;
    int k = 0;
    while (m >= 2.0) {
        m *= 0.5;
        ++k;
    }
    while (m < 1.0) {
        m *= 2.0;
        --k;
    }
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++k;
    }
    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1) / (m + 1),
    // |s| < 0.172, so 30 terms are far beyond 107 bits.
    const DoubleDouble s = divide({m - 1.0, 0.0}, twoSum(m, 1.0));
    const DoubleDouble s2 = multiply(s, s);
    DoubleDouble power = s;
    DoubleDouble sum = s;
    for (int n = 1; n <= 30; ++n) {
        power = multiply(power, s2);
        sum = add(sum, divide(power, {2.0 * n + 1.0, 0.0}));
    }
    const DoubleDouble result = add(multiply(ln2, {(double)k, 0.0}), multiply({2.0, 0.0}, sum));
    return result.hi + result.lo;
}

static_assert(compileTimeLog(1.0) == 0.0);
static_assert(compileTimeLog(2.0) == 0x1.62e42fefa39efp-1);
static_assert(compileTimeLog(10.0) == 2.302585092994046);
static_assert(compileTimeLog(0.5) == -0x1.62e42fefa39efp-1);
