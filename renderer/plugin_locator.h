// SPDX-License-Identifier: MIT
// Finding a plug-in's module file: a bundle or module path as given, or a
// bundle name looked up in the folders Linux hosts search.
#pragma once

#include <string>
#include <vector>

namespace renderer {

// The plug-in used when none is named: the fx edition of our filter.
inline constexpr const char* defaultPluginName = "kx_example_fx_iir1";

// $HOME/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, in the order hosts search them.
std::vector<std::string> hostSearchFolders();

// The module file inside a NAME.vst3 bundle folder for this machine.
std::string moduleInBundle(const std::string& bundle);

// Resolves what --plugin names: a path (anything with a '/', or an existing
// file or folder) is taken as a bundle or a module file; otherwise a bundle
// name, with or without .vst3, is looked up in the host folders. On failure
// returns false and says where it looked in *error.
bool locatePlugin(const std::string& what, std::string* moduleFile, std::string* error);

}  // namespace renderer
