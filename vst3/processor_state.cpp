// Processor state save and load. (Not yet implemented.)
#include "processor.h"

tresult pluginSetState(IComponent*, IBStream*) { return kNotImplemented; }
tresult pluginGetState(IComponent*, IBStream*) { return kNotImplemented; }
