// The tag stream against the sample tag service (Socket.IO from npm) on
// loopback: the whole exchange from connecting to moves and removals, a
// server restart, a stop followed by a start, the server leaving the
// namespace, and a service that stays gone.
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVDMapTagSubscription.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "Classes/Live/OVTagManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TagServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::TagServerProcess;

class RecordingDelegate : public OVTagManagerDelegate {
public:
    void tagManagerDidLoadTags(OVTagManager&, const std::vector<OVTagPtr>& tags) override { batches.push_back(tags); }
    void tagManagerDidUpdateTag(OVTagManager&, const OVTagPtr& tag) override { updates.push_back(tag); }
    void tagManagerDidRemoveTag(OVTagManager&, const OVTagPtr& tag) override { removals.push_back(tag); }
    void tagManagerDidFailWithError(OVTagManager&, const foundation::ErrorPtr& error) override {
        failures.push_back(error);
    }

    std::vector<std::vector<OVTagPtr>> batches;
    std::vector<OVTagPtr> updates, removals;
    std::vector<foundation::ErrorPtr> failures;
};

std::vector<std::string> macsOf(const std::vector<OVTagPtr>& tags) {
    std::vector<std::string> macs;
    for (const auto& tag : tags) macs.push_back(tag->mac().value_or("<none>"));
    std::sort(macs.begin(), macs.end());
    return macs;
}

class TagStreamOnLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TagServerProcess::nodeIsAvailable()) GTEST_SKIP() << "node is not installed";
        server.emplace();
        testsupport::useKitResources();
        Orvane::resetForTesting();
        auto config = std::make_shared<OVConfig>();
        config->setApplicationToken("sample-token");
        Orvane::configure(config);
        // The kit's REST client, without a token middleware of its own: the
        // stream takes the configuration's token.
        OVEditorRequestManager::setManager(OVEditorRequestManager::create("https://edit.orvane.example"));
        manager = OVTagManager::tagManagerForLocationID("venue-1", delegate);
        manager->setStreamURL(server->streamURL());
    }
    void TearDown() override {
        if (manager) manager->stopUpdatingTags();
        manager.reset();
        foundation::RunLoop::main().runPendingTasks();
        Orvane::resetForTesting();
    }

    // Pumps the main run loop until the condition holds (bounded).
    static bool eventually(const std::function<bool()>& condition) {
        return foundation::RunLoop::main().runUntil(condition, std::chrono::seconds(5));
    }
    std::size_t serverLinesStartingWith(const std::string& prefix) const {
        const auto lines = server->lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    OVEditorRequestManager::Scope clientScope;
    // Before the manager, whose connection leaves its timers on it.
    std::optional<foundation::ManualClock::Scope> clock;
    std::optional<TagServerProcess> server;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    OVTagManagerPtr manager;
};

TEST_F(TagStreamOnLoopback, AuthenticatesSubscribesAndFollowsMovesRemovalsAndARestart) {
    const auto wheelchairs = OVDTagLabelSubscription::subscriptionWithIdentifier("label-wheelchairs");
    manager->setTagSubscriptions(OVTagManager::Subscriptions{wheelchairs});
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 1; }));
    EXPECT_TRUE(manager->isAuthenticated());
    EXPECT_EQ(manager->socket()->currentNamespace(), "/locations");
    EXPECT_TRUE(server->waitForLines("authenticated venue-1")); // the server's pipe may trail the stream
    EXPECT_EQ(serverLinesStartingWith("authenticated venue-1"), 1u);
    EXPECT_EQ(macsOf(delegate->batches[0]), (std::vector<std::string>{"AC233F000001", "AC233F000002"}));
    const auto& first =
        delegate->batches[0][0]->mac() == "AC233F000001" ? delegate->batches[0][0] : delegate->batches[0][1];
    EXPECT_EQ(first->name(), "Wheelchair 1");
    EXPECT_EQ(first->point(), (graphics::Point{120, 80}));
    EXPECT_EQ(first->mapKey()->path(), "venue-1/floor-1");

    server->send("move AC233F000001 140.5 90");
    ASSERT_TRUE(eventually([&] { return delegate->updates.size() == 1; }));
    EXPECT_EQ(delegate->updates[0]->mac(), "AC233F000001");
    EXPECT_EQ(delegate->updates[0]->point(), (graphics::Point{140.5, 90}));
    server->send("delete AC233F000002");
    ASSERT_TRUE(eventually([&] { return delegate->removals.size() == 1; }));
    EXPECT_EQ(delegate->removals[0]->mac(), "AC233F000002");

    // Other subscriptions while connected: the old one is unsubscribed and
    // the new one subscribed, without a new authentication.
    manager->setTagSubscriptions(
        OVTagManager::Subscriptions{OVDMapTagSubscription::subscriptionWithIdentifier("floor-1")});
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 2; }));
    EXPECT_TRUE(server->waitForLines("unsubscribed {"));
    EXPECT_EQ(serverLinesStartingWith("unsubscribed {"), 1u);
    EXPECT_EQ(macsOf(delegate->batches[1]), (std::vector<std::string>{"AC233F000001", "AC233F000003"}));
    EXPECT_EQ(serverLinesStartingWith("authenticated"), 1u);

    // The service restarts: the connection comes back after the first
    // back-off delay and the stream authenticates and subscribes again.
    server->send("restart");
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 3; }));
    // The server's lines come through a pipe of their own: they may trail
    // the stream by a moment.
    EXPECT_TRUE(server->waitForLines("authenticated venue-1", 2));
    EXPECT_EQ(serverLinesStartingWith("authenticated venue-1"), 2u);
    EXPECT_TRUE(manager->isAuthenticated());
}

