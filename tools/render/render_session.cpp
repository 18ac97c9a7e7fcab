// SPDX-License-Identifier: MIT
// Instantiation, set-up and processing in Ardour's order: parameters
// reach the processor as one point at offset 0 in the next cycle,
// silence runs through first (two seconds: Ardour's pre-roll before an
// export; before a bounce its engine has run silence), and a mono insert
// is processed in place.
#include "render_session.h"

#include <algorithm>

#include "module.h"
#include "parameter_changes.h"
#include "process_block.h"

namespace render {

namespace {

using testhost::Ref;

bool fail(std::string* error, std::string why)
{
    *error = std::move(why);
    return false;
}

// Processes count samples of buf in cycles of blockSize, in place; the
// first cycle carries changes.
bool runCycles(IAudioProcessor* processor, float* buf, long long count, int blockSize,
               IParameterChanges* firstChanges, std::string* error)
{
    IParameterChanges* changes = firstChanges;
    for (long long done = 0; done < count;) {
        const int32 n = (int32)std::min<long long>(blockSize, count - done);
        if (testhost::processBlock(processor, buf + done, buf + done, n, changes) != kResultOk)
            return fail(error, "process did not return kResultOk");
        changes = nullptr;
        done += n;
    }
    return true;
}

}  // namespace

double hostNormalized(double controllerResult) { return (double)(float)controllerResult; }

bool renderThroughModule(RenderJob& job, std::string* error)
{
    testhost::Module module(job.modulePath);
    if (!module.loaded())
        return fail(error, "cannot load " + job.modulePath + ": " + module.error());
    if (!module.entered())
        return fail(error, "the module's entry routine failed");

    Ref<IComponent> component = module.createProcessor();
    Ref<IEditController> controller = module.createController();
    if (!component || !controller)
        return fail(error, "the factory did not create the processor and the controller");
    if (controller->vtbl->initialize(controller.get(), nullptr) != kResultOk)
        return fail(error, "the controller's initialize failed");

    // Ardour converts each plain value through the controller and rounds
    // to float on both sides of the conversion.
    testhost::ParameterChanges changes;
    for (const PlainSetting& s : job.settings) {
        ParameterInfo info{};
        if (controller->vtbl->getParameterInfo(controller.get(), s.index, &info) != kResultOk)
            return fail(error, "no parameter with index " + std::to_string(s.index));
        const double normalized =
            controller->vtbl->plainParamToNormalized(controller.get(), info.id, (double)(float)s.plain);
        changes.add(info.id, {{0, hostNormalized(normalized)}});
    }

    const char* step = "";
    if (testhost::setUpProcessor(component.get(), nullptr, job.sampleRate, job.blockSize, &step) != kResultOk)
        return fail(error, std::string("processor set-up failed at ") + step);
    Ref<IAudioProcessor> processor = testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
    if (!processor)
        return fail(error, "the processor does not answer IAudioProcessor");

    const long long preroll = job.prerollSamples >= 0 ? job.prerollSamples : (long long)(2 * job.sampleRate);
    std::vector<float> silence(job.blockSize + preroll, 0.0f);
    bool ok =
        runCycles(processor.get(), silence.data(), job.blockSize, job.blockSize, changes.changes(), error) &&
        runCycles(processor.get(), silence.data() + job.blockSize, preroll, job.blockSize, nullptr, error) &&
        runCycles(processor.get(), job.signal.data(), (long long)job.signal.size(), job.blockSize, nullptr,
                  error);

    processor.reset();
    testhost::tearDownProcessor(component.get());
    controller->vtbl->terminate(controller.get());
    return ok;
}

}  // namespace render
