// SPDX-License-Identifier: MIT
// A mono VST3 effect as a host meets it: the module file loaded, its
// parameters read from the controller, and one processor instance per
// channel, set up for one mono input and one mono output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation.h"
#include "module.h"
#include "parameter_changes.h"
#include "vst3.h"

namespace renderer {

// One parameter as the controller reports it.
struct Parameter {
    ParamID id;
    std::string title;
    std::string shortTitle;
    std::string units;
    double minimum;  // plain value at normalized 0
    double maximum;  // plain value at normalized 1
    double defaultPlain;
    double defaultNormalized;
};

// A value for one parameter, in the normalized form the processor receives.
struct Setting {
    ParamID id;
    double normalized;
};

// What a processor receives besides the audio: a preset's component
// state (set before the first block; empty: none), settings sent with the
// first block, and automation lanes sent where their value changes.
struct Controls {
    std::vector<uint8_t> state;
    std::vector<Setting> settings;
    std::vector<Lane> lanes;
};

class EffectInstance;

class Effect {
public:
    // Loads moduleFile and checks it offers an audio effect; on failure
    // returns null and says why in *error.
    static std::unique_ptr<Effect> open(const std::string& moduleFile, std::string* error);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    const std::string& moduleFile() const { return module_.path(); }
    const std::string& name() const { return name_; }
    const std::string& vendor() const { return vendor_; }
    const std::string& subCategories() const { return subCategories_; }
    // The processor's class id as preset files write it (32 hex digits).
    const std::string& classId() const { return classId_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }

    // The parameter whose title or short title is name (ignoring case), or null.
    const Parameter* find(const std::string& name) const;
    double toNormalized(const Parameter& p, double plain) const;
    double toPlain(const Parameter& p, double normalized) const;
    // The same by the parameter's id.
    double toPlain(ParamID id, double normalized) const;
    // The plain value a parameter has with these settings (the
    // controller's value, its default or a loaded preset's, unless one of
    // them sets it).
    double plainValue(const Parameter& p, const std::vector<Setting>& settings) const;

    // A processor set up for mono in, mono out at this rate and largest
    // block, with the controls. Null on failure, with the reason in *error.
    std::unique_ptr<EffectInstance> instantiate(double sampleRate, int maxBlock, const Controls& controls,
                                                std::string* error) const;

    // Takes a component state as a host loading a preset does: a processor
    // must accept it (setState), then the controller takes it
    // (setComponentState), so that plainValue reports its values. False
    // with the reason in *error.
    bool loadState(const std::vector<uint8_t>& state, std::string* error);
    // The component state a processor gives (getState) after it received
    // the controls, and the controller's own state if it keeps one.
    bool saveState(const Controls& controls, std::vector<uint8_t>* state, bool* hasControllerState,
                   std::vector<uint8_t>* controllerState, std::string* error) const;

private:
    explicit Effect(const std::string& moduleFile);

    testhost::Module module_;
    testhost::Ref<IEditController> controller_;
    bool controllerInitialized_ = false;
    std::string name_, vendor_, subCategories_, classId_;
    std::vector<Parameter> parameters_;
};

class EffectInstance {
public:
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // Filters n samples in place, in process calls of at most the largest
    // block, the next ones after those filtered before. False with the
    // reason in *error if the processor did not return kResultOk.
    bool process(float* samples, size_t n, std::string* error);

private:
    friend class Effect;
    EffectInstance() = default;

    const Effect* effect_ = nullptr;
    int maxBlock_ = 0;
    testhost::Ref<IComponent> component_;
    testhost::Ref<IAudioProcessor> processor_;
    double sampleRate_ = 0;
    std::vector<Setting> firstSettings_;
    std::vector<Lane> lanes_;
    std::vector<LaneSender> senders_;  // one per lane
    int64_t frame_ = 0;                // samples filtered so far
    bool setUp_ = false;
};

}  // namespace renderer