// A stopped stream that is started again has its handlers back and
// authenticates afresh: the service ignores subscriptions of a connection
// that has not authenticated, so without both no tags would come.
TEST_F(TagStreamOnLoopback, AStoppedStreamStartedAgainAuthenticatesAndDeliversAgain) {
    manager->setTagSubscriptions(
        OVTagManager::Subscriptions{OVDTagLabelSubscription::subscriptionWithIdentifier("label-pumps")});
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 1; }));
    ASSERT_TRUE(manager->isAuthenticated());

    manager->stopUpdatingTags();
    EXPECT_FALSE(manager->isAuthenticated());
    ASSERT_TRUE(eventually([&] { return serverLinesStartingWith("disconnect") == 1; }));
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(delegate->batches.size(), 1u);

    manager->startUpdatingTags();
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 2; }));
    // The server's lines come through a pipe of their own: they may trail
    // the stream by a moment.
    EXPECT_TRUE(server->waitForLines("authenticated venue-1", 2));
    EXPECT_EQ(serverLinesStartingWith("authenticated venue-1"), 2u);
    EXPECT_EQ(macsOf(delegate->batches[1]), std::vector<std::string>{"AC233F000003"});
}

// The service leaves the namespace and keeps the connection: the stream
// joins again, authenticates, subscribes and hears the later moves.
TEST_F(TagStreamOnLoopback, ANamespaceDisconnectJoinsAgainAndResubscribes) {
    manager->setTagSubscriptions(
        OVTagManager::Subscriptions{OVDTagLabelSubscription::subscriptionWithIdentifier("label-wheelchairs")});
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 1; }));

    server->send("kick");
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 2; }));
    EXPECT_TRUE(server->waitForLines("authenticated venue-1", 2));
    EXPECT_EQ(serverLinesStartingWith("kicked"), 1u);
    EXPECT_EQ(serverLinesStartingWith("connection "), 1u) << "on the same Engine.IO connection";
    EXPECT_TRUE(manager->isAuthenticated());
    EXPECT_EQ(manager->socket()->currentNamespace(), "/locations");

    server->send("move AC233F000001 10 20");
    ASSERT_TRUE(eventually([&] { return delegate->updates.size() == 1; }));
    EXPECT_EQ(delegate->updates[0]->point(), (graphics::Point{10, 20}));
}

// A service that stays gone past the back-off: the connection gives up and
// the delegate hears it, so that the host does not go on showing stale tags.
TEST_F(TagStreamOnLoopback, TellsItsDelegateWhenTheServiceStaysGone) {
    clock.emplace();
    manager->setTagSubscriptions(
        OVTagManager::Subscriptions{OVDTagLabelSubscription::subscriptionWithIdentifier("label-wheelchairs")});
    ASSERT_TRUE(eventually([&] { return delegate->batches.size() == 1; }));

    server->stop();
    for (long attempts = 1; attempts <= 2; ++attempts) {
        ASSERT_TRUE(eventually([&] { return manager->socket()->reconnectAttempts() == attempts; }));
        EXPECT_TRUE(delegate->failures.empty());
        clock->clock().advance(SocketIOConnection::reconnectDelay(attempts));
    }
    ASSERT_TRUE(eventually([&] { return delegate->failures.size() == 1; }));
    ASSERT_NE(delegate->failures[0], nullptr);
    EXPECT_EQ(delegate->failures[0]->domain(), SocketIOErrorDomain);
    EXPECT_EQ(delegate->failures[0]->code(), SocketIOErrorMaximumReconnectAttempts);
    EXPECT_FALSE(manager->isAuthenticated());
}

} // namespace
