/*
 * Runs a provider walk with a campaign manager monitoring alongside, and gathers the notifications
 * delivered on the way. run() starts the manager and passes this object to the walk as its
 * listener. Before each ranging the listener adds proximity frames and enters regions; after each
 * step it exits stale regions, waits for open requests and collects what is new. The region
 * states, the seen notifications and the manager are shared between these callbacks, and each
 * callback is passed on to the optional rider last.
 */
#include "Samples/ProviderWalk/CampaignVisit.h"

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVBeaconEventRecorder.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/UserNotifications/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace samples {

namespace {

using foundation::RunLoop;
// The most real time to wait for an answer from a socket or another thread.
constexpr auto kRealTimeWait = std::chrono::seconds(30);

// Sets the kit's minimum RSSI for region states for its lifetime.
class MinimumRSSIScope {
public:
    explicit MinimumRSSIScope(long level) : saved_(OVMinimumRSSIForCampaignTrigger) {
        OVMinimumRSSIForCampaignTrigger = level;
    }
    // The saved value is an optional, so a minimum that was unset before becomes unset again.
    ~MinimumRSSIScope() { OVMinimumRSSIForCampaignTrigger = saved_; }
    MinimumRSSIScope(const MinimumRSSIScope&) = delete;
    MinimumRSSIScope& operator=(const MinimumRSSIScope&) = delete;

private:
    std::optional<std::int64_t> saved_;
};

// The user allows notifications when the host asks.
void authorizeNotifications() {
    const auto center = usernotifications::NotificationCenter::currentNotificationCenter();
    center->setAuthorizationPromptAnswer(usernotifications::NotificationCenter::PromptAnswer::Allow);
    enum Answer { Waiting, Granted, Refused };
    // The handler shares ownership of the flag, so an answer that comes after the wait has ended
    // still writes to live memory. It is atomic because it is written on another queue than the
    // one that polls it.
    auto answer = std::make_shared<std::atomic<int>>(Waiting);
    // The answer comes on the centre's own queue.
    const auto options = usernotifications::AuthorizationOptionAlert | usernotifications::AuthorizationOptionSound;
    center->requestAuthorization(
        options, [answer](bool granted, const foundation::ErrorPtr&) { *answer = granted ? Granted : Refused; });
    RunLoop::main().runUntil([&] { return *answer != Waiting; }, kRealTimeWait);
    // No answer in time leaves Waiting, which is treated like a refusal.
    if (*answer != Granted) throw std::runtime_error("notifications are not allowed");
}

OVEditorRequestManagerPtr requestManager() {
    auto manager = OVEditorRequestManager::manager();
    if (!manager) throw std::runtime_error("the kit has no request manager");
    return manager;
}

// Lets every request under way be answered and handled.
void settleRequests() {
    const auto manager = requestManager();
    if (!RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); }, kRealTimeWait))
        throw std::runtime_error("the editor service did not answer every request");
    // Handling an answer may leave work queued on the main loop; it runs here, before the caller
    // goes on.
    RunLoop::main().runPendingTasks();
}

// Starts the manager and waits until it evaluates: client location data,
// the proximity monitoring manager and the campaigns.
void startMonitoring(const OVCampaignManagerPtr& manager) {
    manager->startMonitoring();
    if (!manager->monitoring()) throw std::runtime_error("the campaign manager could not start monitoring");
    const auto client = requestManager();
    // The wait ends when both parts are there, or early when the client has no request left and
    // nothing more can arrive from it. The checks below then tell which part is missing.
    RunLoop::main().runUntil(
        [&] {
            return (manager->activeCampaignIDs() && manager->monitoringManager()) || !client->isPerformingOperations();
        },
        kRealTimeWait);
    if (!manager->monitoringManager())
        throw std::runtime_error("no client location data for " + manager->appKey()->identifier());
    if (!manager->activeCampaignIDs())
        throw std::runtime_error("the campaigns of " + manager->appKey()->identifier() + " could not be loaded");
}

// Empties the shared proximity ranging and region crossing series: they
// outlive a visit, and every walk restarts the manual clock.
void clearProximitySeries(const foundation::UUID& proximityUUID) {
    ProviderWalk::clearRangingSeries(proximityUUID);
    OVBeaconEventRecorder::sharedRecorder()->timeSeries()->setMDataPoints({});
}

} // namespace

CampaignVisit::CampaignVisit(const ProviderWalk& walk, foundation::UUID proximityUUID, int proximityMajor,
                             std::vector<int> proximityBeaconNumbers)
    : walk_(walk), proximityUUID_(proximityUUID), proximityMajor_(proximityMajor) {
    // Regions are keyed by beacon number, so a number given twice still makes one region.
    for (int number : proximityBeaconNumbers)
        regions_[number].identifier =
            OVMonitoringIdForBeacon(proximityUUID_, static_cast<std::uint16_t>(proximityMajor_),
                                    static_cast<std::uint16_t>(number), OVMonitoringKindProximity);
}

