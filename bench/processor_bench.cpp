// The processor as a host meets it, through the built fx module loaded at
// run time: process per sample at several block sizes, with and without
// automation on all three parameters, and the cost of a state save and
// load (with the lock free; the audio thread only ever tries it).
//
//   build/<dir>/bench/processor_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host_objects.h"
#include "memory_stream.h"
#include "module.h"
#include "module_paths.h"
#include "test_constants.h"
#include "parameter_changes.h"
#include "process_block.h"

namespace {

using published::cutoffId;
using published::inputCoeffId;
using published::lowpassCoeffId;

struct Loaded {
    testhost::Module module{testhost::fxModule.path};
    testhost::HostContext host;
    testhost::Ref<IComponent> component = module.createProcessor();
    testhost::Ref<IAudioProcessor> processor;
    Loaded()
    {
        processor = testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
        testhost::setUpProcessor(component.get(), host.context(), 48000.0, 8192);
    }
    ~Loaded() { testhost::tearDownProcessor(component.get()); }
};

std::vector<float> noise(size_t n)
{
    std::vector<float> v(n);
    uint32_t s = 0x9E3779B9u;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = (float)((s >> 8) * (1.0 / 8388608.0) - 1.0);
    }
    return v;
}

void BM_process(benchmark::State& state)
{
    Loaded p;
    const int32 n = (int32)state.range(0);
    std::vector<float> in = noise(n), out(n);
    testhost::MonoBlock block(in.data(), out.data(), n);
    for (auto _ : state) {
        p.processor->vtbl->process(p.processor.get(), &block.data);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_sample"] = benchmark::Counter(
        (double)state.iterations() * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_process)->Arg(32)->Arg(256)->Arg(4096);

// Every block changes all three values at offset 0 (so every block also
// recomputes the coefficients) and the cutoff again after the block.
void BM_process_automated(benchmark::State& state)
{
    Loaded p;
    const int32 n = (int32)state.range(0);
    std::vector<float> in = noise(n), out(n);
    testhost::ParameterChanges a, b;
    a.add(cutoffId, {{0, 0.3}, {n / 2, 0.6}});
    a.add(inputCoeffId, {{0, 0.2}});
    a.add(lowpassCoeffId, {{0, 0.9}});
    b.add(cutoffId, {{0, 0.4}, {n / 2, 0.7}});
    b.add(inputCoeffId, {{0, 0.8}});
    b.add(lowpassCoeffId, {{0, 0.1}});
    testhost::MonoBlock blockA(in.data(), out.data(), n), blockB(in.data(), out.data(), n);
    blockA.data.inputParameterChanges = a.changes();
    blockB.data.inputParameterChanges = b.changes();
    bool flip = false;
    for (auto _ : state) {
        p.processor->vtbl->process(p.processor.get(), flip ? &blockA.data : &blockB.data);
        flip = !flip;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_sample"] = benchmark::Counter(
        (double)state.iterations() * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_process_automated)->Arg(32)->Arg(256)->Arg(4096);

void BM_get_state(benchmark::State& state)
{
    Loaded p;
    testhost::MemoryStream s;
    s.data().reserve(16);
    for (auto _ : state) {
        s.data().clear();
        s.setPosition(0);
        p.component->vtbl->getState(p.component.get(), s.stream());
    }
}
BENCHMARK(BM_get_state);

void BM_set_state(benchmark::State& state)
{
    Loaded p;
    testhost::MemoryStream s(published::defaultState);
    for (auto _ : state)
        p.component->vtbl->setState(p.component.get(), s.stream());
}
BENCHMARK(BM_set_state);

}  // namespace

BENCHMARK_MAIN();
