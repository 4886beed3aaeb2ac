/*
 * Checks how two 16-bit numbers share one 32-bit value, major in the upper half and minor in the
 * lower, and how they are taken apart and printed. It also covers absent input, optional out
 * pointers and the narrowing of a JSON number to 16 bits.
 */
#include "Classes/Core/Model/OVMajorMinor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MajorMinorUnpack, PackAndUnpackAreInverse) {
    struct Case {
        std::uint16_t major, minor;
        std::uint32_t packed;
        const char* text;
    };
    // For 1 and 2 the packed value is 1 * 65536 + 2 = 65538; two times 65535 fills all 32 bits.
    const Case cases[] = {
        {1, 2, 65538u, "1/2"}, {65535, 65535, 0xFFFFFFFFu, "65535/65535"},
        {0, 7, 7u, "0/7"},     {12, 345, 12u * 65536 + 345, "12/345"},
        {0, 0, 0u, "0/0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OVPackMajorMinor(c.major, c.minor), c.packed);
        EXPECT_EQ(OVUnpackMajor(c.packed), c.major);
        EXPECT_EQ(OVUnpackMinor(c.packed), c.minor);
        // No case contains 9, so a value that is not written shows up.
        std::uint16_t major = 9, minor = 9;
        OVUnpackMajorMinor(c.packed, &major, &minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(OVMajorMinorString(c.packed), c.text);
    }
}

TEST(MajorMinorUnpack, UnpackWritesOnlyTheGivenOutPointersAndReadsAMissingNumberAsZero) {
    OVUnpackMajorMinor(OVPackMajorMinor(3, 4), nullptr, nullptr); // nothing to write, nothing happens

    std::uint16_t major = 9, minor = 9;
    OVUnpackMajorMinor(OVPackMajorMinor(3, 4), nullptr, &minor);
    EXPECT_EQ(major, 9);
    EXPECT_EQ(minor, 4);
    OVUnpackMajorMinor(OVPackMajorMinor(3, 4), &major, nullptr);
    EXPECT_EQ(major, 3);

    // An absent number overwrites both outputs with 0; they do not keep the 3 and 4 from before.
    OVUnpackMajorMinor(std::nullopt, &major, &minor);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(OVUnpackMajor(std::nullopt), 0);
    EXPECT_EQ(OVUnpackMinor(std::nullopt), 0);
}

// A number of the editor service's JSON: its integer part wrapped to 16
// bits; one that no 64-bit integer holds reads 0 rather than converting
// with undefined behaviour.
TEST(MajorMinorPart, ReadsTheIntegerPartWrappedTo16Bits) {
    struct Case {
        double number;
        std::uint16_t part;
    };
    // The fraction is dropped toward zero before wrapping: -2.5 becomes -2, then 65536 - 2 =
    // 65534. 1e19 would fit an unsigned 64-bit integer but still reads 0, so the signed range is
    // the limit.
    const Case cases[] = {
        {0, 0},
        {7, 7},
        {65535, 65535},
        {3.9, 3},
        {65536, 0},
        {65537, 1},
        {-1, 65535},
        {-2.5, 65534},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1e19, 0},
        {-1e19, 0},
        {4294967298.0, 2}, // 2^32 + 2
    };
    for (const auto& c : cases) EXPECT_EQ(OVMajorMinorPart(c.number), c.part) << c.number;
}

} // namespace
