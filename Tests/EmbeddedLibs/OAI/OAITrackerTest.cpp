/*
 * Checks how an analytics tracker queues, batches, retries and drops hits, by letting it post to a
 * local HTTP server whose endpoint records what arrives. Tests queue hits with send(), then set
 * off a dispatch by moving the manual clock or announcing that the application entered the
 * background, and run the main loop until the outcome is in. They compare the endpoint's hits and
 * batch sizes, the tracker's remaining queue and the captured log lines. A last test checks the
 * hit builders and the encoding without a server.
 */
#include "EmbeddedLibs/OAI/OAI.h"
#include "EmbeddedLibs/OAI/OAIDictionaryBuilder.h"
#include "EmbeddedLibs/OAI/OAIFields.h"
#include "EmbeddedLibs/OAI/OAILog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Samples/EditorService/MeasurementProtocolEndpoint.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using Hit = OAITrackerImp::Hit;
using foundation::RunLoop;

namespace {

// Keeps log messages for the tests to search. The mutex lets one thread write a message while
// another reads; lines() hands out a copy, so its caller iterates without holding the lock.
class CapturingLog : public OAILog {
public:
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool mentions(const std::string& text) const {
        // Takes no lock of its own: lines() locks the mutex, and a std::mutex must not be locked
        // twice on one thread.
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

protected:
    void write(const std::string& message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(message);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A dispatcher on the manual clock that posts to a checking endpoint.
class MeasurementProtocol : public ::testing::Test {
protected:
    void SetUp() override { dispatcher->setCollectionURL(endpoint.url()); }

    Hit event(const std::string& label) {
        return OAIDictionaryBuilder::createEventWithCategory("Category", "Action", label, std::nullopt).build();
    }
    // Moves the clock to the next dispatch and waits until its batches
    // (and their re-queueing) are done.
    void dispatchAndWait(std::size_t requestsBefore, std::size_t batches) {
        clock->advance(OAI::kDispatchInterval);
        // The server's count runs over the whole test, hence the sum. A request that arrived may
        // still have its answer unhandled, so the run loop then runs until the tracker has no
        // batch in flight. A failed ASSERT there returns from this helper only, and the calling
        // test goes on.
        server.waitForRequests(requestsBefore + batches);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return tracker->batchesInFlight() == 0; }));
    }

    // The order matters: the dispatcher is created once the clock, log and endpoint are in place,
    // and is destroyed before them.
    foundation::ManualClock::Scope clock;
    std::shared_ptr<CapturingLog> log = std::make_shared<CapturingLog>();
    OAILog::Scope logScope{log};
    testsupport::TestHTTPServer server;
    samples::MeasurementProtocolEndpoint endpoint{server};
    OAI::Scope dispatcher{OAI::create()};
    std::shared_ptr<OAITrackerImp> tracker = dispatcher->trackerWithTrackingId("UA-TEST-1");
};

// The batches of one dispatch run side by side, so they may arrive in any
// order.
TEST_F(MeasurementProtocol, RepeatedHitsAreAllSentTenPerBatch) {
    // 22 distinct labels and one label three times make 25 hits, which split into 10, 10 and 5,
    // hence three requests.
    std::vector<std::string> labels;
    for (int i = 0; i < 22; ++i) labels.push_back("hit " + std::to_string(i));
    labels.insert(labels.end(), {"again", "again", "again"});
    for (const auto& label : labels) tracker->send(event(label));

    dispatchAndWait(0, 3);

    auto sizes = endpoint.batchSizes();
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 10, 10}));
    std::vector<std::string> received;
    for (const auto& hit : endpoint.hits()) received.push_back(hit.at("el"));
    // Sorting keeps duplicates, so a tracker that merged the three equal hits would fail the
    // comparison.
    std::sort(received.begin(), received.end());
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(received, labels);
    EXPECT_TRUE(endpoint.violations().empty());
    EXPECT_TRUE(tracker->queuedHits().empty());
}

