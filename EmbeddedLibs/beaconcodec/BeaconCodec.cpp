/*
 * Converts bytes to and from base85 and base64 text and computes a one-byte checksum. The codecs
 * check lengths and null pointers before touching a buffer, then move one group at a time through
 * a 32-bit value, most significant byte first. The mixed decoder adds no arithmetic of its own: it
 * runs the base64 decoder on the first four characters and the base85 decoder on the rest.
 * Decoders stop at the first bad group, and the bytes of earlier groups stay in the output, so a
 * caller must look at the result before using the buffer.
 */
#include "EmbeddedLibs/beaconcodec/BeaconCodec.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

constexpr char kBase85Digits[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+-;<=>?@^_`{|}~";
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotADigit = -1;

// Value of each character in an alphabet, kNotADigit for the others. Built
// at compile time, so the codecs share no mutable state.
template <std::size_t N>
constexpr std::array<int, 256> decodingTable(const char (&digits)[N]) {
    std::array<int, 256> table{};
    table.fill(kNotADigit);
    // N counts the literal's terminating NUL, so the loop stops one short; otherwise NUL would
    // decode as a digit. The cast keeps characters above 127 from giving a negative index.
    for (std::size_t i = 0; i + 1 < N; ++i) table[static_cast<unsigned char>(digits[i])] = static_cast<int>(i);
    return table;
}

constexpr auto kBase85Values = decodingTable(kBase85Digits);
constexpr auto kBase64Values = decodingTable(kBase64Digits);

// Rounds up without adding to count first, so a count near the top of size_t cannot wrap. 20 bytes
// in fours give 5 groups, 6 bytes give 2.
constexpr std::size_t groupsOf(std::size_t count, std::size_t groupSize) {
    return count / groupSize + (count % groupSize != 0 ? 1 : 0);
}

// Encoded and decoded sizes are returned as ptrdiff_t with negatives reserved for errors, so no
// count may exceed this.
constexpr std::size_t kMaxResult = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Decodes one group of five base85 characters; false (with the message on
// standard output) for a bad character or a value above 2^32 - 1.
bool decodeBase85Group(const char* group, std::uint32_t& value, int& status) {
    // Needs 64 bits: five digits reach 85^5 - 1 = 4437053124, which is above 2^32 - 1 and would
    // wrap unnoticed in 32 bits.
    std::uint64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        int digit = kBase85Values[static_cast<unsigned char>(group[i])];
        if (digit == kNotADigit) {
            std::printf("invalid base85 alphabet %c\n", group[i]);
            status = OV_CODEC_INVALID_CHARACTER;
            return false;
        }
        sum = sum * 85 + static_cast<std::uint64_t>(digit);
    }
    if (sum > std::numeric_limits<std::uint32_t>::max()) {
        std::printf("invalid base85 sequence %.5s\n", group);
        status = OV_CODEC_INVALID_SEQUENCE;
        return false;
    }
    value = static_cast<std::uint32_t>(sum);
    return true;
}

} // namespace

extern "C" int ov_base85_decode(uint8_t* output, size_t outputLength, const char* input, size_t inputLength) {
    std::size_t groups = groupsOf(outputLength, 4);
    // Divides the input length instead of multiplying groups by 5, which could overflow. An
    // outputLength of 20 asks for exactly 25 characters, 16 for 20.
    if (inputLength / 5 != groups || inputLength % 5 != 0) return OV_CODEC_WRONG_LENGTH;
    if (groups > 0 && (output == nullptr || input == nullptr)) return OV_CODEC_NULL_ARGUMENT;
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint32_t value = 0;
        int status = OV_CODEC_OK;
        if (!decodeBase85Group(input + 5 * g, value, status)) return status;
        // The second condition cuts the last group short: with outputLength 6, the second group
        // stores only the top two bytes of its value.
        for (std::size_t b = 0; b < 4 && 4 * g + b < outputLength; ++b)
            output[4 * g + b] = static_cast<uint8_t>(value >> (24 - 8 * b));
    }
    return OV_CODEC_OK;
}

extern "C" ptrdiff_t ov_base85_encode(char* output, size_t outputCapacity, const uint8_t* input, size_t inputLength) {
    std::size_t groups = groupsOf(inputLength, 4);
    // Must come before the capacity test, since it keeps 5 * groups from overflowing there.
    if (groups > kMaxResult / 5) return OV_CODEC_WRONG_LENGTH;
    if (outputCapacity < 5 * groups) return OV_CODEC_OUTPUT_TOO_SMALL;
    if (groups > 0 && (output == nullptr || input == nullptr)) return OV_CODEC_NULL_ARGUMENT;
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            std::size_t at = 4 * g + b;
            value = value << 8 | (at < inputLength ? input[at] : 0u);
        }
        // Division yields the least significant digit first, so the group is filled from its end.
        // Bytes 00 00 00 56 hold 86 = 1 * 85 + 1 and become "00011".
        for (int i = 4; i >= 0; --i) {
            output[5 * g + static_cast<std::size_t>(i)] = kBase85Digits[value % 85];
            value /= 85;
        }
    }
    return static_cast<ptrdiff_t>(5 * groups);
}

extern "C" ptrdiff_t ov_brannox_utils_base64_decode(uint8_t* output, size_t outputCapacity, const char* input,
                                                    size_t inputLength) {
    if (inputLength % 4 != 0 || inputLength / 4 > kMaxResult / 3) return OV_CODEC_WRONG_LENGTH;
    if (inputLength > 0 && (output == nullptr || input == nullptr)) return OV_CODEC_NULL_ARGUMENT;
    std::size_t written = 0;
    for (std::size_t at = 0; at < inputLength; at += 4) {
        const char* group = input + at;
        bool last = at + 4 == inputLength;
        // Padding may only close the last group, as "xx==" or "xxx=".
        int padding = 0;
        // An "=" not counted here is looked up like any other character and fails as invalid,
        // which rejects padding in earlier groups and forms such as "x=x=".
        if (last && group[3] == '=') padding = group[2] == '=' ? 2 : 1;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = i < 4 - padding ? kBase64Values[static_cast<unsigned char>(group[i])] : 0;
            if (digit == kNotADigit) return OV_CODEC_INVALID_CHARACTER;
            value = value << 6 | static_cast<std::uint32_t>(digit);
        }
        // The bits that padding drops must be zero, so each text has one meaning.
        if ((padding == 1 && (value & 0xFF) != 0) || (padding == 2 && (value & 0xFFFF) != 0))
            return OV_CODEC_INVALID_SEQUENCE;
        // "TQ==" gives the value 0x4D0000 and one byte, 0x4D; "TR==" gives 0x4D1000, whose low 16
        // bits are not zero, and has already been refused.
        std::size_t bytes = 3 - static_cast<std::size_t>(padding);
        // The subtraction cannot wrap because written never passes outputCapacity. Capacity is
        // tested per group, as the padding that sets the final size is known only at the last one.
        if (outputCapacity - written < bytes) return OV_CODEC_OUTPUT_TOO_SMALL;
        for (std::size_t b = 0; b < bytes; ++b) output[written++] = static_cast<uint8_t>(value >> (16 - 8 * b));
    }
    return static_cast<ptrdiff_t>(written);
}

extern "C" ptrdiff_t ov_brannox_utils_base64_encode(char* output, size_t outputCapacity, const uint8_t* input,
                                                    size_t inputLength) {
    std::size_t groups = groupsOf(inputLength, 3);
    if (groups > kMaxResult / 4) return OV_CODEC_WRONG_LENGTH;
    if (outputCapacity < 4 * groups) return OV_CODEC_OUTPUT_TOO_SMALL;
    if (groups > 0 && (output == nullptr || input == nullptr)) return OV_CODEC_NULL_ARGUMENT;
    for (std::size_t g = 0; g < groups; ++g) {
        std::size_t at = 3 * g;
        std::size_t bytes = inputLength - at < 3 ? inputLength - at : 3;
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < 3; ++b) value = value << 8 | (b < bytes ? input[at + b] : 0u);
        char* group = output + 4 * g;
        // n input bytes fill n + 1 characters and the rest become "=". The single byte 0x4D gives
        // "TQ==".
        for (std::size_t i = 0; i < 4; ++i) group[i] = i <= bytes ? kBase64Digits[(value >> (18 - 6 * i)) & 0x3F] : '=';
    }
    return static_cast<ptrdiff_t>(4 * groups);
}

extern "C" ptrdiff_t ov_mixed_base_decode(uint8_t* output, size_t outputCapacity, const char* input,
                                          size_t inputLength) {
    if (inputLength < 4) return OV_CODEC_WRONG_LENGTH;
    std::size_t rest = inputLength - 4;
    if (rest % 5 != 0) return OV_CODEC_WRONG_LENGTH;
    std::size_t restBytes = rest / 5 * 4;
    // Testing for 3 first keeps outputCapacity - 3 from wrapping.
    if (outputCapacity < 3 || outputCapacity - 3 < restBytes) return OV_CODEC_OUTPUT_TOO_SMALL;
    if (output == nullptr || input == nullptr) return OV_CODEC_NULL_ARGUMENT;
    // A capacity of 3 confines the head to its own bytes, so the base85 part can start at output +
    // 3.
    ptrdiff_t head = ov_brannox_utils_base64_decode(output, 3, input, 4);
    if (head < 0) return head;
    if (head != 3) return OV_CODEC_INVALID_CHARACTER; // padding has no place in the head
    // restBytes is a multiple of 4 taken from rest, so the exact length match that
    // ov_base85_decode demands holds. For 29 characters that is 25 in and 20 out; for 4 characters
    // it is zero groups and succeeds.
    int status = ov_base85_decode(output + 3, restBytes, input + 4, rest);
    if (status != OV_CODEC_OK) return status;
    return static_cast<ptrdiff_t>(3 + restBytes);
}

extern "C" uint8_t ov_cksum(const uint8_t* bytes, size_t count) {
    uint8_t first = 0;
    uint8_t second = 0;
    for (std::size_t i = 0; bytes != nullptr && i < count; ++i) {
        // The inner cast wraps the sum at 256 before the modulo, and this affects the result: 14 +
        // 250 = 264 wraps to 8, whereas 264 % 15 would be 9. Encoder and decoder must agree on it.
        first = static_cast<uint8_t>(static_cast<uint8_t>(first + bytes[i]) % 15);
        second = static_cast<uint8_t>((second + first) % 15);
    }
    // Both sums stay within 0 to 14, so each fits a half byte. Bytes 1, 2 leave first = 3 and
    // second = 4, giving 0x43. A null pointer or zero count gives 0.
    return static_cast<uint8_t>(second * 16 + first);
}
