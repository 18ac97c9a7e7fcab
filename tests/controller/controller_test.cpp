// SPDX-License-Identifier: MIT
// The edit controller through the built modules of both editions.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edition_tests.h"
#include "host_objects.h"
#include "memory_stream.h"
#include "module.h"
#include "module_paths.h"
#include "narrow_arguments.h"
#include "state_values.h"
#include "test_constants.h"
#include "text.h"
#include "vst3.h"

namespace {

using testhost::MemoryStream;

using published::cutoffId;
using published::inputCoeffId;
using published::lowpassCoeffId;
using statecodec::coeffNormalized;
using statecodec::cutoffNormalized;
// The tests depend on the order of this list: entry 0 is the cutoff, 1 the input coefficient and 2
// the lowpass coefficient, which is also the order in which stateBytes takes its leading values.
constexpr const auto& ids = published::parameterIds;

// The state of the leading values; the rest are the defaults.
template <class... Leading>
std::vector<uint8_t> stateBytes(Leading... leading)
{
    return statecodec::stateBytes(statecodec::Values(leading...));
}

// Adds state loading and read-back to the shared fixture. Its ec is already initialized when a
// test body starts, which is why a further initialize is refused until terminate has run.
class Controller : public testhost::ControllerTest {
protected:
    // The stream lives only for this call, so the controller must have read all it needs before
    // returning. The result is passed on for the caller to check.
    tresult setComponentState(const std::vector<uint8_t>& bytes)
    {
        MemoryStream s(bytes);
        return ec->vtbl->setComponentState(ec, s.stream());
    }
    // The stored plain values, read back through the host-visible slots.
    std::vector<double> plainValues()
    {
        // A stored value is visible only in normalized form, so each one is read that way and
        // converted back. The result has gone through two conversions and may differ from the
        // stored value in the last bits.
        std::vector<double> v;
        for (ParamID id : ids)
            v.push_back(ec->vtbl->normalizedParamToPlain(ec, id, ec->vtbl->getParamNormalized(ec, id)));
        return v;
    }
    // The cutoff tolerance is relative because its range runs from 20 to 20000: at 1000 it allows
    // 1e-9. The coefficients need an absolute tolerance, since a relative one would shrink to
    // nothing at 0.
    void expectPlain(double cutoff, double in, double lp)
    {
        auto v = plainValues();
        EXPECT_NEAR(v[0], cutoff, cutoff * 1e-12);
        EXPECT_NEAR(v[1], in, 1e-12);
        EXPECT_NEAR(v[2], lp, 1e-12);
    }
};

TEST_P(Controller, DefaultsAfterInitialize)
{
    // The cutoff may be off by a few units in the last place, while the coefficients must match
    // exactly: plain = 2n - 1 puts 1.0 at 1 and 0.5 at 0 with no rounding.
    EXPECT_DOUBLE_EQ(ec->vtbl->getParamNormalized(ec, cutoffId), published::cutoffDefaultNormalized);
    EXPECT_EQ(ec->vtbl->getParamNormalized(ec, inputCoeffId), 1.0);
    EXPECT_EQ(ec->vtbl->getParamNormalized(ec, lowpassCoeffId), 0.5);
    EXPECT_EQ(host.held(), 0) << "the context is stored without a reference";
}

TEST_P(Controller, InitializeOnceUntilTerminateThenDefaultsAgain)
{
    // Moves the lowpass coefficient off its default of 0, so a refused initialize that still reset
    // the values would show up as 0 instead of 1.
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, lowpassCoeffId, 1.0), kResultOk);
    // A refused initialize resets nothing.
    EXPECT_EQ(ec->vtbl->initialize(ec, host.context()), kResultFalse);
    expectPlain(1000.0, 1.0, 1.0);
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, inputCoeffId, 0.0), kResultOk);
    EXPECT_EQ(ec->vtbl->terminate(ec), kResultOk);
    EXPECT_EQ(ec->vtbl->getParamNormalized(ec, inputCoeffId), 0.0) << "terminate keeps the values";
    EXPECT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    // The second initialize has put back both coefficients: the input one from -1 to 1 and the
    // lowpass one from 1 to 0.
    expectPlain(1000.0, 1.0, 0.0);
}

