#include "Platform/UserNotifications/NotificationCenter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UserNotifications/NotificationError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace usernotifications;
using foundation::RunLoop;

namespace {

// A value that arrives on another thread, read once it is there.
template <class T>
class Answer {
public:
    // Runs on the callback's thread. The value and the thread check are stored under one lock, so
    // a waiter that sees the value also sees the matching flag.
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        onMain_ = RunLoop::isMainThread();
    }
    // Keeps the main loop turning instead of blocking. The lock is taken after the loop ends,
    // because the predicate locks the same non-recursive mutex on each check.
    T wait() {
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return arrived(); }));
        std::lock_guard lock(mutex_);
        EXPECT_FALSE(onMain_) << "answered on the main thread";
        return *value_;
    }

private:
    bool arrived() {
        std::lock_guard lock(mutex_);
        return value_.has_value();
    }
    std::mutex mutex_;
    std::optional<T> value_;
    bool onMain_ = false;
};

// The identifier also goes into the user info as the campaignID, so a test can tell from the
// content which request it came from.
NotificationRequestPtr request(const std::string& identifier, const std::string& body) {
    NotificationContent content;
    content.setTitle("Sale");
    content.setBody(body);
    content.setSound(NotificationSound::defaultSound());
    content.setUserInfo({{"campaignID", identifier}});
    return NotificationRequest::requestWithIdentifier(identifier, std::move(content));
}

// The callback holds a reference to the local answer, which is why this waits before returning. A
// null result means the request was accepted.
foundation::ErrorPtr add(NotificationCenter& center, NotificationRequestPtr r) {
    Answer<foundation::ErrorPtr> answer;
    center.addNotificationRequest(std::move(r), [&](const foundation::ErrorPtr& error) { answer.set(error); });
    return answer.wait();
}

// Keeps the order of the list, which the tests compare as well as the names.
std::vector<std::string> identifiers(const std::vector<NotificationPtr>& notifications) {
    std::vector<std::string> list;
    for (const auto& n : notifications) list.push_back(n->request()->identifier());
    return list;
}

TEST(NotificationCenter, TheCurrentCenterIsTheInstalledOne) {
    // Whatever is current before the scope, it has to be current again once the scope ends.
    const auto outside = NotificationCenter::currentNotificationCenter();
    {
        NotificationCenter::Scope center;
        EXPECT_EQ(NotificationCenter::currentNotificationCenter(), center.environment());
        EXPECT_NE(center.environment(), outside);
    }
    EXPECT_EQ(NotificationCenter::currentNotificationCenter(), outside);
}

TEST(NotificationCenter, AuthorizationRequestsAreAnsweredByTheUserOrTheStatus) {
    using Prompt = NotificationCenter::PromptAnswer;
    // The alerts value is checked against the sound setting too, since each case asks for both
    // options.
    struct Case {
        const char* name;
        AuthorizationStatus before;
        Prompt prompt;
        bool granted;
        AuthorizationStatus after;
        NotificationSetting alerts;
    };
    // The last two rows give a prompt answer that contradicts the expected result: Allow after an
    // earlier denial still yields false, and Deny while provisional still yields true. That shows
    // the existing status decides there, not the prompt.
    const Case cases[] = {
        {"user allows", AuthorizationStatus::NotDetermined, Prompt::Allow, true, AuthorizationStatus::Authorized,
         NotificationSetting::Enabled},
        {"user denies", AuthorizationStatus::NotDetermined, Prompt::Deny, false, AuthorizationStatus::Denied,
         NotificationSetting::Disabled},
        {"user does not answer", AuthorizationStatus::NotDetermined, Prompt::None, false,
         AuthorizationStatus::NotDetermined, NotificationSetting::NotSupported},
        {"denied earlier: no prompt", AuthorizationStatus::Denied, Prompt::Allow, false, AuthorizationStatus::Denied,
         NotificationSetting::Disabled},
        {"provisional", AuthorizationStatus::Provisional, Prompt::Deny, true, AuthorizationStatus::Provisional,
         NotificationSetting::Enabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh center for each case, so the list of authorization requests below holds exactly
        // one entry.
        NotificationCenter::Scope center;
        center->setAuthorizationStatus(c.before);
        center->setAuthorizationPromptAnswer(c.prompt);
        Answer<bool> granted;
        center->requestAuthorization(AuthorizationOptionAlert | AuthorizationOptionSound,
                                     [&](bool g, const foundation::ErrorPtr&) { granted.set(g); });
        EXPECT_EQ(granted.wait(), c.granted);
        EXPECT_EQ(center->authorizationStatus(), c.after);
        EXPECT_EQ(center->authorizationRequests(),
                  std::vector<AuthorizationOptions>{AuthorizationOptionAlert | AuthorizationOptionSound});

        Answer<NotificationSettings> settings;
        center->getNotificationSettings([&](const NotificationSettings& s) { settings.set(s); });
        const NotificationSettings read = settings.wait();
        EXPECT_EQ(read.authorizationStatus, c.after);
        EXPECT_EQ(read.alertSetting, c.alerts);
        EXPECT_EQ(read.soundSetting, c.alerts);
    }
}

TEST(NotificationCenter, AnAddedRequestIsPendingUntilTheMainQueueDeliversIt) {
    // The manual clock stands still unless moved, so the delivery date can be compared for
    // equality.
    foundation::ManualClock::Scope clock;
    NotificationCenter::Scope center;
    center->setAuthorizationStatus(AuthorizationStatus::Authorized);

    center->addNotificationRequest(request("42", "10% off"));
    // Adding has only queued the delivery; until the main loop runs, the request counts as pending
    // and nothing is delivered.
    EXPECT_EQ(center->pendingNotificationRequests().size(), 1u);
    EXPECT_TRUE(center->deliveredNotifications().empty());
    RunLoop::main().runPendingTasks();

    EXPECT_TRUE(center->pendingNotificationRequests().empty());
    const auto delivered = center->deliveredNotifications();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->date(), clock->now());
    const NotificationContent& content = delivered[0]->request()->content();
    EXPECT_EQ(content.title(), "Sale");
    EXPECT_EQ(content.body(), "10% off");
    EXPECT_EQ(content.sound(), NotificationSound::defaultSound());
    EXPECT_EQ(content.sound()->name(), "default");
    EXPECT_EQ(content.userInfo(), foundation::JSON({{"campaignID", "42"}}));

    Answer<std::vector<NotificationPtr>> read;
    center->getDeliveredNotifications([&](const std::vector<NotificationPtr>& list) { read.set(list); });
    EXPECT_EQ(read.wait(), delivered);
}

