// SPDX-License-Identifier: MIT
// plugin_process per sample and plugin_reset per call, each also given as
// a ratio to the latency bound of the recursion (see latency_bound.h).
//
//   cmake --preset release && cmake --build build/release --target engine_bench
//   taskset -c 2 build/release/bench/engine_bench
//       --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//   (one line; pinning to one core and interleaving keep other load out)
//
// The bound is timed in the same run, by the same clock, as BM_bound_chain:
// three dependent adds per sample; BM_add_mul_sub_chain times the
// recursion's own add, multiply and subtract beside it (the bound the loop
// meets where a multiply takes longer than an add). After the usual output a markdown table
// lists every result in ns and as a multiple of that bound (the fastest
// repetition of each, which is least disturbed by other load).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chain_asm.h"
#include "float_modes.h"
#include "latency_bound.h"
#include "plugin.h"

namespace {

plugin readyPlugin()
{
    plugin p;
    plugin_init(&p);
    plugin_set_sample_rate(&p, 48000.0f);
    plugin_set_parameter(&p, parameterCutoff, 1000.0f);
    plugin_set_parameter(&p, parameterInputCoeff, 0.5f);
    plugin_set_parameter(&p, parameterLowpassCoeff, 0.5f);
    plugin_reset(&p);
    return p;
}

std::vector<float> noise(size_t n)
{
    std::vector<float> v(n);
    uint32_t s = 0x9E3779B9u;
    for (float& x : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = (float)(int32_t)s * 0x1p-31f;
    }
    return v;
}

void BM_process(benchmark::State& state)
{
    const uint32_t n = (uint32_t)state.range(0);
    plugin p = readyPlugin();
    const std::vector<float> in = noise(n);
    std::vector<float> out(n);
    for (auto _ : state) {
        plugin_process(&p, in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    timePerItem(state, n);
}

void BM_reset(benchmark::State& state)
{
    plugin p = readyPlugin();
    for (auto _ : state) {
        plugin_reset(&p);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    timePerItem(state, 1);
}

// The coefficient update as a block with a new cutoff meets it: each call
// starts from a cutoff (two values in turn, so nothing kept serves) that
// depends on what the block's first sample waits for in the call before,
// the input coefficient b0 (the rest state's zero comes by a branch),
// through an integer link that leaves its bits alone. The time per call is then the
// latency of the update's dependent chain plus the link, not its
// throughput; BM_reset_link times the link, the setter and the reload alone.
inline uint32_t linkOf(float last)
{
    uint32_t link = __builtin_bit_cast(uint32_t, last);
    IIR1_ZERO_LINK(link);  // zero, but only once last is known
    return link;
}

void BM_reset_new_cutoff_latency(benchmark::State& state)
{
    plugin p = readyPlugin();
    const uint32_t cutoffs[2] = {__builtin_bit_cast(uint32_t, 700.0f), __builtin_bit_cast(uint32_t, 1400.0f)};
    uint32_t i = 0;
    for (auto _ : state) {
        const float fc = __builtin_bit_cast(float, cutoffs[i++ & 1] | linkOf(p.b0));
        plugin_set_parameter(&p, parameterCutoff, fc);
        plugin_reset(&p);
    }
    benchmark::DoNotOptimize(p);
    timePerItem(state, 1);
}

void BM_reset_link(benchmark::State& state)
{
    plugin p = readyPlugin();
    const uint32_t cutoffs[2] = {__builtin_bit_cast(uint32_t, 700.0f), __builtin_bit_cast(uint32_t, 1400.0f)};
    uint32_t i = 0;
    for (auto _ : state) {
        const float fc = __builtin_bit_cast(float, cutoffs[i++ & 1] | linkOf(p.b0));
        plugin_set_parameter(&p, parameterCutoff, fc);
        float* volatile slot = &p.b0;  // the reload as plugin_reset makes it, then a store
        *slot = *(volatile float*)&p.value[parameterCutoff];
    }
    benchmark::DoNotOptimize(p);
    timePerItem(state, 1);
}

// Console output as usual, plus the table of ratios at the end.
class RatioReporter : public FastestRunReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bound = printBound(boundName);
        if (bound <= 0)
            return;
        std::printf("\n| benchmark | ns per sample (per call for reset) | x bound |\n|---|---|---|\n");
        // Bound first, then the blocks by size, then the rest by name.
        std::vector<std::string> order;
        for (const auto& [name, ns] : fastest_)
            order.push_back(name);
        std::stable_sort(order.begin(), order.end(),
                         [](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        for (const std::string& name : order)
            std::printf("| %s | %.3f | %.3f |\n", name.c_str(), fastest(name), fastest(name) / bound);
    }

    static constexpr const char* boundName = "BM_bound_chain/4096";

private:
    static long rank(const std::string& name)
    {
        if (name == boundName)
            return -2;
        if (name == "BM_add_mul_sub_chain/4096")
            return -1;
        const size_t slash = name.find('/');
        if (name.rfind("BM_process/", 0) == 0)
            return std::stol(name.substr(slash + 1));
        return 1L << 40;
    }
};

}  // namespace

BENCHMARK(boundChain)->Name("BM_bound_chain")->Arg(4096);
BENCHMARK(recursionChain)->Name("BM_add_mul_sub_chain")->Arg(4096);
BENCHMARK(BM_process)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_reset);
BENCHMARK(BM_reset_new_cutoff_latency);
BENCHMARK(BM_reset_link);

int main(int argc, char** argv)
{
    // The host's processing call runs the engine with flush-to-zero and
    // denormals-are-zero; measure it the same way.
    float_modes::write(float_modes::read() | float_modes::flushModes);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