TEST_P(Controller, ComponentStateIsClampedNotSnapped)
{
    // a, b and c are the floats written to the stream; cutoff, in and lp are the plain values
    // expected after the load.
    struct Case {
        float a, b, c;
        double cutoff, in, lp;
    };
    // The cutoff is limited to 20..20000 and the coefficients to -1..1, infinities included. The
    // 0.3 row expects the float widened to double, because 0.3f differs from the double 0.3 by
    // about 1e-8, far more than expectPlain allows.
    const Case cases[] = {
        {30000.0f, -2.0f, 0.25f, 20000.0, -1.0, 0.25}, {INFINITY, -INFINITY, INFINITY, 20000.0, -1.0, 1.0},
        {-INFINITY, 1.5f, -0.125f, 20.0, 1.0, -0.125}, {1.0f, 0.3f, -0.3f, 20.0, (double)0.3f, (double)-0.3f},
        {440.0f, 0.0f, 1.0f, 440.0, 0.0, 1.0},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(setComponentState(stateBytes(k.a, k.b, k.c)), kResultOk);
        expectPlain(k.cutoff, k.in, k.lp);
    }
    // The ends map to the ends of the normalized range.
    ASSERT_EQ(setComponentState(stateBytes(30000.0f, -2.0f, 2.0f)), kResultOk);
    EXPECT_DOUBLE_EQ(ec->vtbl->getParamNormalized(ec, cutoffId), 1.0);
    EXPECT_EQ(ec->vtbl->getParamNormalized(ec, inputCoeffId), 0.0);
    EXPECT_EQ(ec->vtbl->getParamNormalized(ec, lowpassCoeffId), 1.0);
}

TEST_P(Controller, LongerStreamUsesOnlyItsFirstStateSizeBytes)
{
    // None of the three values is a default, so the check at the end can't pass on a controller
    // that took nothing from the stream.
    auto bytes = stateBytes(500.0f, 0.5f, -0.5f);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // a NaN after the state is not looked at
    MemoryStream s(bytes);
    // Leaves the position behind the last byte, where a read would find nothing. The load can
    // succeed only if the controller goes back to the start of the stream itself.
    s.seekToEnd();
    ASSERT_EQ(ec->vtbl->setComponentState(ec, s.stream()), kResultOk);
    expectPlain(500.0, 0.5, -0.5);
}

TEST_P(Controller, RefusedComponentStatesChangeNothing)
{
    // Differs from the good state below in each of the three fields, so a load that is refused
    // after storing even one value is noticed.
    const auto before = stateBytes(250.0f, 0.75f, -0.25f);
    // One bad load: the bytes offered and a function that arms a stream fault before the call. The
    // lambdas capture nothing, so they convert to this plain function pointer.
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        void (*fault)(MemoryStream&);
    };
    auto none = [](MemoryStream&) {};
    const auto good = stateBytes(900.0f, 0.0f, 0.0f);
    std::vector<Case> cases = {
        {"empty", {}, none},
        // A longer stream counts its first bytes: short is short of the first layout.
        {"one value short",
         std::vector<uint8_t>(good.begin(), good.begin() + statecodec::firstSize - statecodec::valueSize),
         none},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.begin() + statecodec::firstSize - 1),
         none},
        {"seek fails", good, [](MemoryStream& s) { s.faults.failSeek = true; }},
        {"tell fails", good, [](MemoryStream& s) { s.faults.failTell = true; }},
        {"read fails", good, [](MemoryStream& s) { s.faults.failRead = true; }},
        {"short reads", good, [](MemoryStream& s) { s.faults.readChunk = 4; }},
    };
    // Covers quiet NaNs of both signs, a signalling NaN with the smallest payload, and all bits
    // set. Each is tried in each field, so a check that looks at only one field or one pattern
    // fails.
    for (uint32_t nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu})
        for (int field = 0; field < parameterCount; field++) {
            auto b = good;
            // Writes the pattern low byte first over one field and leaves the others good:
            // 0x7FC00000 goes in as 00 00 C0 7F.
            for (size_t k = 0; k < statecodec::valueSize; k++)
                b[statecodec::valueSize * field + k] = (uint8_t)(nan >> (8 * k));
            cases.push_back({"NaN in field " + std::to_string(field), b, none});
        }
    // Each case on a controller of its own, so that one that wrongly takes
    // a state leaves the next cases to say what they find.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto fresh = module->createController();
        ASSERT_TRUE(fresh);
        IEditController* c = fresh.get();
        ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
        MemoryStream known(before);
        ASSERT_EQ(c->vtbl->setComponentState(c, known.stream()), kResultOk);
        // Taken after the known state is loaded and in normalized form, so the later comparison
        // can be exact, with no conversion in between.
        std::vector<double> expected;
        for (ParamID id : ids)
            expected.push_back(c->vtbl->getParamNormalized(c, id));
        MemoryStream s(k.bytes);
        // The fault is set on the stream after it is built and before the controller sees it, so
        // it hits the load and not the setup.
        k.fault(s);
        EXPECT_EQ(c->vtbl->setComponentState(c, s.stream()), kResultFalse);
        for (size_t i = 0; i < ids.size(); i++)
            EXPECT_EQ(c->vtbl->getParamNormalized(c, ids[i]), expected[i]) << "parameter " << i;
        // Pairs with the initialize above, before fresh drops its reference at the end of the
        // round.
        c->vtbl->terminate(c);
    }
    EXPECT_EQ(ec->vtbl->setComponentState(ec, nullptr), kResultFalse);
}

