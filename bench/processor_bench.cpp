// SPDX-License-Identifier: MIT
// The processor as a host meets it, through a built module loaded at run
// time: whole process calls in place of a host's audio thread, at the block
// sizes of low-latency and of offline work, with the caller's flush-to-zero
// and denormals-are-zero modes off and on, and with no change, the cutoff
// changed at every block, or all three values changed at every block; the
// same with another thread saving the state over and over on a core of its
// own, as a host's autosave or a busy user interface could; plus the cost of
// a state save and load (with the lock free).
//
//   cmake --preset release && cmake --build build/release --target processor_bench
//   taskset -c 2,3 build/release/bench/processor_bench --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true
//   (one line; pinning and interleaving keep other load out: the audio thread
//   runs on the first core given, the saving thread on the second; with one
//   core only, the cases with a saving thread are skipped)
//
// By default the fx module of this build is measured. Arguments
// --module=LABEL=PATH measure those module files instead, each under its
// label (for instance this build's and a copy of an earlier one's), in the
// same run, so that versions are compared under the same load.
//
// The latency bound of the filter recursion (see latency_bound.h) is timed
// in the same run; after the usual output, tables give ns per sample of the
// fastest repetition and its ratio to that bound. The recursion's own add
// -> multiply -> subtract chain is timed too, and the automated case (the
// cutoff changed at every block, the host's flush modes off, 32 and 64
// samples) is given once more as a ratio to it, for every module measured.
//
// That case is also measured with the module loaded at other addresses:
// --placements=N (default 8) loads it N times, each time one page lower
// than the time before, and gives the fastest and the slowest of those
// placements. Where a module lands is the host's choice (and random from
// run to run), and the processor's branch and memory predictors are
// indexed by address, so a figure that holds at one placement only is an
// accident of layout.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "float_modes.h"
#include "host_objects.h"
#include "latency_bound.h"
#include "memory_stream.h"
#include "module.h"
#include "module_paths.h"
#include "parameter_changes.h"
#include "process_block.h"
#include "test_constants.h"

