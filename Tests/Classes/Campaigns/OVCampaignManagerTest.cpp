/*
 * Drives a campaign manager through visits to one beacon, with a local test server in place of the
 * editor service and a manual clock in place of real time. Simulated readings enter through the
 * device scope, a clock step runs the manager's evaluation tick, and the resulting trigger
 * requests are answered by canned replies. The outcome is then read back from the server's request
 * list, the posted notifications, the analytics events, the logs and the stored model. Beacon
 * states appear as plain numbers: 0 is unknown, 1 inside and 2 outside. The fixture prepares and
 * restores process-wide state, so a manager has to be stopped and its requests settled before the
 * next test begins.
 */
#include "Classes/Campaigns/OVCampaignManager.h"

#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVBeaconEventRecorder.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Location/Environment.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::ManualClock;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

constexpr double kStart = 1000.0; // the manual clock's uptime when each test starts
// Wall-clock counterpart of kStart. Expected dates are written as this date plus the seconds the
// test has advanced, so a change in the tick that ends at uptime 1001 is dated StartDate + 1.
const foundation::Date StartDate(1'750'000'000.0);
// Major 7 and minor 1 packed into the single key under which the manager files states, pending
// triggers and log records. The same pair is spelled out in the served documents and the delivered
// readings, so they have to change together.
const std::uint32_t Beacon = OVPackMajorMinor(7, 1);
const char* const BeaconMAC = "AA:01";

// The campaigns of the floor's one proximity beacon: an active entry
// campaign at the default level (-60), an active exit campaign at -70, and
// a passive campaign of each kind.
const char* const EnterActive = "c-enter-active";
const char* const ExitActive = "c-exit-active";
const char* const EnterPassive = "c-enter-passive";
const char* const ExitPassive = "c-exit-passive";

// Two entries lean on defaults. EnterActive names no trigger level, so its threshold map stays
// empty and -60 applies; EnterPassive names no type and is still handled as passive. The double
// braces around BeaconMAC and -70 make nlohmann build an object, {"AA:01": -70}, whereas the
// single braces after "beacons" build an array.
JSON campaignsDocument() {
    return {{"results",
             {{{"id", EnterActive}, {"title", "Welcome"}, {"type", "active"}, {"beacons", {BeaconMAC}}},
              {{"id", ExitActive},
               {"type", "active"},
               {"beacons", {BeaconMAC}},
               {"beacons_rssi_trigger_level", {{BeaconMAC, -70}}}},
              {{"id", EnterPassive}, {"beacons", {BeaconMAC}}},
              {{"id", ExitPassive}, {"type", "passive"}, {"beacons", {BeaconMAC}}}}}};
}

// Links the MAC used by the campaigns to the major and minor heard over the air. Without this link
// a level given for "AA:01" could not end up under the packed key, as the thresholds in the
// scripted visit show.
JSON beaconsDocument() {
    return {{"results",
             {{{"mac", BeaconMAC},
               {"map", "m1"},
               {"major", 7},
               {"minor", 1},
               {"enter_campaigns", {EnterActive, EnterPassive}},
               {"exit_campaigns", {ExitActive, ExitPassive}}}}}};
}

// Takes the UUID as a parameter because each test creates its own. Readings delivered by second()
// carry the same UUID, which is what ties them to this beacon.
JSON clientLocationData(const foundation::UUID& uuid) {
    return {{"proximity_beacon_uuid", uuid.uuidString()},
            {"proximity_beacons",
             {{{"id", 301},
               {"map", "m1"},
               {"type", "beacon"},
               {"x", 32},
               {"y", 24},
               {"major", 7},
               {"minor", 1},
               {"campaigns", {{"on_enter", {EnterActive, EnterPassive}}, {"on_exit", {ExitActive, ExitPassive}}}}}}}};
}

Reply json(const JSON& body, int status = 200) { return Reply{.status = status, .body = body.dump()}; }

Reply broadcastReply(const std::string& message) {
    return json({{"shouldBroadcast", true}, {"notification", {{"message", message}, {"url", "https://example.com"}}}});
}

// A trigger request as the editor service received it.
struct TriggerCall {
    std::string campaign;
    bool enter;
    auto operator<=>(const TriggerCall&) const = default;
};

// Triggers of one tick travel on separate connections, so the server may
// hear them in either order: compare them as sorted lists.
std::vector<TriggerCall> sorted(std::vector<TriggerCall> calls) {
    std::sort(calls.begin(), calls.end());
    return calls;
}

// Lets googletest print readable calls such as "c-exit-active exit" when a comparison fails,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TriggerCall& call) {
    return out << call.campaign << (call.enter ? " enter" : " exit");
}

// Records what the manager reports and returns answers a test can set beforehand. An empty
// `generate` expresses no opinion, and the notification is then shown just as with true; false
// makes the delegate responsible for the message. `extraFields` is merged into the body of the
// trigger request.
class Delegate : public OVCampaignManagerDelegate {
public:
    std::vector<foundation::ErrorPtr> errors;
    std::optional<JSON> extraFields;
    std::function<void()> whenAskedForFields;
    std::optional<bool> generate;
    std::vector<JSON> userInfos;

    bool campaignManager(OVCampaignManager&, const foundation::ErrorPtr& error) override {
        errors.push_back(error);
        return true;
    }
    std::optional<JSON> campaignManagerUserInfoForCampaign(OVCampaignManager&, const std::string&) override {
        // The hook is taken out before it is called, so it runs once even if the manager asks
        // again, and it may re-enter the manager, for instance to stop monitoring in the middle of
        // a tick.
        if (auto hook = std::exchange(whenAskedForFields, nullptr)) hook();
        return extraFields;
    }
    std::optional<bool> campaignManagerShouldGenerateNotificationForCampaign(OVCampaignManager&,
                                                                             const JSON& userInfo) override {
        userInfos.push_back(userInfo);
        return generate;
    }
};

