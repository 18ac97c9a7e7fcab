// SPDX-License-Identifier: MIT
// libsndfile in the tests, and the in-process reference render.
#include "sound.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "memory_stream.h"
#include "module.h"
#include "parameter_changes.h"
#include "process_block.h"

namespace rendertest {

// Makes deterministic test signals, carries them to and from sound files with libsndfile, and runs
// a plug-in module in the test's own process. Sound data travels as interleaved floats together
// with its rate, channel count and format, which the writer hands to libsndfile and the reader
// fills in from the file. testHostState and testHostRender share runHosted, which sets the module
// up, calls them back with live interfaces and tears it down again. Failures are reported as gtest
// expectations, and functions that return data then give back an empty result.
std::vector<float> Sound::channel(int c) const
{
    std::vector<float> out;
    for (size_t i = c; i < samples.size(); i += channels)
        out.push_back(samples[i]);
    return out;
}

std::vector<float> testSignal(size_t n, unsigned seed)
{
    std::vector<float> x(n);
    // Unsigned arithmetic wraps instead of overflowing, so a seed gives the same sequence on every
    // run; the + 1 makes seed 0 start from state 1.
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly: divided by 2^23 they span 0 to 2, less 1 gives -1
        // to 1, and the scale leaves noise between -0.4 and 0.4.
        x[i] = 0.4f * ((float)(state >> 8) / 8388608.0f - 1.0f);
    }
    if (n > 100)
        x[100] = 0.95f;
    // The step covers a quarter of the signal, 500 samples at most, and so ends inside it: n =
    // 2000 fills 1000 to 1499, n = 400 fills 200 to 299. From n = 202 on it starts after the
    // impulse.
    for (size_t i = n / 2; i < n / 2 + std::min<size_t>(n / 4, 500); i++)
        x[i] = 0.7f;
    return x;
}

// The first channel's length sets the frame count, so there must be at least one channel. {1, 2}
// and {3, 4} become 1, 3, 2, 4.
Sound interleave(const std::vector<std::vector<float>>& channels, int rate, int format)
{
    Sound s;
    s.rate = rate;
    s.format = format;
    s.channels = (int)channels.size();
    for (size_t i = 0; i < channels[0].size(); i++)
        for (const std::vector<float>& c : channels)
            s.samples.push_back(c[i]);
    return s;
}

void writeSound(const std::string& path, const Sound& s)
{
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = s.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE returns from this function only; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    // The writef calls count frames, not samples: 8 floats in 2 channels are 4 frames.
    EXPECT_EQ(sf_writef_float(f, s.samples.data(), s.frames()), s.frames());
    EXPECT_EQ(sf_close(f), 0);
}

void writeWav16(const std::string& path, const std::vector<short>& samples, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_short(f, samples.data(), (sf_count_t)samples.size()), (sf_count_t)samples.size());
    EXPECT_EQ(sf_close(f), 0);
}

std::vector<short> readShorts(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    // ASSERT macros cannot be used in a function that returns a value, hence the expectation above
    // and this explicit return before info is used.
    if (!f)
        return {};
    std::vector<short> out((size_t)info.frames * info.channels);
    EXPECT_EQ(sf_readf_short(f, out.data(), info.frames), info.frames);
    sf_close(f);
    return out;
}

Sound readSound(const std::string& path)
{
    Sound s;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!f)
        return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.format = info.format;
    s.samples.resize((size_t)info.frames * info.channels);
    // libsndfile scales integer formats to the range -1 to 1 here, so a 16-bit 16384 arrives as
    // 0.5.
    EXPECT_EQ(sf_readf_float(f, s.samples.data(), info.frames), info.frames);
    sf_close(f);
    return s;
}