TEST_F(MeasurementProtocol, HitsCarryTheBaseParametersOfTheirQueueingWithoutEmptyValues) {
    tracker->set(OAIFields::customDimensionForIndex(1), "venue-1");
    tracker->send(event(""));
    tracker->set(OAIFields::customDimensionForIndex(1), "venue-2");
    // An empty hit is not queued, so the queue still holds one entry, and its cd1 is the value set
    // when it was sent, not the later one.
    tracker->send({});
    auto queued = tracker->queuedHits();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].at("cd1"), "venue-1");
    EXPECT_EQ(queued[0].count("el"), 0u);
    for (const char* base : {"v", "tid", "aip", "cid", "ul", "sr"}) EXPECT_EQ(queued[0].count(base), 1u) << base;
    EXPECT_EQ(queued[0].at("tid"), "UA-TEST-1");
}

TEST_F(MeasurementProtocol, HitAndBatchSizeLimits) {
    // Hits that carry their own required parameters, so that their encoded
    // size is exactly what the case asks for.
    for (const char* base : {"v", "tid", "aip", "cid", "ul", "sr", "an", "aid", "av"}) tracker->set(base, std::nullopt);
    // Measures the hit with an empty label, then pads the label with the missing bytes; a letter
    // encodes to one byte, so the total comes out exact. The requested size must not be below that
    // of the bare hit, as the unsigned subtraction would wrap.
    auto hitOfSize = [](std::size_t bytes, char fill) {
        Hit hit{{"v", "1"}, {"tid", "UA-TEST-1"}, {"cid", "c"}, {"t", "event"}, {"ec", "c"}, {"ea", "a"}, {"el", ""}};
        hit["el"] = std::string(bytes - OAITrackerImp::encode(hit).size(), fill);
        return hit;
    };
    struct Case {
        std::vector<std::size_t> sizes;
        std::vector<std::size_t> batches; // hits per request, in order
        bool dropLogged;
    };
    const Case cases[] = {
        {{8091}, {1}, false},          {{8092}, {}, true},
        {{8091, 8091}, {1, 1}, false}, // 8091 + 2 + 8091 = 16184: too much for one
        {{8091, 8090}, {2}, false},    // 16183 fits
        {{8092, 100}, {1}, true},
    };
    std::size_t requests = 0;
    char fill = 'a';
    for (const auto& c : cases) {
        const auto accepted = endpoint.hits().size();
        for (auto size : c.sizes) tracker->send(hitOfSize(size, fill++));
        const auto before = endpoint.batchSizes().size();
        dispatchAndWait(requests, c.batches.size());
        requests += c.batches.size();
        auto sizes = endpoint.batchSizes();
        EXPECT_EQ(std::vector<std::size_t>(sizes.begin() + static_cast<long>(before), sizes.end()), c.batches)
            << c.sizes.front();
        std::size_t sent = 0;
        for (auto n : c.batches) sent += n;
        EXPECT_EQ(endpoint.hits().size() - accepted, sent);
        EXPECT_EQ(log->mentions("Analytics single hit payload too large"), c.dropLogged) << c.sizes.front();
        // Each case gets a fresh log, or the drop line of the first 8092 case would still be found
        // in the later ones that expect none.
        log = std::make_shared<CapturingLog>();
        OAILog::install(log);
    }
    EXPECT_TRUE(endpoint.violations().empty());
}

// What happens to a batch whose upload fails, dispatch after dispatch.
TEST_F(MeasurementProtocol, FailedBatchesAreRetriedOrDroppedByTheirAnswer) {
    struct Case {
        const char* name;
        int status;            // 0: no server answers (offline)
        std::size_t failures;  // dispatches that fail in a row
        std::size_t delivered; // hits the endpoint has once the failures are over
        const char* logged;    // a log line that must appear, or ""
    };
    // Both hits of a case travel in one batch, so they are delivered together or not at all. After
    // a 500, 503, 429 or no connection the hits return to the queue; 401 and 400 drop them at the
    // first answer, and a fifth failure in a row drops them even for a 503.
    const Case cases[] = {
        {"server error", 500, 1, 2, ""},
        {"unavailable twice", 503, 2, 2, ""},
        {"too many requests", 429, 1, 2, ""},
        {"offline", 0, 1, 2, ""},
        {"unauthorized", 401, 1, 0, "refused with HTTP 401"},
        {"bad request", 400, 1, 0, "refused with HTTP 400"},
        {"unavailable until the attempts are spent", 503, 5, 0, "failed 5 times"},
    };
    const auto reachable = endpoint.url();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<CapturingLog>();
        OAILog::install(log);
        const auto before = endpoint.hits().size();
        tracker->send(event(std::string(c.name) + " 1"));
        tracker->send(event(std::string(c.name) + " 2"));
        for (std::size_t attempt = 0; attempt < c.failures; ++attempt) {
            const auto requests = server.requestCount();
            if (c.status == 0) {
                // No request reaches the test server here, so dispatchAndWait() would wait for one
                // that never comes; only the in-flight count is watched. The reachable URL is put
                // back afterwards for the retry.
                dispatcher->setCollectionURL("http://127.0.0.1:1/batch");
                clock->advance(OAI::kDispatchInterval);
                ASSERT_TRUE(RunLoop::main().runUntil([&] { return tracker->batchesInFlight() == 0; }));
                dispatcher->setCollectionURL(reachable);
            } else {
                endpoint.failNext(c.status);
                dispatchAndWait(requests, 1);
            }
        }
        const bool retried = c.delivered > 0;
        EXPECT_EQ(tracker->queuedHits().size(), retried ? 2u : 0u);
        if (retried) dispatchAndWait(server.requestCount(), 1);
        EXPECT_EQ(endpoint.hits().size() - before, c.delivered);
        if (*c.logged) {
            EXPECT_TRUE(log->mentions(c.logged));
        }
        EXPECT_TRUE(tracker->queuedHits().empty());
    }
    EXPECT_TRUE(endpoint.violations().empty());
}