class AnalyticsRecorder : public OVDAnalyticsService {
public:
    std::vector<std::shared_ptr<OVDAnalyticsCampaignEvent>> events;

    std::string identifier() const override { return "campaign-manager-test"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
    void track(const OVDAnalyticsEventPtr& event) override {
        // Other kinds of analytics event fail the cast and are dropped, so the counts and
        // sequences compared in the tests concern campaign events alone.
        if (auto campaignEvent = std::dynamic_pointer_cast<OVDAnalyticsCampaignEvent>(event))
            events.push_back(std::move(campaignEvent));
    }
};

// Keeps every record, whatever its domain.
class LogRecorder : public foundation::Object, public OVLoggerProtocol {
public:
    void logMessage(const OVLogMessagePtr& message) override {
        // Guards the list because records are queued and may be delivered on another thread than
        // the one on which a test reads them.
        std::lock_guard lock(mutex_);
        messages_.push_back(message->message());
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    std::vector<std::string> messages() const {
        // Has to come before the lock. Waiting for queued records while holding the mutex would
        // deadlock, since logMessage needs the same mutex to store them.
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// Each test runs an application of its own with a proximity UUID of its own:
// the monitoring managers and ranging recorders they reach live for the
// whole process.
class CampaignManagerTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    CampaignManagerTest() {
        auto config = std::make_shared<OVConfig>();
        config->setDisableOrvaneAnalytics(true);
        configureKit(config);
        // The bundle identifier written here becomes the suffix of the device identifier sent to
        // the service, so it must stay equal to the one in deviceID(). It has to be on disk before
        // the main bundle path is pointed at the container.
        EXPECT_TRUE(foundation::PropertyList::writeToFile({{"CFBundleIdentifier", "com.example.host"}},
                                                          container.file("Info.plist")));
        foundation::Bundle::setMainBundlePath(container.path());
        OVLocationDataManager::clearCachedClientLocationData();
        // Crossings of earlier tests would fall in this test's windows.
        OVBeaconEventRecorder::sharedRecorder()->timeSeries()->setMDataPoints({});
        OVLog::setLoggers({campaignLog, records});
        OVDAnalyticsManager::sharedManager()->add(analytics);
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        notifications->setAuthorizationStatus(usernotifications::AuthorizationStatus::Authorized);
        // The observers are registered without a sender filter, so `posted` holds the
        // notifications of whichever manager is running, in the order they were posted. The
        // scripted visit relies on this to count across two managers.
        for (const char* name : {OVCampaignManagerDidUpdateRegionStates, OVCampaignManagerDidUpdateRSSI,
                                 OVCampaignManagerDidTriggerCampaign})
            tokens.push_back(foundation::NotificationCenter::defaultCenter()->addObserver(
                name, nullptr, nullptr, [this](const foundation::Notification& n) { posted.push_back(n.name); }));
        serveFloor();
    }
    // Order matters here. Managers are stopped first, then requests still under way are settled
    // while the observers, recorders and the server are in place, and after that the shared state
    // is put back. Either pointer may be null, because not every test starts both managers.
    ~CampaignManagerTest() override {
        for (const auto& started : {manager, other})
            if (started) started->stopMonitoring();
        settle();
        for (const auto& token : tokens) foundation::NotificationCenter::defaultCenter()->removeObserver(token);
        OVDAnalyticsManager::sharedManager()->remove(analytics);
        OVLocationDataManager::clearCachedClientLocationData();
        foundation::UserDefaults::standardUserDefaults()->synchronize();
        foundation::Bundle::setMainBundlePath("");
    }

    // Runs from the constructor, so these are defaults. A later reply for the same method and path
    // takes over, which is how tests swap in a refusal or an error. The campaigns path contains
    // appID as it is at this moment, so a test that changes appID has to serve that path again.
    void serveFloor() {
        server.reply("GET", "/api/maps/client_location_data", json(clientLocationData(uuid)));
        server.reply("GET", "/api/locations/" + appID + "/campaigns", json(campaignsDocument()));
        server.reply("GET", "/api/beacons", json(beaconsDocument()));
        for (const char* campaign : {EnterActive, ExitActive, EnterPassive, ExitPassive})
            answerTrigger(campaign, broadcastReply("Hello from " + std::string(campaign)));
    }
    // The identifier goes into the path as given, so one with reserved characters must be passed
    // already percent-encoded.
    void answerTrigger(const std::string& campaign, Reply reply) {
        server.reply("POST", "/api/campaigns/" + campaign + "/trigger", std::move(reply));
    }

    // Runs what is queued on the main loop without waiting for the network or moving the clock.
    static void pump() { RunLoop::main().runPendingTasks(); }
    // Lets every request under way be answered and handled.
    void settle() {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }));
        pump();
    }

    // Uses the appID and delegate current at the time of the call. It expects the campaigns to
    // have loaded, so a test in which that fetch fails has to build its manager by hand.
    OVCampaignManagerPtr startManager() {
        auto started = std::make_shared<OVCampaignManager>(OVEditorKey::keyWithIdentifier(appID));
        started->setDelegate(delegate);
        started->startMonitoring();
        settle();
        EXPECT_TRUE(started->monitoring());
        EXPECT_TRUE(started->activeCampaignIDs());
        EXPECT_TRUE(started->monitoringManager());
        return started;
    }

