/*
 * Checks how the analytics manager passes globals, domains and events on to its services.
 * RecordingService objects append these calls as strings to one list in the fixture, so a single
 * comparison covers both content and order across services. Adding a service already replays the
 * stored globals and the domain into that list, which is why tests clear it after setup unless the
 * replay is what they check. The lifecycle tests drive application objects and expect the manager
 * to track events from their state changes without being called directly.
 */
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Container.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

using foundation::JSON;
using Calls = std::vector<std::string>;

namespace {

// Writes every call it receives, prefixed with its name, to a shared list.
class RecordingService : public foundation::Object, public OVDAnalyticsService {
public:
    // An empty identifier falls back to the name. The initialiser reads name_, so name_ must stay
    // declared before identifier_; members are initialised in declaration order, not in the order
    // written here.
    RecordingService(std::string name, Calls& calls, std::string identifier = "")
        : name_(std::move(name)), identifier_(identifier.empty() ? name_ : std::move(identifier)), calls_(calls) {}

    std::string identifier() const override { return identifier_; }
    void setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) override {
        calls_.push_back(name_ + " global " + std::to_string(index) + "=" + value.value_or("nil"));
    }
    void track(const OVDAnalyticsEventPtr& event) override {
        tracked.push_back(event);
        calls_.push_back(name_ + " track " + std::to_string(event->collection()) + "/" + std::to_string(event->type()));
    }
    void setDomain(OVDAnalyticsDomain domain) override {
        calls_.push_back(name_ + " domain " + std::to_string(domain));
    }

    // Keeps the pointers themselves, so a test can check that an event is the same object, which
    // the strings in the call list cannot show.
    std::vector<OVDAnalyticsEventPtr> tracked;

private:
    std::string name_;
    std::string identifier_;
    // A reference to the fixture's list: the list must outlive the service.
    Calls& calls_;
};

