/*
 * Checks the beacon codec's checksum, base85, base64 and mixed-base functions against known
 * values, round trips and malformed input. The encode helpers size their text exactly and expect
 * the encoder to report that same length, so a test that goes through them checks the encoder too.
 * Base85 decoding takes the exact output length and answers with a status, while base64 and
 * mixed-base decoding take a capacity and answer with a byte count or an error code. Failing
 * base85 groups also print to standard output, which is why tests that provoke them capture it.
 */
#include "EmbeddedLibs/beaconcodec/BeaconCodec.h"
#include "Platform/Foundation/Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Deterministic bytes covering all values.
Bytes patternBytes(std::size_t length) {
    Bytes bytes(length);
    // The factor 73 is odd, so the values run through all 256 bytes before they repeat: 11, 84,
    // 157, 230, 47 and so on. A shorter length gets a part of that run.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 73 + 11);
    return bytes;
}

std::string base64Encode(const Bytes& bytes) {
    // Three bytes make four characters and a partial group is padded to a full one, so 4 bytes
    // need 8 characters.
    std::string text(4 * ((bytes.size() + 2) / 3), '?');
    ptrdiff_t n = ov_brannox_utils_base64_encode(text.data(), text.size(), bytes.data(), bytes.size());
    EXPECT_EQ(n, static_cast<ptrdiff_t>(text.size()));
    return text;
}

std::string base85Encode(const Bytes& bytes) {
    // Whole groups come out even for a partial last group: 5 bytes give 10 characters, not 7. The
    // decoder has to be told the byte length to undo this.
    std::string text(5 * ((bytes.size() + 3) / 4), '?');
    ptrdiff_t n = ov_base85_encode(text.data(), text.size(), bytes.data(), bytes.size());
    EXPECT_EQ(n, static_cast<ptrdiff_t>(text.size()));
    return text;
}

// Decodes base64 into a buffer exactly as long as the text could need.
ptrdiff_t base64Decode(const std::string& text, Bytes& out) {
    // This is an upper bound, because padding shortens the result: "Zm8=" gets a 3-byte buffer and
    // decodes to 2 bytes. A length that is no multiple of 4 rounds down, which does no harm as the
    // decoder rejects it.
    out.assign(text.size() / 4 * 3, 0);
    ptrdiff_t n = ov_brannox_utils_base64_decode(out.data(), out.size(), text.data(), text.size());
    // Counts and error codes share the return value, so the buffer is cut to size after success
    // alone. After a failure its contents mean nothing.
    if (n >= 0) out.resize(static_cast<std::size_t>(n));
    return n;
}

TEST(ChecksumTests, KnownValues) {
    const Bytes abc = {'a', 'b', 'c'};
    EXPECT_EQ(ov_cksum(abc.data(), abc.size()), 0x19);
    // 14 + 255 wraps at 8 bits to 13 before the modulo.
    const Bytes wrapping = {14, 255};
    EXPECT_EQ(ov_cksum(wrapping.data(), wrapping.size()), 0xCD);
    // A length of zero and a null pointer both give 0, the latter even with a length of 5, so null
    // is not read.
    EXPECT_EQ(ov_cksum(abc.data(), 0), 0x00);
    EXPECT_EQ(ov_cksum(nullptr, 5), 0x00);
}

TEST(Base85Tests, KnownGroups) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // A group is a big-endian number in base 85 written as four big-endian bytes. '0' is digit 0
    // and '~' is digit 84, and "|NsC0" is the largest value that fits, 2^32 - 1.
    const Case cases[] = {
        {"00000", {0x00, 0x00, 0x00, 0x00}},
        {"00001", {0x00, 0x00, 0x00, 0x01}},
        {"0000~", {0x00, 0x00, 0x00, 84}},
        {"|NsC0", {0xFF, 0xFF, 0xFF, 0xFF}},
        // 85^4 = 52200625 = 0x031C84B1
        {"10000", {0x03, 0x1C, 0x84, 0xB1}},
        {"00000|NsC0", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        Bytes out(c.bytes.size());
        EXPECT_EQ(ov_base85_decode(out.data(), out.size(), text.data(), text.size()), OV_CODEC_OK) << text;
        EXPECT_EQ(out, c.bytes) << text;
        // The byte counts are multiples of four, so encoding gives back exactly the text that was
        // decoded.
        EXPECT_EQ(base85Encode(c.bytes), text);
    }
}

