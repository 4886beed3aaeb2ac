/*
 * Drives the collector service against loopback HTTP endpoints. Setting a location exchanges a
 * token, the token becomes the client's write key, and a Session Start and the tracked events pass
 * through the client's queue to an endpoint that records what it accepted. Most tests follow one
 * pattern: set a location, settle(), arrange a failure or track an event, settle() again, then
 * compare the endpoint's events and exchanges with the client's queue count. A failure must be
 * armed after the settle() that ends the previous uploads, or it would hit the wrong request. The
 * last test feeds token replies straight to the parser without a server.
 */
#include "Classes/Analytics/Collector/OVDAnalyticsServiceKeen.h"
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"
#include "Tests/Classes/Analytics/AnalyticsSubjects.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

using foundation::JSON;
using foundation::RunLoop;

namespace {

// Collects message texts for a later search. It reports the verbose level so that detailed
// messages are wanted too, and it guards the list with a mutex because records are handed over
// through a queue and not directly by the test.
class CapturingLogger : public foundation::Object, public OVLoggerProtocol {
public:
    void logMessage(const OVLogMessagePtr& message) override {
        std::lock_guard lock(mutex_);
        texts_.push_back(message->message());
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}
    std::vector<std::string> texts() {
        OVLog::loggers(); // waits for the records queued so far
        // Taken only after the wait above: logMessage needs this mutex for each queued record, so
        // waiting while holding it could block for good.
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The collector service on a loopback collector (production) and a second
// one (EU), with the REST client of the editor service fixture for the
// token exchange.
class CollectorService : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Copies the current settings and replaces just the two collector addresses. It runs while the
    // fixture's members are being initialised, so it may only use members declared above
    // analyticsSettings, which both endpoints are.
    std::shared_ptr<OVAnalyticsSettings> loopbackSettings() const {
        auto settings = std::make_shared<OVAnalyticsSettings>(Orvane::analyticsSettings());
        settings->collectorURL = collector.baseURL();
        settings->collectorURLEU = euCollector.baseURL();
        return settings;
    }

    // Uses whatever `client` points to at the moment of the call, so a test that wants another
    // client has to assign it first.
    std::shared_ptr<OVDAnalyticsServiceKeen> makeService() {
        return OVDAnalyticsServiceKeen::create("PolvarHinge", client);
    }
    // Waits until the exchanges, uploads and their callbacks are all done.
    void settle() {
        // A finished exchange can start an upload from its callback, so one idle moment proves
        // little. Idle, idle counts 1, 2 and ends; idle, busy falls back to 0 and waits again. A
        // timeout fails the test but returns from settle() only, so the caller goes on to its own
        // checks.
        for (int calm = 0; calm < 2;) {
            ASSERT_TRUE(RunLoop::main().runUntil(
                [&] { return !requestManager()->isPerformingOperations() && client->isIdle(); }));
            // Idle twice in a row: nothing was waiting on the main queue.
            calm = requestManager()->isPerformingOperations() || !client->isIdle() ? 0 : calm + 1;
        }
    }
    // The labels of the events the collector accepted, in arrival order.
    std::vector<std::string> labels(const samples::AnalyticsCollectorEndpoint& endpoint) {
        std::vector<std::string> found;
        // An event without a label is listed as an empty string instead of throwing, so it still
        // counts in the comparison.
        for (const auto& event : endpoint.events()) found.push_back(event["payload"].value("label", ""));
        return found;
    }
    // The same, sorted: one upload carries its collections in no fixed order.
    std::vector<std::string> sortedLabels(const samples::AnalyticsCollectorEndpoint& endpoint) {
        auto found = labels(endpoint);
        std::sort(found.begin(), found.end());
        return found;
    }
    std::string collectURL() const { return collector.baseURL() + samples::AnalyticsCollectorEndpoint::kCollectPath; }

    foundation::ManualClock::Scope clock;
    // Declaration order matters from here on: each endpoint needs its server, the settings need
    // the addresses of both endpoints, and the reader scope needs the subjects. Destruction runs
    // the other way round, so the scopes end before what they refer to.
    samples::AnalyticsCollectorEndpoint collector{server};
    testsupport::TestHTTPServer euServer;
    samples::AnalyticsCollectorEndpoint euCollector{euServer};
    OVAnalyticsSettings::Scope analyticsSettings{loopbackSettings()};
    std::shared_ptr<KeenClient> client = std::make_shared<KeenClient>();
    std::shared_ptr<AnalyticsSubjects> subjects = std::make_shared<AnalyticsSubjects>();
    OVDAnalyticsSubjectReader::Slot::Scope readerScope{subjects};
};

TEST_F(CollectorService, ALocationStartsASessionWithAnExchangedToken) {
    auto service = makeService();
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    settle();
    // One exchange for one location. The tokens handed out name the location and then a running
    // number, so token-venue-1-1 is the first for venue-1 and a renewal gives token-venue-1-2.
    EXPECT_EQ(collector.exchanges(), std::vector<std::string>{"venue-1"});
    // The key is stored with its "Bearer " scheme, both in the client's configuration and under
    // the location in the service.
    EXPECT_EQ(*client->config()->writeKey(), "Bearer token-venue-1-1");
    EXPECT_EQ(service->getKeyForLocation("venue-1"), "Bearer token-venue-1-1");
    EXPECT_EQ(labels(collector), std::vector<std::string>{"Session Start"});
    auto message = collector.events().at(0);
    EXPECT_EQ(message["collection"], "lifecycle");
    EXPECT_EQ(message["schema"], "com.orvane.analytics/collections/lifecycle/v1.collection.schema.json");
    EXPECT_EQ(message["context"]["orvane"]["locationId"], "venue-1");
    EXPECT_TRUE(message["context"].contains("anonymousId"));
    EXPECT_EQ(message["keen"]["addons"][0]["name"], "keen:date_time_parser");
    EXPECT_TRUE(collector.violations().empty());
}

TEST_F(CollectorService, CreatingTheServiceAndSwitchingCollectorsKeepTheDurableQueue) {
    // An event that an earlier run queued for the production collector.
    auto earlier = KeenClientConfig::make("plinthOracle", "Bearer earlier", std::nullopt);
    // The configuration, with its upload address, is in place before the event is added, as it
    // would have been in the earlier run.
    earlier->setOrvaneBrokerURL(collectURL());
    client->setConfig(earlier);
    ASSERT_TRUE(client->addEvent({{"context", {{"timestamp", "t"}}},
                                  {"payload", {{"label", "From the last run"}}},
                                  {"schema", "s"},
                                  {"collection", "maps"}},
                                 "maps"));

    auto manager = OVDAnalyticsManager::create();
    manager->setDomain(OVDAnalyticsDomainEU);
    auto service = makeService();
    // A new service starts at the production address whatever the manager's domain is; only add()
    // passes the manager's EU domain on to it.
    EXPECT_EQ(service->baseURL(), collector.baseURL());
    manager->add(service);
    EXPECT_EQ(service->baseURL(), euCollector.baseURL());
    EXPECT_EQ(client->queuedEventCount(), 1u);
    // Back to production before a location is set, so that both the old event and the new session
    // go there and the EU endpoint stays empty. The count of 1 on either side of the switch shows
    // that changing the address drops nothing.
    manager->setDomain(OVDAnalyticsDomainProduction);
    EXPECT_EQ(client->queuedEventCount(), 1u);

    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    settle();
    // The event stored under the earlier key is accepted together with the new session's. They
    // belong to different collections, maps and lifecycle, hence the sorted comparison.
    EXPECT_EQ(sortedLabels(collector), (std::vector<std::string>{"From the last run", "Session Start"}));
    EXPECT_TRUE(euCollector.events().empty());
}

TEST_F(CollectorService, ALocationChangeKeepsWhatTheCollectorDidNotAcknowledge) {
    auto service = makeService();
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    settle();
    service->track(OVDAnalyticsMapEvent::eventWithMapID("floor-1"));
    // Armed after the map event is tracked and before the location changes, so the 500 meets the
    // upload that carries Map View. That event has to stay queued and arrive later, next to one
    // Session Start for each of the two locations.
    collector.failNext(500); // the upload before the new session
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-2");
    settle();
    EXPECT_EQ(collector.exchanges(), (std::vector<std::string>{"venue-1", "venue-2"}));
    EXPECT_EQ(sortedLabels(collector), (std::vector<std::string>{"Map View", "Session Start", "Session Start"}));
    EXPECT_EQ(client->queuedEventCount(), 0u);
}

TEST_F(CollectorService, TokensAreKeptInAPrivateFileAndNeverLoggedOrPutInUserDefaults) {
    auto logger = std::make_shared<CapturingLogger>();
    // Added before the service exists, so that the messages of its creation and of the first
    // exchange are searched as well.
    OVLog::addLogger(logger);
    auto service = makeService();
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    settle();
    // Takes the test through the refusal path, where a token is most likely to turn up in an error
    // message, and makes the stored token the second one, token-venue-1-2.
    collector.revokeTokens(); // the next upload is refused and a new token exchanged
    service->track(OVDAnalyticsLifecycleEvent::backgroundedEvent());
    settle();
    OVLog::removeLogger(logger);

    const auto path = service->tokenStore().path();
    struct stat info {};
    // Fatal on failure, since the mode below means nothing if the file could not be examined.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask strips the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(foundation::Data::contentsOfFile(path)->toString().find("Bearer token-venue-1-2"), std::string::npos);
    // Writes pending defaults to disk first, as the check reads the file and not the values in
    // memory. If there is no file, there is nothing to search.
    foundation::UserDefaults::standardUserDefaults()->synchronize();
    auto defaults = foundation::Data::contentsOfFile(foundation::UserDefaults::standardUserDefaults()->filePath());
    if (defaults) {
        EXPECT_EQ(defaults->toString().find("token-venue"), std::string::npos);
    }
    // The search text leaves out "Bearer " and the number, so it matches any token of any venue,
    // with or without its scheme.
    for (const auto& text : logger->texts()) EXPECT_EQ(text.find("token-venue"), std::string::npos) << text;
}

// What the collector answers the upload of a backgrounded application, and
// what reaches it once the next upload (a force close) is answered.
TEST_F(CollectorService, FailedUploadsAreSentAgainAndA401ExchangesANewToken) {
    struct Case {
        const char* name;
        int status; // 0: the transfer fails
        std::vector<std::string> delivered;
        std::size_t exchanges;
    };
    const std::vector<std::string> both = {"Application Backgrounded", "Application Force Closed"};
    // The first three failures keep the token, so one exchange serves both uploads. A 401 costs a
    // second exchange, and the new token starts a new session, which adds a Session Start between
    // the two events.
    const Case cases[] = {
        {"server error", 503, both, 1},
        {"too many requests", 429, both, 1},
        {"offline", 0, both, 1},
        {"refused token", 401, {"Application Backgrounded", "Session Start", "Application Force Closed"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A database file per case, so that an event left in one queue cannot be delivered in the
        // next case and hide a loss.
        KeenClient::Scope shared{std::make_shared<KeenClient>(container.file(std::string(c.name) + ".sqlite"))};
        client = shared.instance();
        // Sits on the same server as `collector`, so the configured address still holds, but
        // begins with empty records; the counts below therefore belong to this case alone.
        samples::AnalyticsCollectorEndpoint fresh{server};
        auto service = makeService();
        service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
        // Lets the first Session Start through before the failure is armed, which then falls on
        // the backgrounded upload.
        settle();
        if (c.status == 401) fresh.revokeTokens();
        else fresh.failNext(c.status);
        service->track(OVDAnalyticsLifecycleEvent::backgroundedEvent());
        settle();
        service->track(OVDAnalyticsLifecycleEvent::forceClosedEvent());
        settle();
        auto received = sortedLabels(fresh);
        auto expected = c.delivered;
        // With it, the 503 case expects three labels and the 401 case four, two of them Session
        // Start.
        expected.push_back("Session Start"); // of the first session
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(received, expected);
        EXPECT_EQ(fresh.exchanges().size(), c.exchanges);
        EXPECT_EQ(client->queuedEventCount(), 0u);
    }
}

TEST_F(CollectorService, TheFourthTokenWithoutAResetDiscardsTheQueue) {
    auto service = makeService();
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    settle();
    service->track(OVDAnalyticsMapEvent::eventWithMapID("floor-1"));
    // The location took the first token, so these rounds take the second, third and fourth. Three
    // Session Starts arrive for four tokens: the fourth round empties the queue and sets the retry
    // count back to 0. Map View arrives because an earlier round had already delivered it.
    for (int i = 0; i < 3; ++i) {
        bool done = false;
        service->authenticateSessionWithCompletionHandler([&](foundation::ErrorPtr error) {
            EXPECT_FALSE(error);
            done = true;
        });
        // The handler writes to a local of this round, so the round must not end before it has
        // run.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        settle();
    }
    EXPECT_EQ(service->sessionStartRetries(), 0u);
    EXPECT_EQ(sortedLabels(collector),
              (std::vector<std::string>{"Map View", "Session Start", "Session Start", "Session Start"}));
}

TEST_F(CollectorService, AnExchangeWithoutALocationFailsAndAConflictDiscardsTheQueue) {
    auto service = makeService();
    foundation::ErrorPtr failure;
    service->authenticateSessionWithCompletionHandler([&](foundation::ErrorPtr error) { failure = error; });
    // Checked without running the loop: with no location set, the handler is called before the
    // method returns.
    EXPECT_TRUE(failure);

    // The 500 leaves the service without a token, so no Session Start is queued and the map event
    // is the only one counted below. A failed exchange of this kind keeps the queue, while the 409
    // that follows empties it.
    collector.failExchangeNext(500);
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    settle();
    service->track(OVDAnalyticsMapEvent::eventWithMapID("floor-1"));
    EXPECT_EQ(client->queuedEventCount(), 1u);
    collector.failExchangeNext(409);
    bool done = false;
    service->authenticateSessionWithCompletionHandler([&](foundation::ErrorPtr error) {
        EXPECT_TRUE(error);
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
    EXPECT_EQ(client->queuedEventCount(), 0u);
}

TEST_F(CollectorService, HeatMapsAreAnonymousButNameTheirMap) {
    auto service = makeService();
    // In harness mode a message is kept for inspection instead of being queued, which the final
    // count of 0 confirms.
    service->setTestHarness(true);
    service->setGlobal(OVDAnalyticsGlobalOrgName, "Acme");
    service->track(OVDAnalyticsHeatMapEvent::eventWithLocation(subjects->location({"floor-2", 12.5, -3.25})));
    ASSERT_TRUE(service->testHarnessLastMessage());
    // A copy, because the next tracked event replaces the kept message and both are compared at
    // the end.
    const JSON first = *service->testHarnessLastMessage();
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first["collection"], "heatmaps");
    // Asked with contains(), since reading a missing key of a const JSON object through [] is
    // undefined.
    EXPECT_FALSE(first["context"].contains("anonymousId"));
    EXPECT_EQ(first["context"]["orvane"]["map"]["id"], "floor-2");
    EXPECT_EQ(first["context"]["orvane"]["orgName"], "Acme");
    EXPECT_EQ(first["payload"]["coordinates"], (JSON{{"x", 12.5}, {"y", -3.25}}));
    EXPECT_EQ(first["payload"]["label"], "Heatmaps");

    service->track(OVDAnalyticsMapEvent::eventWithMapID("floor-2"));
    const JSON second = *service->testHarnessLastMessage();
    EXPECT_TRUE(second["context"].contains("anonymousId"));
    // The map ID enters the context for heat maps only, although this event was built with the
    // same ID. The event ID differs for each message.
    EXPECT_FALSE(second["context"]["orvane"].contains("map"));
    EXPECT_NE(second["context"]["clientEventId"], first["context"]["clientEventId"]);
    EXPECT_EQ(client->queuedEventCount(), 0u);
}

// The exchanged token becomes the Authorization header of every upload: a
// token that could end that header line, or is no header value at all, is
// refused.
TEST(CollectorTokenExchange, ATokenThatIsNoHeaderValueIsRefused) {
    // The one accepted token shows that dots, dashes and underscores pass. The control character
    // case gives its length of 4, as the literal would otherwise end at the zero byte and be
    // tested as plain "ab".
    const struct {
        const char* name;
        JSON reply;
        std::optional<std::string> token;
    } cases[] = {
        {"a plain token", {{"access_token", "eyJhbGciOi.J9-x_y"}}, "eyJhbGciOi.J9-x_y"},
        {"CR LF and a header of the collector's", {{"access_token", "abc\r\nX-Forwarded-For: 10.0.0.1"}}, std::nullopt},
        {"a line feed at the end", {{"access_token", "abc\n"}}, std::nullopt},
        {"a carriage return inside", {{"access_token", "ab\rc"}}, std::nullopt},
        {"a space", {{"access_token", "ab c"}}, std::nullopt},
        {"a control character", {{"access_token", std::string("ab\0c", 4)}}, std::nullopt},
        {"beyond ASCII", {{"access_token", "t\u00f6ken"}}, std::nullopt},
        {"empty", {{"access_token", ""}}, std::nullopt},
        {"not text", {{"access_token", 42}}, std::nullopt},
        {"missing", {{"token", "abc"}}, std::nullopt},
    };
    // The results are optionals, so a refusal has to be nullopt; an empty string would not compare
    // equal.
    for (const auto& c : cases) EXPECT_EQ(OVDAnalyticsServiceKeen::accessTokenFromReply(c.reply), c.token) << c.name;
}

} // namespace
