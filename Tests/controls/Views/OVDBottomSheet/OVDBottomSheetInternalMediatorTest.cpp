/*
 * Checks how the mediator passes sheet events on to several listeners: their order, duplicates,
 * released listeners and changes made during a broadcast. The listeners append to the fixture's
 * one log, so the order between them can be compared directly. Dismissal, height and scroll events
 * arrive inside the call, while the removal of a child is queued on the main run loop and needs
 * runPendingTasks(). The mediator does not keep listeners alive, so the tests hold them in local
 * variables.
 */
#include "controls/Views/OVDBottomSheet/OVDBottomSheetInternalMediator.h"

#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Writes every event it hears, prefixed with its name; `onEvent` runs inside
// each synchronous callback.
class RecordingListener : public OVDBottomSheetDelegate {
public:
    RecordingListener(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    bool scrollStateDidChangeToEnabled(bool enabled) override {
        note(enabled ? "scroll:yes" : "scroll:no");
        return true;
    }
    void sheetWillDismiss() override { note("willDismiss"); }
    void sheetDidDismiss() override { note("didDismiss"); }
    void sheetHeightDidChangeToCompletion(double completion) override { note("height:" + std::to_string(completion)); }
    void bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>&,
                                   const std::shared_ptr<OVDBottomSheetAbstractController>&) override {
        note("removed");
    }

    // Runs once, for the next event, and is then cleared.
    std::function<void()> onEvent;

private:
    void note(const std::string& event) {
        log_.push_back(name_ + " " + event);
        // The action is taken out before it runs. If it triggers another event on this same
        // listener, onEvent is already empty, so the nested call logs and returns instead of
        // recursing without end.
        if (auto action = std::exchange(onEvent, nullptr)) action();
    }

    std::string name_;
    Log& log_;
};

// Implements nothing.
class SilentListener : public OVDBottomSheetDelegate {};

class Mediator : public ::testing::Test {
protected:
    // The main run loop outlives a test, so blocks still queued are run here, while the log and
    // the mediator exist, and do not leak into the next test.
    ~Mediator() override { foundation::RunLoop::main().runPendingTasks(); }
    std::shared_ptr<RecordingListener> listener(const std::string& name) {
        return std::make_shared<RecordingListener>(name, log);
    }

    Log log;
    std::shared_ptr<OVDBottomSheetInternalMediator> mediator = OVDBottomSheetInternalMediator::create();
};

TEST_F(Mediator, BroadcastsReachEveryListenerOnceInOrderOfRegistration) {
    const auto a = listener("a");
    const auto b = listener("b");
    const auto silent = std::make_shared<SilentListener>();
    mediator->addBottomSheetDelegate(a);
    mediator->addBottomSheetDelegate(silent);
    mediator->addBottomSheetDelegate(b);
    // Adding a second time neither repeats its events nor moves it behind b, and removing an
    // unknown listener changes nothing: three remain.
    mediator->addBottomSheetDelegate(a);
    mediator->removeBottomSheetDelegate(listener("never added"));
    mediator->sheetWillDismiss();
    mediator->sheetHeightDidChangeToCompletion(0.5);
    mediator->scrollStateDidChangeToEnabled(true);
    mediator->sheetDidDismiss();
    EXPECT_EQ(log, (Log{"a willDismiss", "b willDismiss", "a height:0.500000", "b height:0.500000", "a scroll:yes",
                        "b scroll:yes", "a didDismiss", "b didDismiss"}));
    EXPECT_EQ(mediator->delegates().size(), 3u);
}

TEST_F(Mediator, RemovedAndReleasedListenersHearNothing) {
    const auto a = listener("a");
    auto b = listener("b");
    mediator->addBottomSheetDelegate(a);
    mediator->addBottomSheetDelegate(b);
    mediator->removeBottomSheetDelegate(a);
    // This was the last strong reference, so the listener dies without having been removed and
    // must drop out of delegates() by itself.
    b.reset();
    mediator->sheetWillDismiss();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(mediator->delegates().empty());
}

// A listener that registers another one inside a synchronous callback and
// then sends a further event of the same mediator: the nested broadcast
// completes and reaches the new listener; the outer one does not.
TEST_F(Mediator, RegisteringAndBroadcastingInsideACallbackCompletes) {
    const auto a = listener("a");
    const auto b = listener("b");
    const auto late = listener("late");
    mediator->addBottomSheetDelegate(a);
    mediator->addBottomSheetDelegate(b);
    // The outer willDismiss is still being delivered at this point. Removing b takes effect at
    // once, so b misses that event too, while the newly added listener hears just the nested
    // didDismiss.
    a->onEvent = [&] {
        mediator->addBottomSheetDelegate(late);
        mediator->removeBottomSheetDelegate(b);
        mediator->sheetDidDismiss();
    };
    mediator->sheetWillDismiss();
    EXPECT_EQ(log, (Log{"a willDismiss", "a didDismiss", "late didDismiss"}));
}

TEST_F(Mediator, RemovalReachesListenersOnALaterTurnOfTheMainQueue) {
    const auto a = listener("a");
    const auto b = listener("b");
    mediator->addBottomSheetDelegate(a);
    mediator->bottomSheetDidRemoveChild(nullptr, nullptr);
    EXPECT_TRUE(log.empty());
    // Registered before the turn runs: read when the block runs.
    mediator->addBottomSheetDelegate(b);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(log, (Log{"a removed", "b removed"}));
}

TEST_F(Mediator, ExecuteSelectorCallsEachListenerOnTheMainThread) {
    const auto a = listener("a");
    mediator->addBottomSheetDelegate(a);
    const auto silent = std::make_shared<SilentListener>();
    mediator->addBottomSheetDelegate(silent);
    int calls = 0;
    mediator->executeSelector([&](OVDBottomSheetDelegate& member) {
        ++calls;
        EXPECT_TRUE(foundation::RunLoop::isMainThread());
        return member.scrollStateDidChangeToEnabled(false);
    });
    // The silent listener is called as well, though it logs nothing. The first listener returns
    // true, so that result does not stop the round.
    EXPECT_EQ(calls, 1 + 0 + 1);
    EXPECT_EQ(log, (Log{"a scroll:no"}));
}

} // namespace
