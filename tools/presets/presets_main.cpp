// SPDX-License-Identifier: MIT
// iir1_factory_presets MODULE OUTDIR: writes the factory presets of the
// module's audio effect as OUTDIR/VENDOR/PLUGIN/NAME.vstpreset, the layout
// of the preset folders hosts read. Each component state is the
// processor's own getState after it received the preset's values, as a
// host saving a preset gets it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "factory_presets.h"
#include "memory_stream.h"
#include "module.h"
#include "parameter_changes.h"
#include "preset_file.h"
#include "process_block.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using namespace testhost;

int fail(const std::string& why)
{
    std::fprintf(stderr, "iir1_factory_presets: %s\n", why.c_str());
    return 1;
}

// Preset folders name the vendor and the plug-in with these characters replaced.
std::string folderName(std::string s)
{
    // Each listed character becomes one underscore, so "A/B" gives "A_B" and can't open a further
    // directory level.
    for (char& c : s)
        if (std::string("\\*?/:<>|").find(c) != std::string::npos)
            c = '_';
    return s;
}

// Builds a fresh processor and controller for each preset, so no value carries over from the one
// before. Titles are resolved to ids through the controller, the values go through one process
// call, and the resulting state is read back into *out.
bool componentState(const Module& module, const presets::FactoryPreset& preset, PresetFile* out,
                    std::string* error)
{
    Ref<IComponent> component = module.createProcessor();
    Ref<IEditController> controller = module.createController();
    if (!component || !controller || controller->vtbl->initialize(controller.get(), nullptr) != kResultOk) {
        *error = "cannot create the processor and the controller";
        return false;
    }
    ParameterChanges changes;
    for (const presets::PresetValue& v : preset.values) {
        bool found = false;
        // The search goes over the controller's own list, so the order of parameters in the module
        // doesn't matter. An entry that can't be read is skipped like one with another title.
        for (int32 i = 0; i < controller->vtbl->getParameterCount(controller.get()); i++) {
            ParameterInfo info{};
            if (controller->vtbl->getParameterInfo(controller.get(), i, &info) != kResultOk ||
                ascii(info.title) != v.parameter)
                continue;
            // One point at sample offset 0, normalized by the controller because parameter changes
            // carry normalized values, not plain ones.
            changes.add(info.id,
                        {{0, controller->vtbl->plainParamToNormalized(controller.get(), info.id, v.plain)}});
            found = true;
        }
        // An unmatched title fails the preset, as otherwise the file would silently hold a default
        // value.
        if (!found) {
            *error = std::string("the controller has no parameter ") + v.parameter;
            return false;
        }
    }
    bool ok = setUpProcessor(component.get(), nullptr, 48000, 64) == kResultOk;
    Ref<IAudioProcessor> processor = query<IAudioProcessor>(component.get(), iidIAudioProcessor);
    float silence[64] = {};
    // Parameter changes reach the processor only with a process call, so one silent block must run
    // before getState. Its 64 samples equal the block size given at set-up.
    ok = ok && processor &&
        processBlock(processor.get(), silence, silence, 64, changes.changes()) == kResultOk;
    MemoryStream state, controllerState;
    ok = ok && component->vtbl->getState(component.get(), state.stream()) == kResultOk;
    // A controller without a state of its own is no error: the flag records that and ok stays as
    // it was. The controller in vst3/controller.cpp answers kNotImplemented here.
    out->componentState = state.data();
    out->hasControllerState =
        controller->vtbl->getState(controller.get(), controllerState.stream()) == kResultOk;
    out->controllerState = controllerState.data();
    // The extra interface reference is given up before the component is torn down.
    processor.reset();
    tearDownProcessor(component.get());
    controller->vtbl->terminate(controller.get());
    if (!ok)
        *error = "the processor did not give its state";
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: iir1_factory_presets MODULE OUTDIR");
    Module module(argv[1]);
    if (!module.entered())
        return fail(std::string("cannot load ") + argv[1] + ": " + module.error());
    Uid cid{};
    std::string name;
    // The first audio effect wins; later classes of that category are ignored. An empty name
    // afterwards means that none was found.
    for (const ClassEntry& c : module.classes())
        if (c.category == "Audio Module Class") {
            cid = c.cid;
            name = c.name;
            break;
        }
    PFactoryInfo info{};
    if (name.empty() || module.factory()->vtbl->getFactoryInfo(module.factory(), &info) != kResultOk)
        return fail(std::string(argv[1]) + " offers no audio effect with a vendor");
    const fs::path folder =
        fs::path(argv[2]) / folderName(fieldText(info.vendor, sizeof info.vendor)) / folderName(name);
    // The plug-in's whole folder is cleared first, so a preset renamed or dropped from the table
    // leaves no old file behind. Anything else kept in that folder goes too.
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot create " + folder.string() + ": " + ec.message());
    for (const presets::FactoryPreset& p : presets::factoryPresets()) {
        PresetFile preset;
        preset.classId = presetClassId(cid, false);
        std::string error;
        if (!componentState(module, p, &preset, &error))
            return fail(std::string(p.name) + ": " + error);
        const std::vector<uint8_t> bytes = presetBytes(preset);
        const fs::path file = folder / (std::string(p.name) + ".vstpreset");
        // Binary mode keeps Windows from expanding newline bytes inside the state.
        std::ofstream out(file, std::ios::binary);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
        // A failed open or write leaves the stream in a failed state, and flushing brings out
        // errors still held in the buffer, so this one test covers all three.
        if (!out.flush())
            return fail("cannot write " + file.string());
    }
    return 0;
}