TEST_P(Controller, TakesOverTheProcessorsSavedState)
{
    // Carries one state from stream to processor to stream to controller, which shows that what
    // the processor writes is what the controller reads. The three values are exact as floats, so
    // no rounding blurs the check.
    auto processor = module->createProcessor();
    ASSERT_TRUE(processor);
    ASSERT_EQ(processor->vtbl->initialize(processor.get(), host.context()), kResultOk);
    MemoryStream loaded(stateBytes(1234.5f, -0.25f, 0.5f));
    ASSERT_EQ(processor->vtbl->setState(processor.get(), loaded.stream()), kResultOk);
    MemoryStream saved;
    ASSERT_EQ(processor->vtbl->getState(processor.get(), saved.stream()), kResultOk);
    // getState has moved the position while writing. The rewind keeps this test about the
    // contents; a stream left at its end has its own test above.
    saved.setPosition(0);
    ASSERT_EQ(ec->vtbl->setComponentState(ec, saved.stream()), kResultOk);
    expectPlain(1234.5, -0.25, 0.5);
    processor->vtbl->terminate(processor.get());
}

TEST_P(Controller, ParameterInfoCopiesTheWholeRecord)
{
    EXPECT_EQ(ec->vtbl->getParameterCount(ec), published::parameterCount);
    const auto& titles = published::parameterTitles;
    for (int32 i = 0; i < published::parameterCount; i++) {
        ParameterInfo info;
        // Fills the record with a non-zero pattern, so a field or string tail that the call leaves
        // unwritten can't pass for a zero.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(ec->vtbl->getParameterInfo(ec, i, &info), kResultOk);
        EXPECT_EQ(info.id, ids[i]);
        EXPECT_EQ(testhost::ascii(info.title), titles[i]);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags & kCanAutomate, kCanAutomate);
        for (const TChar* s : {info.title, info.shortTitle, info.units}) {
            // n is the text length, so the loop starts at the terminator and runs to the end of
            // the array. A copy that stopped at the terminator would leave 0xABAB in the units
            // behind it.
            size_t n = testhost::utf16(s).size();
            for (size_t u = n; u < 128; u++)
                ASSERT_EQ(s[u], 0) << "all 128 units copied";
        }
        // The current value can stand in for the default here because nothing in this test has
        // changed a parameter since initialize.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, ec->vtbl->getParamNormalized(ec, info.id));
    }
    const int32 past = published::parameterCount;
    // Tries both sides of the valid range and both ends of the integer type. The record must keep
    // its fill pattern when the index is refused.
    for (int32 bad : {-1, past, past + 1, INT_MIN, INT_MAX}) {
        ParameterInfo info, before;
        std::memset(&info, 0xAB, sizeof info);
        before = info;
        EXPECT_EQ(ec->vtbl->getParameterInfo(ec, bad, &info), kResultFalse) << bad;
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    }
    EXPECT_EQ(ec->vtbl->getParameterInfo(ec, 0, nullptr), kResultFalse);
}