CampaignVisitResult CampaignVisit::run(const std::string& appIdentifier, foundation::ManualClock& clock,
                                       ProviderWalkListener* rider) {
    rider_ = rider;
    // Region states are reset because the same visit can run again, and times kept from an earlier
    // walk would distort the exit delay.
    for (auto& [number, region] : regions_) {
        region.inside = false;
        region.lastInRange = 0;
    }
    // Notifications delivered before the visit are not its own.
    const auto delivered = usernotifications::NotificationCenter::currentNotificationCenter()->deliveredNotifications();
    seen_ = {delivered.begin(), delivered.end()};
    notifications_.clear();
    authorizeNotifications();
    // Monitoring uses the same level at which walkWillDeliverRanging enters regions. The scope
    // lasts until run() returns, so the old level comes back only after stop() has ended
    // monitoring.
    const MinimumRSSIScope minimum(RangeLevel);

    manager_ = std::make_shared<OVCampaignManager>(OVEditorKey::keyWithIdentifier(appIdentifier));
    CampaignVisitResult result;
    // Both the normal and the failing way out use this. The manager is released last, as
    // collectNotifications reads its campaigns during the walk.
    auto stop = [this] {
        manager_->stopMonitoring();
        clearProximitySeries(proximityUUID_);
        manager_.reset();
    };
    try {
        // Cleared before the start as well as in stop(), since points from a walk outside this
        // visit may still be in the shared series.
        clearProximitySeries(proximityUUID_);
        startMonitoring(manager_);
        result.walk = walk_.run(appIdentifier, clock, this);
    } catch (...) {
        stop();
        rider_ = nullptr;
        throw;
    }
    stop();
    rider_ = nullptr;
    result.notifications = std::move(notifications_);
    return result;
}

void CampaignVisit::walkWillDeliverRanging(double walkTime, std::vector<location::BeaconPtr>& heard) {
    const auto device = location::Environment::shared();
    // The new frames are gathered apart, because adding to heard inside the loop would invalidate
    // its iterators.
    std::vector<location::BeaconPtr> proximityFrames;
    for (const location::BeaconPtr& beacon : heard) {
        const auto found = regions_.find(beacon->minor());
        if (found == regions_.end()) continue;
        // The copy differs from the heard beacon only in UUID and major; the minor links it to its
        // region.
        proximityFrames.push_back(std::make_shared<location::Beacon>(
            proximityUUID_, static_cast<std::uint16_t>(proximityMajor_), beacon->minor(), beacon->rssi(),
            beacon->proximity(), beacon->accuracy()));
        Region& region = found->second;
        // A weak beacon still gets its proximity frame, but it neither enters the region nor puts
        // off the exit.
        if (beacon->rssi() < RangeLevel) continue;
        region.lastInRange = walkTime;
        if (!region.inside) {
            region.inside = true;
            device->enterRegion(region.identifier);
        }
    }
    heard.insert(heard.end(), proximityFrames.begin(), proximityFrames.end());
    if (rider_) rider_->walkWillDeliverRanging(walkTime, heard);
}

void CampaignVisit::walkDidReach(double walkTime) {
    const auto device = location::Environment::shared();
    for (auto& [number, region] : regions_) {
        // A beacon last in range at 100 leaves at the first step that reaches 100 + ExitDelay;
        // exactly that time counts. A later strong frame enters the region again.
        if (region.inside && walkTime - region.lastInRange >= ExitDelay) {
            region.inside = false;
            device->exitRegion(region.identifier);
        }
    }
    // Trigger answers come from a real socket: let them land before the
    // clock moves on, so that every run delivers alike.
    settleRequests();
    // Collecting after the requests have settled gives notifications triggered by this step's
    // answers this step's time.
    collectNotifications(walkTime);
    if (rider_) rider_->walkDidReach(walkTime);
}

void CampaignVisit::walkDidMakeFix(double walkTime, const OVLocationPtr& location) {
    if (rider_) rider_->walkDidMakeFix(walkTime, location);
}

void CampaignVisit::collectNotifications(double walkTime) {
    const auto center = usernotifications::NotificationCenter::currentNotificationCenter();
    for (const usernotifications::NotificationPtr& notification : center->deliveredNotifications()) {
        // The centre lists delivered notifications again at every step; insert() lets each one
        // through once and skips those from before the visit.
        if (!seen_.insert(notification).second) continue;
        const auto& content = notification->request()->content();
        std::string title;
        const auto& campaigns = manager_->campaigns();
        // Without a string campaign ID, a known campaign or a campaign title, the notification is
        // still recorded, with an empty title.
        if (const auto id = content.userInfo().find("campaignID"); id != content.userInfo().end() && id->is_string()) {
            if (const auto campaign = campaigns.find(id->get<std::string>());
                campaign != campaigns.end() && campaign->second->title())
                title = *campaign->second->title();
        }
        // The time is counted from the start of the walk: collected at 1130 in a walk that starts
        // at 1000, it is stored as 130.
        notifications_.push_back({walkTime - walk_.walk().start, title, content.body()});
    }
}

} // namespace samples
