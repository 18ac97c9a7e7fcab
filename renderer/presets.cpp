// SPDX-License-Identifier: MIT
// A preset file is checked whole before the plug-in sees its state: its
// format, that its class id is the effect's, and (in Effect::loadState)
// that the processor and the controller accept the state.
#include "presets.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "output_file.h"
#include "preset_file.h"

namespace renderer {

namespace fs = std::filesystem;

namespace {

// The generated list of our editions (editions/editions.json), in the
// form its header expects.
struct EditionRow {
    // The middle part of the bundle name, which editionOfClassId puts between "kx_example_" and
    // "_iir1".
    const char* edition;
    // Four 32-bit words that, printed in this order as hexadecimal, give the class id as text.
    uint32_t processorWords[4];
    uint32_t controllerWords[4];
    const char* productName;
    const char* controllerName;
    const char* extraExports[4];
};
#include "edition_list.h"

// Keeps a vendor or plug-in name to a single path component: "A/B: C" becomes "A_B_ C", where the
// slash would otherwise open a further folder level. A NUL character is replaced too, because
// strchr also finds the terminator of its list.
std::string folderName(std::string s)
{
    for (char& c : s)
        if (std::strchr("\\*?/:<>|", c))
            c = '_';
    return s;
}

// Ignores case, so "Warm.VSTPRESET" counts as a preset file. The length test must come first, or
// the offset into s would wrap below zero.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && !strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str());
}

}  // namespace

std::vector<std::string> presetFolders(const Effect& effect)
{
    // Each name is cleaned on its own, before the joining slash that has to survive is added.
    const std::string own = folderName(effect.vendor()) + "/" + folderName(effect.name());
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    if (home && *home)
        folders.push_back(std::string(home) + "/.vst3/presets/" + own);
    folders.push_back("/usr/share/vst3/presets/" + own);
    folders.push_back("/usr/local/share/vst3/presets/" + own);
    return folders;
}

std::vector<std::string> presetNames(const Effect& effect)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that does not exist sets ec and is skipped, since having no presets there is
    // normal. Stepping with increment(ec) rather than ++ keeps a read error from throwing; it only
    // ends that folder's listing.
    for (const std::string& folder : presetFolders(effect))
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (endsWith(it->path().string(), ".vstpreset"))
                names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring duplicates, so it relies on the sort above. A preset present
    // in two folders is listed once, but names that differ in case both stay.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool readPreset(const Effect& effect, const std::string& what, std::vector<uint8_t>* state,
                std::string* error, bool* unknownName, std::string* otherClassId)
{
    *unknownName = false;
    std::error_code ec;
    std::string path;
    if (what.find('/') != std::string::npos || endsWith(what, ".vstpreset") ||
        fs::is_regular_file(what, ec)) {
        path = what;
    } else {
        // The first match wins: once path is set, the inner condition stops this folder's loop and
        // keeps those of later folders from starting. The user's preset therefore hides a system
        // one of the same name. The whole file name is compared, so "warm" finds "Warm.vstpreset".
        for (const std::string& folder : presetFolders(effect))
            for (fs::directory_iterator it(folder, ec), end; path.empty() && !ec && it != end;
                 it.increment(ec))
                if (!strcasecmp(it->path().filename().c_str(), (what + ".vstpreset").c_str()))
                    path = it->path().string();
        if (path.empty()) {
            std::string known;
            for (const std::string& name : presetNames(effect))
                known += "\n  " + name;
            *error = "no preset \"" + what + "\" for " + effect.name() +
                (known.empty() ? "; the preset folders hold none" : "; the presets are:" + known);
            *unknownName = true;
            return false;
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the preset " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testhost::PresetFile preset;
    // Parsing has to succeed before the class id below means anything. The parser's reason lands
    // in *error and is then wrapped with the path.
    if (!testhost::parsePreset(bytes, &preset, error)) {
        *error = "the preset " + path + " cannot be used: " + *error;
        return false;
    }
    // The ids are hexadecimal text, so the case of their letters makes no difference.
    if (strcasecmp(preset.classId.c_str(), effect.classId().c_str()) != 0) {
        *error = "the preset " + path + " is for another plug-in (class id " + preset.classId +
            "), not for " + effect.name() + " (" + effect.classId() + ")";
        // Set for this failure alone, so a caller can hand the id to editionOfClassId and tell
        // which edition the preset belongs to.
        if (otherClassId)
            *otherClassId = preset.classId;
        return false;
    }
    *state = preset.componentState;
    // *state is assigned only once every check has passed; a failed read leaves the caller's old
    // state as it was.
    return true;
}

bool editionOfClassId(const std::string& classId, Edition* out)
{
    for (const EditionRow& row : editionList) {
        // Four words of eight digits and the terminator make 33. The zero padding keeps each word
        // at full width: 0x1A is written 0000001A, without which the ids would not line up.
        char id[33];
        std::snprintf(id, sizeof id, "%08X%08X%08X%08X", row.processorWords[0], row.processorWords[1],
                      row.processorWords[2], row.processorWords[3]);
        if (!strcasecmp(id, classId.c_str())) {
            *out = {std::string("kx_example_") + row.edition + "_iir1", row.productName};
            return true;
        }
    }
    return false;
}

bool writePreset(const Effect& effect, const Controls& controls, const std::string& path, std::string* error)
{
    // The state is gathered and turned into bytes before any output file is created, so an effect
    // that cannot save leaves the disk untouched.
    testhost::PresetFile preset;
    preset.classId = effect.classId();
    if (!effect.saveState(controls, &preset.componentState, &preset.hasControllerState,
                          &preset.controllerState, error))
        return false;
    const std::vector<uint8_t> bytes = testhost::presetBytes(preset);
    OutputFile out;
    if (!out.create(path, error))
        return false;
    std::ofstream file(out.tempPath(), std::ios::binary);
    file.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    // A stream that failed to open or to write stays failed, so this one test covers the open, the
    // write and the flush. Returning here skips commit.
    if (!file.flush()) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Closed first, so that commit deals with a file this stream no longer holds open.
    file.close();
    return out.commit(error);
}

}  // namespace renderer
