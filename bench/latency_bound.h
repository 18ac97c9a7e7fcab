// The machine's latency bound for the filter recursion.
//
// Per sample the engine computes y = b0*x + s and s' = b1*x - a1*y. The
// products with x do not depend on the previous sample, so the loop-carried
// chain is s -> (add) y -> (multiply by a1) -> (subtract) s': three
// dependent single-precision operations. No reordering can shorten it
// without changing the rounding, so one sample cannot take less than three
// operation latencies. Adds, multiplies and subtracts have the same latency
// on the x86-64 cores we target (SSE addss/subss/mulss), so the bound is a
// chain of three dependent adds per sample; a multiply chain is timed as a
// check of that assumption. The engine's loop keeps nothing else on the
// chain: the store, the load and both products with x run beside it.
#pragma once

// Nanoseconds per dependent single-precision add (best of several runs).
double addLatencyNs();
// Nanoseconds per dependent single-precision multiply.
double mulLatencyNs();
// Runs `samples` times a chain of three dependent adds on acc.
void threeAddsPerSample(float& acc, int samples);
