/*
 * Makes random UUIDs, parses them from text, prints them and hashes them. Parsing and printing
 * share one test for hyphen positions, so a parsed text prints back the same apart from upper
 * case.
 */
#include "Platform/Foundation/UUID.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace foundation {

namespace {

// Where the hyphens sit in the textual form.
bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop goes
// on until the buffer is full; other errors throw.
void fillRandom(std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t count = ::getrandom(bytes, length, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        bytes += count;
        length -= static_cast<std::size_t>(count);
    }
}

} // namespace

UUID UUID::create() {
    Bytes bytes;
    fillRandom(bytes.data(), bytes.size());
    // The upper half of the byte becomes 4: 0xAB turns into 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UUID(bytes);
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        // The first digit of a pair moves up when the second arrives: for "E6" the byte is 0x0E,
        // then 0xE6. The 36 characters less 4 hyphens give 32 digits, exactly 16 bytes.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // text.size() is the index of the next character, hyphens included, so after four bytes it
        // is 8 and a hyphen goes in.
        if (isHyphenPosition(text.size())) text += '-';
        text += digits[bytes_[i] >> 4];
        text += digits[bytes_[i] & 0x0F];
    }
    return text;
}

std::size_t UUID::hash() const {
    // FNV-1a; parsed identifiers need not be random, so the bytes are mixed.
    std::uint64_t value = 14695981039346656037ull;
    for (std::uint8_t byte : bytes_) {
        value ^= byte;
        value *= 1099511628211ull;
    }
    return static_cast<std::size_t>(value);
}

} // namespace foundation