    // One second of the visit: the beacon is heard at `rssi` (or not at
    // all), then the evaluation tick runs and the answers of its triggers
    // are handled.
    void second(std::optional<long> rssi) {
        if (rssi)
            device->deliverRangedBeacons(
                {std::make_shared<location::Beacon>(uuid, 7, 1, *rssi, location::Proximity::Near, 1.0)});
        pump();
        time->advance(1.0);
        settle();
    }
    void seconds(int count, std::optional<long> rssi) {
        for (int i = 0; i < count; ++i) second(rssi);
    }

    // Matches the end of the path, so "/campaigns" finds the fetches of any application while a
    // full path finds those of one. The query is recorded separately and takes no part in the
    // match. The list covers the whole test, so loops have to compare against an earlier count.
    std::vector<testsupport::RecordedRequest> requests(const std::string& method, const std::string& suffix) const {
        std::vector<testsupport::RecordedRequest> found;
        for (const auto& request : server.requests())
            if (request.method == method && request.path.ends_with(suffix)) found.push_back(request);
        return found;
    }
    // Cuts the identifier out between the fixed prefix and suffix:
    // "/api/campaigns/c-exit-active/trigger" gives "c-exit-active". It stays percent-encoded as
    // sent. A body without is_enter counts as an exit, while one holding something other than a
    // boolean makes nlohmann throw.
    std::vector<TriggerCall> triggerCalls() const {
        std::vector<TriggerCall> calls;
        for (const auto& request : requests("POST", "/trigger")) {
            const auto path = request.path.substr(std::string("/api/campaigns/").size());
            calls.push_back({path.substr(0, path.size() - std::string("/trigger").size()),
                             JSON::parse(request.body).value("is_enter", false)});
        }
        return calls;
    }
    // The result also contains records about monitoring as a whole, such as "Start monitoring",
    // mixed in order with those of the beacon. Expected logs must include them.
    std::vector<std::string> campaignLogFor(std::uint32_t majorMinor) const {
        OVLog::loggers(); // waits for the records queued so far
        std::vector<std::string> texts;
        for (const auto& message : campaignLog->messagesForMajorMinors({majorMinor}))
            texts.push_back(message->message());
        return texts;
    }
    std::size_t count(const std::string& name) const { return std::ranges::count(posted, name); }
    // Rebuilds the expected identifier independently of the manager: the vendor UUID, a colon and
    // the bundle identifier from the fixture's Info.plist.
    std::string deviceID() const {
        return foundation::Device::current()->identifierForVendor().uuidString() + ":com.example.host";
    }

    // Members are destroyed in reverse order, so the managers declared last go first, while the
    // clock, device and notification scopes they use still exist. Keep them at the end.
    ManualClock::Scope time{kStart, StartDate};
    location::Environment::Scope device;
    usernotifications::NotificationCenter::Scope notifications;
    foundation::UUID uuid = foundation::UUID::create();
    // Made of letters, digits and hyphens, so it appears unchanged in paths and queries; the
    // encoding test adds the characters that need escaping.
    std::string appID = "app-" + foundation::UUID::create().uuidString().substr(0, 8);
    std::shared_ptr<OVCampaignLogger> campaignLog = OVCampaignLogger::create();
    std::shared_ptr<LogRecorder> records = std::make_shared<LogRecorder>();
    std::shared_ptr<AnalyticsRecorder> analytics = std::make_shared<AnalyticsRecorder>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::vector<foundation::ObserverToken> tokens;
    std::vector<std::string> posted;
    OVCampaignManagerPtr manager, other;
};

