// The cache policy's rules that the loopback session tests do not reach:
// other methods than GET, a session without a cache, entries without
// validators, and what a 304 changes in the entry it confirms.

#include "Platform/Network/URLCachePolicy.h"

#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace net;
using foundation::Data;
using foundation::Date;
using testsupport::TemporaryDirectory;

namespace {

// Stored entries and requests share this one URL, so a lookup cannot miss because of the address.
const std::string kURL = "http://edit.orvane.example/maps/1";
// Seconds. The tests pass the current time in as an offset from this, so none of them has to wait
// for an entry to age.
constexpr double kStoredAt = 1'750'000'000;

URLRequest request(const std::string& method, URLRequestCachePolicy policy) {
    URLRequest result(*URL::fromString(kURL));
    result.setHTTPMethod(method);
    result.setCachePolicy(policy);
    return result;
}

// The status is 200 and the body 11 bytes long, the number that the Content-Length in the refresh
// test has to match.
CachedURLResponse entry(std::map<std::string, std::string> headers) {
    return {std::make_shared<const HTTPURLResponse>(*URL::fromString(kURL), 200, std::move(headers)),
            Data::fromString("cached body"), Date(kStoredAt)};
}

TEST(URLCachePolicyTest, DecidesWhatEachRequestMakesOfTheCache) {
    using P = URLRequestCachePolicy;
    using Action = URLCachePolicy::Decision::Action;
    // Decisions are made one second after storing: an age of 1 is within max-age=60 but past
    // max-age=0.
    const std::map<std::string, std::string> fresh = {{"Cache-Control", "max-age=60"}, {"ETag", "\"v1\""}};
    const std::map<std::string, std::string> staleWithoutValidators = {{"Cache-Control", "max-age=0"}};
    struct Case {
        const char* name;
        bool hasCache;
        std::optional<std::map<std::string, std::string>> stored; // the entry's fields; nullopt: no entry
        const char* method;
        P policy;
        Action action;
        // Whether the decision carries a conditional request, which goes with Action::Load only.
        bool revalidates;
    };
    const Case cases[] = {
        {"a POST never reads the cache", true, fresh, "POST", P::ReturnCacheDataDontLoad, Action::Load, false},
        {"a HEAD never reads the cache", true, fresh, "HEAD", P::ReturnCacheDataElseLoad, Action::Load, false},
        {"a fresh entry answers", true, fresh, "GET", P::UseProtocolCachePolicy, Action::Serve, false},
        {"a stale entry without validators is loaded afresh", true, staleWithoutValidators, "GET",
         P::UseProtocolCachePolicy, Action::Load, false},
        {"revalidating an entry without validators loads afresh", true, staleWithoutValidators, "GET",
         P::ReloadRevalidatingCacheData, Action::Load, false},
        {"revalidating an entry with validators", true, fresh, "GET", P::ReloadRevalidatingCacheData, Action::Load,
         true},
        {"cache only, without a cache", false, std::nullopt, "GET", P::ReturnCacheDataDontLoad, Action::Fail, false},
        {"cache first, without a cache", false, std::nullopt, "GET", P::ReturnCacheDataElseLoad, Action::Load, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        // The disk capacity is 0, so entries live in memory. A null pointer stands for a session
        // without a cache.
        auto cache = c.hasCache ? std::make_shared<URLCache>(100'000, 0, directory.path()) : nullptr;
        // Stored under GET even for the POST and HEAD cases, so that these load because of their
        // method and not because the entry is missing. Cases without a cache must leave `stored`
        // empty, or this would go through a null pointer.
        if (c.stored) cache->storeCachedResponse(entry(*c.stored), request("GET", P::UseProtocolCachePolicy));
        const URLCachePolicy policy(cache);

        auto decision = policy.decide(request(c.method, c.policy), Date(kStoredAt + 1));
        EXPECT_EQ(decision.action, c.action);
        // The entry is handed out in two situations: to answer the request, or to be confirmed by
        // the server. A plain load or a failure comes without one.
        EXPECT_EQ(decision.cached.has_value(), c.action == Action::Serve || c.revalidates);
        // Fatal, because the next check reads through the optional.
        ASSERT_EQ(decision.revalidation.has_value(), c.revalidates);
        if (c.revalidates) {
            EXPECT_EQ(decision.revalidation->valueForHTTPHeaderField("If-None-Match"), "\"v1\"");
        }
    }
}

TEST(URLCachePolicyTest, ANotModifiedAnswerRefreshesTheEntryButKeepsItsBodyAndLength) {
    TemporaryDirectory directory;
    auto cache = std::make_shared<URLCache>(100'000, 0, directory.path());
    const URLCachePolicy policy(cache);
    const auto sent = request("GET", URLRequestCachePolicy::UseProtocolCachePolicy);
    // Stale from the start and never put into the cache, so the entry found there at the end can
    // only have been written by `refresh`.
    const auto cached = entry({{"Cache-Control", "max-age=0"}, {"ETag", "\"v1\""}, {"Content-Length", "11"}});
    const HTTPURLResponse notModified(*URL::fromString(kURL), 304,
                                      {{"Cache-Control", "max-age=60"}, {"Content-Length", "0"}});

    auto refreshed = policy.refresh(sent, cached, notModified, Date(kStoredAt + 30));
    // The 304 confirms the stored response and does not replace its status.
    EXPECT_EQ(refreshed.response->statusCode(), 200);
    EXPECT_EQ(refreshed.response->valueForHTTPHeaderField("Cache-Control"), "max-age=60");
    EXPECT_EQ(refreshed.response->valueForHTTPHeaderField("ETag"), "\"v1\"");
    // The 304's "0" describes its own empty body. Taking it over would contradict the 11 bytes
    // kept in the entry.
    EXPECT_EQ(refreshed.response->valueForHTTPHeaderField("Content-Length"), "11");
    EXPECT_EQ(refreshed.data.toString(), "cached body");
    // The age counts from the confirmation again: with the new max-age=60 the entry is fresh until
    // 90 seconds after it was first stored, not 60.
    EXPECT_EQ(refreshed.storedAt, Date(kStoredAt + 30));
    auto stored = cache->cachedResponseForRequest(sent);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->response->allHeaderFields(), refreshed.response->allHeaderFields());
}

} // namespace
