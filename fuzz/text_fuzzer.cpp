// SPDX-License-Identifier: MIT
// The text slots and the conversions on any UTF-16 text and any double:
// texts stay inside their 128 units and end there, and no normalized value
// the controller hands out is infinite or NaN.
#include <cmath>
#include <cstring>

#include "fuzz_host.h"
#include "host_objects.h"

using namespace fuzzhost;

namespace {

constexpr TChar sentinel = 0xBEEF;

void valueToText(IEditController* ec, ParamID id, double normalized)
{
    // A String128 at the start of a larger guarded buffer.
    TChar buffer[256];
    for (TChar& u : buffer)
        u = sentinel;
    const tresult r = ec->vtbl->getParamStringByValue(ec, id, normalized, buffer);
    FUZZ_CHECK(r == kResultOk || r == kResultFalse);
    for (int i = 128; i < 256; i++)
        FUZZ_CHECK(buffer[i] == sentinel);
    if (r != kResultOk) {
        FUZZ_CHECK(buffer[0] == sentinel);
        return;
    }
    int end = 0;
    while (end < 128 && buffer[end] != 0)
        end++;
    FUZZ_CHECK(end < 128);
}

void textToValue(IEditController* ec, ParamID id, std::u16string text)
{
    ParamValue out = 0.125;
    const tresult r = ec->vtbl->getParamValueByString(ec, id, text.data(), &out);
    FUZZ_CHECK(r == kResultOk || r == kResultFalse);
    if (r == kResultOk)
        FUZZ_CHECK(std::isfinite(out));
    else
        FUZZ_CHECK(out == 0.125);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    loadModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const testhost::Module& m = anyModule(in);
    testhost::HostContext host;
    auto controller = m.createController();
    FUZZ_CHECK(controller);
    IEditController* ec = controller.get();
    FUZZ_CHECK(ec->vtbl->initialize(ec, host.context()) == kResultOk);

    while (in.remaining_bytes() > 0) {
        const ParamID id = anyId(in);
        switch (in.ConsumeIntegralInRange<uint8_t>(0, 4)) {
        case 0: {
            // Any units up to the terminator the host puts there.
            const size_t units = in.ConsumeIntegralInRange<size_t>(0, 200);
            std::u16string text;
            for (size_t i = 0; i < units && in.remaining_bytes() > 0; i++) {
                const uint8_t kind = in.ConsumeIntegralInRange<uint8_t>(0, 3);
                text.push_back(kind == 0       ? (char16_t)in.ConsumeIntegral<uint16_t>()
                                   : kind == 1 ? u"-.0123456789"[in.ConsumeIntegralInRange<int>(0, 11)]
                                               : (char16_t)(u'0' + in.ConsumeIntegralInRange<int>(0, 9)));
                if (text.back() == 0)
                    text.back() = u'1';
            }
            textToValue(ec, id, text);
            break;
        }
        case 1: valueToText(ec, id, anyDouble(in)); break;
        case 2: {
            const double x = anyDouble(in);
            (void)ec->vtbl->normalizedParamToPlain(ec, id, x);
            (void)ec->vtbl->plainParamToNormalized(ec, id, x);
            break;
        }
        case 3: {
            const tresult r = ec->vtbl->setParamNormalized(ec, id, anyDouble(in));
            FUZZ_CHECK(r == kResultOk || r == kResultFalse);
            break;
        }
        default: {
            // A text of the value the controller holds comes back as a value.
            const double held = ec->vtbl->getParamNormalized(ec, id);
            valueToText(ec, id, held);
            break;
        }
        }
        checkControllerValues(ec);
    }
    ec->vtbl->terminate(ec);
    return 0;
}