// The visit: the beacon's region is entered at a weak signal, the signal
// rises above and falls below the campaigns' levels, the host is relaunched
// while the user stays, and the region is left 120 s after it was entered.
TEST_F(CampaignManagerTest, AScriptedVisitTriggersExactlyTheSpecifiedCampaigns) {
    answerTrigger(EnterActive, broadcastReply("50% off for 100% of you"));
    answerTrigger(ExitActive, json({{"shouldBroadcast", false}, {"reasons", {"cool-down", "schedule"}}}));
    // The two spoofed fields try to override the manager's own. The body checks further down
    // expect the real device identifier and a boolean is_enter, while the unrelated store field
    // must pass through.
    delegate->extraFields = JSON{{"store", "S-12"}, {"deviceid", "spoofed"}, {"is_enter", "spoofed"}};
    manager = startManager();
    EXPECT_EQ(OVCampaignManager::activeManager(), manager);
    // The passive campaigns are absent from this set, although both fire later in the visit. They
    // follow the region state and need no signal level.
    EXPECT_EQ(*manager->activeCampaignIDs(), (std::set<std::string>{EnterActive, ExitActive}));
    EXPECT_EQ(manager->campaignBeaconThresholds().at(ExitActive), (std::map<std::uint32_t, double>{{Beacon, -70}}));
    EXPECT_TRUE(manager->campaignBeaconThresholds().at(EnterActive).empty());

    // Entered at -75: the passive entry campaign fires, the active one waits.
    second(-75);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 1);
    EXPECT_EQ(triggerCalls(), (std::vector<TriggerCall>{{EnterPassive, true}}));
    EXPECT_EQ(manager->pendingTriggers().at(Beacon), (std::set<std::string>{EnterActive}));
    second(-75);
    // The mean of the last 5 s rises: -65 makes the exit campaign pending,
    // -60 reaches the entry campaign's level.
    second(-45);
    EXPECT_EQ(manager->pendingTriggers().at(Beacon), (std::set<std::string>{EnterActive, ExitActive}));
    // The mean of -75, -75, -45 and -45 is exactly -60, so this also checks that reaching the
    // level is enough and exceeding it is not required.
    second(-45);
    EXPECT_EQ(triggerCalls().back(), (TriggerCall{EnterActive, true}));
    EXPECT_EQ(manager->pendingTriggers().at(Beacon), (std::set<std::string>{ExitActive}));
    // Then it falls: -66, -69 stay at or above -70, -72 fires the exit campaign.
    seconds(2, -90);
    EXPECT_EQ(triggerCalls().size(), 2u);
    second(-90);
    EXPECT_EQ(triggerCalls().back(), (TriggerCall{ExitActive, false}));
    EXPECT_TRUE(manager->pendingTriggers().at(Beacon).empty());
    seconds(3, -90);

    // The host is relaunched while the user stays: the new manager finds the
    // beacon inside in the stored model and triggers nothing on its entry.
    const auto stored = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stateForMajorMinor(Beacon), 1);
    // The date marks the change of state, not the latest reading: ten seconds have passed, yet it
    // still says one second after the start. The dwell time is computed from it, so it has to
    // survive the relaunch.
    EXPECT_EQ(stored->modifiedDateForMajorMinor(Beacon), StartDate.dateByAddingTimeInterval(1));
    manager->stopMonitoring();
    manager.reset();
    OVCampaignManagerModel::saveModel(stored);
    manager = startManager();
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 1);
    EXPECT_TRUE(manager->lastTriggerDateForCampaignID(EnterActive));

    // Dwelling: heard at -90 up to uptime 1090, then the region is left.
    seconds(81, -90);
    const auto region = OVMonitoringIdForBeacon(uuid, 7, 1, 1);
    const auto monitored = device->monitoredRegions();
    // Stops the test here if the beacon's region is not being monitored, since leaving it would
    // then prove nothing.
    ASSERT_TRUE(std::ranges::any_of(monitored, [&](const auto& r) { return r->identifier() == region; }));
    device->exitRegion(region);
    // Leaving the region does not change the state at once. These 29 ticks bring the clock to
    // 1120, exactly 30 s after the last reading, and the beacon still counts as inside; the tick
    // at 1121 is the first beyond that limit.
    seconds(29, std::nullopt);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 1) << "heard 30 s ago: still inside";
    EXPECT_EQ(triggerCalls().size(), 3u);
    second(std::nullopt);
    EXPECT_DOUBLE_EQ(time->uptime(), 1121.0);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 2);

    // The trigger calls, their bodies.
    EXPECT_EQ(sorted(triggerCalls()),
              sorted({{EnterPassive, true}, {EnterActive, true}, {ExitActive, false}, {ExitPassive, false}}));
    for (const auto& request : requests("POST", "/trigger")) {
        EXPECT_EQ(request.query, "id=" + appID);
        const auto body = JSON::parse(request.body);
        EXPECT_EQ(body["deviceid"], deviceID());
        EXPECT_EQ(body["broadcasterid"], uuid.uuidString() + ":7:1");
        EXPECT_TRUE(body["is_enter"].is_boolean());
        EXPECT_EQ(body["store"], "S-12");
    }

    // The local notifications of the three broadcasts.
    const auto added = notifications->addedRequests();
    // Four triggers were sent but the exit campaign was refused, which leaves three notifications.
    // Their order is that of the ticks that fired them.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0]->identifier(), EnterPassive);
    EXPECT_EQ(added[1]->identifier(), EnterActive);
    EXPECT_EQ(added[2]->identifier(), ExitPassive);
    const auto& content = added[1]->content();
    // The service sent ASCII percent signs; the shown body, the user info and the log all carry
    // the full-width sign instead.
    EXPECT_EQ(content.body(), "50％ off for 100％ of you");
    ASSERT_TRUE(content.sound());
    EXPECT_EQ(content.sound(), usernotifications::NotificationSound::defaultSound());
    EXPECT_EQ(content.userInfo(), JSON({{"message", "50％ off for 100％ of you"},
                                        {"url", "https://example.com"},
                                        {"campaignID", EnterActive},
                                        {"triggerType", "enter"},
                                        {"campaignType", "active"}}));
    EXPECT_EQ(added[2]->content().userInfo()["triggerType"], "exit");
    EXPECT_EQ(added[2]->content().userInfo()["campaignType"], "passive");

    // Persisted: the beacon outside since now, the broadcasts' dates.
    const auto model = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->stateForMajorMinor(Beacon), 2);
    EXPECT_EQ(model->modifiedDateForMajorMinor(Beacon), StartDate.dateByAddingTimeInterval(121));
    EXPECT_EQ(model->lastTriggerDateForCampaignID(EnterPassive), StartDate.dateByAddingTimeInterval(1));
    EXPECT_EQ(model->lastTriggerDateForCampaignID(EnterActive), StartDate.dateByAddingTimeInterval(4));
    EXPECT_EQ(model->lastTriggerDateForCampaignID(ExitActive), std::nullopt) << "refused";
    EXPECT_EQ(model->lastTriggerDateForCampaignID(ExitPassive), StartDate.dateByAddingTimeInterval(121));

    // Analytics: a trigger event per broadcast, an exit event with the
    // dwell time per campaign of the beacon.
    std::vector<std::tuple<std::int64_t, std::string, std::optional<double>>> events;
    for (const auto& event : analytics->events) {
        EXPECT_EQ(event->beaconID(), BeaconMAC);
        events.emplace_back(event->type(), event->campaign()->key()->identifier(), event->dwellTime());
    }
    using Event = std::tuple<std::int64_t, std::string, std::optional<double>>;
    // Entered at second 1 and left at second 121, hence a dwell time of 120, although two managers
    // shared the stay. The exit events cover the refused campaign as well. They come before the
    // last trigger event because that one has to wait for the service's answer.
    EXPECT_EQ(events, (std::vector<Event>{{0, EnterPassive, std::nullopt},
                                          {0, EnterActive, std::nullopt},
                                          {1, EnterActive, 120.0},
                                          {1, EnterPassive, 120.0},
                                          {1, ExitActive, 120.0},
                                          {1, ExitPassive, 120.0},
                                          {0, ExitPassive, std::nullopt}}));

    // The campaign log of the beacon.
    const std::string start = "Start monitoring " + appID;
    // "Entered region" appears once: the second manager logs its start but no new entry. For the
    // refusal, the first of the two reasons is logged.
    EXPECT_EQ(campaignLogFor(Beacon),
              (std::vector<std::string>{
                  start, "Entered region", "Triggering campaign c-enter-passive",
                  "Campaign c-enter-passive triggered and displayed with message: Hello from c-enter-passive",
                  "Triggering campaign c-enter-active",
                  "Campaign c-enter-active triggered and displayed with message: 50％ off for 100％ of you",
                  "Triggering campaign c-exit-active", "Campaign c-exit-active not triggered for reason: cool-down",
                  "Stop monitoring " + appID, start, "Exited region", "Triggering campaign c-exit-passive",
                  "Campaign c-exit-passive triggered and displayed with message: Hello from c-exit-passive"}));

    // Region-state notifications only for the two changes, each followed by
    // the RSSI notification of its tick; one trigger notification per broadcast.
    EXPECT_EQ(count(OVCampaignManagerDidUpdateRegionStates), 2u);
    for (std::size_t i = 0; i < posted.size(); ++i) {
        if (posted[i] == OVCampaignManagerDidUpdateRegionStates) {
            // Uses at(), so a region-state notification with nothing posted after it fails the
            // test with an exception instead of reading past the end.
            EXPECT_EQ(posted.at(i + 1), OVCampaignManagerDidUpdateRSSI);
        }
    }
    // The visit consists of 10 ticks before the relaunch, 81 while dwelling and 30 without a
    // reading, which makes 121.
    EXPECT_GE(count(OVCampaignManagerDidUpdateRSSI), 121u);
    EXPECT_EQ(count(OVCampaignManagerDidTriggerCampaign), 3u);
}

