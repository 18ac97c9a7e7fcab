// SPDX-License-Identifier: MIT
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

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Nanoseconds per dependent single-precision add (best of several runs).
double addLatencyNs();
// Nanoseconds per dependent single-precision multiply.
double mulLatencyNs();
// Runs `samples` times a chain of three dependent adds on acc.
void threeAddsPerSample(float& acc, int samples);
// Runs `samples` times the recursion's own chain on s: an add, a multiply
// and a subtract, each waiting for the one before. Where a multiply takes
// longer than an add (so the three-add bound is below what any loop can
// reach) this is the bound the loop meets.
void addMulSubPerSample(float& s, int samples);

// What both benchmark programs share to give their figures against the
// bound, timed in the same run.

// Counts the items (samples, or calls) of one iteration: shown as time per
// item with an SI prefix (e.g. "3.02ns"), and what the reporter divides by.
void timePerItem(benchmark::State& state, double items);

// The bound as a benchmark: three dependent adds on each of state.range(0)
// samples per iteration.
void boundChain(benchmark::State& state);
// The add -> multiply -> subtract chain on each of state.range(0) samples.
void recursionChain(benchmark::State& state);

// Console output as usual, keeping the fastest repetition of each run (the
// one least disturbed by other load) in ns per item for the tables that a
// program prints in its Finalize.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

protected:
    // ns per item of the fastest repetition of the run, or -1 without one.
    double fastest(const std::string& name) const;
    // Prints the bound's line (the run boundName, and the add and multiply
    // latencies) and gives the bound, or -1 when it was not run.
    double printBound(const std::string& boundName) const;

    std::map<std::string, double> fastest_;  // by run name
};
