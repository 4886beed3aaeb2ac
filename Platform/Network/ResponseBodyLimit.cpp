/*
 * Enforces a maximum body length in two stages: a declared length is parsed and checked against it
 * first, then the bytes that arrive are counted. The request's own maximum takes precedence over
 * the session's.
 */
#include "Platform/Network/ResponseBodyLimit.h"

#include <charconv>
#include <string_view>

namespace net {

ResponseBodyLimit::ResponseBodyLimit(const URLRequest& request, std::int64_t sessionMaximum)
    : maximum_(request.maximumResponseBodyLength().value_or(sessionMaximum)) {}

std::optional<std::int64_t> ResponseBodyLimit::declaredLength(const HTTPURLResponse& response) {
    auto text = response.valueForHTTPHeaderField("Content-Length");
    if (!text) return -1;
    std::optional<std::int64_t> length;
    std::string_view rest = *text;
    // Repeated fields arrive joined with ", ".
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The minus sign needs its own test because from_chars accepts it. The end test rejects
        // trailing characters, as in "12x".
        if (item.empty() || item.front() == '-' || ec != std::errc() || end != item.data() + item.size())
            return std::nullopt;
        // Repeats must agree: "5, 5" gives 5, while "5, 6" gives nullopt.
        if (length && *length != value) return std::nullopt;
        length = value;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return length;
}

bool ResponseBodyLimit::admits(const URLRequest& request, std::int64_t declared) const {
    return declared <= maximum_ || request.httpMethod() == "HEAD";
}

bool ResponseBodyLimit::take(std::size_t length) {
    received_ += static_cast<std::int64_t>(length);
    // Reaching the maximum exactly is allowed: with a maximum of 10, chunks of 6 and 4 pass and
    // one more byte fails.
    return received_ <= maximum_;
}

} // namespace net