TEST_F(MeasurementProtocol, AFullQueueDropsItsOldestHitsWithALogLine) {
    // The clock stands still, so no interval passes meanwhile. Hits 5 to 1004 remain, 1000 of
    // them; each hit over the limit pushes out one, which is why the log line speaks of 1 and not
    // of 5.
    for (int i = 0; i < 1005; ++i) tracker->send(event(std::to_string(i)));
    auto queued = tracker->queuedHits();
    ASSERT_EQ(queued.size(), OAILimits::kMaxQueuedHits);
    EXPECT_EQ(queued.front().at("el"), "5");
    EXPECT_EQ(queued.back().at("el"), "1004");
    EXPECT_TRUE(log->mentions("dropped the 1 oldest hit(s)"));
}

TEST_F(MeasurementProtocol, EnteringTheBackgroundDispatchesAtOnce) {
    tracker->send(event("backgrounded"));
    // The clock is not moved, so the dispatch has to come from this notification.
    foundation::NotificationCenter::defaultCenter()->post(foundation::ApplicationDidEnterBackgroundNotification,
                                                          nullptr);
    server.waitForRequests(1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return endpoint.hits().size() == 1; }));
}

TEST_F(MeasurementProtocol, OneTrackerPerTrackingIDUntilReset) {
    EXPECT_EQ(dispatcher->trackerWithTrackingId("UA-TEST-1"), tracker);
    EXPECT_EQ(dispatcher->defaultTracker(), tracker);
    auto other = dispatcher->trackerWithTrackingId("UA-TEST-2");
    EXPECT_NE(other, tracker);
    EXPECT_EQ(dispatcher->defaultTracker(), tracker);
    dispatcher->resetCurrentTrackers();
    EXPECT_EQ(dispatcher->defaultTracker(), nullptr);
    // The fixture still holds the old tracker, so its address cannot be reused and the inequality
    // proves a new object.
    EXPECT_NE(dispatcher->trackerWithTrackingId("UA-TEST-1"), tracker);
}

TEST(OAIDictionaryBuilderTest, HitShapes) {
    EXPECT_EQ(OAIDictionaryBuilder::createScreenView().build(), (Hit{{"t", "screenview"}}));
    EXPECT_EQ(OAIDictionaryBuilder::createEventWithCategory("c", std::nullopt, "l", "2").build(),
              (Hit{{"t", "event"}, {"ec", "c"}, {"el", "l"}, {"ev", "2"}}));
    // The built hit keeps its empty values; it is the queued hit that goes without them.
    EXPECT_EQ(OAIDictionaryBuilder::createPageViewWithMessage("m").build(),
              (Hit{{"t", "pageview"}, {"an", ""}, {"aid", ""}, {"av", ""}, {"dl", "m"}}));
    EXPECT_EQ(OAIFields::customDimensionForIndex(7), "cd7");
    EXPECT_STREQ(kOAIScreenName, "cd");
    // A value can neither add nor split parameters.
    EXPECT_EQ(OAITrackerImp::encode({{"el", "a&b=c d+é"}}), "el=a%26b%3Dc%20d%2B%C3%A9");
}

} // namespace
