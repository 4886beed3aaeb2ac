/*
 * Exercises the path of a notification from post to observer: matching by name and sender, then
 * running the block either at once on the posting thread or later through an operation queue. Main
 * queue deliveries need the main run loop to be pumped, so those tests post first, then pump, then
 * check. The rest covers the lifetime of registrations: removal by token or by observer, observers
 * that have died, and changes made during a post or from several threads at once.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

// Derives from Object so that it can be passed as the sender of a notification; Listener shows
// that an observer needs no such base.
struct Sender : Object {};

struct Listener {
    int calls = 0;
};

} // namespace

TEST(NotificationCenterTest, FiltersByNameAndSenderIdentity) {
    enum class Who { None, A, B };
    struct Case {
        const char* observedName;
        Who filter;
        const char* postedName;
        Who sender;
        bool delivered;
    };
    // An empty observed name matches every name, and a null filter matches every sender, including
    // none. A filter on A rejects B and also a post that has no sender.
    const Case cases[] = {
        {"Ping", Who::None, "Ping", Who::None, true}, {"Ping", Who::None, "Pong", Who::None, false},
        {"Ping", Who::None, "Ping", Who::A, true},    {"", Who::None, "Pong", Who::B, true},
        {"Ping", Who::A, "Ping", Who::A, true},       {"Ping", Who::A, "Ping", Who::B, false},
        {"Ping", Who::A, "Ping", Who::None, false},   {"", Who::A, "Pong", Who::A, true},
        {"", Who::A, "Pong", Who::B, false},
    };
    const auto a = std::make_shared<Sender>();
    const auto b = std::make_shared<Sender>();
    const auto pick = [&](Who who) -> std::shared_ptr<Object> {
        return who == Who::A ? a : who == Who::B ? b : nullptr;
    };
    for (const Case& c : cases) {
        NotificationCenter center;
        int calls = 0;
        const auto token =
            center.addObserver(c.observedName, pick(c.filter).get(), nullptr, [&](const Notification&) { ++calls; });
        center.post(c.postedName, pick(c.sender));
        EXPECT_EQ(calls, c.delivered ? 1 : 0)
            << "observing '" << c.observedName << "', posting '" << c.postedName << "'";
    }
}

TEST(NotificationCenterTest, WithoutQueueRunsSynchronouslyOnPostingThread) {
    NotificationCenter center;
    const auto sender = std::make_shared<Sender>();
    // These are plain variables although another thread writes them: join() below orders those
    // writes before the checks.
    std::thread::id deliveredOn;
    Notification received;
    const auto token = center.addObserver("Ping", nullptr, nullptr, [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        received = n;
    });

    std::thread poster([&] { center.post("Ping", sender, {{"count", 3}}); });
    // Has to be read before join(), because a joined thread reports only the default id.
    const auto posterId = poster.get_id();
    poster.join();

    EXPECT_EQ(deliveredOn, posterId);
    EXPECT_EQ(received.name, "Ping");
    EXPECT_EQ(received.object, sender);
    EXPECT_EQ(std::any_cast<int>(received.userInfo.at("count")), 3);
}

TEST(NotificationCenterTest, MainQueueDeliversWhenMainRunLoopIsPumped) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> onMainThread{false};
    const auto token = center.addObserver("Ping", nullptr, OperationQueue::mainQueue(), [&](const Notification&) {
        // Stored before the count rises, so the flag already belongs to the second delivery when
        // calls reaches 2.
        onMainThread = RunLoop::isMainThread();
        ++calls;
    });

    center.post("Ping");
    // Even a post made on the main thread is queued, not run in place.
    EXPECT_EQ(calls, 0);
    std::thread([&] { center.post("Ping"); }).join();

    EXPECT_TRUE(RunLoop::main().runUntil([&] { return calls == 2; }));
    EXPECT_TRUE(onMainThread);
}

TEST(NotificationCenterTest, OperationQueueDeliversOnThatQueue) {
    NotificationCenter center;
    const auto queue = OperationQueue::create("observers");
    bool delivered = false;
    std::shared_ptr<OperationQueue> deliveredOn;
    const auto token = center.addObserver("Ping", nullptr, queue, [&](const Notification&) {
        // The init capture asks for the current queue while still on the observer's queue; asked
        // inside the posted block, it would describe the main thread instead. Posting back also
        // means that the plain locals are written and read on the main thread alone.
        RunLoop::main().post([&, current = OperationQueue::currentQueue()] {
            deliveredOn = current;
            delivered = true;
        });
    });

    center.post("Ping");

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delivered; }));
    EXPECT_EQ(deliveredOn, queue);
}

TEST(NotificationCenterTest, RemovalStopsDelivery) {
    NotificationCenter center;
    int tokenCalls = 0;
    const auto token = center.addObserver("", nullptr, nullptr, [&](const Notification&) { ++tokenCalls; });
    const auto listener = std::make_shared<Listener>();
    // The block captures listener by reference, so it adds no strong reference to it.
    center.addObserver(listener, "Ping", nullptr, [&](const Notification&) { ++listener->calls; });
    center.addObserver(listener, "Pong", nullptr, [&](const Notification&) { ++listener->calls; });
    center.post("Ping");
    ASSERT_EQ(tokenCalls, 1);
    ASSERT_EQ(listener->calls, 1);

    center.removeObserver(token);
    // Removes the Ping registration only. The next Ping therefore reaches nobody, while Pong still
    // reaches the listener and takes its count from 1 to 2.
    center.removeObserver(listener.get(), "Ping", nullptr);
    center.post("Ping");
    center.post("Pong");
    EXPECT_EQ(tokenCalls, 1);
    EXPECT_EQ(listener->calls, 2);

    // With no name given, whatever the listener still has registered goes, here the Pong entry.
    center.removeObserver(listener.get());
    center.post("Pong");
    EXPECT_EQ(listener->calls, 2);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, RemovalSkipsQueuedDeliveryNotYetStarted) {
    NotificationCenter center;
    int calls = 0;
    const auto token =
        center.addObserver("Ping", nullptr, OperationQueue::mainQueue(), [&](const Notification&) { ++calls; });
    center.post("Ping");
    // The delivery is already queued at this point, so removal must also hold back blocks that
    // have not started when the loop runs them.
    center.removeObserver(token);
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenterTest, DeadWeakObserverIsSkippedAndDropped) {
    NotificationCenter center;
    int calls = 0;
    auto listener = std::make_shared<Listener>();
    center.addObserver(listener, "Ping", nullptr, [&](const Notification&) { ++calls; });
    center.post("Ping");
    ASSERT_EQ(calls, 1);

    // Releases the only strong reference; the registration itself does not keep the listener
    // alive.
    listener.reset();
    center.post("Ping");
    EXPECT_EQ(calls, 1);
    // Nothing called removeObserver: the entry is gone because its observer is.
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, ObserversMayChangeRegistrationsDuringPost) {
    NotificationCenter center;
    // Each of the first two removes the other: whichever runs first, the
    // other must not run in the same post.
    int removersCalled = 0;
    // Declared ahead of the blocks because each block captures the other's token by reference.
    // Both are assigned before the first post.
    ObserverToken first;
    ObserverToken second;
    first = center.addObserver("Ping", nullptr, nullptr, [&](const Notification&) {
        ++removersCalled;
        center.removeObserver(second);
    });
    second = center.addObserver("Ping", nullptr, nullptr, [&](const Notification&) {
        ++removersCalled;
        center.removeObserver(first);
    });
    int lateCalls = 0;
    std::vector<ObserverToken> added;
    // An observer added during a post waits for the next one. The second post runs the adder
    // again, but only the block added by the first post counts, so lateCalls ends at 1 and not 2.
    const auto adder = center.addObserver("Ping", nullptr, nullptr, [&](const Notification&) {
        added.push_back(center.addObserver("Ping", nullptr, nullptr, [&](const Notification&) { ++lateCalls; }));
    });

    center.post("Ping");
    EXPECT_EQ(removersCalled, 1);
    EXPECT_EQ(lateCalls, 0);

    center.post("Ping");
    // The remover that survived the first post runs once more; removing the other's token again
    // does no harm.
    EXPECT_EQ(removersCalled, 2);
    EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenterTest, ConcurrentPostsAndRegistrationChanges) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    const auto steady = center.addObserver("Ping", nullptr, nullptr, [&](const Notification&) { ++calls; });
    constexpr int threadCount = 4;
    constexpr int postsPerThread = 500;
    std::vector<std::thread> posters;
    for (int i = 0; i < threadCount; ++i) {
        posters.emplace_back([&] {
            for (int n = 0; n < postsPerThread; ++n) {
                center.post("Ping");
            }
        });
    }
    // Registrations change here while the posters run. The transient listener is never removed
    // explicitly: it dies at the end of each pass, so posts may meet dead entries too.
    for (int n = 0; n < postsPerThread; ++n) {
        const auto transient = std::make_shared<Listener>();
        center.addObserver(transient, "Ping", nullptr, [](const Notification&) {});
        const auto token = center.addObserver("", nullptr, nullptr, [](const Notification&) {});
        center.removeObserver(token);
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // Delivery is synchronous, so once the threads are joined nothing is pending: 4 threads with
    // 500 posts each give exactly 2000 calls, none lost or doubled.
    EXPECT_EQ(calls, threadCount * postsPerThread);
}
