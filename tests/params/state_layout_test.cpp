// SPDX-License-Identifier: MIT
// The state the tests write and read follows from the parameter list; these
// are the bytes that projects have always stored, pinned here so that a
// change of the list that would change them fails.
#include "state_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> encoded(const float (&values)[parameterCount])
{
    std::vector<uint8_t> bytes(statecodec::size);
    statecodec::encode(values, bytes.data());
    return bytes;
}

// The states below are the three parameters' bytes. When the list grows,
// this fails first and says what to change.
constexpr size_t pinnedSize = 12;

TEST(StateLayout, SizeIsTheListsFourBytesPerParameter)
{
    EXPECT_EQ(statecodec::size, 4u * parameterCount);
    EXPECT_EQ(statecodec::size, pinnedSize)
        << "The state is now " << statecodec::size << " bytes (" << parameterCount << " parameters, 4 each), "
        << "the pinned states here " << pinnedSize << ". Projects hold states of " << pinnedSize << " bytes, "
        << "which setState refuses as the wrong size (StateReadResult::wrongSize): decide how they load "
        << "(docs/architecture.md, how to add a parameter, the state's old size) and test that; then add the "
        << "new value's 4 little-endian bytes, in list order, to the pinned states below and set pinnedSize "
        << "to " << statecodec::size << ".";
}

TEST(StateLayout, TwelveBytesOfTheDefaults)
{
    ASSERT_EQ(statecodec::size, pinnedSize) << "see SizeIsTheListsFourBytesPerParameter";
    float values[parameterCount];
    statecodec::defaults(values);
    // 1000, 1 and 0 as little-endian floats: cutoff, input coefficient, lowpass coefficient.
    const std::vector<uint8_t> pinned = {0x00, 0x00, 0x7A, 0x44, 0x00, 0x00,
                                         0x80, 0x3F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(pinned, encoded(values));
}

TEST(StateLayout, EachValueInListOrderAndBack)
{
    ASSERT_EQ(statecodec::size, pinnedSize) << "see SizeIsTheListsFourBytesPerParameter";
    float values[parameterCount];
    statecodec::defaults(values);
    values[parameterCutoff] = 440.0f;
    values[parameterInputCoeff] = -0.5f;
    values[parameterLowpassCoeff] = 0.25f;
    const std::vector<uint8_t> pinned = {0x00, 0x00, 0xDC, 0x43, 0x00, 0x00,
                                         0x00, 0xBF, 0x00, 0x00, 0x80, 0x3E};
    const std::vector<uint8_t> bytes = encoded(values);
    EXPECT_EQ(pinned, bytes);
    float back[parameterCount];
    statecodec::decode(bytes.data(), back);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(values[i], back[i]) << parameterList[i].title;
}

}  // namespace