namespace {

using float_modes::flushModes;
using published::cutoffId;
using published::inputCoeffId;
using published::lowpassCoeffId;

struct ModuleArg {
    std::string label;
    std::string path;
};

struct Loaded {
    testhost::Module module;
    testhost::HostContext host;
    testhost::Ref<IComponent> component;
    testhost::Ref<IAudioProcessor> processor;
    explicit Loaded(const std::string& path)
        : module(path)
        , component(module.createProcessor())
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

enum Changes { noChange, cutoffEveryBlock, allEveryBlock };
const char* const changesNames[] = {"no change", "cutoff every block", "all three every block"};
const char* const changesKeys[] = {"none", "cutoff", "all"};

// Two lists that differ in every value they carry, used in turn, so that
// each block changes what it names. All points lie at offset 0: they act
// before the block, as a host's automation does at block starts.
void fillChanges(testhost::ParameterChanges& list, Changes c, bool second)
{
    if (c == noChange)
        return;
    list.add(cutoffId, {{0, second ? 0.61 : 0.37}});
    if (c == allEveryBlock) {
        list.add(inputCoeffId, {{0, second ? 0.8 : 0.3}});
        list.add(lowpassCoeffId, {{0, second ? 0.15 : 0.9}});
    }
}

// The CPUs this process may run on (taskset), in order.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; i++)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    return cpus;
}

void pinThisThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// getState in a loop on its own core while it lives; the audio thread stays
// on the first allowed core. Restores the caller's affinity at the end.
class Saver {
public:
    Saver(IComponent* component, const std::vector<int>& cpus)
        : cpus_(cpus)
    {
        pinThisThread(cpus[0]);
        thread_ = std::thread([this, component] {
            pinThisThread(cpus_[1]);
            testhost::MemoryStream s;
            s.data().reserve(16);
            while (!stop_.load(std::memory_order_relaxed)) {
                s.data().clear();
                s.setPosition(0);
                component->vtbl->getState(component, s.stream());
                saves_.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (saves_.load() == 0)
            std::this_thread::yield();
    }
    ~Saver()
    {
        stop_ = true;
        thread_.join();
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus_)
            CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    uint64_t saves() const { return saves_.load(); }

private:
    std::vector<int> cpus_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> saves_{0};
    std::thread thread_;
};

// Address space held while it lives, so that the next mapping, the module
// loaded after it, lands that many pages lower (mappings are placed from
// the top down).
class AddressReservation {
public:
    explicit AddressReservation(int pages)
        : size_((size_t)pages * 4096)
        , at_(pages > 0 ? mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED)
    {
    }
    ~AddressReservation()
    {
        if (at_ != MAP_FAILED)
            munmap(at_, size_);
    }
    AddressReservation(const AddressReservation&) = delete;
    AddressReservation& operator=(const AddressReservation&) = delete;

private:
    size_t size_;
    void* at_;
};

void processBlocks(benchmark::State& state, const std::string& path, Changes c, bool hostFlushes, bool saving,
                   int placement)
{
    const std::vector<int> cpus = allowedCpus();
    if (saving && cpus.size() < 2) {
        state.SkipWithError("a saving thread needs a second core (taskset -c A,B)");
        return;
    }
    const AddressReservation below(placement);
    Loaded p(path);
    const int32 n = (int32)state.range(0);
    std::vector<float> in = noise((size_t)n), out((size_t)n);
    testhost::ParameterChanges lists[2];
    fillChanges(lists[0], c, false);
    fillChanges(lists[1], c, true);
    testhost::MonoBlock blockA(in.data(), out.data(), n), blockB(in.data(), out.data(), n);
    blockA.data.inputParameterChanges = lists[0].changes();
    blockB.data.inputParameterChanges = lists[1].changes();
    IAudioProcessor* processor = p.processor.get();
    ProcessData* a = &blockA.data;
    ProcessData* b = &blockB.data;

    std::unique_ptr<Saver> saver;
    if (saving)
        saver = std::make_unique<Saver>(p.component.get(), cpus);
    const uint64_t savesBefore = saver ? saver->saves() : 0;

    const float_modes::Word callerModes = float_modes::read();
    float_modes::write(hostFlushes ? callerModes | flushModes : callerModes & ~flushModes);
    for (auto _ : state) {
        processor->vtbl->process(processor, a);
        std::swap(a, b);
        benchmark::DoNotOptimize(out.data());
    }
    float_modes::write(callerModes);
    if (saver)
        state.counters["saves_per_block"] =
            (double)(saver->saves() - savesBefore) / (double)state.iterations();
    timePerItem(state, n);
}

void getState(benchmark::State& state, const std::string& path)
{
    Loaded p(path);
    testhost::MemoryStream s;
    s.data().reserve(16);
    for (auto _ : state) {
        s.data().clear();
        s.setPosition(0);
        p.component->vtbl->getState(p.component.get(), s.stream());
    }
    timePerItem(state, 1);
}

void setState(benchmark::State& state, const std::string& path)
{
    Loaded p(path);
    testhost::MemoryStream s(published::defaultState);
    for (auto _ : state)
        p.component->vtbl->setState(p.component.get(), s.stream());
    timePerItem(state, 1);
}

const int blockSizes[] = {32, 64, 512, 4096};
constexpr const char* boundName = "bound/4096";
constexpr const char* chainName = "chain/4096";

std::string processName(const std::string& label, Changes c, bool hostFlushes, bool saving = false)
{
    return label + "/process/" + changesKeys[c] + (saving ? "_saving" : "") +
        (hostFlushes ? "/host_ftz_on" : "/host_ftz_off");
}

// The automated case with the module loaded placement pages lower.
std::string placementName(const std::string& label, int placement)
{
    return label + "/placement_" + std::to_string(placement) + "/process/cutoff/host_ftz_off";
}

constexpr int automatedSizes[] = {32, 64};

// Console output as usual, then per module a table of ns per sample and
// of ratios to the bound, each from the fastest repetition.
class RatioReporter : public FastestRunReporter {
public:
    RatioReporter(std::vector<std::string> labels, int placements)
        : labels_(std::move(labels))
        , placements_(placements)
    {
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bound = printBound(boundName);
        if (bound <= 0)
            return;
        for (const std::string& label : labels_) {
            std::printf("\n%s: ns per sample (x bound)\n\n| case | host FTZ/DAZ |", label.c_str());
            for (int n : blockSizes)
                std::printf(" %d |", n);
            std::printf("\n|---|---|");
            for (size_t i = 0; i < sizeof blockSizes / sizeof blockSizes[0]; i++)
                std::printf("---|");
            std::printf("\n");
            for (bool saving : {false, true})
                for (Changes c : {noChange, cutoffEveryBlock, allEveryBlock})
                    for (bool flushes : {false, true}) {
                        const std::string name = processName(label, c, flushes, saving);
                        if (fastest(name + "/" + std::to_string(blockSizes[0])) < 0)
                            continue;
                        std::printf("| %s%s | %s |", changesNames[c],
                                    saving ? ", getState looping beside" : "", flushes ? "on" : "off");
                        for (int n : blockSizes) {
                            const double ns = fastest(name + "/" + std::to_string(n));
                            std::printf(" %.3f (%.3f) |", ns, ns / bound);
                        }
                        std::printf("\n");
                    }
            std::printf("\ngetState %.1f ns, setState %.1f ns per call\n", fastest(label + "/get_state"),
                        fastest(label + "/set_state"));
        }
        printAutomated();
    }

private:
    // The automated case (the cutoff changed at every block, the host's
    // modes off) at the short blocks, against the recursion's own chain:
    // the figure that the block's code layout once moved.
    void printAutomated() const
    {
        const double chain = fastest(chainName);
        if (chain <= 0)
            return;
        std::printf("\nadd -> multiply -> subtract chain: %.3f ns per sample\n"
                    "cutoff every block, host FTZ/DAZ off, x chain:\n\n| module | 32 | 64 |\n|---|---|---|\n",
                    chain);
        for (const std::string& label : labels_) {
            const std::string name = processName(label, cutoffEveryBlock, false);
            std::printf("| %s | %.3f | %.3f |\n", label.c_str(), fastest(name + "/32") / chain,
                        fastest(name + "/64") / chain);
        }
        if (placements_ < 2)
            return;
        std::printf(
            "\nthe same at %d load addresses, one page apart, x chain (fastest to slowest placement):\n\n"
            "| module | 32 | 64 |\n|---|---|---|\n",
            placements_);
        for (const std::string& label : labels_) {
            std::printf("| %s |", label.c_str());
            for (int n : automatedSizes) {
                double low = 0, high = 0;
                for (int k = 0; k < placements_; k++) {
                    const std::string name =
                        k == 0 ? processName(label, cutoffEveryBlock, false) : placementName(label, k);
                    const double ns = fastest(name + "/" + std::to_string(n));
                    if (ns < 0)
                        continue;
                    low = low == 0 || ns < low ? ns : low;
                    high = ns > high ? ns : high;
                }
                std::printf(" %.3f to %.3f |", low / chain, high / chain);
            }
            std::printf("\n");
        }
    }

    std::vector<std::string> labels_;
    int placements_;
};

}  // namespace

// Takes --module=LABEL=PATH and --placements=N out of argv, leaving the
// library's options; false, with a message, for a bad count.
static bool takeOwnArguments(int* argc, char** argv, std::vector<ModuleArg>* modules, int* placements)
{
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        const std::string arg = argv[i], prefix = "--module=", placementsPrefix = "--placements=";
        const size_t eq = arg.rfind(prefix, 0) == 0 ? arg.find('=', prefix.size()) : std::string::npos;
        if (eq != std::string::npos) {
            modules->push_back({arg.substr(prefix.size(), eq - prefix.size()), arg.substr(eq + 1)});
        } else if (arg.rfind(placementsPrefix, 0) == 0) {
            *placements = std::atoi(arg.c_str() + placementsPrefix.size());
            if (*placements < 1 || *placements > 256) {
                std::fprintf(stderr, "--placements takes a number from 1 to 256\n");
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return true;
}

// Every benchmark of one module.
static void registerModule(const ModuleArg& m, int placements)
{
    for (Changes c : {noChange, cutoffEveryBlock, allEveryBlock})
        for (bool flushes : {false, true}) {
            auto* b = benchmark::RegisterBenchmark(processName(m.label, c, flushes).c_str(), processBlocks,
                                                   m.path, c, flushes, false, 0);
            for (int n : blockSizes)
                b->Arg(n);
        }
    // Beside a saving thread: in the processing call's own modes only.
    for (Changes c : {noChange, cutoffEveryBlock}) {
        auto* b = benchmark::RegisterBenchmark(processName(m.label, c, true, true).c_str(), processBlocks,
                                               m.path, c, true, true, 0);
        for (int n : blockSizes)
            b->Arg(n);
    }
    for (int k = 1; k < placements; k++) {
        auto* b = benchmark::RegisterBenchmark(placementName(m.label, k).c_str(), processBlocks, m.path,
                                               cutoffEveryBlock, false, false, k);
        for (int n : automatedSizes)
            b->Arg(n);
    }
    benchmark::RegisterBenchmark((m.label + "/get_state").c_str(), getState, m.path);
    benchmark::RegisterBenchmark((m.label + "/set_state").c_str(), setState, m.path);
}

int main(int argc, char** argv)
{
    std::vector<ModuleArg> modules;
    int placements = 8;
    if (!takeOwnArguments(&argc, argv, &modules, &placements))
        return 1;
    if (modules.empty())
        modules.push_back({testhost::fxModule.edition, testhost::fxModule.path});

    benchmark::RegisterBenchmark("bound", boundChain)->Arg(4096);
    benchmark::RegisterBenchmark("chain", recursionChain)->Arg(4096);
    std::vector<std::string> labels;
    for (const ModuleArg& m : modules) {
        labels.push_back(m.label);
        registerModule(m, placements);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(labels, placements);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