// Runs short visits as a table, each with a new manager in the same environment. The silent steps
// last 31 s so that a beacon passes the 30 s limit and ends outside, even one that was never
// heard. In the second case -65 arms the exit campaign at -70 but does not reach -60, so the entry
// campaign stays silent throughout.
TEST_F(CampaignManagerTest, PendingAndPassiveCampaignsFollowTheRegionAndTheSignal) {
    struct Step {
        int seconds;
        std::optional<long> rssi;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<TriggerCall> triggers;
        std::int64_t finalState;
    };
    const Case cases[] = {
        {"an entry campaign below its level is dropped when the region is left",
         {{3, -75}, {31, std::nullopt}},
         {{EnterPassive, true}, {ExitPassive, false}},
         2},
        {"a pending exit campaign fires when the region is left; no reading applies no level",
         {{3, -65}, {31, std::nullopt}},
         {{EnterPassive, true}, {ExitActive, false}, {ExitPassive, false}},
         2},
        {"a first state of outside is no exit", {{31, std::nullopt}}, {}, 2},
        {"a passive entry campaign fires once per entry",
         {{3, -80}, {31, std::nullopt}, {2, -80}},
         {{EnterPassive, true}, {ExitPassive, false}, {EnterPassive, true}},
         1},
        {"the level is reached in the tick of the entry", {{1, -59}}, {{EnterActive, true}, {EnterPassive, true}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager = startManager();
        const auto before = triggerCalls().size();
        for (const auto& step : c.steps) seconds(step.seconds, step.rssi);
        auto calls = triggerCalls();
        // The server keeps the requests of earlier cases, so those counted before this case are
        // cut off and the rest compared.
        calls.erase(calls.begin(), calls.begin() + before);
        EXPECT_EQ(sorted(calls), sorted(c.triggers));
        EXPECT_EQ(manager->stateForMajorMinor(Beacon), c.finalState);
        // The next case starts from a clean state, unheard.
        manager->stopMonitoring();
        // Six silent seconds push the old readings out of the 5 s averaging window. The recorder
        // is shared by the whole process, so without this pause they would be mixed into the next
        // case's mean.
        seconds(6, std::nullopt);
    }
}

// Failures, malformed answers and refusals must leave no trace except a log record. The campaign
// c-x is not among the loaded ones and is triggered directly, so no reading is needed. A missing
// shouldBroadcast and the number 0 both count as a refusal, and reasons may be a list or a single
// string.
TEST_F(CampaignManagerTest, TriggerAnswersThatShowNothing) {
    const std::string url = server.baseURL() + "api/campaigns/c-x/trigger?id=" + appID;
    struct Case {
        const char* name;
        Reply reply;
        std::string log;
    };
    const Case cases[] = {
        {"a server error", json({{"detail", "Broken"}}, 500), "Campaign c-x trigger failed with network error: "},
        {"not an object", json({1, 2}), "Campaign c-x trigger failed with unexpected response: " + url},
        {"refused with reasons", json({{"shouldBroadcast", false}, {"reasons", {"first", "second"}}}),
         "Campaign c-x not triggered for reason: first"},
        {"refused with one reason", json({{"shouldBroadcast", 0}, {"reasons", "closed"}}),
         "Campaign c-x not triggered for reason: closed"},
        {"refused without reasons", json(JSON::object()), "Campaign c-x not triggered for reason: (null)"},
    };
    manager = startManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerTrigger("c-x", c.reply);
        manager->triggerCampaignWithIdentifier("c-x", Beacon, true);
        settle();
        const auto log = campaignLogFor(Beacon);
        // The last two records are the request and its outcome, so each answer adds exactly one
        // record after the "Triggering" line. Only the start of the outcome is compared, as a
        // network error carries further text.
        EXPECT_EQ(log.at(log.size() - 2), "Triggering campaign c-x");
        EXPECT_TRUE(log.back().starts_with(c.log)) << log.back();
    }
    // One request per case also shows that the server error is not retried.
    EXPECT_EQ(requests("POST", "/trigger").size(), std::size(cases));
    EXPECT_TRUE(notifications->addedRequests().empty());
    EXPECT_TRUE(delegate->userInfos.empty());
    EXPECT_EQ(count(OVCampaignManagerDidTriggerCampaign), 0u);
    EXPECT_EQ(manager->lastTriggerDateForCampaignID("c-x"), std::nullopt);
}

// Covers who presents a broadcast and what gets recorded. A loaded campaign adds its identifier,
// trigger type and campaign type to the user info and yields an analytics event, even when the
// delegate takes over; an unknown one gets neither. A broadcast without text posts no notification
// but still counts as triggered, with a date and a DidTrigger notification.
TEST_F(CampaignManagerTest, BroadcastsAreShownOrHandedToTheDelegate) {
    struct Case {
        const char* name;
        std::string campaign;
        std::optional<bool> generate;
        Reply reply;
        std::optional<std::string> identifier; // of the posted notification
        JSON userInfo;
        std::size_t analyticsEvents;
        std::string log;
    };
    const Case cases[] = {
        {"a loaded campaign", EnterActive, std::nullopt, broadcastReply("Hi"), EnterActive,
         JSON{{"message", "Hi"},
              {"url", "https://example.com"},
              {"campaignID", EnterActive},
              {"triggerType", "exit"},
              {"campaignType", "active"}},
         1, "Campaign c-enter-active triggered and displayed with message: Hi"},
        {"the delegate takes over", EnterActive, false, broadcastReply("Hi"), std::nullopt,
         JSON{{"message", "Hi"},
              {"url", "https://example.com"},
              {"campaignID", EnterActive},
              {"triggerType", "exit"},
              {"campaignType", "active"}},
         1, "Campaign c-enter-active triggered and handled by delegate: Hi"},
        {"a campaign that is not loaded", "c-other", true, broadcastReply("5%"), "c-other",
         JSON{{"message", "5％"}, {"url", "https://example.com"}}, 0,
         "Campaign c-other triggered and displayed with message: 5％"},
        {"an empty identifier", "", std::nullopt, broadcastReply("Hi"), "Campaign",
         JSON{{"message", "Hi"}, {"url", "https://example.com"}}, 0,
         "Campaign  triggered and displayed with message: Hi"},
        {"no text to show", "c-other", std::nullopt, json({{"shouldBroadcast", true}}), std::nullopt, JSON::object(), 0,
         "Campaign c-other triggered without a message to display"},
    };
    manager = startManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerTrigger(c.campaign, c.reply);
        delegate->generate = c.generate;
        const auto added = notifications->addedRequests().size();
        const auto events = analytics->events.size();
        const auto triggered = count(OVCampaignManagerDidTriggerCampaign);
        // Gives each case a date of its own. The first two use the same campaign, so without this
        // step the date left by the first would satisfy the check in the second.
        time->advance(1.0);
        manager->triggerCampaignWithIdentifier(c.campaign, Beacon, false);
        settle();
        EXPECT_EQ(delegate->userInfos.back(), c.userInfo);
        const auto requests = notifications->addedRequests();
        ASSERT_EQ(requests.size(), added + (c.identifier ? 1 : 0));
        if (c.identifier) {
            EXPECT_EQ(requests.back()->identifier(), *c.identifier);
            EXPECT_EQ(requests.back()->content().userInfo(), c.userInfo);
            EXPECT_EQ(requests.back()->content().body(), c.userInfo.at("message").get<std::string>());
        }
        EXPECT_EQ(analytics->events.size(), events + c.analyticsEvents);
        EXPECT_EQ(manager->lastTriggerDateForCampaignID(c.campaign), foundation::Date::now());
        EXPECT_EQ(OVCampaignManagerModel::savedModel()->lastTriggerDateForCampaignID(c.campaign),
                  foundation::Date::now());
        EXPECT_EQ(count(OVCampaignManagerDidTriggerCampaign), triggered + 1);
        EXPECT_EQ(campaignLogFor(Beacon).back(), c.log);
    }
    EXPECT_EQ(requests("POST", "/trigger").front().path, "/api/campaigns/c-enter-active/trigger");
    EXPECT_EQ(requests("POST", "/trigger").back().path, "/api/campaigns/c-other/trigger");
}

