// SPDX-License-Identifier: MIT
// The layer as a host meets it, for any product: the factory and its two
// classes from the product's facts and editions, the parameters from the
// list, lifecycle, bus rules, the state and its refusals, value texts.
#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "layer_fixture.h"
#include "product.h"
#include "product_version.h"
#include "text.h"

namespace {

using namespace layertest;
using testhost::fieldText;
using testhost::MemoryStream;
using testhost::utf16;

// Checks each edition's module from the host's side, taking the expected values from the product's
// tables and macros, so that no test names a parameter. The fixture loads the module and creates a
// processor and a controller for each test, both uninitialized. The tests that use them therefore
// call initialize first and terminate at the end. States travel as byte vectors: stateBytes makes
// them, setState and setComponentState load them into the processor and the controller, and
// getState reads the processor's back for comparison.
TEST_P(Layer, FactoryDescribesTheProductsTwoClasses)
{
    IPluginFactory3* f = module->factory();
    ASSERT_TRUE(f);
    PFactoryInfo info{};
    ASSERT_EQ(f->vtbl->getFactoryInfo(f, &info), kResultOk);
    EXPECT_EQ(fieldText(info.vendor, sizeof info.vendor), PRODUCT_VENDOR_NAME);
    EXPECT_EQ(fieldText(info.url, sizeof info.url), PRODUCT_VENDOR_URL);
    EXPECT_EQ(fieldText(info.email, sizeof info.email), PRODUCT_VENDOR_EMAIL);
    ASSERT_EQ(f->vtbl->countClasses(f), 2);
    const auto classes = module->classes();
    ASSERT_EQ(classes.size(), 2u);
    // The order is part of the check: the processor class is at index 0, the controller class at
    // index 1.
    EXPECT_TRUE(uidEqual(classes[0].cid.bytes, edition().processorCid));
    EXPECT_EQ(classes[0].category, "Audio Module Class");
    EXPECT_EQ(classes[0].name, edition().product);
    EXPECT_EQ(classes[0].subCategories, PRODUCT_SUBCATEGORIES);
    EXPECT_EQ(classes[0].sdkVersion, PRODUCT_SDK_VERSION);
    EXPECT_EQ(classes[0].version, PRODUCT_VERSION);
    EXPECT_TRUE(uidEqual(classes[1].cid.bytes, edition().controllerCid));
    EXPECT_EQ(classes[1].category, "Component Controller Class");
    EXPECT_EQ(classes[1].name, edition().controller);
    PClassInfoW w{};
    ASSERT_EQ(f->vtbl->getClassInfoUnicode(f, 0, &w), kResultOk);
    EXPECT_EQ(utf16(w.sdkVersion, 64), std::u16string(PRODUCT_SDK_VERSION_W));
    EXPECT_EQ(utf16(w.name, 64), utf16(edition().product));
    // With two classes, index 2 is the first one past the end.
    EXPECT_EQ(f->vtbl->getClassInfoUnicode(f, 2, &w), kInvalidArgument);
    // Starts non-null, so the null check below proves that createInstance cleared it. The class id
    // passed is an interface id, which matches neither class.
    void* obj = &info;
    EXPECT_EQ(f->vtbl->createInstance(f, iidFUnknown.bytes, iidFUnknown.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_P(Layer, ControllerListsEveryRowOfTheList)
{
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    ASSERT_EQ(ec->vtbl->getParameterCount(ec), parameterCount);
    for (int i = 0; i < parameterCount; ++i) {
        SCOPED_TRACE(parameterList[i].title);
        const ParameterListRow& row = parameterList[i];
        ParameterInfo info{};
        // The index is the row's place in the list; the id that the other calls take comes from
        // the row itself.
        ASSERT_EQ(ec->vtbl->getParameterInfo(ec, i, &info), kResultOk);
        EXPECT_EQ(info.id, row.id);
        EXPECT_EQ(utf16(info.title), utf16(row.title));
        EXPECT_EQ(utf16(info.shortTitle), utf16(row.shortTitle));
        EXPECT_EQ(utf16(info.units), utf16(row.units));
        EXPECT_EQ(info.stepCount, row.stepCount);
        EXPECT_EQ(info.flags, row.flags);
        // The controller starts at the row's default, which info reports.
        EXPECT_EQ(normalizedOf(i), info.defaultNormalizedValue);
        // The value has gone from plain to normalized and back, so it may differ by rounding. The
        // tolerance grows with the value: for a default of 1000 it is about 1e-6, and near 0 it is
        // still 1e-9.
        EXPECT_NEAR(plainOf(i), row.defaultPlain, 1e-9 * (1.0 + std::fabs(row.defaultPlain)));
    }
    ParameterInfo past{};
    EXPECT_NE(ec->vtbl->getParameterInfo(ec, parameterCount, &past), kResultOk);
    EXPECT_EQ(ec->vtbl->terminate(ec), kResultOk);
}

TEST_P(Layer, InitializeOnceUntilTerminateWithTheListsDefaults)
{
    ASSERT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
    // A second initialize without a terminate between them is refused, but the object stays
    // usable, as the calls after it show.
    EXPECT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultFalse);
    // No state has been loaded yet, so this is what initialize alone leaves in the processor.
    EXPECT_EQ(getState(), stateBytes(Values()));
    TUID cid{};
    ASSERT_EQ(component->vtbl->getControllerClassId(component.get(), cid), kResultOk);
    EXPECT_TRUE(uidEqual(cid, edition().controllerCid));
    EXPECT_EQ(component->vtbl->terminate(component.get()), kResultOk);
    // terminate makes the object ready for another initialize.
    EXPECT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
    EXPECT_EQ(component->vtbl->terminate(component.get()), kResultOk);
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    EXPECT_EQ(ec->vtbl->initialize(ec, host.context()), kResultFalse);
    EXPECT_EQ(ec->vtbl->terminate(ec), kResultOk);
}

TEST_P(Layer, OneBusEachWayInTheProductsArrangement)
{
    IComponent* c = component.get();
    ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
    EXPECT_EQ(c->vtbl->getBusCount(c, kAudio, kInput), 1);
    EXPECT_EQ(c->vtbl->getBusCount(c, kAudio, kOutput), 1);
    EXPECT_EQ(c->vtbl->getBusCount(c, kEvent, kInput), 0);
    BusInfo bus{};
    ASSERT_EQ(c->vtbl->getBusInfo(c, kAudio, kInput, 0, &bus), kResultOk);
    EXPECT_EQ(bus.channelCount, PRODUCT_BUS_CHANNELS);
    EXPECT_EQ(utf16(bus.name), std::u16string(PRODUCT_INPUT_BUS_NAME_W));
    ASSERT_EQ(c->vtbl->getBusInfo(c, kAudio, kOutput, 0, &bus), kResultOk);
    EXPECT_EQ(utf16(bus.name), std::u16string(PRODUCT_OUTPUT_BUS_NAME_W));
    EXPECT_EQ(c->vtbl->getBusInfo(c, kAudio, kInput, 1, &bus), kInvalidArgument);

    IAudioProcessor* p = processor.get();
    // Two elements, so that the call with a count of 2 below still reads valid memory.
    SpeakerArrangement mono[2] = {PRODUCT_SPEAKER_ARRANGEMENT, PRODUCT_SPEAKER_ARRANGEMENT};
    SpeakerArrangement stereo = (SpeakerArrangement)3;
    EXPECT_EQ(p->vtbl->setBusArrangements(p, mono, 1, mono, 1), kResultOk);
    // The right number of buses in another arrangement is refused, and so is the right arrangement
    // with two buses or with no input.
    EXPECT_EQ(p->vtbl->setBusArrangements(p, &stereo, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p->vtbl->setBusArrangements(p, mono, 2, mono, 2), kResultFalse);
    EXPECT_EQ(p->vtbl->setBusArrangements(p, mono, 0, mono, 1), kResultFalse);
    SpeakerArrangement arr = 0;
    // Asked after the three refusals, so it also shows that none of them changed the arrangement.
    ASSERT_EQ(p->vtbl->getBusArrangement(p, kOutput, 0, &arr), kResultOk);
    EXPECT_EQ(arr, PRODUCT_SPEAKER_ARRANGEMENT);
    EXPECT_EQ(c->vtbl->terminate(c), kResultOk);
}

TEST_P(Layer, StateRoundTripKeepsEveryRowsValues)
{
    ASSERT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    for (const Values& v : valuesOverEveryRow()) {
        const auto bytes = stateBytes(v);
        ASSERT_EQ(setState(bytes), kResultOk);
        // The processor must return the same bytes. The controller is compared with a tolerance
        // instead, because plainOf reads a normalized value and maps it back to plain.
        EXPECT_EQ(getState(), bytes) << "bit for bit";
        ASSERT_EQ(setComponentState(bytes), kResultOk);
        for (int i = 0; i < parameterCount; ++i)
            EXPECT_NEAR(plainOf(i), v.value[i], 1e-9 * (1.0 + std::fabs(v.value[i])))
                << parameterList[i].title;
    }
    component->vtbl->terminate(component.get());
    ec->vtbl->terminate(ec);
}

// Every refused state leaves both objects' values as they were.
TEST_P(Layer, RefusedStatesChangeNothing)
{
    // Every row at its maximum, while the refused states are built from the defaults: a state
    // applied even in part would show wherever the two differ.
    Values before;
    for (int i = 0; i < parameterCount; ++i)
        before.value[i] = (float)parameterList[i].maximum;
    const auto good = stateBytes(Values());
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"one byte short of the first layout", {good.begin(), good.begin() + sizeOf(1) - 1}},
    };
    // One case per row, so the check for NaN has to cover every field. The other fields are valid,
    // which catches a loader that stores the early rows before it finds the bad one.
    for (int field = 0; field < parameterCount; ++field) {
        auto b = good;
        // Writes a quiet NaN in the state's little-endian order: 00, 00, C0, 7F.
        for (size_t k = 0; k < valueSize; ++k)
            b[valueSize * field + k] = (uint8_t)(0x7FC00000u >> (8 * k));
        cases.push_back({"NaN in field " + std::to_string(field), b});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TearDown();  // fresh objects for each case
        SetUp();
        ASSERT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
        ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
        // Both objects must accept this state first, or there would be nothing to preserve.
        ASSERT_EQ(setState(stateBytes(before)), kResultOk);
        ASSERT_EQ(setComponentState(stateBytes(before)), kResultOk);
        EXPECT_EQ(setState(bytes), kResultFalse);
        EXPECT_EQ(setComponentState(bytes), kResultFalse);
        EXPECT_EQ(getState(), stateBytes(before));
        for (int i = 0; i < parameterCount; ++i)
            EXPECT_NEAR(plainOf(i), before.value[i], 1e-9 * (1.0 + std::fabs(before.value[i])));
        component->vtbl->terminate(component.get());
        ec->vtbl->terminate(ec);
    }
}

// The processor takes a state of any layout's size, the controller any
// stream as long as the first layout or longer; an older layout's later
// rows load at their defaults.
TEST_P(Layer, EveryLayoutLoadsAndNoOtherSize)
{
    ASSERT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    // Maxima, so that a row that was loaded can be told from one left at its default.
    Values maxima;
    for (int i = 0; i < parameterCount; ++i)
        maxima.value[i] = (float)parameterList[i].maximum;
    const auto full = stateBytes(maxima);
    // Tries every length in bytes from empty to one value past the full state, so lengths that cut
    // a value in two are covered as well.
    for (size_t n = 0; n <= stateSize + valueSize; ++n) {
        SCOPED_TRACE(std::to_string(n) + " bytes");
        // Copies no more than the full state holds; the resize then pads the longer lengths with
        // zero bytes.
        std::vector<uint8_t> bytes(full.begin(), full.begin() + std::min(n, stateSize));
        bytes.resize(n, 0);
        // Back to the defaults, so that no maximum from the length before is still there when the
        // result is compared.
        ASSERT_EQ(setState(stateBytes(Values())), kResultOk);
        // The two objects differ here: one byte more than the first layout is no layout's size, so
        // the processor refuses it, while the controller accepts it because the first layout is
        // complete.
        EXPECT_EQ(setState(bytes), isLayoutSize(n) ? kResultOk : kResultFalse);
        EXPECT_EQ(setComponentState(bytes), n >= sizeOf(1) ? kResultOk : kResultFalse);
        if (!isLayoutSize(n))
            continue;
        // Starts at the defaults and takes the maxima for the rows the bytes cover: 8 bytes cover
        // rows 0 and 1.
        Values expected;
        for (size_t i = 0; i < n / valueSize; ++i)
            expected.value[i] = maxima.value[i];
        EXPECT_EQ(getState(), stateBytes(expected)) << "the later rows at their defaults";
    }
    component->vtbl->terminate(component.get());
    ec->vtbl->terminate(ec);
}

// Each row's text as its format writes it, read back to the same value.
TEST_P(Layer, ValueTextsFollowEachRowsFormat)
{
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    for (int i = 0; i < parameterCount; ++i) {
        const ParameterListRow& row = parameterList[i];
        // The checks below assume two decimals, so a row with another format stops the test here
        // instead of being judged by the wrong rule.
        ASSERT_EQ(row.textFormat, ParameterTextFormat::twoDecimals) << "a format this suite has no case for";
        for (double n : {0.0, 0.25, 0.5, 1.0}) {
            SCOPED_TRACE(std::string(row.title) + " at " + std::to_string(n));
            String128 text{};
            ASSERT_EQ(ec->vtbl->getParamStringByValue(ec, row.id, n, text), kResultOk);
            const double plain = ec->vtbl->normalizedParamToPlain(ec, row.id, n);
            // The minimum maps exactly, and a linear row's maximum too; the
            // rows' ends are whole hundredths.
            if (n == 0.0 || (n == 1.0 && row.mapping == ParameterMapping::linear)) {
                char expected[64];
                std::snprintf(expected, sizeof expected, "%.2f", plain);
                EXPECT_EQ(testhost::ascii(text), expected);
            }
            ParamValue back = -1.0;
            ASSERT_EQ(ec->vtbl->getParamValueByString(ec, row.id, text, &back), kResultOk);
            // Cutting off after two decimals loses less than 0.01: 3.149 would become 3.14 and
            // come back 0.009 too low. The small second term allows for rounding in the mapping,
            // in proportion to the value.
            EXPECT_NEAR(ec->vtbl->normalizedParamToPlain(ec, row.id, back), plain,
                        0.01 + 1e-9 * std::fabs(plain))
                << "two decimals, truncated";
        }
    }
    String128 text{};
    ParamID unknown = 0x7FFFFFFFu;
    for (int i = 0; i < parameterCount; ++i)
        unknown = parameterList[i].id == unknown ? unknown - 1 : unknown;
    EXPECT_EQ(ec->vtbl->getParamStringByValue(ec, unknown, 0.5, text), kResultFalse);
    ec->vtbl->terminate(ec);
}

// Linux shows one entry per thread of the process in this directory, so counting entries counts
// threads. Names that start with a dot are the directory's own links and are left out. If the
// directory cannot be opened, the result is 0.
int threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The plug-in starts no thread of its own, at any step.
TEST_P(Layer, StartsNoThread)
{
    const int before = threadCount();
    // A count of 0 means the directory could not be read; the comparison at the end would then
    // hold with 0 on both sides and prove nothing.
    ASSERT_GT(before, 0);
    ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), 48000.0, 512), kResultOk);
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    const auto out = testhost::processBlock(processor.get(), noise(512));
    EXPECT_EQ(out.size(), 512u);
    EXPECT_EQ(getState().size(), stateSize);
    // Counted before the teardown, so a thread that would end with terminate is still seen.
    EXPECT_EQ(threadCount(), before);
    testhost::tearDownProcessor(component.get());
    ec->vtbl->terminate(ec);
}

// The bodies above are only patterns until this line runs them, once for each edition's index,
// with the edition's name in the test's name.
LAYER_SUITE(Layer);

}  // namespace
