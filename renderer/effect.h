// A mono VST3 effect as a host meets it: the module file loaded, its
// parameters read from the controller, and one processor instance per
// channel, set up for one mono input and one mono output.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
    const std::vector<Parameter>& parameters() const { return parameters_; }

    // The parameter whose title or short title is name (ignoring case), or null.
    const Parameter* find(const std::string& name) const;
    double toNormalized(const Parameter& p, double plain) const;
    double toPlain(const Parameter& p, double normalized) const;
    // The plain value a parameter has with these settings (its default
    // unless one of them sets it).
    double plainValue(const Parameter& p, const std::vector<Setting>& settings) const;

    // A processor set up for mono in, mono out at this rate and largest
    // block, which receives the settings with its first block. Null on
    // failure, with the reason in *error.
    std::unique_ptr<EffectInstance> instantiate(double sampleRate, int maxBlock,
                                                const std::vector<Setting>& settings,
                                                std::string* error) const;

private:
    explicit Effect(const std::string& moduleFile);

    testhost::Module module_;
    testhost::Ref<IEditController> controller_;
    bool controllerInitialized_ = false;
    std::string name_, vendor_, subCategories_;
    std::vector<Parameter> parameters_;
};

class EffectInstance {
public:
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // Filters n samples in place, in process calls of at most the largest
    // block. False with the reason in *error if the processor did not
    // return kResultOk.
    bool process(float* samples, size_t n, std::string* error);

private:
    friend class Effect;
    EffectInstance() = default;

    const Effect* effect_ = nullptr;
    int maxBlock_ = 0;
    testhost::Ref<IComponent> component_;
    testhost::Ref<IAudioProcessor> processor_;
    testhost::ParameterChanges firstChanges_;
    bool pendingChanges_ = false;
    bool setUp_ = false;
};

}  // namespace renderer