TEST(Base85Tests, ShortLastGroupWritesItsMostSignificantBytes) {
    const std::string text = "10000|NsC0";
    // Ten characters are two groups, which serve 5 to 8 bytes. Length 5 takes the four bytes of
    // the first group and one 0xFF from the second.
    for (std::size_t length : {5u, 6u, 7u}) {
        Bytes out(8, 0xAA);
        ASSERT_EQ(ov_base85_decode(out.data(), length, text.data(), text.size()), OV_CODEC_OK);
        Bytes expected = {0x03, 0x1C, 0x84, 0xB1, 0xFF, 0xFF, 0xFF, 0xAA};
        // The bytes past the requested length must keep their 0xAA fill, which shows that the
        // decoder does not write a whole last group.
        std::fill(expected.begin() + static_cast<long>(length), expected.end(), 0xAA);
        EXPECT_EQ(out, expected) << length;
    }
    Bytes three(4, 0xAA);
    ASSERT_EQ(ov_base85_decode(three.data(), 3, "|NsC0", 5), OV_CODEC_OK);
    EXPECT_EQ(three, (Bytes{0xFF, 0xFF, 0xFF, 0xAA}));
}

TEST(Base85Tests, MalformedInputIsRejected) {
    struct Case {
        std::string text;
        std::size_t outputLength;
        int status;
    };
    const std::string valid = base85Encode(patternBytes(20));
    // The length must be exactly five characters for each started group of four bytes. Two
    // literals are built with care: the one with a zero byte passes its length, since a C string
    // would end there, and the one with \xA9 is split so that the next 0 is not read as part of
    // the escape. In the last case one byte is wanted from the second group, yet the value of the
    // whole group is still checked.
    const Case cases[] = {
        {valid.substr(0, 24), 20, OV_CODEC_WRONG_LENGTH}, // truncated
        {valid + "0", 20, OV_CODEC_WRONG_LENGTH},         // oversized
        {valid + "00000", 20, OV_CODEC_WRONG_LENGTH},     // a whole group too many
        {valid.substr(0, 20), 17, OV_CODEC_WRONG_LENGTH}, // 17 bytes need 5 groups
        {"", 1, OV_CODEC_WRONG_LENGTH},
        {"0000 ", 4, OV_CODEC_INVALID_CHARACTER},
        {"\"0000", 4, OV_CODEC_INVALID_CHARACTER},
        {"00'00", 4, OV_CODEC_INVALID_CHARACTER},
        {std::string("00\0"
                     "00",
                     5),
         4, OV_CODEC_INVALID_CHARACTER},
        {"00\xC3\xA9"
         "0",
         4, OV_CODEC_INVALID_CHARACTER},
        {"|NsC1", 4, OV_CODEC_INVALID_SEQUENCE}, // 2^32
        {"~~~~~", 4, OV_CODEC_INVALID_SEQUENCE},
        {"00000~~~~~", 5, OV_CODEC_INVALID_SEQUENCE},
    };
    for (const auto& c : cases) {
        Bytes out(c.outputLength + 1, 0);
        // A bad character or sequence makes the decoder print, and the capture keeps that out of
        // the test output.
        testing::internal::CaptureStdout();
        int status = ov_base85_decode(out.data(), c.outputLength, c.text.data(), c.text.size());
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << c.text;
    }
    EXPECT_EQ(ov_base85_decode(nullptr, 4, "00000", 5), OV_CODEC_NULL_ARGUMENT);
    // Null pointers are accepted when both lengths are zero, since there is nothing to read or
    // write.
    EXPECT_EQ(ov_base85_decode(nullptr, 0, nullptr, 0), OV_CODEC_OK);
}

TEST(Base85Tests, FailuresAreReportedAndEarlierGroupsStayWritten) {
    Bytes out(8, 0xAA);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ov_base85_decode(out.data(), 8, "|NsC0~~~~~", 10), OV_CODEC_INVALID_SEQUENCE);
    EXPECT_EQ(ov_base85_decode(out.data(), 4, "ab cd", 5), OV_CODEC_INVALID_CHARACTER);
    std::fflush(stdout);
    // A bad sequence is printed as its whole group, a bad character by itself. The second message
    // ends in two blanks because the offending character is a space.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid base85 sequence ~~~~~\ninvalid base85 alphabet  \n");
    // The first call wrote its good group and left the failing one alone. The second call failed
    // in its first group, so the 0xFF bytes are still there.
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(Base85Tests, RoundTripsAroundTheOldCountLimit) {
    // The lengths cover partial and full last groups, and from 255 bytes on the text is longer
    // than 255 characters: 64 groups make 320.
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 20u, 189u, 190u, 255u, 256u, 300u}) {
        Bytes bytes = patternBytes(length);
        std::string text = base85Encode(bytes);
        ASSERT_EQ(text.size(), 5 * ((length + 3) / 4));
        Bytes out(length);
        ASSERT_EQ(ov_base85_decode(out.data(), out.size(), text.data(), text.size()), OV_CODEC_OK) << length;
        EXPECT_EQ(out, bytes) << length;
    }
    std::string small(4, '?');
    Bytes five = patternBytes(5);
    // Five bytes need two groups, ten characters, so a capacity of 9 is one short.
    EXPECT_EQ(ov_base85_encode(small.data(), 9, five.data(), five.size()), OV_CODEC_OUTPUT_TOO_SMALL);
}

