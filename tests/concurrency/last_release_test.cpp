// SPDX-License-Identifier: MIT
// The last release on one thread while another thread's writes through
// the same object are not joined: two threads each hold a reference, write
// through the object, then release it, nothing ordering them but the
// object's own count. Only the count's acquire-release makes the other
// thread's writes happen before the free; with a relaxed count the thread
// sanitizer reports the free racing with them (x86-64 gives both orderings
// the same instruction, so elsewhere this checks only that nothing fails).
// The threads write different fields, so the writes do not race with each
// other.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "edition_tests.h"
#include "host_objects.h"
#include "module.h"
#include "module_paths.h"
#include "vst3.h"

namespace {

// What one thread does through its reference before releasing it.
using Work = std::function<void()>;

// Runs first and second on two threads that start together; each ends by
// releasing through its own pointer. Nothing is joined until both are
// done, so the last release is all that orders the two.
template <class First, class Second>
void releaseOnTwoThreads(First* first, Work firstWork, Second* second, Work secondWork, uint32* lastCounts)
{
    std::atomic<int> ready{0};
    auto run = [&ready](auto* p, const Work& work, uint32* count) {
        ready.fetch_add(1);
        // Both hold their reference before either writes. The wait yields:
        // valgrind runs one thread at a time, and a thread spinning without
        // a system call can keep the other from ever running there.
        while (ready.load() < 2)
            std::this_thread::yield();
        work();
        *count = p->vtbl->release(p);
    };
    std::thread a(run, first, std::cref(firstWork), &lastCounts[0]);
    std::thread b(run, second, std::cref(secondWork), &lastCounts[1]);
    a.join();
    b.join();
}

// One release gave 0 (the free), the other 1.
void expectOneFree(const uint32* counts)
{
    EXPECT_EQ(counts[0] + counts[1], 1u) << counts[0] << " and " << counts[1];
    EXPECT_TRUE(counts[0] == 0 || counts[1] == 0);
}

class LastRelease : public ::testing::TestWithParam<testhost::ModuleFile> {
protected:
    void SetUp() override
    {
        module = std::make_unique<testhost::Module>(GetParam().path);
        ASSERT_TRUE(module->loaded()) << module->error();
    }
    std::unique_ptr<testhost::Module> module;
    testhost::HostContext host;
};

TEST_P(LastRelease, ProcessorSetUpAndBusActivationOnTwoThreads)
{
    IComponent* component = module->createProcessor().detach();
    ASSERT_TRUE(component);
    ASSERT_EQ(component->vtbl->initialize(component, host.context()), kResultOk);
    // The second thread's reference, through the other interface.
    IAudioProcessor* processor = testhost::query<IAudioProcessor>(component, iidIAudioProcessor).detach();
    ASSERT_TRUE(processor);
    uint32 counts[2] = {9, 9};
    releaseOnTwoThreads(
        processor,
        [processor] {
            ProcessSetup setup{0 /* realtime */, kSample32, 512, 48000.0};
            EXPECT_EQ(processor->vtbl->setupProcessing(processor, &setup), kResultOk);
        },
        component,
        [component] {
            EXPECT_EQ(component->vtbl->activateBus(component, kAudio, kInput, 0, 1), kResultOk);
            EXPECT_EQ(component->vtbl->activateBus(component, kAudio, kOutput, 0, 1), kResultOk);
        },
        counts);
    expectOneFree(counts);
}

TEST_P(LastRelease, ControllerParameterAndHandlerOnTwoThreads)
{
    IEditController* controller = module->createController().detach();
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->vtbl->initialize(controller, host.context()), kResultOk);
    ParameterInfo info{};
    ASSERT_EQ(controller->vtbl->getParameterInfo(controller, 0, &info), kResultOk);
    IMidiMapping* mapping = testhost::query<IMidiMapping>(controller, iidIMidiMapping).detach();
    ASSERT_TRUE(mapping);
    // The handler outlives both threads; the last release gives its
    // reference back.
    testhost::ComponentHandler handler;
    uint32 counts[2] = {9, 9};
    const ParamID id = info.id;
    releaseOnTwoThreads(
        mapping,
        [controller, id] {
            EXPECT_EQ(controller->vtbl->setParamNormalized(controller, id, 0.25), kResultOk);
        },
        controller,
        [controller, &handler] {
            EXPECT_EQ(controller->vtbl->setComponentHandler(controller, handler.handler()), kResultOk);
        },
        counts);
    expectOneFree(counts);
    EXPECT_EQ(handler.held(), 0) << "the freed controller still holds the handler";
}

// The factory is the module's static object: its references count
// nothing and it is never freed, but two threads creating through it and
// releasing it must not race either.
TEST_P(LastRelease, FactoryCreatesOnTwoThreads)
{
    IPluginFactory3* factory = module->factory();
    ASSERT_TRUE(factory);
    Uid cid{};
    ASSERT_TRUE(module->classIdOf("Audio Module Class", &cid));
    IComponent* made[2] = {nullptr, nullptr};
    auto create = [factory, &cid](IComponent** slot) {
        return [factory, &cid, slot] {
            factory->vtbl->addRef(factory);
            PClassInfo2 info{};
            EXPECT_EQ(factory->vtbl->getClassInfo2(factory, 0, &info), kResultOk);
            void* obj = nullptr;
            EXPECT_EQ(factory->vtbl->createInstance(factory, (FIDString)cid.bytes,
                                                    (FIDString)iidIComponent.bytes, &obj),
                      kResultOk);
            *slot = static_cast<IComponent*>(obj);
        };
    };
    uint32 counts[2] = {9, 9};
    releaseOnTwoThreads(factory, create(&made[0]), factory, create(&made[1]), counts);
    ASSERT_TRUE(made[0] && made[1]);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(made[0]->vtbl->release(made[0]), 0u);
    EXPECT_EQ(made[1]->vtbl->release(made[1]), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, LastRelease, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
