// SPDX-License-Identifier: MIT
#include "latency_bound.h"

#include "chain_asm.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

// One timed run is 2^20 blocks of 16 instructions, 16,777,216 in all. bestNsPerOp only divides by
// opsPerChain, so it has to match the unrolling inside the asm macros.
constexpr int chainsPerRun = 1 << 20;
constexpr int opsPerChain = 16;  // unrolled inside one asm block
constexpr int runs = 15;

// Each instruction reads the register the previous one wrote, so the chain
// runs at exactly one latency per instruction (chain_asm.h).
void addChain(float& acc, float step)
{
    float a = acc;
    for (int i = 0; i < chainsPerRun; ++i)
        IIR1_ADD_CHAIN(a, step);
    acc = a;
}

void mulChain(float& acc, float factor)
{
    float a = acc;
    for (int i = 0; i < chainsPerRun; ++i)
        IIR1_MUL_CHAIN(a, factor);
    acc = a;
}

// Each run starts again from the same operand, and the minimum is kept because interference can
// only lengthen a run. A run of 16.777216 ms gives 1 ns per operation.
template <class Chain>
double bestNsPerOp(Chain chain, float start, float operand)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        float acc = start;
        const auto t0 = std::chrono::steady_clock::now();
        chain(acc, operand);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        const double perOp = ns / ((double)chainsPerRun * opsPerChain);
        if (perOp < best)
            best = perOp;
    }
    return best;
}

}  // namespace

void threeAddsPerSample(float& acc, int samples)
{
    // Far below half the float spacing at 1, so an accumulator of 1.0f rounds back to 1.0f after
    // every add, however many samples run.
    const float step = 1e-30f;
    float a = acc;  // a register, not memory, carries the chain
    for (int i = 0; i < samples; ++i)
        IIR1_THREE_ADDS(a, step);
    acc = a;
}

// Values that stay normal: 1 + tiny steps, and a factor of exactly 1.
double addLatencyNs() { return bestNsPerOp(addChain, 1.0f, 1e-30f); }
double mulLatencyNs() { return bestNsPerOp(mulChain, 1.0f, 1.0f); }

void addMulSubPerSample(float& s, int samples)
{
    // y = 1 + s, s = 1 - y / 2 settles at 1/3: normal numbers throughout.
    const float bx = 1.0f, a1 = 0.5f, b1x = 1.0f;
    // From s = 0 the values go 0.5, 0.25, 0.375, closing in on 1/3 from both sides.
    float v = s;
    for (int i = 0; i < samples; ++i)
        IIR1_ADD_MUL_SUB(v, bx, a1, b1x);
    s = v;
}

void timePerItem(benchmark::State& state, double items)
{
    // The rate is items per second and kInvert turns it into time per item: 1000 iterations of
    // 4096 items in 12.288 ms show as 3 ns.
    state.counters["per_item"] = benchmark::Counter(
        items * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["items"] = items;
}

void boundChain(benchmark::State& state)
{
    const int n = (int)state.range(0);
    float acc = 1.0f;
    for (auto _ : state) {
        threeAddsPerSample(acc, n);
        benchmark::DoNotOptimize(acc);
    }
    timePerItem(state, n);
}

void recursionChain(benchmark::State& state)
{
    const int n = (int)state.range(0);
    float s = 0.0f;
    for (auto _ : state) {
        addMulSubPerSample(s, n);
        benchmark::DoNotOptimize(s);
    }
    timePerItem(state, n);
}

void FastestRunReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregates such as the mean are not repetitions. A run that failed may have returned
        // before timePerItem, and at("items") below would then throw.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        const double ns = run.GetAdjustedRealTime() / run.counters.at("items").value;  // time unit is ns
        const std::string name = run.run_name.str();
        // Repetitions of one benchmark share a run name, so they compete for a single entry.
        auto found = fastest_.find(name);
        if (found == fastest_.end() || ns < found->second)
            fastest_[name] = ns;
    }
}

double FastestRunReporter::fastest(const std::string& name) const
{
    auto found = fastest_.find(name);
    return found == fastest_.end() ? -1.0 : found->second;
}

// The add and multiply latencies are measured during this call, 15 runs each, and only if the
// bound was run.
double FastestRunReporter::printBound(const std::string& boundName) const
{
    const double bound = fastest(boundName);
    if (bound > 0)
        std::printf("\nbound: %.3f ns per sample (3 dependent adds); add %.3f ns, multiply %.3f ns\n", bound,
                    addLatencyNs(), mulLatencyNs());
    return bound;
}
