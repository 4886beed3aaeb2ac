/*
 * Gives location-sharing tests a configured kit that talks to an in-process sample service on a
 * manual clock. The fixture's constructor sets up the configuration, REST client, analytics
 * recorder and simulated position; a test then signs up users, moves the walker with walkTo() and
 * lets time pass with advance(). The account and invite helpers turn the kit's callbacks into
 * plain return values by running the main run loop until the completion has come. SessionListener
 * and SharingEventRecorder collect what sessions report and what analytics receives, for the test
 * to compare afterwards.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsService.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVInvite.h"
#include "Classes/Live/OVSharingSession.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "Classes/Location/OVMonitoringManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace livetests {

// Every location-sharing fact the kit tracks, by event type.
class SharingEventRecorder : public foundation::Object, public OVDAnalyticsService {
public:
    // Kept in the order of arrival, duplicates included, so tests can check both sequence and
    // number.
    std::vector<std::int64_t> types;

    std::string identifier() const override { return "sharing-test"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
    void track(const OVDAnalyticsEventPtr& event) override {
        // Events of other collections are dropped here, so other tracked activity does not disturb
        // the counts.
        if (event->collection() == OVDAnalyticsCollectionLocationSharing) types.push_back(event->type());
    }
    std::size_t count(std::int64_t type) const { return std::count(types.begin(), types.end(), type); }
};

// What a session tells its host.
class SessionListener : public OVSharingSessionDelegate {
public:
    // One entry for each call, holding the complete list passed with it; the latest state is the
    // last entry.
    std::vector<std::vector<OVFriendPtr>> lists;
    std::vector<foundation::ErrorPtr> errors;

    void sharingSession(OVSharingSession&, const std::vector<OVFriendPtr>& friends) override {
        lists.push_back(friends);
    }
    void sharingSession(OVSharingSession&, const foundation::ErrorPtr& error) override { errors.push_back(error); }
};

// The configured kit (with an application token, positions from the
// simulated-location endpoint) talking to the sample editor service on a
// manual clock. The simulated walker stands where walkTo() put it: the
// service's simulated location is the walker's true position then.
class SharingServiceFixture : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    static constexpr const char* Token = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";

    // The client for the sample service is installed after the kit is configured. The
    // simulated-location endpoint is registered here too, before any test body can cause the kit
    // to ask for a position.
    SharingServiceFixture() {
        auto config = std::make_shared<OVConfig>();
        config->setApplicationToken(std::string(Token));
        config->setLocationProviderKind(OVLocationProviderKindSimulated);
        configureKit(config);
        useSampleService();
        analytics->add(events);
        // Granted already: the kit asks nothing of the host's Info.plist.
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        service.server().on("GET", "/api/devices/simulated_location", [this](const samples::RecordedRequest&) {
            // Shares its mutex with walkTo(), so a reply never mixes the coordinates of one place
            // with the map of another. The walker's position is kept in metres and the reply is in
            // map units, hence the factor on both axes.
            std::lock_guard lock(walkerMutex_);
            const auto unitsPerMeter = samples::SampleEditorService::UnitsPerMeter;
            return samples::Reply{.body = foundation::JSON{{"x", walker_.x * unitsPerMeter},
                                                           {"y", walker_.y * unitsPerMeter},
                                                           {"map_id", walkerMap_}}
                                              .dump()};
        });
    }
    // Runs what is still queued on the main run loop while the members that those tasks may use
    // exist: a destructor's body runs before its members are destroyed.
    ~SharingServiceFixture() override { pump(); }

    void useSampleService() {
        // The fixture keeps the same client it installs as the shared one, because settle() asks
        // this pointer whether requests are still running.
        client = OVEditorRequestManager::create(service.baseURL());
        OVEditorRequestManager::setManager(client);
    }
    static void pump() { foundation::RunLoop::main().runPendingTasks(); }
    // Returns nothing because GoogleTest's fatal assertions need a void function. On a timeout the
    // assertion leaves this function alone; the calling helper goes on with whatever it has.
    static void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(done)) << "timed out";
    }
    // Until every request sent so far has been answered and its completion run.
    void settle() {
        // Completions may send further requests, so the wait is on the client being idle and not
        // on one particular answer.
        waitFor([&] { return !client->isPerformingOperations(); });
        pump();
    }
    void advance(double seconds) {
        // The order matters: moving the clock makes timers due, pumping runs them and so sends
        // their requests, and settling waits for the answers. Settling straight after moving the
        // clock could find the client idle and return too early.
        clock->advance(seconds);
        pump();
        settle();
    }
    // On the ground floor unless another map of the location is named.
    void walkTo(LKPoint metres, const std::string& map = "floor-1") {
        std::lock_guard lock(walkerMutex_);
        walker_ = metres;
        walkerMap_ = map;
    }

    OVEditorKeyPtr appKey() const { return OVEditorKey::keyWithIdentifier(service.appIdentifier()); }

    // A new account and its session.
    OVSharingSessionPtr signUp(const std::string& name, const std::string& password) {
        OVSharingSessionPtr made;
        foundation::ErrorPtr failure;
        bool done = false;
        OVSharingSession::createAccountWithPassword(
            password, name, appKey(), [&](const OVSharingSessionPtr& session, const foundation::ErrorPtr& error) {
                made = session;
                failure = error;
                done = true;
            });
        waitFor([&] { return done; });
        EXPECT_EQ(failure, nullptr);
        settle();
        return made;
    }
    // The session of a login, or the error.
    std::pair<OVSharingSessionPtr, foundation::ErrorPtr> logIn(const std::string& user, const std::string& password) {
        std::pair<OVSharingSessionPtr, foundation::ErrorPtr> result;
        bool done = false;
        OVSharingSession::loginWithKey(OVEditorKey::keyWithIdentifier(user), password, appKey(),
                                       [&](const OVSharingSessionPtr& session, const foundation::ErrorPtr& error) {
                                           result = {session, error};
                                           done = true;
                                       });
        waitFor([&] { return done; });
        settle();
        return result;
    }
    // Both users of the flow, signed up, and the friends lists they hear.
    void signUpBoth() {
        ada = signUp("Ada Lovelace", "analytical-engine");
        grace = signUp("Grace Hopper", "cobol-1959");
        // Stops here when either session is missing, as both are dereferenced next. The listeners
        // are attached after sign-up has settled, so they hold nothing reported before that point.
        ASSERT_TRUE(ada && grace);
        ada->setDelegate(adaHears);
        grace->setDelegate(graceHears);
    }
    OVInvitePtr createInvite(const OVSharingSession& session) {
        OVInvitePtr made;
        bool done = false;
        // Waits for the completion but does not settle, unlike signUp() and logIn(). A test that
        // counts requests straight afterwards may need to call settle() itself.
        OVInvite::createInviteWithSession(session, [&](const OVInvitePtr& invite, const foundation::ErrorPtr& error) {
            EXPECT_EQ(error, nullptr);
            made = invite;
            done = true;
        });
        waitFor([&] { return done; });
        return made;
    }
    // Gives back the completion's error unchanged, so a test can check a refused revocation too.
    foundation::ErrorPtr revoke(const OVInvite& invite, const OVSharingSession& session) {
        foundation::ErrorPtr result;
        bool done = false;
        invite.deleteWithSession(session, [&](const foundation::ErrorPtr& error) {
            result = error;
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }
    std::pair<OVFriendPtr, foundation::ErrorPtr> acceptByURL(const net::URL& url, const OVSharingSession& session) {
        std::pair<OVFriendPtr, foundation::ErrorPtr> result;
        bool done = false;
        OVInvite::acceptInviteWithURL(url, session, [&](const OVFriendPtr& person, const foundation::ErrorPtr& error) {
            result = {person, error};
            done = true;
        });
        waitFor([&] { return done; });
        // Lets requests that follow the acceptance finish, so that their effects are in place when
        // the result is examined.
        settle();
        return result;
    }

    // Looks through all requests the sample service has recorded so far, not just those since the
    // last call.
    std::vector<std::string> leaks() { return samples::SharingEndpoint::credentialLeaks(service.server().requests()); }
    std::size_t requestCount() { return service.server().requestCount(); }

    // The scopes stand before the client and the sessions because members are destroyed in reverse
    // order: sessions and client go first, while the clock and the registries they may use are
    // still in place.
    foundation::ManualClock::Scope clock;
    location::Environment::Scope device;
    OVLocationDataManager::ClientLocationDataCache::Scope clientDataCache;
    OVMonitoringManager::Registry::Scope monitoringManagers;
    OVLocationManagerRegistry::Scope locationManagers;
    OVLocationManager::LastLocations::Scope lastLocations;
    OVDAnalyticsManager::Scope analyticsScope{OVDAnalyticsManager::create()};
    // Read after analyticsScope has been built, so this is the manager made for the test and not
    // an earlier shared one.
    std::shared_ptr<OVDAnalyticsManager> analytics = OVDAnalyticsManager::sharedManager();
    std::shared_ptr<SharingEventRecorder> events = std::make_shared<SharingEventRecorder>();
    samples::SampleFloor floor = samples::SampleFloor::standard();
    samples::SampleEditorService service; // the sample location: floor-1 is `floor`
    OVEditorRequestManagerPtr client;
    OVSharingSessionPtr ada, grace;
    std::shared_ptr<SessionListener> adaHears = std::make_shared<SessionListener>();
    std::shared_ptr<SessionListener> graceHears = std::make_shared<SessionListener>();

private:
    std::mutex walkerMutex_; // Guards: walker_, walkerMap_.
    // Until the first walkTo() the endpoint places the walker at the origin of floor-1.
    LKPoint walker_{0, 0};
    std::string walkerMap_ = "floor-1";
};

} // namespace livetests
