/*
 * Runs the event client against a local HTTP server on which a collector endpoint answers. Events
 * pass through addEvent, which checks them and queues them in a file, and an upload posts what is
 * queued grouped by collection, then deletes events according to the answer. A failed upload
 * leaves its events queued with one more attempt counted, up to a limit. Finished blocks and
 * authentication requests arrive on the main thread, whose run loop the tests turn with runUntil
 * until the block has run.
 */
#include "Classes/Analytics/Collector/KeenClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

using foundation::JSON;
using foundation::RunLoop;

namespace {

// Counts the authentication requests and answers each by installing a
// fresh token.
class Reauthenticator : public KeenBrokerAuthenticationDelegate {
public:
    Reauthenticator(samples::AnalyticsCollectorEndpoint& collector, KeenClientConfigPtr config)
        : collector_(collector), config_(std::move(config)) {}
    void authenticateSessionWithCompletionHandler(std::function<void(foundation::ErrorPtr)> completion) override {
        onMainThread = RunLoop::isMainThread();
        ++calls;
        // Writes to the same config object the client was given, and does so before completion,
        // which reports success by passing no error.
        config_->setWriteKey("Bearer " + collector_.issueToken("venue-1"));
        completion(nullptr);
    }
    int calls = 0;
    bool onMainThread = false;

private:
    samples::AnalyticsCollectorEndpoint& collector_;
    KeenClientConfigPtr config_;
};

// The order of the members matters: collector takes server and client takes a file in directory,
// so those have to be constructed first and are destroyed later.
class AnalyticsEventClient : public ::testing::Test {
protected:
    void SetUp() override {
        config->setWriteKey("Bearer " + collector.issueToken("venue-1"));
        config->setOrvaneBrokerURL(collector.baseURL() + samples::AnalyticsCollectorEndpoint::kCollectPath);
        client->setConfig(config);
        client->setMaxEventUploadAttempts(5);
    }

    JSON message(const std::string& collection, const std::string& label) {
        return {{"context", {{"timestamp", "2025-06-15T15:06:40Z"}}},
                {"payload", {{"label", label}}},
                {"schema", "s"},
                {"collection", collection}};
    }
    // Uploads and waits for the finished block.
    void upload() {
        bool finished = false;
        client->uploadWithFinishedBlock([&] {
            EXPECT_TRUE(RunLoop::isMainThread());
            finished = true;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished; }));
    }

    foundation::ManualClock::Scope clock;
    testsupport::TemporaryDirectory directory;
    testsupport::TestHTTPServer server;
    samples::AnalyticsCollectorEndpoint collector{server};
    KeenClientConfigPtr config = KeenClientConfig::make("project", "placeholder", "read");
    std::shared_ptr<KeenClient> client = std::make_shared<KeenClient>(directory.file("events.sqlite"));
};

