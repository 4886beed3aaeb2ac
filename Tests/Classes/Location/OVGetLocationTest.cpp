#include "Classes/Location/OVGetLocation.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Tests/Classes/Location/LocationManagerFixture.h"
#include "Tests/Support/HoldUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <thread>

using foundation::JSON;
using foundation::RunLoop;
using locationtests::LocationManagerFixture;

namespace {

const char* const kSimulatedLocationPath = "/api/devices/simulated_location";

// What one OVGetLocation call on a worker thread answered.
struct Answer {
    std::atomic<bool> returned = false;
    OVLocationPtr location;
    foundation::ErrorPtr error;
};

class GetLocationTest : public LocationManagerFixture {
protected:
    // Calls OVGetLocation on a worker thread; the test thread runs the main
    // queue and the clock.
    std::shared_ptr<Answer> getLocationOnWorker(double timeout) {
        alarmsBeforeQuery = time->pendingAlarmCount();
        auto answer = std::make_shared<Answer>();
        foundation::DispatchQueue::global()->async([answer, key = appKey, timeout] {
            answer->location = OVGetLocation(key, &answer->error, timeout);
            answer->returned = true;
        });
        return answer;
    }
    static void waitForReturn(const std::shared_ptr<Answer>& answer) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer->returned.load(); }));
    }
    // The worker has set up its manager and waits on the clock (other
    // alarms, such as the log's periodic flush, may be pending already).
    void waitUntilBlocked() {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return time->pendingAlarmCount() == alarmsBeforeQuery + 1; }));
    }
    std::size_t alarmsBeforeQuery = 0;
    void expectManagerReleased() {
        EXPECT_TRUE(OVLocationManager::sharedManagers()->allObjects().empty());
        EXPECT_EQ(device->locationUpdaterCount(), 0u);
    }
};

TEST_F(GetLocationTest, AnswersWithACachedLocationThatHasNotExpired) {
    // No provider can run (3003, for debugging, is not an answer); the
    // application's last location, 9 s old, is.
    cacheClientData(document(false, false));
    const auto cached = makeLocation();
    OVLocationManager::cachedLastLocations()[appKey] = cached;
    advance(9);

    const auto answer = getLocationOnWorker(5);
    waitForReturn(answer);
    EXPECT_EQ(answer->location, cached);
    EXPECT_EQ(answer->error, nullptr);
    expectManagerReleased();
}

TEST_F(GetLocationTest, AnswersWithAProvidersFix) {
    Orvane::sharedConfig()->setUseSimulatedLocation(true);
    serveClientData(document(false, false));
    server.reply("GET", kSimulatedLocationPath, testsupport::Reply{.body = R"({"x": 12, "y": 34, "map_id": "m1"})"});

    const auto answer = getLocationOnWorker(5);
    waitForReturn(answer);
    ASSERT_TRUE(answer->location);
    EXPECT_EQ(answer->error, nullptr);
    EXPECT_EQ(answer->location->point(), (graphics::Point{12, 34}));
    EXPECT_EQ(answer->location->providerType(), OVLocationProviderTypeSimulated);
    expectManagerReleased();

    const auto polls = server.requestCount();
    advance(10);
    EXPECT_EQ(server.requestCount(), polls) << "the provider was shut down";
}

TEST_F(GetLocationTest, AnswersWithAProvidersError) {
    device->setAuthorizationStatus(location::AuthorizationStatus::Denied);
    serveClientData(document(false, true));

    const auto answer = getLocationOnWorker(5);
    waitForReturn(answer);
    EXPECT_EQ(answer->location, nullptr);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->code(), 3001);
    expectManagerReleased();
}

TEST_F(GetLocationTest, TimesOutOnTheClock) {
    // An expired cached location is no answer.
    cacheClientData(document(false, false));
    OVLocationManager::cachedLastLocations()[appKey] = makeLocation();
    advance(OVLocation::DefaultLifetime);

    const auto answer = getLocationOnWorker(5);
    waitUntilBlocked();
    advance(4.9);
    EXPECT_FALSE(answer->returned);
    advance(0.1);
    waitForReturn(answer);
    EXPECT_EQ(answer->location, nullptr);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->domain(), OrvaneErrorDomain);
    EXPECT_EQ(answer->error->code(), 3004);
    EXPECT_EQ(answer->error->localizedDescription(), "Location Timeout");
    EXPECT_FALSE(answer->error->userInfo().contains(OVErrorForDebuggingKey));
    expectManagerReleased();
}

TEST_F(GetLocationTest, ANegativeTimeOutHasAlreadyPassed) {
    // Nothing can answer, and the clock never moves: the time-out error
    // comes at once.
    cacheClientData(document(false, false));
    const double before = time->uptime();
    const auto answer = getLocationOnWorker(-5);
    waitForReturn(answer);
    EXPECT_EQ(time->uptime(), before);
    EXPECT_EQ(answer->location, nullptr);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->domain(), OrvaneErrorDomain);
    EXPECT_EQ(answer->error->code(), 3004);
    EXPECT_EQ(answer->error->localizedDescription(), "Location Timeout");
    expectManagerReleased();
}

TEST_F(GetLocationTest, AnAnswerAfterTheTimeOutIsDropped) {
    cacheClientData(document(false, false));
    const auto answer = getLocationOnWorker(5);
    waitUntilBlocked();
    const auto manager = OVLocationManager::sharedManagers()->firstPointer<OVLocationManager>();
    ASSERT_TRUE(manager);
    // What the start left on the main queue runs first, so that the task
    // waited for below is the worker's.
    RunLoop::main().runPendingTasks();
    // Moved from another thread, the clock leaves the main queue alone.
    std::thread([&] { time->advance(5); }).join();
    // The worker has given up and waits for the main thread to stop the
    // manager; a location reported now comes too late.
    ASSERT_TRUE(testsupport::holdUntil([] { return RunLoop::main().pendingTaskCount() > 0; }));
    ASSERT_TRUE(manager->delegate());
    manager->delegate()->locationManager(*manager, makeLocation());
    waitForReturn(answer);
    EXPECT_EQ(answer->location, nullptr);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->code(), 3004);
}

TEST_F(GetLocationTest, RefusesToRunOnTheMainThread) {
    serveClientData(document(false, true));
    foundation::ErrorPtr error;
    EXPECT_EQ(OVGetLocation(appKey, &error, 5), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), OrvaneErrorDomain);
    EXPECT_EQ(error->code(), 3005);
    EXPECT_EQ(error->userInfo().value(OVErrorForDebuggingKey, 0), 1);
    EXPECT_EQ(error->localizedFailureReason(), "OVGetLocation must not be called on the main thread.");
    EXPECT_EQ(OVGetLocation(appKey, nullptr, 5), nullptr) << "without an error out-parameter";
    pump();
    EXPECT_EQ(server.requestCount(), 0u) << "no manager was started";
}

} // namespace