TEST(NotificationCenter, ARequestWithTheSameIdentifierReplacesTheEarlierOne) {
    NotificationCenter::Scope center;
    center->setAuthorizationStatus(AuthorizationStatus::Authorized);
    EXPECT_EQ(add(*center, request("a", "first")), nullptr);
    EXPECT_EQ(add(*center, request("b", "other")), nullptr);
    // Delivers "a" and "b" first, so the second "a" replaces a notification already delivered
    // rather than one still pending.
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(add(*center, request("a", "second")), nullptr);
    RunLoop::main().runPendingTasks();

    const auto delivered = center->deliveredNotifications();
    // The replacement goes to the end instead of keeping its old place: a, b becomes b, a.
    EXPECT_EQ(identifiers(delivered), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(delivered[1]->request()->content().body(), "second");
    // The record of added requests keeps the replaced one: two for "a" and one for "b".
    EXPECT_EQ(center->addedRequests().size(), 3u);
}

TEST(NotificationCenter, RequestsAreRefusedWithoutAuthorization) {
    for (const auto status : {AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied}) {
        NotificationCenter::Scope center;
        center->setAuthorizationStatus(status);
        const auto error = add(*center, request("a", "text"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), ErrorDomain);
        EXPECT_EQ(error->code(), ErrorNotificationsNotAllowed);
        RunLoop::main().runPendingTasks();
        EXPECT_TRUE(center->pendingNotificationRequests().empty());
        EXPECT_TRUE(center->deliveredNotifications().empty());
        // A refused request is still recorded as added, though it is neither pending nor
        // delivered.
        EXPECT_EQ(center->addedRequests().size(), 1u);
    }
}

TEST(NotificationCenter, PendingAndDeliveredNotificationsCanBeRemoved) {
    NotificationCenter::Scope center;
    center->setAuthorizationStatus(AuthorizationStatus::Authorized);
    for (const char* id : {"a", "b", "c"}) center->addNotificationRequest(request(id, "text"));
    RunLoop::main().runPendingTasks();
    center->addNotificationRequest(request("d", "text"));
    center->addNotificationRequest(request("e", "text"));
    // "a" is already delivered, so removing it from the pending ones leaves it alone; of the two,
    // just "d" is dropped.
    center->removePendingNotificationRequests({"d", "a"});
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(identifiers(center->deliveredNotifications()), (std::vector<std::string>{"a", "b", "c", "e"}));

    // The unknown identifier "x" is ignored, and "b" goes.
    center->removeDeliveredNotifications({"b", "x"});
    EXPECT_EQ(identifiers(center->deliveredNotifications()), (std::vector<std::string>{"a", "c", "e"}));
    center->addNotificationRequest(request("f", "text"));
    center->removeAllPendingNotificationRequests();
    center->removeAllDeliveredNotifications();
    // Run after the removals to show that the delivery queued for "f" does not bring it back.
    RunLoop::main().runPendingTasks();
    EXPECT_TRUE(center->deliveredNotifications().empty());
}

} // namespace