TEST_P(Controller, ConversionsNeitherClampNorSnap)
{
    struct Case {
        ParamID id;
        double normalized, plain;
    };
    // Coefficients follow 2n - 1, so 1.5 gives 2 and -0.5 gives -2. The cutoff follows 20 *
    // 1000^n, so 0.5 gives about 632.46 and 2 gives 20 million. Values outside 0..1 are carried
    // through in both directions; limiting belongs to the calls that store.
    const Case cases[] = {
        {inputCoeffId, 1.5, 2.0},
        {lowpassCoeffId, -0.5, -2.0},
        {inputCoeffId, 0.25, -0.5},
        {cutoffId, 0.0, 20.0},
        {cutoffId, 1.0, 20000.0},
        {cutoffId, 0.5, 632.4555320336759},
        {cutoffId, 2.0, 20.0 * 1000.0 * 1000.0},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(ec->vtbl->normalizedParamToPlain(ec, k.id, k.normalized), k.plain,
                    std::fabs(k.plain) * 1e-12);
        EXPECT_NEAR(ec->vtbl->plainParamToNormalized(ec, k.id, k.plain), k.normalized, 1e-12);
    }
    // 0 and 1 are valid parameter indices but not identifiers, so code that mixes up the two fails
    // here. With no error code to return, these slots answer 0 for an unknown id.
    for (ParamID unknown : {0u, 1u, 0x12345678u}) {
        EXPECT_EQ(ec->vtbl->normalizedParamToPlain(ec, unknown, 0.5), 0.0);
        EXPECT_EQ(ec->vtbl->plainParamToNormalized(ec, unknown, 0.5), 0.0);
        EXPECT_EQ(ec->vtbl->getParamNormalized(ec, unknown), 0.0);
    }
}

TEST_P(Controller, SetParamNormalizedStoresTheConstrainedPlainValue)
{
    struct Case {
        ParamID id;
        double normalized;
        double stored;
    };
    // Here, unlike in the plain conversions, the value is limited before it is stored: 1.5 would
    // be a coefficient of 2 and is kept as 1. A value inside the range passes unchanged, as 0.625
    // does to 0.25. Infinities count as beyond the end and are accepted.
    const Case cases[] = {
        {inputCoeffId, 1.5, 1.0},      {lowpassCoeffId, -3.0, -1.0},
        {lowpassCoeffId, 0.625, 0.25}, {cutoffId, -0.5, 20.0},
        {cutoffId, 7.0, 20000.0},      {cutoffId, cutoffNormalized(50.0), 50.0},
        {cutoffId, INFINITY, 20000.0}, {cutoffId, -INFINITY, 20.0},
        {inputCoeffId, INFINITY, 1.0}, {lowpassCoeffId, -INFINITY, -1.0},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(ec->vtbl->setParamNormalized(ec, k.id, k.normalized), kResultOk);
        double plain = ec->vtbl->normalizedParamToPlain(ec, k.id, ec->vtbl->getParamNormalized(ec, k.id));
        EXPECT_NEAR(plain, k.stored, std::fabs(k.stored) * 1e-12) << k.id << " " << k.normalized;
    }
    // Compared exactly, as both reads take the same path and a refused id must not disturb any
    // parameter.
    auto before = plainValues();
    EXPECT_EQ(ec->vtbl->setParamNormalized(ec, 0x12345678, 0.5), kResultFalse);
    EXPECT_EQ(plainValues(), before);
}

// A NaN would come back to the host from getParamNormalized and end up in
// its project; it is refused and nothing is stored.
TEST_P(Controller, SetParamNormalizedRefusesNaN)
{
    // Puts the cutoff at a value other than its default, so a refusal that reset it would not go
    // unseen.
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, cutoffId, 0.25), kResultOk);
    const auto before = plainValues();
    for (ParamID id : ids)
        for (double nan : {(double)NAN, -(double)NAN, std::bit_cast<double>(0x7FF0000000000001ull)}) {
            EXPECT_EQ(ec->vtbl->setParamNormalized(ec, id, nan), kResultFalse) << id;
            EXPECT_TRUE(std::isfinite(ec->vtbl->getParamNormalized(ec, id))) << id;
        }
    // Exact equality also catches a NaN that got stored, since a NaN is never equal to itself.
    EXPECT_EQ(plainValues(), before);
}