TEST_F(CampaignManagerTest, IdentifiersAreEncodedInRequestPaths) {
    // The added prefix is eight characters long, so substr(8) below gives back the original appID,
    // which needs no escaping. Space, slash and question mark become %20, %2F and %3F; left raw,
    // the last two would split the path or begin the query.
    appID = "app 1/x?" + appID;
    server.reply("GET", "/api/locations/app%201%2Fx%3F" + appID.substr(8) + "/campaigns", json(campaignsDocument()));
    answerTrigger("promo%2F1%20a%3F", broadcastReply("Hi"));
    server.reply("POST", "/api/campaigns/reset", json(JSON::object()));
    manager = startManager();
    manager->triggerCampaignWithIdentifier("promo/1 a?", Beacon, true);
    settle();
    const auto trigger = requests("POST", "/trigger");
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_EQ(trigger[0].path, "/api/campaigns/promo%2F1%20a%3F/trigger");
    EXPECT_EQ(trigger[0].query, "id=app%201%2Fx%3F" + appID.substr(8));
    EXPECT_EQ(notifications->addedRequests().size(), 1u);

    manager->resetAllCampaigns(nullptr);
    settle();
    const auto reset = requests("POST", "/reset");
    ASSERT_EQ(reset.size(), 1u);
    // The reset passes the application as "appid" whereas a trigger passes it as "id". Both have
    // to be encoded in the same way.
    EXPECT_EQ(reset[0].query, "appid=app%201%2Fx%3F" + appID.substr(8));
}

