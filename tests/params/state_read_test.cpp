// SPDX-License-Identifier: MIT
// Why the processor and the controller refuse a stream's state: the
// module's own reader (state_format.cpp) over the host's stream, each case
// with the one reason it must give. Through the module a refusal is only
// kResultFalse; these say which refusal it was.
#include "state_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "memory_stream.h"
#include "state_codec.h"

namespace {

std::vector<uint8_t> defaultState()
{
    float values[parameterCount];
    statecodec::defaults(values);
    std::vector<uint8_t> bytes(statecodec::size);
    statecodec::encode(values, bytes.data());
    return bytes;
}

struct ReadCase {
    const char* name;
    bool acceptLonger;  // the controller's reading; the processor's wants the exact size
    void (*shape)(testhost::MemoryStream*);
    StateReadResult expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

void putFloat(testhost::MemoryStream* s, size_t at, float value)
{
    std::memcpy(s->data().data() + at, &value, 4);
}

const ReadCase readCases[] = {
    {"exact", false, [](testhost::MemoryStream*) {}, StateReadResult::read},
    {"exactLongerAccepted", true, [](testhost::MemoryStream*) {}, StateReadResult::read},
    {"longerForTheController", true, [](testhost::MemoryStream* s) { s->data().push_back(0); },
     StateReadResult::read},
    {"longerForTheProcessor", false, [](testhost::MemoryStream* s) { s->data().push_back(0); },
     StateReadResult::wrongSize},
    {"oneByteShort", false, [](testhost::MemoryStream* s) { s->data().pop_back(); },
     StateReadResult::wrongSize},
    {"oneByteShortOfTheFirstLayoutForTheController", true,
     [](testhost::MemoryStream* s) { s->data().resize(statecodec::firstSize - 1); },
     StateReadResult::wrongSize},
    {"empty", false, [](testhost::MemoryStream* s) { s->data().clear(); }, StateReadResult::wrongSize},
    {"seekFails", false, [](testhost::MemoryStream* s) { s->faults.failSeek = true; },
     StateReadResult::badStream},
    {"tellFails", false, [](testhost::MemoryStream* s) { s->faults.failTell = true; },
     StateReadResult::badStream},
    {"readFails", false, [](testhost::MemoryStream* s) { s->faults.failRead = true; },
     StateReadResult::badStream},
    {"readsShort", true, [](testhost::MemoryStream* s) { s->faults.readChunk = 4; },
     StateReadResult::badStream},
    {"cutoffNotANumber", false, [](testhost::MemoryStream* s) { putFloat(s, 4 * parameterCutoff, NAN); },
     StateReadResult::notANumber},
    {"lastValueNotANumber", true,
     [](testhost::MemoryStream* s) { putFloat(s, 4 * (parameterCount - 1), NAN); },
     StateReadResult::notANumber},
    // A wrong size is told before a NaN inside it.
    {"shortWithANumberMissing", false,
     [](testhost::MemoryStream* s) {
         putFloat(s, 0, NAN);
         s->data().pop_back();
     },
     StateReadResult::wrongSize},
    // Bytes past the state are not read as values.
    {"notANumberPastTheState", true,
     [](testhost::MemoryStream* s) {
         s->data().resize(statecodec::size + 4);
         putFloat(s, statecodec::size, NAN);
     },
     StateReadResult::read},
    // The infinities are values; the processor and controller clamp them.
    {"infinityIsAValue", false, [](testhost::MemoryStream* s) { putFloat(s, 0, INFINITY); },
     StateReadResult::read},
};

class StateRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(StateRead, GivesTheReason)
{
    const ReadCase& c = GetParam();
    testhost::MemoryStream stream(defaultState());
    c.shape(&stream);
    float values[parameterCount];
    EXPECT_EQ(stateReadValues(stream.stream(), c.acceptLonger, values), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateRead, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StateRead, ReadGivesTheValuesInListOrder)
{
    testhost::MemoryStream stream(defaultState());
    float values[parameterCount];
    ASSERT_EQ(stateReadValues(stream.stream(), false, values), StateReadResult::read);
    float expected[parameterCount];
    statecodec::defaults(expected);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(values[i], expected[i]) << parameterList[i].title;
}

// A state of each layout loads: the values it holds, and the rows that
// arrived after it at their defaults.
TEST(StateRead, EveryLayoutLoadsWithTheLaterRowsAtTheirDefaults)
{
    float maxima[parameterCount];
    for (int i = 0; i < parameterCount; ++i)
        maxima[i] = (float)parameterList[i].maximum;
    std::vector<uint8_t> full(statecodec::size);
    statecodec::encode(maxima, full.data());
    float defaults[parameterCount];
    statecodec::defaults(defaults);
    for (int version = 1; version <= statecodec::newestVersion; ++version) {
        SCOPED_TRACE(version);
        const size_t size = statecodec::sizeOf(version);
        for (bool acceptLonger : {false, true}) {
            testhost::MemoryStream stream(std::vector<uint8_t>(full.begin(), full.begin() + size));
            float values[parameterCount];
            ASSERT_EQ(stateReadValues(stream.stream(), acceptLonger, values), StateReadResult::read);
            for (int i = 0; i < parameterCount; ++i)
                EXPECT_EQ(values[i], i < (int)(size / statecodec::valueSize) ? maxima[i] : defaults[i]) << i;
        }
    }
}

// The processor takes a stream of a layout's size, the controller any
// stream at least as long as the first layout.
TEST(StateRead, EveryLengthIsALayoutOrWrong)
{
    for (size_t n = 0; n <= statecodec::size + statecodec::valueSize; ++n) {
        std::vector<uint8_t> bytes(n, 0);
        float values[parameterCount];
        testhost::MemoryStream exact(bytes);
        EXPECT_EQ(stateReadValues(exact.stream(), false, values),
                  statecodec::isLayoutSize(n) ? StateReadResult::read : StateReadResult::wrongSize)
            << n << " bytes";
        testhost::MemoryStream longer(bytes);
        EXPECT_EQ(stateReadValues(longer.stream(), true, values),
                  n >= statecodec::firstSize ? StateReadResult::read : StateReadResult::wrongSize)
            << n << " bytes";
    }
}

}  // namespace
