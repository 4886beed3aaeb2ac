// libFuzzer target for the reader of the collector's answer to a token
// exchange: a token it reads becomes the Authorization header of every
// upload ("Bearer " and the token), so it must be a header value that
// cannot end the header line or start another: visible ASCII only.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/TokenExchangeReplyFuzz -max_total_time=60 build/fuzz/corpus/TokenExchangeReply
//       Tests/Fuzz/corpus/TokenExchangeReply

#include "Classes/Analytics/Collector/OVDAnalyticsServiceKeen.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using fuzzing::check;

ORVANE_FUZZ_TARGET(TokenExchangeReply) {
    const auto reply = fuzzing::jsonOf(data, size);
    if (!reply || !reply->is_object()) return 0;
    const auto token = OVDAnalyticsServiceKeen::accessTokenFromReply(*reply);
    if (!token) return 0;
    check(!token->empty(), "a token is not empty");
    check(std::all_of(token->begin(), token->end(), [](char c) { return c > ' ' && c < '\x7f'; }),
          "a token is visible ASCII");
    const auto given = reply->find("access_token");
    check(given != reply->end() && *given == *token, "the token is the answer's access_token");
    return 0;
}