TEST(Base64Tests, KnownVectors) {
    // The lengths 0 to 6 pass twice through the three endings: no padding, two padding characters
    // and one.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        Bytes bytes(plain, plain + std::strlen(plain));
        EXPECT_EQ(base64Encode(bytes), encoded);
        Bytes out;
        EXPECT_EQ(base64Decode(encoded, out), static_cast<ptrdiff_t>(bytes.size())) << encoded;
        EXPECT_EQ(out, bytes) << encoded;
    }
}

TEST(Base64Tests, RoundTripsAroundTheOldCountLimit) {
    // An 8-bit count gave 256 characters as 0 and lost every longer text.
    for (std::size_t length : {0u, 1u, 2u, 3u, 188u, 189u, 190u, 191u, 255u, 256u, 300u}) {
        Bytes bytes = patternBytes(length);
        std::string text = base64Encode(bytes);
        // 189 bytes give 252 characters, 190 and 191 give 256, and 300 give 400, so the texts lie
        // on both sides of what eight bits can count.
        EXPECT_EQ(text.size(), 4 * ((length + 2) / 3)) << length;
        // A second encoder is the reference here, since a round trip alone would not notice an
        // encoder and decoder that share the same mistake.
        EXPECT_EQ(text, foundation::Data(bytes).base64EncodedString()) << length;
        Bytes out;
        EXPECT_EQ(base64Decode(text, out), static_cast<ptrdiff_t>(length)) << length;
        EXPECT_EQ(out, bytes) << length;
    }
}

TEST(Base64Tests, MalformedInputIsRejected) {
    struct Case {
        std::string text;
        ptrdiff_t result;
    };
    // Length is judged first, then characters, then the bits under the padding. In "Zh==" the h is
    // 33, binary 100001, and its low four bits belong to no byte, so they must be zero, as in g,
    // which is 32. In "Zm9=" the 9 is 61, whose low two bits are 01, where 8 is 60 and would pass.
    const Case cases[] = {
        {"Zg=", OV_CODEC_WRONG_LENGTH}, // truncated: the old decoder read a fourth character
        {"Zm9vY", OV_CODEC_WRONG_LENGTH},
        {"Zm9vYmF", OV_CODEC_WRONG_LENGTH},
        {"Z", OV_CODEC_WRONG_LENGTH},
        {"Zm9v!A==", OV_CODEC_INVALID_CHARACTER},
        {"Zm 9", OV_CODEC_INVALID_CHARACTER},
        {"Zm9\xC3", OV_CODEC_INVALID_CHARACTER},
        {std::string("Zm\0v", 4), OV_CODEC_INVALID_CHARACTER},
        {"Z===", OV_CODEC_INVALID_CHARACTER},
        {"====", OV_CODEC_INVALID_CHARACTER},
        {"=Zm9", OV_CODEC_INVALID_CHARACTER},
        {"Zm=v", OV_CODEC_INVALID_CHARACTER},
        {"Zg==Zm9v", OV_CODEC_INVALID_CHARACTER}, // padding before the last group
        {"Zh==", OV_CODEC_INVALID_SEQUENCE},      // padding over set bits
        {"Zm9=", OV_CODEC_INVALID_SEQUENCE},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(base64Decode(c.text, out), c.result) << c.text;
    }
    Bytes two(2);
    EXPECT_EQ(ov_brannox_utils_base64_decode(two.data(), two.size(), "Zm9v", 4), OV_CODEC_OUTPUT_TOO_SMALL);
    // The capacity is compared with the decoded size after padding: "Zm8=" fits in 2 bytes,
    // although four characters can hold 3.
    EXPECT_EQ(ov_brannox_utils_base64_decode(two.data(), two.size(), "Zm8=", 4), 2);
    EXPECT_EQ(ov_brannox_utils_base64_decode(two.data(), two.size(), nullptr, 4), OV_CODEC_NULL_ARGUMENT);
    EXPECT_EQ(ov_brannox_utils_base64_decode(nullptr, 0, nullptr, 0), 0);

    std::string text(7, '?');
    Bytes six = patternBytes(6);
    // Six bytes need 8 characters and the buffer has 7.
    EXPECT_EQ(ov_brannox_utils_base64_encode(text.data(), text.size(), six.data(), six.size()),
              OV_CODEC_OUTPUT_TOO_SMALL);
    EXPECT_EQ(ov_brannox_utils_base64_encode(nullptr, 8, six.data(), six.size()), OV_CODEC_NULL_ARGUMENT);
}

