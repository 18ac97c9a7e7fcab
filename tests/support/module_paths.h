// The module files a suite loads: those of the module set it was built
// for (cmake/module_suites.cmake gives their paths as definitions).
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
