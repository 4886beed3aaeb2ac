#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A 128-bit universally unique identifier (RFC 4122), a value type usable as
// a key of ordered and unordered containers.
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new random (version 4) identifier from the kernel's random source.
    static UUID create();
    // Parses the hyphenated 8-4-4-4-12 hexadecimal form, either case;
    // nullopt for anything else.
    static std::optional<UUID> fromString(std::string_view text);

    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    const Bytes& bytes() const { return bytes_; }
    // Upper-case hyphenated form: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    std::size_t hash() const;

    bool operator==(const UUID& other) const = default;
    auto operator<=>(const UUID& other) const = default;

private:
    Bytes bytes_;
};

} // namespace foundation

template <>
struct std::hash<foundation::UUID> {
    std::size_t operator()(const foundation::UUID& uuid) const noexcept { return uuid.hash(); }
};