TEST(MixedBaseTests, DecodesBase64HeadAndBase85Tail) {
    Bytes bytes = patternBytes(23);
    // The first 3 bytes become 4 base64 characters and the other 20 become 25 base85 characters,
    // 29 in all.
    std::string name =
        base64Encode(Bytes(bytes.begin(), bytes.begin() + 3)) + base85Encode(Bytes(bytes.begin() + 3, bytes.end()));
    ASSERT_EQ(name.size(), 29u);
    Bytes out(23);
    EXPECT_EQ(ov_mixed_base_decode(out.data(), out.size(), name.data(), name.size()), 23);
    EXPECT_EQ(out, bytes);

    // Other lengths: the head alone, and tails of 1 to 75 bytes' groups.
    for (std::size_t groups : {0u, 1u, 2u, 15u}) {
        // The sizes are 3, 7, 11 and 63 bytes, in texts of 4, 9, 14 and 79 characters. With no
        // groups the tail is empty and the head decodes by itself.
        Bytes in = patternBytes(3 + 4 * groups);
        std::string text =
            base64Encode(Bytes(in.begin(), in.begin() + 3)) + base85Encode(Bytes(in.begin() + 3, in.end()));
        Bytes decoded(in.size());
        EXPECT_EQ(ov_mixed_base_decode(decoded.data(), decoded.size(), text.data(), text.size()),
                  static_cast<ptrdiff_t>(in.size()));
        EXPECT_EQ(decoded, in) << groups;
    }
}

TEST(MixedBaseTests, MalformedInputIsRejected) {
    Bytes bytes = patternBytes(23);
    const std::string head = base64Encode(Bytes(bytes.begin(), bytes.begin() + 3));
    const std::string tail = base85Encode(Bytes(bytes.begin() + 3, bytes.end()));
    struct Case {
        std::string text;
        ptrdiff_t result;
    };
    // The tail must be whole groups of five, and the head must yield three full bytes. "Zg==" is
    // good base64 by itself but stands for one byte, so its padding counts as a bad character
    // here. The last two cases replace characters without changing the length of 29, so the length
    // check cannot be what rejects them.
    const Case cases[] = {
        {"", OV_CODEC_WRONG_LENGTH},
        {head.substr(0, 3), OV_CODEC_WRONG_LENGTH},
        {head + tail.substr(0, 24), OV_CODEC_WRONG_LENGTH}, // truncated tail
        {head + tail + "0", OV_CODEC_WRONG_LENGTH},         // oversized tail
        {head + "00", OV_CODEC_WRONG_LENGTH},
        {"Zg==" + tail, OV_CODEC_INVALID_CHARACTER}, // padding in the head
        {"Zm!v" + tail, OV_CODEC_INVALID_CHARACTER},
        {head + " " + tail.substr(1), OV_CODEC_INVALID_CHARACTER},
        {head + "~~~~~" + tail.substr(5), OV_CODEC_INVALID_SEQUENCE},
    };
    for (const auto& c : cases) {
        // 32 bytes are more than the 23 a good name needs, so a small buffer is not the cause of a
        // failure here.
        Bytes out(32);
        testing::internal::CaptureStdout();
        ptrdiff_t result = ov_mixed_base_decode(out.data(), out.size(), c.text.data(), c.text.size());
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.text;
    }
    std::string name = head + tail;
    Bytes out(22);
    EXPECT_EQ(ov_mixed_base_decode(out.data(), out.size(), name.data(), name.size()), OV_CODEC_OUTPUT_TOO_SMALL);
    // The head alone needs 3 bytes, so a capacity of 2 is refused as well.
    EXPECT_EQ(ov_mixed_base_decode(out.data(), 2, head.data(), head.size()), OV_CODEC_OUTPUT_TOO_SMALL);
    Bytes room(23);
    EXPECT_EQ(ov_mixed_base_decode(room.data(), room.size(), nullptr, 29), OV_CODEC_NULL_ARGUMENT);
}

} // namespace
