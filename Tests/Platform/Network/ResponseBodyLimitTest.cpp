// The body limit's reading of Content-Length and its counting across the
// responses of one task, beyond the hostile-server cases.

#include "Platform/Network/ResponseBodyLimit.h"

#include <gtest/gtest.h>

using namespace net;

namespace {

// Without a maximum the request leaves the limit to the default passed to ResponseBodyLimit.
URLRequest request(const std::string& method, std::optional<std::int64_t> maximum = std::nullopt) {
    URLRequest result(*URL::fromString("http://edit.orvane.example/maps/1"));
    result.setHTTPMethod(method);
    result.setMaximumResponseBodyLength(maximum);
    return result;
}

TEST(ResponseBodyLimitTest, ReadsTheDeclaredLength) {
    struct Case {
        std::optional<std::string> field;
        std::optional<std::int64_t> length; // nullopt: not a length
    };
    // A missing field reads as -1, length unknown, while a malformed one gives no value. Repeated
    // lengths count as one if they agree, so "120, 120" is 120 but "120, 121" is refused. The
    // twenty nines do not fit in 64 bits.
    const Case cases[] = {
        {std::nullopt, -1},
        {"0", 0},
        {"120", 120},
        {"120, 120", 120},
        {"120,120", 120},
        {"120, 121", {}},
        {"-5", {}},
        {"", {}},
        {"12 0", {}},
        {"120 ", {}},
        {"0x10", {}},
        {"+5", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.value_or("(none)"));
        std::map<std::string, std::string> fields;
        if (c.field) fields["Content-Length"] = *c.field;
        const HTTPURLResponse response(*URL::fromString("http://edit.orvane.example/"), 200, fields);
        EXPECT_EQ(ResponseBodyLimit::declaredLength(response), c.length);
    }
}

TEST(ResponseBodyLimitTest, ADeclaredLengthPastTheMaximumIsRefusedExceptForHEAD) {
    // The request's own maximum of 100 wins over the default of 1000.
    const ResponseBodyLimit limit(request("GET", 100), 1000);
    EXPECT_EQ(limit.maximum(), 100);
    // An undeclared length is let through here; only counting with `take` can then stop the body.
    EXPECT_TRUE(limit.admits(request("GET"), -1));
    EXPECT_TRUE(limit.admits(request("GET"), 100));
    EXPECT_FALSE(limit.admits(request("GET"), 101));
    // A HEAD response declares a length but carries no body, so its size does not matter.
    EXPECT_TRUE(limit.admits(request("HEAD"), 1'000'000));
    EXPECT_EQ(ResponseBodyLimit(request("GET"), 1000).maximum(), 1000);
}

TEST(ResponseBodyLimitTest, EachResponseCountsItsOwnBody) {
    ResponseBodyLimit limit(request("GET", 10), 1000);
    EXPECT_TRUE(limit.take(6));
    EXPECT_TRUE(limit.take(4));
    // 6 + 4 reaches the maximum of 10 exactly, which is allowed; one more byte is not. After
    // `restart` the full 10 are available again.
    EXPECT_FALSE(limit.take(1));
    limit.restart();
    EXPECT_TRUE(limit.take(10));
}

} // namespace
