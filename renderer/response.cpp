// SPDX-License-Identifier: MIT
// Impulse-response measurement and the ideal curve.
#include "response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plugin_form.h"

namespace renderer {

// Measures an effect's frequency response by running a unit impulse through a new instance and
// transforming what comes out, and computes an ideal curve from the filter's coefficients in
// double precision. Both curves hold one complex value per requested frequency, so they line up
// index by index when given the same list. The ideal curve works on parameter values that have to
// be gathered from the effect first.
double prewarpFraction() { return plugin_form::prewarp_fraction; }

std::vector<double> responseFrequencies(double rate)
{
    // Just below half the rate, where a lowpass has no response left to
    // measure and the phase is not defined.
    const double top = rate / 2 * 0.999;
    // At 48000 Hz top is 23976, about 11.23 octaves above 10 Hz, so 269.5 rounds up to 270 steps
    // and 271 frequencies. Rounding up makes the spacing slightly finer than 24 per octave.
    const int steps = std::max(1, (int)std::ceil(std::log2(top / lowestFrequency) * 24));
    std::vector<double> f(steps + 1);
    for (int i = 0; i <= steps; i++)
        f[i] = lowestFrequency * std::pow(top / lowestFrequency, (double)i / steps);
    // pow can miss the end by a rounding error, so it is set exactly.
    f[steps] = top;
    return f;
}

bool measureResponse(const Effect& effect, const Controls& controls, double rate, int block,
                     const std::vector<double>& frequencies, Response* out, std::string* error)
{
    std::unique_ptr<EffectInstance> instance = effect.instantiate(rate, block, controls, error);
    if (!instance)
        return false;
    const size_t length = (size_t)std::ceil(10 * rate / lowestFrequency);
    std::vector<float> h(length, 0.0f);
    h[0] = 1.0f;
    if (!instance->process(h.data(), length, error))
        return false;
    // Trailing samples that are exactly zero add nothing to the sums below, and dropping them
    // shortens the inner loop, which runs once per frequency. An all-zero output leaves used at 0
    // and a response of 0 everywhere.
    size_t used = length;
    while (used > 0 && h[used - 1] == 0.0f)
        used--;

    out->assign(frequencies.size(), {});
    for (size_t k = 0; k < frequencies.size(); k++) {
        const double w = 2 * std::numbers::pi * frequencies[k] / rate;
        std::complex<double> sum = 0;
        for (size_t n = 0; n < used; n++)
            sum += (double)h[n] * std::polar(1.0, -w * (double)n);
        (*out)[k] = sum;
    }
    return true;
}

bool filterValues(const Effect& effect, const std::vector<Setting>& settings, FilterValues* out)
{
    // The index i follows parameterList, not the effect's own order. A missing id returns false
    // with the earlier values already stored.
    for (int i = 0; i < parameterCount; ++i) {
        const Parameter* p = nullptr;
        for (const Parameter& q : effect.parameters())
            p = q.id == parameterList[i].id ? &q : p;
        if (!p)
            return false;
        // The processor keeps plain values as 32-bit floats.
        out->value[i] = (float)effect.plainValue(*p, settings);
    }
    out->cutoff = out->value[parameterCutoff];
    return true;
}

Response idealResponse(const FilterValues& v, double rate, const std::vector<double>& frequencies)
{
    const plugin_form::section<double> c =
        plugin_form::prewarped_section_of(v.value, rate, [](double x) { return std::tan(x); });
    Response out(frequencies.size());
    for (size_t i = 0; i < frequencies.size(); i++) {
        // One sample of delay at this frequency, which turns the section's difference equation
        // into the quotient below. The input is taken as 1, so the output stage's result is the
        // response itself.
        const std::complex<double> zInv = std::polar(1.0, -2 * std::numbers::pi * frequencies[i] / rate);
        const std::complex<double> y = (c.b0 + c.b1 * zInv) / (1.0 + c.a1 * zInv);
        out[i] = plugin_form::output_of(v.value, std::complex<double>(1.0), y);
    }
    return out;
}

}  // namespace renderer