TEST_F(AnalyticsEventClient, UploadsTheBulkFormatToTheCollectURLAndDeletesWhatWasAccepted) {
    // Global properties end up in the uploaded event next to its own keys. The keen object is
    // merged, not replaced: the checks further down find both the addons given here and a
    // timestamp that the test did not supply.
    client->setGlobalProperties({{"keen", {{"addons", JSON::array({{{"name", "x"}}})}}}, {"shared", 1}});
    ASSERT_TRUE(client->addEvent(message("lifecycle", "a"), "lifecycle"));
    ASSERT_TRUE(client->addEvent(message("maps", "b"), "maps"));
    ASSERT_TRUE(client->addEvent(message("lifecycle", "c"), "lifecycle"));
    upload();

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, samples::AnalyticsCollectorEndpoint::kCollectPath);
    EXPECT_EQ(request.headers.at("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(request.headers.at("Content-Type"), "application/json");
    EXPECT_EQ(request.headers.at("Accept"), "application/json");
    EXPECT_EQ(request.headers.at("Keen-Sdk"), "ios-3.7.0");
    EXPECT_EQ(request.headers.at("Authorization"), *config->writeKey());
    auto body = foundation::parseJSON(request.body);
    ASSERT_TRUE(body);
    // Two collections make two arrays in one request, and the order within a collection is kept,
    // so index 1 of lifecycle is c, the third event added.
    ASSERT_EQ((*body)["lifecycle"].size(), 2u);
    EXPECT_EQ((*body)["lifecycle"][1]["payload"]["label"], "c");
    const auto& stored = (*body)["maps"][0];
    EXPECT_EQ(stored["shared"], 1);
    EXPECT_EQ(stored["keen"]["addons"][0]["name"], "x");
    EXPECT_TRUE(stored["keen"].contains("timestamp"));
    EXPECT_EQ(collector.events().size(), 3u);
    EXPECT_TRUE(collector.violations().empty());
    EXPECT_EQ(client->queuedEventCount(), 0u);
}

TEST_F(AnalyticsEventClient, PerEventResultsDeleteTheAcceptedAndTheHopelessOnly) {
    // Replaces the collector's own answer for this path. Results are matched to events by
    // position: the first was accepted and the second has an invalid name that no retry can cure,
    // so both go, while the third failed for a passing reason and stays queued.
    server.on("POST", samples::AnalyticsCollectorEndpoint::kCollectPath, [](const testsupport::RecordedRequest&) {
        testsupport::Reply reply;
        reply.body = JSON{{"maps",
                           {{{"success", true}},
                            {{"success", false}, {"error", {{"name", "InvalidPropertyNameError"}}}},
                            {{"success", false}, {"error", {{"name", "ServiceUnavailable"}}}}}}}
                         .dump();
        return reply;
    });
    for (const char* label : {"accepted", "hopeless", "later"}) client->addEvent(message("maps", label), "maps");
    upload();
    auto left = client->queuedEvents();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["payload"]["label"], "later");
}