TEST_P(Controller, TextSlotsConvertBothWays)
{
    for (ParamID id : ids) {
        for (double normalized : {0.0, 0.25, 0.5, 1.0}) {
            String128 text;
            // No unit of the buffer is zero beforehand, so the terminator found below must have
            // been written by the call.
            std::memset(text, 0xFF, sizeof text);
            ASSERT_EQ(ec->vtbl->getParamStringByValue(ec, id, normalized, text), kResultOk);
            ASSERT_FALSE(testhost::utf16(text).empty());
            // Starts outside 0..1, so a call that reports success without writing a result is
            // likely to miss the tolerance below.
            ParamValue back = -1;
            ASSERT_EQ(ec->vtbl->getParamValueByString(ec, id, text, &back), kResultOk)
                << testhost::ascii(text);
            // Two truncated fraction digits: the value comes back within
            // two hundredths (one for the truncation, one for the inexact
            // place values).
            double plain = ec->vtbl->normalizedParamToPlain(ec, id, normalized);
            // Both sides are compared as plain values because the digits are cut off there; the
            // same loss in normalized form would depend on the parameter and the position in its
            // range.
            double again = ec->vtbl->normalizedParamToPlain(ec, id, back);
            EXPECT_NEAR(again, plain, 0.02) << testhost::ascii(text);
        }
    }
    String128 text;
    std::memset(text, 0x11, sizeof text);
    EXPECT_EQ(ec->vtbl->getParamStringByValue(ec, 0x12345678, 0.5, text), kResultFalse);
    // Two fill bytes of 0x11 make up one 16-bit unit.
    EXPECT_EQ(text[0], 0x1111) << "nothing written for an unknown id";
    ParamValue v = 0.25;
    String128 one = u"1";
    EXPECT_EQ(ec->vtbl->getParamValueByString(ec, 0x12345678, one, &v), kResultFalse);
    EXPECT_EQ(v, 0.25);
    EXPECT_EQ(ec->vtbl->getParamStringByValue(ec, cutoffId, 0.5, nullptr), kResultFalse);
    EXPECT_EQ(ec->vtbl->getParamValueByString(ec, cutoffId, nullptr, &v), kResultFalse);
    EXPECT_EQ(ec->vtbl->getParamValueByString(ec, cutoffId, one, nullptr), kResultFalse);
}

TEST_P(Controller, HoldsOneReferenceOnTheComponentHandler)
{
    // Both handlers count the calls made on them. They live on the stack while the controller
    // belongs to the fixture and outlives them, so the test has to end with the handler cleared.
    testhost::ComponentHandler a, b;
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, a.handler()), kResultOk);
    // Setting the handler that is already held must not take a second reference; a single clear
    // later on could not balance it.
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, a.handler()), kResultOk);
    EXPECT_EQ(a.addRefs, 1);
    EXPECT_EQ(a.releases, 0);

    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, b.handler()), kResultOk);
    EXPECT_EQ(a.held(), 0);
    EXPECT_EQ(b.held(), 1);

    // Edits and loads do not call the handler.
    ec->vtbl->setParamNormalized(ec, cutoffId, 0.1);
    setComponentState(stateBytes(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.beginEdits + b.performEdits + b.endEdits + b.restarts, 0);

    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
    EXPECT_EQ(b.held(), 0);
    EXPECT_EQ(b.addRefs, 1);
    // Clearing when nothing is held must not release again, so b stays at one release.
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
    EXPECT_EQ(b.releases, 1);

    // terminate leaves the handler held.
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, a.handler()), kResultOk);
    EXPECT_EQ(ec->vtbl->terminate(ec), kResultOk);
    EXPECT_EQ(a.held(), 1);
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
    EXPECT_EQ(a.held(), 0);
}

// A handler that writes each reference call into a log shared by several
// handlers, so the order of calls across them shows.
struct LoggedHandler {
    // The static functions get only this interface's address. The cast in of() turns it back into
    // the whole record, which works only while iface is the first member.
    IComponentHandler iface;  // first: the address the plug-in gets
    char name;
    // Borrowed from the test, which must keep the log alive for as long as a handler may be
    // called.
    std::vector<std::string>* log;

    static LoggedHandler* of(IComponentHandler* h) { return reinterpret_cast<LoggedHandler*>(h); }
    static tresult query(IComponentHandler*, const TUID, void** obj)
    {
        *obj = nullptr;
        return kNoInterface;
    }
    static uint32 addRef(IComponentHandler* h)
    {
        of(h)->log->push_back(std::string("addRef ") + of(h)->name);
        // A fixed number, as is the 1 from release. No count is kept and nothing is freed, because
        // the records live on the test's stack and only the order of calls matters.
        return 2;
    }
    static uint32 release(IComponentHandler* h)
    {
        of(h)->log->push_back(std::string("release ") + of(h)->name);
        return 1;
    }
    static tresult edit(IComponentHandler*, ParamID) { return kResultOk; }
    static tresult perform(IComponentHandler*, ParamID, ParamValue) { return kResultOk; }
    static tresult restart(IComponentHandler*, int32) { return kResultOk; }
};
// beginEdit and endEdit share one function because their signatures are the same. The entries must
// stay in the order the table type declares them, as designated initializers require.
const IComponentHandlerVtbl loggedHandlerVtbl = {
    .queryInterface = LoggedHandler::query,
    .addRef = LoggedHandler::addRef,
    .release = LoggedHandler::release,
    .beginEdit = LoggedHandler::edit,
    .performEdit = LoggedHandler::perform,
    .endEdit = LoggedHandler::edit,
    .restartComponent = LoggedHandler::restart,
};

