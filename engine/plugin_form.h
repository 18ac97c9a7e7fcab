// SPDX-License-Identifier: MIT
// The filter's form, written once over any arithmetic: the section's
// coefficients from the prewarped cutoff, and the sample the plug-in
// writes from the section's output. plugin.cpp runs it in single
// precision with its own approximations; the renderer's ideal curve
// (renderer/response.cpp) in double precision with exact tangents, and the
// output stage over complex responses. Values are the plain values by
// parameter number. No library call: a tangent comes in as a function.
#pragma once

#include "parameter_list.h"

namespace plugin_form {

// The prewarping frequency is the cutoff, limited to this fraction of the
// rate (plugin.cpp holds it as the float 0.499f).
inline constexpr double prewarp_fraction = 0.499;

template <class V>
struct section {
    V b0, b1, a1;  // H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1)
};

// The bilinear transform of H(s) = a + b wc / (s + wc), from the
// prewarping frequency fp, k = tan(pi fp / fs) * fc and r = 1 / (fp + k).
template <class V>
inline section<V> section_of(const V* value, V fp, V k, V r)
{
    const V a = value[parameterInputCoeff];
    const V b = value[parameterLowpassCoeff];
    const V g = (a + b) * k;
    const V afp = a * fp;
    return {(afp + g) * r, (g - afp) * r, (k - fp) * r};
}

// The same from the rate and the values, with the tangent given.
template <class V, class Tan>
inline section<V> prewarped_section_of(const V* value, V fs, Tan tan)
{
    const V fc = value[parameterCutoff];
    const V limit = V(prewarp_fraction) * fs;
    const V fp = fc < limit ? fc : limit;
    const V pi = V(3.141592653589793238);
    const V k = tan(pi * fp / fs) * fc;
    return section_of(value, fp, k, V(1) / (fp + k));
}

// The sample written for an input x whose section output is y.
template <class V, class S>
inline S output_of(const V* value, S x, S y)
{
    (void)value;
    (void)x;
    return y;
}

}  // namespace plugin_form
