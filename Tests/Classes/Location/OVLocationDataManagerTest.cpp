/*
 * Checks how OVLocationDataManager fetches an application's location data: one request per start,
 * growing waits after failures, and a cache shared by the managers of the same application.
 * Replies come from a loopback server and waits pass on a hand-moved clock, so each test steps
 * through request, answer and retry by running the main run loop. Request counts show whether the
 * server or the cache answered. A new start after a success needs a stop first, and a cleared
 * cache as well if it is to reach the server.
 */
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

const char* const kPath = "/api/maps/client_location_data";

std::string document() {
    // Parsed and written out again, so that a slip in the literal throws here instead of reaching
    // the manager as a broken reply. Several map names occur, but both location beacons and the
    // outdoor area lie on m1, and the log line expected below counts 1 map.
    return JSON::parse(R"({
      "enable_rssi_offset": true,
      "location_beacon_uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "location_name": "Harbour Mall", "org_id": "org-7",
      "beacons": [
        {"id": 101, "map": "m1", "type": "beacon", "x": 80, "y": 32, "major": 1, "minor": 1},
        {"id": 102, "map": "m1", "type": "beacon", "x": 48, "y": 64, "major": 1, "minor": 2}
      ],
      "proximity_beacons": [{"id": 301, "map": "m3", "type": "beacon", "x": 32, "y": 24, "major": 7, "minor": 1}],
      "outdoor_areas": [{"id": 401, "map": "m1", "type": "outdoor", "area": "0,0,160,0,160,160"}],
      "outdoor_maps": [{"id": "car-park", "name": "Car park"}],
      "apple_maps": []
    })")
        .dump();
}

Reply failure() { return Reply{.status = 404, .body = R"({"detail": "Not found."})"}; }
Reply success() { return Reply{.body = document()}; }

struct Delegate : OVLocationDataManagerDelegate {
    bool locationDataManagerDidFetchData(OVLocationDataManager&) override {
        // makeManager gives every manager of a test the same delegate, so this count adds up
        // across managers.
        ++calls;
        return true;
    }
    int calls = 0;
};

class LocationDataManager : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        configureKit();
        // The cache is static. An entry left by another test would answer a fetch without a
        // request and upset the request counts.
        OVLocationDataManager::clearCachedClientLocationData();
    }
    void TearDown() override { OVLocationDataManager::clearCachedClientLocationData(); }

    std::shared_ptr<OVLocationDataManager> makeManager(const char* app = "app-1") {
        auto manager = std::make_shared<OVLocationDataManager>(OVEditorKey::keyWithIdentifier(app));
        manager->setDelegate(delegate);
        return manager;
    }
    // Waits until the manager has handled its request's answer: a failure
    // drops the request, a success caches and keeps the data.
    static void settle(const std::shared_ptr<OVLocationDataManager>& manager) {
        // Returns at once when no request is held, so it suits only a fetch that goes to the
        // server; one served from the cache is awaited by running the pending tasks. The
        // comparison with the cache entry keeps older data from passing for the new answer after
        // the cache was cleared.
        ASSERT_TRUE(RunLoop::main().runUntil([&] {
            if (!manager->clientLocationDataRequest()) return true;
            const auto& cache = OVLocationDataManager::cachedClientLocationData();
            auto entry = cache.find(manager->appKey());
            return entry != cache.end() && entry->second == manager->clientLocationData();
        }));
    }
    void advance(double seconds) {
        time->advance(seconds);
        // Work that the clock has made due may sit on the main queue, so it is run before the
        // caller checks anything.
        RunLoop::main().runPendingTasks();
    }

    foundation::ManualClock::Scope time;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(LocationDataManager, ANullApplicationKeyIsRefused) {
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "init" : "initWithApp: nil");
        // The constructor without arguments and the one given null throw the same exception, so no
        // manager comes into being without an application key.
        try {
            auto manager =
                plain ? std::make_shared<OVLocationDataManager>() : std::make_shared<OVLocationDataManager>(nullptr);
            FAIL() << "no exception";
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), "NSInvalidArgumentException");
            EXPECT_EQ(exception.reason(), "You must call -[OVLocationManager initWithApp:] with a non-nil app key.");
        }
    }
    auto manager = makeManager();
    // The 2 is a starting value and not a wait: the first failure doubles it, so the first wait is
    // 4 seconds.
    EXPECT_EQ(manager->clientLocationDataRetryInterval(), 2);
    EXPECT_FALSE(manager->fetching());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(LocationDataManager, FailuresAreRetriedAfter4_8_16_And30SecondsUntilASuccess) {
    // The replies are used in order: four failures, the success that ends the retries, and one
    // more failure for the restart at the end.
    server.replySequence("GET", kPath, {failure(), failure(), failure(), failure(), success(), failure()});
    testsupport::LogCapture log;
    auto manager = makeManager();
    manager->fetchClientLocationData();
    settle(manager);

    // The interval doubles at each failure up to a limit of 30: from 2 to 4, 8 and 16, and then to
    // 30 where doubling would give 32.
    const double delays[] = {4, 8, 16, 30};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(delays[i]);
        EXPECT_EQ(manager->clientLocationDataRetryInterval(), delays[i]);
        EXPECT_FALSE(manager->clientLocationDataRequest());
        // Pins each wait from both sides. For i = 0 there is still one request after 3.5 seconds,
        // and the second comes at 4.
        advance(delays[i] - 0.5);
        EXPECT_EQ(server.requestCount(), i + 1) << "not yet";
        advance(0.5);
        server.waitForRequests(i + 2);
        settle(manager);
    }
    ASSERT_TRUE(manager->clientLocationData());
    EXPECT_EQ(manager->clientLocationDataRetryInterval(), 2);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(manager->clientLocationDataRequest()) << "the finished request is kept";

    std::vector<std::string> texts;
    for (const auto& message : log.messages())
        if (!message->domain() && message->level() == OVLogLevelInfo) texts.push_back(message->message());
    ASSERT_EQ(texts.size(), 5u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the error's own text open.
    EXPECT_EQ(texts[0].rfind("Failed fetching client location data. Retrying in 4 seconds. Error: ", 0), 0u)
        << texts[0];
    EXPECT_EQ(texts[3].rfind("Failed fetching client location data. Retrying in 30 seconds. Error: ", 0), 0u)
        << texts[3];
    EXPECT_EQ(texts[4], "Fetched client location data for app app-1: 2 location beacons, 1 proximity beacons, "
                        "1 outdoor areas and 0 indoor levels on 1 maps.");

    // A later failure waits 4 seconds again.
    OVLocationDataManager::clearCachedClientLocationData();
    // The fetch still counts as running after its success, so it is stopped before the new start.
    // With the cache emptied, that start has to ask the server.
    manager->stopFetchingClientLocationData();
    manager->fetchClientLocationData();
    settle(manager);
    EXPECT_EQ(manager->clientLocationDataRetryInterval(), 4);
    EXPECT_EQ(server.requestCount(), 6u);
}

