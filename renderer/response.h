// SPDX-License-Identifier: MIT
// The frequency response of an effect at given settings, measured from its
// impulse response, and the response our first-order filter has in exact
// arithmetic for the same settings.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "effect.h"
#include "parameter_list.h"

namespace renderer {

using Response = std::vector<std::complex<double>>;

// The lowest frequency shown and measured.
inline constexpr double lowestFrequency = 10.0;

// Log-spaced frequencies from 10 Hz to 0.999 of half the rate, both
// included, 24 per octave.
std::vector<double> responseFrequencies(double sampleRate);

// The response at each frequency: the discrete-time Fourier transform of
// the impulse response, ten periods of the lowest frequency long (it
// decays far sooner for any cutoff of ours), rendered in blocks of block
// samples through a new instance with the controls.
bool measureResponse(const Effect& effect, const Controls& controls, double sampleRate, int block,
                     const std::vector<double>& frequencies, Response* out, std::string* error);

// The values of every parameter of our filter's list, by parameter
// number, as the processor receives them.
struct FilterValues {
    double value[parameterCount];
    double cutoff;  // value[parameterCutoff], which the plots mark
};
// False if the effect lacks a parameter of the list (by its id).
bool filterValues(const Effect& effect, const std::vector<Setting>& settings, FilterValues* out);

// The fraction of the rate above which the filter limits its prewarping
// frequency, so that its corner stays just below half the rate.
double prewarpFraction();

// The filter's form (engine/plugin_form.h: the section prewarped at the
// cutoff limited to 0.499 of the rate, and its output stage), evaluated in
// double precision with exact tangents: the curve the filter approximates
// in single precision.
Response idealResponse(const FilterValues& v, double sampleRate, const std::vector<double>& frequencies);

}  // namespace renderer