// An event queued before each case's answers, then uploads until it is
// delivered or no longer offered.
TEST_F(AnalyticsEventClient, FailedUploadsKeepTheirEventsUntilTheAttemptsAreSpent) {
    struct Case {
        const char* name;
        int status;            // 0: no answer (offline)
        int failures;          // uploads that fail in a row
        bool delegate;         // an authentication delegate is set
        std::size_t delivered; // events the collector has in the end
        int reauthentications;
    };
    const Case cases[] = {
        {"server error", 500, 1, false, 1, 0},
        {"unavailable three times", 503, 3, false, 1, 0},
        {"too many requests", 429, 2, false, 1, 0},
        {"offline", 0, 1, false, 1, 0},
        {"refused, re-authenticated", 401, 1, true, 1, 1},
        {"refused without a delegate", 401, 1, false, 1, 0},
        {"unavailable five times", 503, 5, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->deleteAllQueuedEvents();
        std::shared_ptr<Reauthenticator> delegate;
        if (c.delegate) delegate = std::make_shared<Reauthenticator>(collector, config);
        // Set in each case, also to null, so that a delegate from an earlier case is not left in
        // place.
        config->setAuthenticationDelegate(delegate);
        const auto before = collector.events().size();
        ASSERT_TRUE(client->addEvent(message("maps", c.name), "maps"));
        // Each failure adds one attempt, so after three 503 answers the event stands at 3 and the
        // upload after the loop delivers it. After five it has reached the limit of 5 from SetUp:
        // that last upload delivers nothing, and the event is gone from the queue.
        for (int attempt = 1; attempt <= c.failures; ++attempt) {
            collector.failNext(c.status);
            upload();
            EXPECT_EQ(client->queuedAttempts(), std::vector<int>{attempt});
        }
        upload();
        EXPECT_EQ(collector.events().size() - before, c.delivered);
        EXPECT_EQ(client->queuedEventCount(), 0u);
        if (delegate) {
            EXPECT_EQ(delegate->calls, c.reauthentications);
            EXPECT_TRUE(delegate->onMainThread);
        }
    }
}

TEST_F(AnalyticsEventClient, RefusesEventsThatBreakTheRulesAndStoresNothingOfThem) {
    const std::string longName(257, 'n');
    // Each row breaks one rule: a reserved or empty collection name, an empty event, a keen value
    // that is no object, then property names and texts. Names are checked in nested objects and in
    // objects inside arrays as well. The lengths sit one past the limit, 257 for a name and 10001
    // for a text.
    const std::pair<const char*, JSON> refused[] = {
        {"$collection", message("x", "a")},
        {"", message("x", "a")},
        {"maps", JSON::object()},
        {"maps", {{"keen", "not an object"}}},
        {"maps", {{"a.b", 1}}},
        {"maps", {{"nested", {{"$reserved", 1}}}}},
        {"maps", {{longName, 1}}},
        {"maps", {{"text", std::string(10001, 'x')}}},
        {"maps", {{"list", JSON::array({{{"bad.name", 1}}})}}},
    };
    for (const auto& [collection, event] : refused) {
        foundation::ErrorPtr error;
        EXPECT_FALSE(client->addEvent(event, collection, &error)) << collection << " " << event.dump().substr(0, 40);
        EXPECT_TRUE(error);
    }
    EXPECT_FALSE(client->addEvent(message("m", "a"), std::string(65, 'c')));
    EXPECT_EQ(client->queuedEventCount(), 0u);
    // The longest allowed values, one below the refused ones: 64 for a collection, 256 for a
    // property name and 10000 for a text.
    EXPECT_TRUE(client->addEvent(message("m", "a"), std::string(64, 'c')));
    EXPECT_TRUE(client->addEvent({{"text", std::string(10000, 'x')}, {std::string(256, 'n'), 1}}, "maps"));
    EXPECT_EQ(client->queuedEventCount(), 2u);
}

TEST_F(AnalyticsEventClient, AnUploadWithNothingQueuedStillFinishes) {
    // The helper fails unless the finished block runs, so this shows that it is called even though
    // no request is sent.
    upload();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(AnalyticsEventClientConfig, ChecksItsArgumentsInOrder) {
    EXPECT_FALSE(KeenClientConfig::make(std::nullopt, "w", "r"));
    EXPECT_FALSE(KeenClientConfig::make("", "w", "r"));
    EXPECT_FALSE(KeenClientConfig::make("p", "", "r"));
    EXPECT_FALSE(KeenClientConfig::make("p", "w", ""));
    EXPECT_FALSE(KeenClientConfig::make("p", "w", "r", ""));
    auto config = KeenClientConfig::make("p", std::nullopt, std::nullopt);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->uploadURL(), "https://api.keen.io/3.0/projects/p/events");
    config->setOrvaneBrokerURL("https://collector.example/api/v1/events/collect");
    EXPECT_EQ(config->uploadURL(), "https://collector.example/api/v1/events/collect");
}

TEST(AnalyticsEventClientTimestamp, WritesTheDeviceZone) {
    const char* previous = std::getenv("TZ");
    // Copied because the setenv calls below may overwrite or free the storage getenv points to.
    const std::string saved = previous ? previous : "";
    // 2025-06-15 13:03:07 UTC.
    const foundation::Date date(1749992587);
    ::setenv("TZ", "UTC0", 1);
    EXPECT_EQ(KeenClient::timestampString(date), "2025-06-15T13:03:07Z");
    ::setenv("TZ", "CET-1", 1); // one hour east of UTC, no summer time
    EXPECT_EQ(KeenClient::timestampString(date), "2025-06-15T14:03:07+01:00");
    ::setenv("TZ", "XST+3:30", 1);
    // POSIX counts zones west of Greenwich as positive, so +3:30 is behind UTC: 13:03 becomes
    // 09:33 and the written offset is -03:30.
    EXPECT_EQ(KeenClient::timestampString(date), "2025-06-15T09:33:07-03:30");
    // A TZ that was not set has to be removed again, because an empty value is a setting of its
    // own.
    if (previous) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

} // namespace