TEST_F(LocationDataManager, AStoppedManagerIgnoresItsPendingRetry) {
    server.reply("GET", kPath, failure());
    auto manager = makeManager();
    manager->fetchClientLocationData();
    settle(manager);
    manager->stopFetchingClientLocationData();
    // Far beyond the 4 seconds after which the retry was due, so a retry still in force would show
    // as a second request.
    advance(60);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(manager->clientLocationDataRetryInterval(), 4) << "stopping does not reset the interval";
    EXPECT_FALSE(manager->clientLocationData());
}

TEST_F(LocationDataManager, FetchingTwiceSendsOneRequest) {
    server.reply("GET", kPath, success());
    auto manager = makeManager();
    manager->fetchClientLocationData();
    manager->fetchClientLocationData();
    settle(manager);
    // Longer than the longest retry wait of 30 seconds, so a request scheduled after the success
    // would be counted.
    advance(60);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(delegate->calls, 1);
    // True from the start until a stop, even with the data delivered and no answer outstanding.
    EXPECT_TRUE(manager->fetching());
}

TEST_F(LocationDataManager, OtherManagersOfTheApplicationAreServedFromTheCache) {
    server.reply("GET", kPath, success());
    auto first = makeManager();
    first->fetchClientLocationData();
    settle(first);
    ASSERT_TRUE(first->clientLocationData());

    // Overwrites what the first manager left, so that the check below proves that delivery from
    // the cache sets the global too.
    OVDAnalyticsManager::sharedManager()->setGlobal(OVDAnalyticsGlobalLocationID, "other");
    auto second = makeManager();
    second->fetchClientLocationData();
    EXPECT_FALSE(second->clientLocationData()) << "delivered on a later turn of the main queue";
    EXPECT_FALSE(second->clientLocationDataRequest());
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(second->clientLocationData(), first->clientLocationData());
    EXPECT_EQ(delegate->calls, 2);
    EXPECT_EQ(OVDAnalyticsManager::sharedManager()->globals().at(OVDAnalyticsGlobalLocationID), "app-1");

    // The first manager stopped and started again is served from the cache too.
    first->stopFetchingClientLocationData();
    first->fetchClientLocationData();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(delegate->calls, 3);
    EXPECT_EQ(server.requestCount(), 1u);

    // Another application is not.
    auto other = makeManager("app-2");
    other->fetchClientLocationData();
    settle(other);
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(OVLocationDataManager::cachedClientLocationData().size(), 2u);
}

TEST_F(LocationDataManager, AfterClearingTheCacheANewRequestIsSent) {
    server.reply("GET", kPath, success());
    auto manager = makeManager();
    manager->fetchClientLocationData();
    settle(manager);
    auto before = manager->clientLocationData();
    // Clearing empties only the shared cache; the manager keeps its own pointer to the data.
    OVLocationDataManager::clearCachedClientLocationData();
    manager->stopFetchingClientLocationData();
    EXPECT_EQ(manager->clientLocationData(), before) << "the data stays";
    manager->fetchClientLocationData();
    settle(manager);
    EXPECT_EQ(server.requestCount(), 2u);
    // The server sends the same document again, but the pointers differ because the new answer
    // makes a new object.
    EXPECT_NE(manager->clientLocationData(), before);
}

TEST_F(LocationDataManager, ADelegateWithoutTheCallbackAndAGoneDelegateAreFine) {
    server.reply("GET", kPath, success());
    auto manager = makeManager();
    // An instance of the base class itself, so the manager meets the inherited callback and not an
    // override.
    auto plain = std::make_shared<OVLocationDataManagerDelegate>();
    manager->setDelegate(plain);
    manager->fetchClientLocationData();
    settle(manager);
    EXPECT_TRUE(manager->clientLocationData());
    // Drops the test's only reference to the delegate. The restart is then answered from the
    // cache, so delivery happens in the pending tasks with no delegate left to tell.
    plain.reset();
    manager->stopFetchingClientLocationData();
    manager->fetchClientLocationData();
    RunLoop::main().runPendingTasks();
    EXPECT_TRUE(manager->clientLocationData());
}

} // namespace