// An answer belongs to the monitoring period in which its request was sent. Checking merely
// whether the manager is monitoring when the answer arrives would not be enough, because by then a
// second period is running.
TEST_F(CampaignManagerTest, AnswersArrivingAfterMonitoringStoppedAreDropped) {
    auto gate = std::make_shared<testsupport::Gate>();
    Reply held = broadcastReply("Too late");
    held.holdUntil = gate;
    answerTrigger(EnterActive, held);
    manager = startManager();
    manager->triggerCampaignWithIdentifier(EnterActive, Beacon, true);
    // Waits until the server has received the request, so that the stop happens while it is in
    // flight. settle() cannot be used here, as the held reply would keep it waiting.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !requests("POST", "/trigger").empty(); }));
    manager->stopMonitoring();
    manager->startMonitoring(); // a new period: the answer is still not its own
    gate->open();
    settle();
    EXPECT_TRUE(notifications->addedRequests().empty());
    EXPECT_TRUE(analytics->events.empty());
    EXPECT_TRUE(delegate->userInfos.empty());
    EXPECT_EQ(count(OVCampaignManagerDidTriggerCampaign), 0u);
    EXPECT_EQ(manager->lastTriggerDateForCampaignID(EnterActive), std::nullopt);
    // Dropping the answer is still logged, so an expected notification that is missing can be
    // traced.
    EXPECT_EQ(campaignLogFor(Beacon).back(), "Campaign c-enter-active trigger answer dropped: monitoring stopped");
}

// Checks that a successful reset clears the state and restarts a manager that was monitoring,
// while a failed one leaves it as it was. A manager that is not monitoring still sends the request
// but is not started by it.
TEST_F(CampaignManagerTest, ResetsAskTheServiceAndRestartMonitoringFromACleanState) {
    struct Case {
        const char* name;
        std::optional<std::string> campaign;
        int status;
        bool monitoring;
    };
    const Case cases[] = {
        {"one campaign", std::string(EnterActive), 200, true},
        {"all campaigns", std::nullopt, 200, true},
        {"a failed reset", std::nullopt, 500, true},
        {"a reset while not monitoring", std::nullopt, 200, false},
    };
    manager = startManager();
    second(-75);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the manager into the state the case asks for; it changes just for the last case,
        // since a reset is expected to leave monitoring as it found it.
        if (c.monitoring != manager->monitoring()) {
            manager->setMonitoring(c.monitoring);
            settle();
        }
        if (c.monitoring) {
            // Puts the beacon inside again. Afterwards a state of 0 proves that the model was
            // discarded and a state of 1 that it was kept.
            second(-75);
            ASSERT_EQ(manager->stateForMajorMinor(Beacon), 1);
        }
        server.reply("POST", "/api/campaigns/reset", json(JSON::object(), c.status));
        const auto fetches = requests("GET", "/campaigns").size();
        const auto resets = requests("POST", "/reset").size();
        std::vector<foundation::ErrorPtr> answers;
        // Captures locals of this iteration by reference, so it has to run before the iteration
        // ends; the runUntil below ensures that. The settle after it would also expose a second
        // call.
        auto completion = [&](const foundation::ErrorPtr& error) {
            EXPECT_EQ(manager->monitoring(), c.monitoring) << "restarted before the completion";
            answers.push_back(error);
        };
        if (c.campaign) manager->resetCampaign(*c.campaign, completion);
        else manager->resetAllCampaigns(completion);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !answers.empty(); }));
        settle();

        const auto sent = requests("POST", "/reset");
        ASSERT_EQ(sent.size(), resets + 1);
        EXPECT_EQ(sent.back().query, "appid=" + appID);
        JSON body = {{"deviceid", deviceID()}};
        // The identifier is sent when a single campaign is reset. Leaving it out is what makes the
        // request apply to all campaigns of the device.
        if (c.campaign) body["campaignid"] = *c.campaign;
        EXPECT_EQ(JSON::parse(sent.back().body), body);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0] != nullptr, c.status != 200);
        const bool restarted = c.monitoring && c.status == 200;
        // A restart fetches the campaigns once more, which tells it apart from a manager that
        // simply carried on.
        EXPECT_EQ(requests("GET", "/campaigns").size(), fetches + (restarted ? 1 : 0));
        EXPECT_EQ(manager->monitoring(), c.monitoring);
        // Works out to 1 for the failed reset alone: a successful one restarts with the beacon
        // unknown, and a stopped manager reports 0.
        EXPECT_EQ(manager->stateForMajorMinor(Beacon), c.monitoring && !restarted ? 1 : 0);
    }
}

