// SPDX-License-Identifier: MIT
// Another translation unit, so that the probe's static initializer cannot
// be folded into a constant.
extern "C" int probeValue(int x) { return x * 7; }
