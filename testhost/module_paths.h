// Where the build put each edition's module file and bundle. Available
// to targets that link the CMake target testhost_paths.
#pragma once

namespace testhost {

struct ModuleFile {
    const char* edition;  // "fx" or "fxpp"
    const char* path;     // the module file
    const char* bundle;   // its NAME.vst3 folder
};

inline constexpr ModuleFile fxModule = {"fx", IIR1_FX_MODULE, IIR1_FX_BUNDLE};
inline constexpr ModuleFile fxppModule = {"fxpp", IIR1_FXPP_MODULE, IIR1_FXPP_BUNDLE};
inline constexpr ModuleFile moduleFiles[] = {fxModule, fxppModule};

}  // namespace testhost
