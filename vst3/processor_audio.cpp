// Arrangements, setup and block processing. (Not yet implemented.)
#include "processor.h"

tresult pluginSetBusArrangements(IAudioProcessor*, SpeakerArrangement*, int32, SpeakerArrangement*, int32)
{
    return kNotImplemented;
}
tresult pluginGetBusArrangement(IAudioProcessor*, BusDirection, int32, SpeakerArrangement*) { return kNotImplemented; }
tresult pluginCanProcessSampleSize(IAudioProcessor*, int32) { return kNotImplemented; }
uint32 pluginGetLatencySamples(IAudioProcessor*) { return 0; }
tresult pluginSetupProcessing(IAudioProcessor*, ProcessSetup*) { return kNotImplemented; }
tresult pluginSetProcessing(IAudioProcessor*, TBool) { return kNotImplemented; }
tresult pluginProcess(IAudioProcessor*, ProcessData*) { return kResultOk; }
uint32 pluginGetTailSamples(IAudioProcessor*) { return 0; }