namespace {

// The plain values as the controller converts them, queued at the first sample.
void addPlainValues(IEditController* controller, const std::vector<PlainValue>& values,
                    testhost::ParameterChanges* changes)
{
    // Callers name a parameter by its place in the controller's list, but the queue and the
    // conversion want its id, so the id is looked up first.
    for (const PlainValue& v : values) {
        ParameterInfo info{};
        EXPECT_EQ(controller->vtbl->getParameterInfo(controller, v.index, &info), kResultOk);
        changes->add(info.id, {{0, controller->vtbl->plainParamToNormalized(controller, info.id, v.plain)}});
    }
}

// The module set up at the rate for blocks of block samples, the plain
// values queued for the first block; run is called between set-up and
// tear-down. False, with the failure reported, if it could not be set up.
using Hosted = std::function<void(IComponent* component, IAudioProcessor* processor,
                                  IEditController* controller, testhost::ParameterChanges* first)>;
bool runHosted(const testhost::ModuleFile& file, double rate, int block,
               const std::vector<PlainValue>& values, const Hosted& run)
{
    // Declared first and so destroyed last, after the references to objects whose code lives in
    // the module.
    testhost::Module module(file.path);
    EXPECT_TRUE(module.entered()) << module.error();
    testhost::Ref<IComponent> component = module.createProcessor();
    testhost::Ref<IEditController> controller = module.createController();
    EXPECT_TRUE(component && controller);
    if (!component || !controller)
        return false;
    // The controller is initialized before addPlainValues asks it to convert anything.
    EXPECT_EQ(controller->vtbl->initialize(controller.get(), nullptr), kResultOk);
    testhost::ParameterChanges first;
    addPlainValues(controller.get(), values, &first);
    EXPECT_EQ(testhost::setUpProcessor(component.get(), nullptr, rate, block), kResultOk);
    testhost::Ref<IAudioProcessor> processor =
        testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
    run(component.get(), processor.get(), controller.get(), &first);
    // Dropped by hand, since the reference would otherwise last until the function returns, past
    // the teardown and terminate below.
    processor.reset();
    testhost::tearDownProcessor(component.get());
    controller->vtbl->terminate(controller.get());
    return true;
}

}  // namespace

std::vector<uint8_t> testHostState(const testhost::ModuleFile& file, const std::vector<PlainValue>& values)
{
    testhost::MemoryStream state;
    const bool hosted = runHosted(
        file, 48000, 64, values,
        [&](IComponent* component, IAudioProcessor* processor, IEditController*,
            testhost::ParameterChanges* first) {
            std::vector<float> block(64, 0.0f);
            EXPECT_EQ(testhost::processBlock(processor, block.data(), block.data(), 64, first->changes()),
                      kResultOk);
            // The state is read after the block, because the queued values reach the processor
            // only through process.
            EXPECT_EQ(component->vtbl->getState(component, state.stream()), kResultOk);
        });
    return hosted ? state.data() : std::vector<uint8_t>{};
}

std::vector<float> testHostRender(const testhost::ModuleFile& file, double rate, int block,
                                  const std::vector<PlainValue>& values, std::vector<float> signal,
                                  const BlockChanges& perBlock)
{
    const bool hosted = runHosted(
        file, rate, block, values,
        [&](IComponent*, IAudioProcessor* processor, IEditController* controller,
            testhost::ParameterChanges* first) {
            // The signal is the function's own copy, processed in place and then returned. 1000
            // samples in blocks of 512 run as 512 and 488; block must be above zero for the loop
            // to advance.
            for (size_t done = 0; done < signal.size(); done += block) {
                const int32 n = (int32)std::min<size_t>(block, signal.size() - done);
                testhost::ParameterChanges more;
                // The first block carries the plain values, and perBlock adds its points to the
                // same queue; each later block starts with an empty one.
                testhost::ParameterChanges* these = done == 0 ? first : &more;
                if (perBlock)
                    perBlock((int64_t)done, n, controller, these);
                EXPECT_EQ(testhost::processBlock(processor, signal.data() + done, signal.data() + done, n,
                                                 these->size() ? these->changes() : nullptr),
                          kResultOk);
            }
        });
    return hosted ? signal : std::vector<float>{};
}

}  // namespace rendertest