// The active manager is process-wide. A second start is refused with an error to the newcomer's
// own delegate, and the running manager must not notice. Once the first has stopped, the second
// may start, and it has to stop in turn before the first can monitor again.
TEST_F(CampaignManagerTest, OnlyOneManagerMonitorsAtATime) {
    manager = startManager();
    other = std::make_shared<OVCampaignManager>(OVEditorKey::keyWithIdentifier("other-" + appID));
    auto otherDelegate = std::make_shared<Delegate>();
    other->setDelegate(otherDelegate);
    other->startMonitoring();
    settle();
    EXPECT_FALSE(other->monitoring());
    EXPECT_EQ(other->locationDataManager(), nullptr);
    ASSERT_EQ(otherDelegate->errors.size(), 1u);
    EXPECT_EQ(otherDelegate->errors[0]->code(), 8003);
    EXPECT_TRUE(manager->monitoring());
    EXPECT_EQ(OVCampaignManager::activeManager(), manager);
    EXPECT_TRUE(delegate->errors.empty());
    const auto log = campaignLogFor(Beacon);
    // The start is logged before the refusal, so a "Start monitoring" record alone does not show
    // that monitoring began.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Start monitoring other-" + appID,
                                        "OVCampaignManager error: Only one manager is allowed to monitor at a given "
                                        "time"}));

    // Stopping removes the stored model; a new start fetches the campaigns
    // again and sees the beacon unknown.
    second(-75);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 1);
    manager->stopMonitoring();
    EXPECT_EQ(OVCampaignManager::activeManager(), nullptr);
    EXPECT_EQ(OVCampaignManagerModel::savedModel(), nullptr);
    EXPECT_EQ(manager->timer(), nullptr);
    EXPECT_EQ(manager->activeCampaignIDs(), std::nullopt);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 0);
    other->startMonitoring();
    settle();
    EXPECT_TRUE(other->monitoring());
    other->stopMonitoring();
    manager->startMonitoring();
    settle();
    // One fetch for each of this manager's two starts. The other manager's path ends in "other-"
    // plus appID after the slash, so the suffix match leaves it out.
    EXPECT_EQ(requests("GET", "/api/locations/" + appID + "/campaigns").size(), 2u);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 0);
}

// Without campaigns there is nothing to evaluate: no tick reports a signal or changes a state,
// although -50 would fire both entry campaigns once they were loaded. The manager is built by hand
// because startManager() expects a successful load.
TEST_F(CampaignManagerTest, AFailedCampaignFetchLeavesTheManagerWaiting) {
    server.reply("GET", "/api/locations/" + appID + "/campaigns", json({{"detail", "Not found."}}, 404));
    manager = std::make_shared<OVCampaignManager>(OVEditorKey::keyWithIdentifier(appID));
    manager->startMonitoring();
    settle();
    EXPECT_EQ(manager->activeCampaignIDs(), std::nullopt);
    EXPECT_EQ(manager->campaignsOperation(), nullptr);
    const auto log = records->messages();
    EXPECT_TRUE(
        std::ranges::any_of(log, [](const std::string& m) { return m.starts_with("Error loading campaigns:"); }));
    seconds(3, -50);
    EXPECT_EQ(count(OVCampaignManagerDidUpdateRSSI), 0u);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 0);
    EXPECT_TRUE(requests("POST", "/trigger").empty());
}

// Withdrawing the location permission while monitoring is reported once, with the code kept as it
// is, and does not end monitoring.
TEST_F(CampaignManagerTest, MonitoringErrorsReachTheDelegateUnchanged) {
    manager = startManager();
    device->setAuthorizationStatus(location::AuthorizationStatus::Denied);
    settle();
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->code(), 3001);
    EXPECT_TRUE(manager->monitoring());
}

// At -50 both entry campaigns are due in the first tick, and the manager asks the delegate for
// fields before it sends a request. After the stop, the rest of that tick must send nothing,
// announce nothing and, above all, not write back the stored model that stopping has just removed.
TEST_F(CampaignManagerTest, ADelegateMayStopMonitoringWhileATickTriggers) {
    manager = startManager();
    delegate->whenAskedForFields = [&] { manager->stopMonitoring(); };
    second(-50);
    EXPECT_FALSE(manager->monitoring());
    EXPECT_TRUE(triggerCalls().empty()) << "its answer could no longer be shown";
    EXPECT_TRUE(manager->pendingTriggers().empty());
    EXPECT_EQ(count(OVCampaignManagerDidUpdateRegionStates), 0u);
    EXPECT_EQ(OVCampaignManagerModel::savedModel(), nullptr);
}

// Without monitoring, reads give null, 0 or an empty optional, and a trigger request is ignored.
// The device identifier is the exception, as it depends on the device and the bundle and not on a
// running manager.
TEST_F(CampaignManagerTest, ReadsWithoutMonitoringAnswerNothing) {
    manager = std::make_shared<OVCampaignManager>(OVEditorKey::keyWithIdentifier(appID));
    EXPECT_EQ(manager->clientLocationData(), nullptr);
    EXPECT_EQ(manager->stateForMajorMinor(Beacon), 0);
    EXPECT_EQ(manager->rssiForMajorMinor(Beacon), 0);
    EXPECT_EQ(manager->majorMinorsMatchingMajorArray({7}), std::nullopt);
    EXPECT_EQ(manager->lastTriggerDateForCampaignID(EnterActive), std::nullopt);
    manager->triggerCampaignWithIdentifier(EnterActive, Beacon, true);
    settle();
    EXPECT_TRUE(requests("POST", "/trigger").empty());
    EXPECT_EQ(manager->deviceIdentifier(), deviceID());

    manager = startManager();
    second(-67);
    second(-68);
    // The mean of -67 and -68 is -67.5, and -67 is expected: the fraction is cut off toward zero
    // and not rounded to -68.
    EXPECT_EQ(manager->rssiForMajorMinor(Beacon), -67);
    EXPECT_EQ(manager->majorMinorsMatchingMajorArray({7}), std::vector<std::uint32_t>{Beacon});
}

} // namespace
