// Table-free single-precision approximations used for the coefficients.
// Every step is one rounded float operation in a fixed order, so results
// are the same bits on every compiler and platform.
#pragma once

float fast_rcp(float x);           // ~1/x, rel. error <= 1.22e-5 for 2^-126 <= |x| < 2^125
float fast_trunc(float x);         // round toward zero, exact
float fast_floor(float x);         // largest integer <= x, exact
float fast_sin2pi(float x);        // ~sin(2*pi*x), x in turns
float fast_cos2pi(float x);        // ~cos(2*pi*x), x in turns
float fast_tan(float x);           // ~tan(x), x in radians
float fast_min(float a, float b);  // a < b ? a : b (b when either is NaN)