// Switching handlers gives the old one back before taking the new one.
TEST_P(Controller, SwitchingHandlersReleasesTheOldBeforeTakingTheNew)
{
    std::vector<std::string> log;
    LoggedHandler a{{&loggedHandlerVtbl}, 'a', &log}, b{{&loggedHandlerVtbl}, 'b', &log};
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, &a.iface), kResultOk);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, &b.iface), kResultOk);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, &b.iface), kResultOk);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, &a.iface), kResultOk);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
    // Five calls leave six entries: a is taken; a is released and b taken; b again does nothing; b
    // is released and a taken; null releases a.
    EXPECT_EQ(log,
              (std::vector<std::string>{"addRef a", "release a", "addRef b", "release b", "addRef a",
                                        "release a"}));
}

TEST_P(Controller, LastReleaseGivesBackAHandlerStillHeld)
{
    testhost::ComponentHandler a;
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, a.handler()), kResultOk);
    // A second reference on the same record, taken through another interface, so that dropping the
    // fixture's reference is not yet the last release.
    auto midi = testhost::query<IMidiMapping>(ec, iidIMidiMapping);
    ASSERT_TRUE(midi);
    ec->vtbl->terminate(ec);
    // From here on only midi keeps the record alive, and ec must not be used once midi lets go.
    controller.reset();
    EXPECT_EQ(a.held(), 1);  // the query's reference still keeps the record
    midi.reset();
    EXPECT_EQ(a.held(), 0);
    EXPECT_EQ(a.releases, 1);
}

TEST_P(Controller, NoViewNoMidiNoStateOfItsOwn)
{
    for (const char* name : {"editor", "", "anything"})
        EXPECT_EQ(ec->vtbl->createView(ec, name), nullptr) << name;
    EXPECT_EQ(ec->vtbl->createView(ec, nullptr), nullptr);

    auto midi = testhost::query<IMidiMapping>(ec, iidIMidiMapping);
    ASSERT_TRUE(midi);
    for (int32 bus : {0, 1, -1})
        for (int16 channel : {0, 15})
            for (CtrlNumber cc : {0, 7, 127}) {
                // A marker value: a refused lookup must leave the caller's id as it was.
                ParamID id = 0xDEADBEEF;
                EXPECT_EQ(testhost::getMidiControllerAssignment(midi.get(), bus, channel, cc, &id),
                          kInvalidArgument);
                EXPECT_EQ(id, 0xDEADBEEFu);
            }

    MemoryStream s(stateBytes(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ec->vtbl->setState(ec, s.stream()), kNotImplemented);
    EXPECT_EQ(ec->vtbl->getState(ec, s.stream()), kNotImplemented);
    // Both calls must refuse before touching the stream, so even a harmless seek or tell counts as
    // a failure.
    EXPECT_EQ(s.reads + s.writes + s.seeks + s.tells, 0);
    EXPECT_EQ(s.data(), stateBytes(1.0f, 2.0f, 3.0f));
}

// The text and the conversions work before initialize and after terminate.
TEST_P(Controller, WorksInEveryLifecycleState)
{
    // No initialize follows, so the load and the edit below run on a terminated controller and
    // must still store their values.
    ASSERT_EQ(ec->vtbl->terminate(ec), kResultOk);
    ASSERT_EQ(setComponentState(stateBytes(321.0f, 0.5f, 0.5f)), kResultOk);
    expectPlain(321.0, 0.5, 0.5);
    // -0.5 becomes 0.25 normalized. Only the input coefficient may change; the cutoff and the
    // lowpass coefficient keep what the load gave them.
    EXPECT_EQ(ec->vtbl->setParamNormalized(ec, inputCoeffId, coeffNormalized(-0.5)), kResultOk);
    expectPlain(321.0, -0.5, 0.5);
}

// Runs each test above once for each entry of moduleFiles, so a new edition is covered by adding
// it to that list.
INSTANTIATE_TEST_SUITE_P(Editions, Controller, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