class CaptureLogger : public foundation::Object, public OVLoggerProtocol {
public:
    void logMessage(const OVLogMessagePtr& message) override {
        std::lock_guard lock(mutex_);
        received_.push_back(message);
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    // The wait comes before the lock on purpose. logMessage needs the same mutex, so holding it
    // while waiting for queued records would block their delivery.
    std::vector<OVLogMessagePtr> messages() {
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::vector<OVLogMessagePtr> received_;
};

class AnalyticsManager : public ::testing::Test {
protected:
    std::shared_ptr<RecordingService> service(const std::string& name, const std::string& identifier = "") {
        return std::make_shared<RecordingService>(name, calls, identifier);
    }

    // Declared before the manager, so it is destroyed after the manager and the services it holds,
    // which refer to this list.
    Calls calls;
    std::shared_ptr<OVDAnalyticsManager> manager = OVDAnalyticsManager::create();
};

TEST_F(AnalyticsManager, TracksTheSameEventIntoEveryServiceInRegistrationOrder) {
    auto a = service("A");
    auto b = service("B");
    manager->add(a);
    manager->add(b);
    manager->add(a); // registered twice, called twice
    calls.clear();

    auto event = OVDAnalyticsLifecycleEvent::urlEvent("orvane://open", true);
    manager->track(event);

    // Each entry reads name, "track", collection/type, so this event has collection 3 and type 0.
    EXPECT_EQ(calls, (Calls{"A track 3/0", "B track 3/0", "A track 3/0"}));
    ASSERT_EQ(b->tracked.size(), 1u);
    EXPECT_EQ(b->tracked[0], event); // handed on as it is, not copied
}

TEST_F(AnalyticsManager, NullEventIsLoggedAndReachesNoService) {
    OVLog::Scope logFacility;
    auto capture = std::make_shared<CaptureLogger>();
    OVLog::setLoggers({capture});

    manager->track(OVDAnalyticsLifecycleEvent::openedEvent()); // no services: no effect, no record
    manager->add(service("A"));
    calls.clear();
    manager->track(nullptr);
    auto records = capture->messages();

    EXPECT_TRUE(calls.empty());
    // The single record covers two claims: the null event was logged once, and the earlier event
    // tracked without services left no record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->message(), "Attempt to track a nil analytic event");
    EXPECT_EQ(records[0]->level(), OVLogLevelError);
    EXPECT_EQ(records[0]->domain(), std::optional<std::string>(OVDefaultLoggerDomain));
}

TEST_F(AnalyticsManager, ServiceAddedLaterGetsCurrentGlobalsAndDomainBeforeAnyEvent) {
    manager->setGlobal(OVDAnalyticsGlobalAppType, kOVDAnalyticsAppTypeSDK);
    manager->setGlobal(OVDAnalyticsGlobalOrgID, "org-1");
    manager->setGlobal(OVDAnalyticsGlobalLocationName, "Mall");
    manager->setGlobal(OVDAnalyticsGlobalLocationName, std::nullopt); // cleared: not replayed
    manager->setDomain(OVDAnalyticsDomainStaging);

    manager->add(service("A"));
    manager->track(OVDAnalyticsLifecycleEvent::launchEvent());
    // Replay follows the index, not the order of setting: 6 was set before 0, yet 0 comes first.
    // The domain follows the globals, and the cleared location name leaves no "nil" entry.
    const Calls replay{"global 0=org-1", "global 6=SDK", "domain 2"};
    EXPECT_EQ(calls, (Calls{"A " + replay[0], "A " + replay[1], "A " + replay[2], "A track 3/1"}));

    // Dropping the services keeps globals and domain for the next ones.
    manager->resetServices();
    EXPECT_TRUE(manager->services().empty());
    calls.clear();
    manager->add(service("B"));
    EXPECT_EQ(calls, (Calls{"B " + replay[0], "B " + replay[1], "B " + replay[2]}));
}

// A clear reaches the services as nil, while the manager drops the entry from its own map instead
// of keeping an empty value.
TEST_F(AnalyticsManager, EveryGlobalChangeIsPassedOnIncludingClears) {
    manager->add(service("A"));
    manager->add(service("B"));
    calls.clear();

    manager->setGlobal(OVDAnalyticsGlobalOrgName, "Orvane");
    EXPECT_EQ(manager->globals(), (std::map<OVDAnalyticsGlobal, std::string>{{1, "Orvane"}}));
    manager->setGlobal(OVDAnalyticsGlobalOrgName, std::nullopt);
    EXPECT_TRUE(manager->globals().empty());
    EXPECT_EQ(calls, (Calls{"A global 1=Orvane", "B global 1=Orvane", "A global 1=nil", "B global 1=nil"}));
}

TEST_F(AnalyticsManager, DomainIsPassedOnOnlyWhenItChanges) {
    manager->setDomain(OVDAnalyticsDomainProduction); // already the domain of a new manager
    manager->add(service("A"));
    manager->setDomain(OVDAnalyticsDomainProduction);
    manager->setDomain(OVDAnalyticsDomainEU);
    manager->setDomain(OVDAnalyticsDomainEU);
    manager->setDomain(OVDAnalyticsDomainProduction);

    // Five setDomain calls leave two entries. The first "domain 0" is the replay from add, since
    // the list is not cleared here; after it only the changes 0 to 1 and 1 to 0 are passed on.
    EXPECT_EQ(calls, (Calls{"A domain 0", "A domain 1", "A domain 0"}));
    EXPECT_EQ(manager->domain(), OVDAnalyticsDomainProduction);
}

// One manager serves all cases, so globals carry over: the second case passes only if the values
// left by the first are really cleared. Unlike the domain, unchanged globals are sent again, as
// "global 2=app-12" shows in each case. The location ID becomes global 2 and is set last. JSON
// that is not an object, such as [1, 2], behaves like an object with no members.
TEST_F(AnalyticsManager, CustomDimensionsOfALocationSetFiveGlobalsInOrder) {
    struct Case {
        const char* json;
        Calls calls;
        std::map<OVDAnalyticsGlobal, std::string> globals;
    };
    const Case cases[] = {
        {R"({"org_id": "o-7", "org_name": "Orvane", "location_name": "Mall", "vertical": "Retail"})",
         {"global 0=o-7", "global 5=Retail", "global 1=Orvane", "global 3=Mall", "global 2=app-12"},
         {{0, "o-7"}, {1, "Orvane"}, {2, "app-12"}, {3, "Mall"}, {5, "Retail"}}},
        // Values that are not strings count as missing and clear their
        // globals; a missing vertical is "None".
        {R"({"org_id": 7, "org_name": null, "vertical": ["Retail"]})",
         {"global 0=nil", "global 5=None", "global 1=nil", "global 3=nil", "global 2=app-12"},
         {{2, "app-12"}, {5, "None"}}},
        {R"([1, 2])",
         {"global 0=nil", "global 5=None", "global 1=nil", "global 3=nil", "global 2=app-12"},
         {{2, "app-12"}, {5, "None"}}},
    };
    manager->add(service("R"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        calls.clear();
        manager->addCustomDimensionsForLocationID("app-12", JSON::parse(c.json));
        Calls expected;
        for (const auto& call : c.calls) expected.push_back("R " + call);
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(manager->globals(), c.globals);
    }
}

// Matching goes by identifier, not by pointer: the services given to remove are new objects that
// were never added. "lookalike" shares GA-1 with two registered services, and one call takes out
// only the earlier one. An unknown identifier or null changes nothing.
TEST_F(AnalyticsManager, RemoveDropsTheFirstServiceWithTheSameIdentifier) {
    auto first = service("first", "GA-1");
    auto other = service("other", "Keen");
    auto second = service("second", "GA-1");
    for (const auto& s : {first, other, second}) manager->add(s);

    manager->remove(service("unknown", "GA-2"));
    manager->remove(nullptr);
    EXPECT_EQ(manager->services().size(), 3u);

    manager->remove(service("lookalike", "GA-1"));
    EXPECT_EQ(manager->services(), (std::vector<OVDAnalyticsServicePtr>{other, second}));
}

// Drives an application of its own, installed for the test.
class AnalyticsManagerLifecycle : public AnalyticsManager {
protected:
    // The tests start by leaving the active state, so the application must be active first.
    // Clearing the list drops the domain replay caused by the two add calls.
    void SetUp() override {
        ASSERT_EQ(application->applicationState(), foundation::ApplicationState::Active);
        manager->add(service("A"));
        manager->add(service("B"));
        calls.clear();
    }

    // The order of these members matters. They are destroyed in reverse, so the application goes
    // first, then the container scope, and the directory last, when nothing here uses it any more.
    testsupport::TemporaryDirectory container;
    // Other observers of these notifications may write files.
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(container.path())};
    foundation::Application::Scope application;
};

// Type 6 comes with resigning active, as the second half shows, and a full trip to the background
// yields it once per service. Type 0 needs the return from the background; becoming active alone
// tracks nothing.
TEST_F(AnalyticsManagerLifecycle, BackgroundAndForegroundTrackBackgroundedThenOpened) {
    application->enterBackground();
    application->enterForeground();
    application->becomeActive();
    EXPECT_EQ(calls, (Calls{"A track 3/6", "B track 3/6", "A track 3/0", "B track 3/0"}));

    // A system alert over the application only resigns active.
    calls.clear();
    application->resignActive();
    application->becomeActive();
    EXPECT_EQ(calls, (Calls{"A track 3/6", "B track 3/6"}));
}

// The second application is never installed, yet its changes are tracked, so the manager must not
// limit itself to the installed one. Resigning gives 3/6 and terminating gives 3/2.
TEST_F(AnalyticsManagerLifecycle, TerminationTracksForceClosedOfAnyApplication) {
    // A private application, since the shared one cannot come back from
    // termination.
    auto other = std::make_shared<foundation::Application>();
    other->resignActive();
    other->terminate();
    EXPECT_EQ(calls, (Calls{"A track 3/6", "B track 3/6", "A track 3/2", "B track 3/2"}));
}

TEST_F(AnalyticsManagerLifecycle, ReleasedManagerStopsTracking) {
    std::weak_ptr<OVDAnalyticsManager> released = manager;
    manager.reset();
    // Expiry shows that the fixture held the last strong reference, so observing the application
    // does not keep the manager alive. With a live manager, entering the background would have
    // added 3/6 entries.
    EXPECT_TRUE(released.expired());
    application->enterBackground();
    EXPECT_TRUE(calls.empty());
}

} // namespace
