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

// The states below are the first layout's: the three parameters it
// holds, which projects keep. A row that arrives later is appended in a
// later layout (its stateVersion), so these bytes stay.
constexpr size_t pinnedSize = 12;

TEST(StateLayout, SizeIsTheListsFourBytesPerParameter)
{
    EXPECT_EQ(statecodec::size, 4u * parameterCount);
    EXPECT_EQ(statecodec::firstSize, pinnedSize)
        << "The first layout is now " << statecodec::firstSize << " bytes, the pinned states here "
        << pinnedSize << ". Projects hold states of " << pinnedSize
        << " bytes: a new row goes after the others with a "
        << "stateVersion after theirs, so that the first layout stays what it was.";
}

std::vector<uint8_t> firstLayoutOf(const float (&values)[parameterCount])
{
    std::vector<uint8_t> bytes = encoded(values);
    bytes.resize(statecodec::firstSize);
    return bytes;
}

TEST(StateLayout, TwelveBytesOfTheDefaults)
{
    ASSERT_EQ(statecodec::firstSize, pinnedSize) << "see SizeIsTheListsFourBytesPerParameter";
    float values[parameterCount];
    statecodec::defaults(values);
    // 1000, 1 and 0 as little-endian floats: cutoff, input coefficient, lowpass coefficient.
    const std::vector<uint8_t> pinned = {0x00, 0x00, 0x7A, 0x44, 0x00, 0x00,
                                         0x80, 0x3F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(pinned, firstLayoutOf(values));
}

TEST(StateLayout, EachValueInListOrderAndBack)
{
    ASSERT_EQ(statecodec::firstSize, pinnedSize) << "see SizeIsTheListsFourBytesPerParameter";
    float values[parameterCount];
    statecodec::defaults(values);
    values[parameterCutoff] = 440.0f;
    values[parameterInputCoeff] = -0.5f;
    values[parameterLowpassCoeff] = 0.25f;
    const std::vector<uint8_t> pinned = {0x00, 0x00, 0xDC, 0x43, 0x00, 0x00,
                                         0x00, 0xBF, 0x00, 0x00, 0x80, 0x3E};
    const std::vector<uint8_t> bytes = encoded(values);
    EXPECT_EQ(pinned, firstLayoutOf(values));
    float back[parameterCount];
    statecodec::decode(bytes.data(), back);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(values[i], back[i]) << parameterList[i].title;
}

}  // namespace
