// Processor lifecycle, buses and activation. (Not yet implemented.)
#include "processor.h"

tresult pluginInitialize(IComponent*, FUnknown*) { return kNotImplemented; }
tresult pluginTerminate(IComponent*) { return kNotImplemented; }
tresult pluginGetControllerClassId(IComponent*, TUID) { return kNotImplemented; }
tresult pluginSetIoMode(IComponent*, IoMode) { return kNotImplemented; }
int32 pluginGetBusCount(IComponent*, MediaType, BusDirection) { return 0; }
tresult pluginGetBusInfo(IComponent*, MediaType, BusDirection, int32, BusInfo*) { return kNotImplemented; }
tresult pluginGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }
tresult pluginActivateBus(IComponent*, MediaType, BusDirection, int32, TBool) { return kNotImplemented; }
tresult pluginSetActive(IComponent*, TBool) { return kNotImplemented; }
uint32 pluginGetProcessContextRequirements(IProcessContextRequirements*) { return 0; }
