#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// UTF-8 text with styled ranges. Runs are measured in bytes of the text,
// sorted, never overlapping, never empty, and only cover styled text; two
// adjacent runs always differ in their attributes, so equal strings compare
// equal however they were built.
class AttributedString {
public:
    struct Attributes {
        bool bold = false;
        bool italic = false;
        std::optional<std::string> link;

        bool isPlain() const { return !bold && !italic && !link; }
        bool operator==(const Attributes& other) const = default;
    };

    struct Run {
        std::size_t start = 0;
        std::size_t length = 0;
        Attributes attributes;

        bool operator==(const Run& other) const = default;
    };

    AttributedString() = default;
    // Plain text, without attributes.
    explicit AttributedString(std::string plain) : string_(std::move(plain)) {}

    const std::string& string() const { return string_; }
    const std::vector<Run>& runs() const { return runs_; }

    void append(std::string_view text);
    void append(std::string_view text, const Attributes& attributes);

    bool operator==(const AttributedString& other) const = default;

private:
    std::string string_;
    std::vector<Run> runs_;
};

} // namespace foundation
