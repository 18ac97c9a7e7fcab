// SPDX-License-Identifier: MIT
// Loading the effect and running its processors.
#include "effect.h"

#include <strings.h>

#include <algorithm>

#include "memory_stream.h"
#include "preset_file.h"
#include "process_block.h"
#include "text.h"

namespace renderer {

namespace {

using testhost::Ref;

// Opens a VST3 module, reads its effect class and parameters, and runs mono audio through
// processors created from it. Effect::open checks the module and asks its controller for the
// parameters; instantiate then creates a processor set up for one rate and block size, and
// loadState and saveState rely on it too. EffectInstance::process cuts the samples into blocks and
// passes the settings and lane points along with them. An instance points back to its Effect and
// its processor comes from that module, so the Effect has to outlive it.
std::string resultText(tresult r)
{
    switch (r) {
    case kResultOk: return "kResultOk";
    case kResultFalse: return "kResultFalse";
    case kNoInterface: return "kNoInterface";
    case kInvalidArgument: return "kInvalidArgument";
    case kNotImplemented: return "kNotImplemented";
    case kOutOfMemory: return "kOutOfMemory";
    default: return "result " + std::to_string(r);
    }
}

// Compares whole entries between the bars, with case: "Fx|Filter" contains "Fx", but "FxTools"
// does not.
bool hasSubCategory(const std::string& list, const char* wanted)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('|', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Loaded, a VST3 module, entered; false with the reason otherwise.
bool moduleUsable(testhost::Module& m, const std::string& moduleFile, std::string* error)
{
    // Each check builds on the one before, so the message names the first stage that failed.
    if (!m.loaded()) {
        *error = "cannot load " + moduleFile + ": " + m.error();
        return false;
    }
    if (!m.factory()) {
        *error = moduleFile + " is not a VST3 module: it exports no GetPluginFactory";
        return false;
    }
    if (!m.entered()) {
        *error =
            moduleFile + ": the module's entry routine failed" + (m.error().empty() ? "" : ": " + m.error());
        return false;
    }
    return true;
}

// A parameter as the controller describes it, its range and default in plain values.
Parameter parameterOf(IEditController* c, const ParameterInfo& pi)
{
    Parameter p{};
    p.id = pi.id;
    p.title = testhost::ascii(pi.title);
    p.shortTitle = testhost::ascii(pi.shortTitle);
    p.units = testhost::ascii(pi.units);
    p.minimum = c->vtbl->normalizedParamToPlain(c, pi.id, 0.0);
    p.maximum = c->vtbl->normalizedParamToPlain(c, pi.id, 1.0);
    p.defaultNormalized = pi.defaultNormalizedValue;
    p.defaultPlain = c->vtbl->normalizedParamToPlain(c, pi.id, pi.defaultNormalizedValue);
    return p;
}

}  // namespace

Effect::Effect(const std::string& moduleFile)
    : module_(moduleFile)
{
}

Effect::~Effect()
{
    // terminate is owed only after a successful initialize; open can give up between creating the
    // controller and that point.
    if (controller_ && controllerInitialized_)
        controller_->vtbl->terminate(controller_.get());
    // Released here in the body, before the members are destroyed, so the module with the
    // controller's code is still loaded.
    controller_.reset();
}

std::unique_ptr<Effect> Effect::open(const std::string& moduleFile, std::string* error)
{
    std::unique_ptr<Effect> effect(new Effect(moduleFile));
    testhost::Module& m = effect->module_;
    if (!moduleUsable(m, moduleFile, error))
        return nullptr;
    std::vector<testhost::ClassEntry> classes = m.classes();
    // The first audio class in the factory's order is taken; further ones in the same module are
    // ignored.
    const auto audio = std::find_if(classes.begin(), classes.end(), [](const testhost::ClassEntry& c) {
        return c.category == "Audio Module Class";
    });
    if (audio == classes.end()) {
        *error = moduleFile + " offers no audio processor class";
        return nullptr;
    }
    effect->name_ = audio->name;
    effect->classId_ = testhost::presetClassId(audio->cid, false);
    effect->subCategories_ = audio->subCategories;
    if (!hasSubCategory(audio->subCategories, "Fx")) {
        *error = moduleFile + ": \"" + audio->name + "\" is not an effect (its sub-categories are \"" +
            audio->subCategories + "\")";
        return nullptr;
    }
    PFactoryInfo info{};
    // The vendor is optional: if the call fails, the name stays empty and opening goes on.
    if (m.factory()->vtbl->getFactoryInfo(m.factory(), &info) == kResultOk)
        effect->vendor_ = testhost::fieldText(info.vendor, sizeof info.vendor);

    // The controller describes the parameters; an effect without one simply has none.
    effect->controller_ = m.createController();
    if (effect->controller_) {
        IEditController* c = effect->controller_.get();
        if (c->vtbl->initialize(c, nullptr) != kResultOk) {
            *error = moduleFile + ": the controller's initialize failed";
            return nullptr;
        }
        effect->controllerInitialized_ = true;
        const int32 count = c->vtbl->getParameterCount(c);
        for (int32 i = 0; i < count; i++) {
            ParameterInfo pi{};
            // A parameter whose description fails is left out, so a position in parameters_ need
            // not equal the controller's index. Refer to parameters by id.
            if (c->vtbl->getParameterInfo(c, i, &pi) == kResultOk)
                effect->parameters_.push_back(parameterOf(c, pi));
        }
    }
    return effect;
}

// Matches the full or the short title without regard to case; where two parameters share a name,
// the first in the controller's order wins. Null if there is none.
const Parameter* Effect::find(const std::string& name) const
{
    for (const Parameter& p : parameters_)
        if (!strcasecmp(p.title.c_str(), name.c_str()) || !strcasecmp(p.shortTitle.c_str(), name.c_str()))
            return &p;
    return nullptr;
}

double Effect::toNormalized(const Parameter& p, double plain) const
{
    // controller_ is used without a test here and in the conversions below. parameters_ is filled
    // only when there is a controller, so a Parameter taken from it implies one.
    return controller_->vtbl->plainParamToNormalized(controller_.get(), p.id, plain);
}

double Effect::toPlain(const Parameter& p, double normalized) const
{
    return controller_->vtbl->normalizedParamToPlain(controller_.get(), p.id, normalized);
}

double Effect::plainValue(const Parameter& p, const std::vector<Setting>& settings) const
{
    double normalized = controller_->vtbl->getParamNormalized(controller_.get(), p.id);
    // The loop runs to the end, so the last setting of a parameter counts: 0.2 followed by 0.7
    // gives 0.7. Without one, the controller's current value is used.
    for (const Setting& s : settings)
        if (s.id == p.id)
            normalized = s.normalized;
    return toPlain(p, normalized);
}

std::unique_ptr<EffectInstance> Effect::instantiate(double sampleRate, int maxBlock, const Controls& controls,
                                                    std::string* error) const
{
    std::unique_ptr<EffectInstance> instance(new EffectInstance());
    instance->effect_ = this;
    instance->maxBlock_ = maxBlock;
    instance->component_ = module_.createProcessor();
    if (!instance->component_) {
        *error = module_.path() + ": the factory did not create the audio processor";
        return nullptr;
    }
    IComponent* component = instance->component_.get();
    instance->processor_ = testhost::query<IAudioProcessor>(component, iidIAudioProcessor);
    if (!instance->processor_) {
        *error = module_.path() + ": the processor does not answer IAudioProcessor";
        return nullptr;
    }
    // A mono effect: at least one audio bus each way, and mono/mono accepted.
    if (component->vtbl->getBusCount(component, kAudio, kInput) < 1 ||
        component->vtbl->getBusCount(component, kAudio, kOutput) < 1) {
        *error = module_.path() + ": \"" + name_ +
            "\" is not a mono effect: it lacks an audio input or output bus";
        return nullptr;
    }
    const char* step = "";
    tresult r = testhost::setUpProcessor(component, nullptr, sampleRate, maxBlock, &step);
    // Set before the result is looked at, so that the destructor also tears down a processor whose
    // setup stopped halfway.
    instance->setUp_ = true;
    if (r != kResultOk) {
        // setUpProcessor leaves the name of the step in step. A refused bus arrangement means the
        // effect cannot run mono to mono and gets its own wording; other steps are reported with
        // their result code.
        std::string why = std::string(step) == "setBusArrangements"
            ? "is not a mono effect: it refuses one mono input and one mono output"
            : std::string("failed to start: ") + step + " returned " + resultText(r);
        *error = module_.path() + ": \"" + name_ + "\" " + why;
        return nullptr;
    }
    // An empty state means that none was given, and the processor keeps the one it starts with.
    if (!controls.state.empty()) {
        testhost::MemoryStream stream(controls.state);
        if (component->vtbl->setState(component, stream.stream()) != kResultOk) {
            *error = module_.path() + ": \"" + name_ + "\" refused the preset's component state";
            return nullptr;
        }
    }
    instance->sampleRate_ = sampleRate;
    // Settings and lanes are just stored here; the processor first receives them in process, with
    // the first block.
    instance->firstSettings_ = controls.settings;
    instance->lanes_ = controls.lanes;
    return instance;
}

bool Effect::loadState(const std::vector<uint8_t>& state, std::string* error)
{
    // A throwaway processor tries the state first, so one that it refuses does not reach the
    // controller. Rate and block size are arbitrary here, as no audio is processed.
    std::unique_ptr<EffectInstance> probe = instantiate(48000, 64, {state, {}, {}}, error);
    if (!probe)
        return false;
    if (controller_) {
        testhost::MemoryStream stream(state);
        if (controller_->vtbl->setComponentState(controller_.get(), stream.stream()) != kResultOk) {
            *error = "the controller of \"" + name_ + "\" refused the component state";
            return false;
        }
    }
    return true;
}

bool Effect::saveState(const Controls& controls, std::vector<uint8_t>* state, bool* hasControllerState,
                       std::vector<uint8_t>* controllerState, std::string* error) const
{
    constexpr int block = 64;
    std::unique_ptr<EffectInstance> instance = instantiate(48000, block, controls, error);
    if (!instance)
        return false;
    // The settings reach the processor as parameter changes in process, so one block of silence
    // has to run before getState; without it the saved state would lack them.
    float silence[block] = {};
    if (!instance->process(silence, block, error))
        return false;
    testhost::MemoryStream stream;
    IComponent* component = instance->component_.get();
    if (component->vtbl->getState(component, stream.stream()) != kResultOk) {
        *error = "\"" + name_ + "\" gave no component state (getState failed)";
        return false;
    }
    *state = stream.data();
    // The controller's own state is optional: without a controller, or if its getState fails,
    // *hasControllerState is false and saving still succeeds.
    testhost::MemoryStream own;
    *hasControllerState =
        controller_ && controller_->vtbl->getState(controller_.get(), own.stream()) == kResultOk;
    *controllerState = own.data();
    return true;
}

EffectInstance::~EffectInstance()
{
    // The processor interface is let go before the teardown, which still needs the component.
    processor_.reset();
    if (component_ && setUp_)
        testhost::tearDownProcessor(component_.get());
}

bool EffectInstance::process(float* samples, size_t n, std::string* error)
{
    // Blocks are as large as the setup allows and the last takes the rest: 1000 samples with a
    // maximum of 512 run as 512 and 488. With n at 0 nothing is processed.
    for (size_t done = 0; done < n;) {
        const int32 block = (int32)std::min<size_t>(maxBlock_, n - done);
        testhost::ParameterChanges changes;
        // frame_ counts on across calls, so the fixed settings are sent once, at offset 0 of the
        // instance's very first block.
        if (frame_ == 0)
            for (const Setting& s : firstSettings_)
                changes.add(s.id, {{0, s.normalized}});
        for (const Lane& lane : lanes_)
            changes.add(lane.id, blockPoints(lane, sampleRate_, frame_, block));
        // Advanced only after the lanes were read, as blockPoints needs the position where this
        // block starts.
        frame_ += block;
        // Input and output are the same buffer, so the samples are replaced in place. A block
        // without changes gets a null pointer instead of an empty list.
        if (testhost::processBlock(processor_.get(), samples + done, samples + done, block,
                                   changes.size() ? changes.changes() : nullptr) != kResultOk) {
            *error = effect_->moduleFile() + ": process did not return kResultOk";
            return false;
        }
        done += block;
    }
    return true;
}

}  // namespace renderer
