#pragma once

// The codecs of the beacons' encoded local names: base85 (RFC 1924 digits),
// base64 (RFC 4648), a mixed base of the two and a one-byte checksum.
// Plain C functions; the caller supplies every buffer together with its
// length, and no function reads or writes outside the lengths it is given.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Results of the codecs: OV_CODEC_OK (0) or a byte count on success, one of
// the negative values on failure.
enum {
    OV_CODEC_OK = 0,
    OV_CODEC_INVALID_CHARACTER = -1, // a character outside the alphabet, or misplaced padding
    OV_CODEC_INVALID_SEQUENCE = -2,  // a base85 group above 2^32 - 1, or base64 padding over set bits
    OV_CODEC_WRONG_LENGTH = -3,      // the input is too short or too long for what it must give
    OV_CODEC_OUTPUT_TOO_SMALL = -4,  // the output buffer cannot hold the result
    OV_CODEC_NULL_ARGUMENT = -5,     // a buffer is missing where a length asks for one
};

// Decodes exactly ceil(outputLength / 4) groups of five base85 characters,
// most significant digit first, into outputLength bytes (the last group gives
// only its first outputLength mod 4 bytes when that is not 0). inputLength
// must be exactly 5 * ceil(outputLength / 4). Returns OV_CODEC_OK, or a
// negative result; a bad character or group is also reported on standard
// output ("invalid base85 alphabet %c", "invalid base85 sequence %.5s"), and
// the bytes of the groups before it are left written.
int ov_base85_decode(uint8_t* output, size_t outputLength, const char* input, size_t inputLength);

// The inverse of ov_base85_decode: inputLength bytes as 5 * ceil(inputLength / 4)
// characters (a short last group is padded with zero bytes). Returns the
// number of characters written (no terminating NUL), or a negative result.
ptrdiff_t ov_base85_encode(char* output, size_t outputCapacity, const uint8_t* input, size_t inputLength);

// Decodes base64 with "=" padding in its last group. inputLength must be a
// multiple of 4. Returns the number of bytes written (3 per group, fewer for
// a padded last group), or a negative result.
ptrdiff_t ov_brannox_utils_base64_decode(uint8_t* output, size_t outputCapacity, const char* input, size_t inputLength);

// Encodes inputLength bytes as 4 * ceil(inputLength / 3) base64 characters,
// padding the last group with "=". Returns the number of characters written
// (no terminating NUL), or a negative result.
ptrdiff_t ov_brannox_utils_base64_encode(char* output, size_t outputCapacity, const uint8_t* input, size_t inputLength);

// Decodes the first 4 characters as base64 into 3 bytes (no padding allowed)
// and the remaining characters as base85 into the next
// (inputLength - 4) * 4 / 5 bytes; the remaining count must be a multiple
// of 5. A 29-character name gives 3 + 20 bytes. Returns the number of bytes
// written, or a negative result.
ptrdiff_t ov_mixed_base_decode(uint8_t* output, size_t outputCapacity, const char* input, size_t inputLength);

// The checksum of the encoded names: two sums modulo 15, second * 16 + first.
uint8_t ov_cksum(const uint8_t* bytes, size_t count);

#ifdef __cplusplus
}
#endif
