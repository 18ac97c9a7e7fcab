// SPDX-License-Identifier: MIT
// Presets as hosts keep them: .vstpreset files in the preset folders,
// VENDOR/PLUGIN below ~/.vst3/presets, /usr/share/vst3/presets and
// /usr/local/share/vst3/presets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effect.h"

namespace renderer {

// The effect's preset folders, the user's first.
std::vector<std::string> presetFolders(const Effect& effect);
// The presets found there: names (file names without .vstpreset), sorted, each once.
std::vector<std::string> presetNames(const Effect& effect);

// what: a file (a path with a slash, or ending in .vstpreset, or an
// existing file), else a preset name in the folders (ignoring case).
// Reads it and checks it is the effect's; *state gets its component
// state. False with the reason in *error, *unknownName set when no preset
// in the folders has that name, and *otherClassId (when given) set to the
// preset's class id when it is another plug-in's.
bool readPreset(const Effect& effect, const std::string& what, std::vector<uint8_t>* state,
                std::string* error, bool* unknownName, std::string* otherClassId = nullptr);

// One of our editions: its bundle name and the name a host shows.
struct Edition {
    std::string bundle, product;
};
// The edition whose processor has this class id (as preset files write
// it); false when it is none of ours.
bool editionOfClassId(const std::string& classId, Edition* out);

// Writes the controls as the effect's preset file, through a temporary
// file beside it.
bool writePreset(const Effect& effect, const Controls& controls, const std::string& path, std::string* error);

}  // namespace renderer
