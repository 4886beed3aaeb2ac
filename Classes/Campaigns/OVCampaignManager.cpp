/*
 * Watches the beacon regions of one application and turns entries, exits and signal levels into
 * campaign triggers. A repeating timer and newly fetched location data both run the same
 * evaluation pass, which compares each beacon's present state with the one stored in the model.
 * Campaigns of type "active" wait in a pending set for the right signal level, while the others
 * trigger on the state change itself. A trigger is a request to the service, and only a reply that
 * agrees to broadcast leads to a notification. Each start opens a numbered monitoring period, by
 * which late answers and interrupted passes are recognised.
 */
#include "Classes/Campaigns/OVCampaignManager.h"

#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "Platform/UserNotifications/NotificationContent.h"
#include "Platform/UserNotifications/NotificationRequest.h"
#include "Platform/UserNotifications/NotificationSound.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

const char* const OVCampaignManagerDidUpdateRegionStates = "OVCampaignManagerDidUpdateRegionStates";
const char* const OVCampaignManagerDidUpdateRSSI = "OVCampaignManagerDidUpdateRSSI";
const char* const OVCampaignManagerDidTriggerCampaign = "OVCampaignManagerDidTriggerCampaign";

using foundation::JSON;

// Campaign decisions go to the campaign log, tagged with the beacon they
// concern so that the log can be read per beacon.
#define OVCampaignLog(majorMinor, format, ...)                                                                         \
    do {                                                                                                               \
        const JSON campaignLogInfo = campaignLogUserInfo(majorMinor);                                                  \
        OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, campaignLogInfo.is_null() ? nullptr : &campaignLogInfo,     \
                   format __VA_OPT__(, ) __VA_ARGS__);                                                                 \
    } while (0)

namespace {

// These numbers are compared directly with the states of the monitoring manager and with those
// kept in the saved model, so they must agree with both.
constexpr std::int64_t StateUnknown = 0;
constexpr std::int64_t StateInside = 1;
constexpr std::int64_t StateOutside = 2;

JSON campaignLogUserInfo(std::optional<std::uint32_t> majorMinor) {
    // A null value makes the log macro pass no user info at all, for messages that concern no
    // single beacon.
    if (!majorMinor) return JSON();
    return JSON{{OVCampaignLoggerMajorMinorKey, *majorMinor}};
}

std::optional<std::string> appIdentifier(const OVEditorKeyPtr& appKey) {
    if (!appKey) return std::nullopt;
    return appKey->identifier();
}

bool contains(const std::set<std::string>& set, const std::string& value) { return set.find(value) != set.end(); }

// The identifiers of `ids` that are in `active`, each once, in list order.
std::vector<std::string> intersection(const std::set<std::string>& active, const std::vector<std::string>& ids) {
    // List order is kept so that campaigns trigger in the order the placemark names them: with a
    // and c active, the list c, b, c, a gives c, a.
    std::vector<std::string> found;
    for (const auto& id : ids)
        if (contains(active, id) && std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
    return found;
}

// The integer value of a level number, truncated toward zero.
std::int64_t integerLevel(double level) {
    // NaN becomes 0, which triggerLevel takes as "no level given". The range tests precede the
    // cast because converting an out-of-range double is undefined; a normal level just loses its
    // fraction, so -70.9 gives -70.
    if (std::isnan(level)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double highest = 9223372036854775808.0; // 2^63, just above the int64 range
    if (level <= lowest) return std::numeric_limits<std::int64_t>::min();
    if (level >= highest) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(level);
}

// The MAC of the campaign's beacon with this packed number: searched among
// the entry beacons when there are any, else among the exit beacons.
std::optional<std::string> beaconMACfromMajorMinor(std::uint32_t majorMinor, const OVCampaignPtr& campaign) {
    if (!campaign) return std::nullopt;
    const auto& enter = campaign->enterBeacons();
    const auto& exit = campaign->exitBeacons();
    const std::vector<OVBeaconPtr>* beacons = enter && !enter->empty() ? &*enter : exit ? &*exit : nullptr;
    if (!beacons) return std::nullopt;
    for (const auto& beacon : *beacons)
        if (beacon && beacon->majorMinorNumber() == majorMinor && beacon->key()) return beacon->key()->identifier();
    return std::nullopt;
}

// The platform formats a notification's text, so a percent sign shows as
// the full-width one (U+FF05) instead.
std::string withFullWidthPercentSigns(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The three bytes are U+FF05 in UTF-8. Going byte by byte does not harm other characters,
        // since no byte of a multi-byte UTF-8 sequence equals a percent sign.
        if (c == '%') out += "\xEF\xBC\x85";
        else out += c;
    }
    return out;
}

void postLocalNotification(const std::string& campaignID, const std::string& body, const JSON& userInfo) {
    usernotifications::NotificationContent content;
    content.setBody(body);
    content.setSound(usernotifications::NotificationSound::defaultSound());
    content.setUserInfo(userInfo);
    // The platform keeps one notification per identifier, so a campaign that triggers again
    // replaces its earlier notification instead of adding a second.
    auto request = usernotifications::NotificationRequest::requestWithIdentifier(
        campaignID.empty() ? std::string("Campaign") : campaignID, std::move(content));
    usernotifications::NotificationCenter::currentNotificationCenter()->addNotificationRequest(std::move(request));
}

} // namespace

// MARK: - Lifetime

OVCampaignManager::OVCampaignManager(const std::shared_ptr<const OVEditorKey>& appKey)
    : appKey_(appKey ? appKey->copy() : nullptr) {
    foundation::assertMainThread();
}

OVCampaignManager::~OVCampaignManager() {
    // The cleanup does not go through stop(), which takes a shared pointer to this object; none
    // can be had once destruction has begun. The saved model is left as it is.
    if (locationDataManager_) {
        locationDataManager_->stopFetchingClientLocationData();
        locationDataManager_->setDelegate({});
    }
    if (campaignsOperation_) campaignsOperation_->cancel();
    if (timer_) timer_->invalidate();
    if (monitoringManager_) monitoringManager_->removeObserver(this);
}

void OVCampaignManager::setMonitoring(bool monitoring) {
    foundation::assertMainThread();
    // start() and stop() rely on this test and are not entered twice in a row. A refused start
    // leaves the flag false, so a later attempt gets through.
    if (monitoring == monitoring_) return;
    if (monitoring) start();
    else stop();
}

void OVCampaignManager::start() {
    OVCampaignLog(std::nullopt, "Start monitoring %@", appIdentifier(appKey_));
    // One manager at a time may monitor in the process. The refusal comes before any state changes
    // and reaches the delegate as an error.
    if (ActiveSlot::shared()) {
        handleError(ErrorHelpers::_internalMultipleMonitoringManagers(), std::nullopt);
        return;
    }
    // Made before anything changes: it refuses a manager without an
    // application key.
    auto dataManager = std::make_shared<OVLocationDataManager>(appKey_);
    monitoring_ = true;
    ActiveSlot::install(sharedSelf<OVCampaignManager>());
    // Blocks that outlive a stop compare this number with the one they captured. The flag alone
    // would not do, as it is true again after a restart; stop() leaves the number as it is, so
    // they test both.
    ++monitoringPeriod_;

    auto saved = OVCampaignManagerModel::savedModel();
    // Resumes the region states and trigger dates of a run that ended without stop(). Otherwise a
    // beacon the device has been near all along would count as newly entered. A model saved for
    // another application is replaced.
    if (saved && foundation::objectsEqual(saved->appKey().get(), appKey_.get())) {
        model_ = std::move(saved);
    } else {
        model_ = std::make_shared<OVCampaignManagerModel>(appKey_);
        OVCampaignManagerModel::saveModel(model_);
    }

    locationDataManager_ = std::move(dataManager);
    // The delegate is in place before the fetch begins, so that an early answer is not missed.
    locationDataManager_->setDelegate(weakSelf<OVCampaignManager>());
    locationDataManager_->fetchClientLocationData();

    if (!activeCampaignIDs_) fetchCampaigns();

    std::weak_ptr<OVCampaignManager> weak = weakSelf<OVCampaignManager>();
    // The timer holds the manager weakly and ends itself once the manager is gone.
    timer_ = foundation::Timer::scheduledTimer(EvaluationInterval, true, [weak](foundation::Timer& timer) {
        if (auto self = weak.lock()) self->updateModel();
        else timer.invalidate();
    });
    startTime_ = foundation::Clock::current()->uptime();
}

void OVCampaignManager::stop() {
    // Clearing the process-wide slot may drop the last reference.
    auto keepAlive = sharedSelf<OVCampaignManager>();
    monitoring_ = false;
    OVCampaignLog(std::nullopt, "Stop monitoring %@", appIdentifier(appKey_));
    // The slot is cleared only when it holds this manager, so that another one's entry is left
    // alone.
    if (ActiveSlot::shared().get() == this) ActiveSlot::install(nullptr);

    if (monitoringManager_) {
        monitoringManager_->removeObserver(this);
        monitoringManager_.reset();
    }
    if (locationDataManager_) {
        locationDataManager_->stopFetchingClientLocationData();
        locationDataManager_->setDelegate({});
        locationDataManager_.reset();
    }
    if (campaignsOperation_) {
        campaignsOperation_->cancel();
        campaignsOperation_.reset();
    }
    // An unset list makes the next start fetch the campaigns again and keeps updateModel idle
    // until they arrive. The loaded campaigns and thresholds stay behind until that load replaces
    // them.
    activeCampaignIDs_.reset();
    pendingTriggers_.clear();
    model_.reset();
    // A null model is saved in place of the old states, so that the next start begins with unknown
    // regions. A reset relies on this.
    OVCampaignManagerModel::saveModel(nullptr);
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    startTime_ = 0;
}

// MARK: - Campaigns

void OVCampaignManager::fetchCampaigns() {
    std::weak_ptr<OVCampaignManager> weak = weakSelf<OVCampaignManager>();
    const auto period = monitoringPeriod_;
    // A fetch of an earlier monitoring period (cancelled by the stop) must
    // neither end nor replace the fetch of this one.
    auto current = [weak, period]() -> std::shared_ptr<OVCampaignManager> {
        auto self = weak.lock();
        return self && self->monitoring_ && self->monitoringPeriod_ == period ? self : nullptr;
    };
    campaignsOperation_ = OVCampaign::getAllCampaignsForApp(
        appKey_,
        [current](const std::vector<OVCampaignPtr>& campaigns) {
            if (auto self = current()) self->campaignsDidLoad(campaigns);
        },
        [current](const foundation::ErrorPtr& error) {
            if (auto self = current()) self->campaignsDidFail(error);
        });
}

void OVCampaignManager::campaignsDidFail(const foundation::ErrorPtr& error) {
    // The active list stays unset after a failure, so updateModel keeps returning early: without
    // the list it could not tell which campaigns must wait for a signal level.
    campaignsOperation_.reset();
    OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "Error loading campaigns:%@", error);
}

void OVCampaignManager::campaignsDidLoad(const std::vector<OVCampaignPtr>& campaigns) {
    campaignsOperation_.reset();
    std::map<std::string, OVCampaignPtr> loaded;
    BeaconThresholds thresholds;
    std::set<std::string> active;
    for (const auto& campaign : campaigns) {
        // The tables below go by campaign identifier, so a campaign without a key has no place in
        // them.
        if (!campaign || !campaign->key()) continue;
        const auto& identifier = campaign->key()->identifier();
        loaded[identifier] = campaign;
        auto& table = thresholds[identifier];
        const JSON* levels = campaign->beaconThresholds();
        // The service names levels by beacon identifier, while the evaluation knows beacons by
        // their packed major and minor. The resolved beacons translate one into the other: a level
        // of -70 under a beacon's identifier is filed under that beacon's packed number. Levels
        // for beacons in neither list are dropped.
        for (const auto* beacons : {&campaign->enterBeacons(), &campaign->exitBeacons()}) {
            if (!levels || !levels->is_object() || !*beacons) continue;
            for (const auto& beacon : **beacons) {
                if (!beacon || !beacon->key() || !beacon->majorMinorNumber()) continue;
                const auto level = levels->find(beacon->key()->identifier());
                if (level == levels->end()) continue;
                // A value that is not a number is skipped, which leaves the beacon with the
                // default level.
                if (auto number = ov_asNumber(*level)) table[*beacon->majorMinorNumber()] = *number;
            }
        }
        if (campaign->type() == "active") active.insert(identifier);
    }
    campaigns_ = std::move(loaded);
    campaignBeaconThresholds_ = std::move(thresholds);
    activeCampaignIDs_ = std::move(active);
    // Triggers that still wait were collected under an earlier list, and their campaigns may no
    // longer be active.
    pendingTriggers_.clear();
}

OVCampaignPtr OVCampaignManager::campaignWithIdentifier(const std::string& campaignID) const {
    const auto found = campaigns_.find(campaignID);
    return found == campaigns_.end() ? nullptr : found->second;
}

std::int64_t OVCampaignManager::triggerLevel(const std::string& campaignID, std::uint32_t majorMinor) const {
    std::int64_t level = 0;
    if (const auto table = campaignBeaconThresholds_.find(campaignID); table != campaignBeaconThresholds_.end()) {
        if (const auto entry = table->second.find(majorMinor); entry != table->second.end())
            level = integerLevel(entry->second);
    }
    // Zero stands for "none": an unknown campaign, a beacon without an entry and a level such as
    // -0.5, which truncates to 0, all get the default.
    return level == 0 ? DefaultTriggerLevel : level;
}

// MARK: - Client location data and monitoring

bool OVCampaignManager::locationDataManagerDidFetchData(OVLocationDataManager& manager) {
    foundation::assertMainThread();
    // Data from a manager that a stop or restart has replaced are ignored.
    if (!monitoring_ || &manager != locationDataManager_.get()) return true;
    // Set up with the first data of a monitoring period and then kept. If none could be had, the
    // next fetch tries again.
    if (!monitoringManager_) {
        monitoringManager_ = OVMonitoringManager::sharedManagerWithClientLocationData(manager.clientLocationData(),
                                                                                      OVMonitoringKindProximity);
        if (monitoringManager_) monitoringManager_->addObserver(sharedSelf<OVCampaignManager>());
    }
    // Evaluates at once, so that new data need not wait for the next timer tick.
    updateModel();
    return true;
}

void OVCampaignManager::monitoringManager(OVMonitoringManager& /*manager*/, const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    if (auto delegate = this->delegate()) delegate->campaignManager(*this, error);
}

OVClientLocationDataPtr OVCampaignManager::clientLocationData() const {
    return locationDataManager_ ? locationDataManager_->clientLocationData() : nullptr;
}

std::int64_t OVCampaignManager::stateForMajorMinor(std::uint32_t majorMinor) const {
    return model_ ? model_->stateForMajorMinor(majorMinor) : StateUnknown;
}

std::int64_t OVCampaignManager::rssiForMajorMinor(std::uint32_t majorMinor) const {
    // Zero means nothing was heard; applyActiveRules therefore takes only negative values as
    // signal levels.
    if (!monitoringManager_ || !monitoringManager_->beaconRecorder()) return 0;
    return OVRSSIForBeaconTimeSeries(monitoringManager_->beaconRecorder()->timeSeries(), majorMinor);
}

std::optional<foundation::Date> OVCampaignManager::lastTriggerDateForCampaignID(const std::string& campaignID) const {
    return model_ ? model_->lastTriggerDateForCampaignID(campaignID) : std::nullopt;
}

std::optional<std::vector<std::uint32_t>>
OVCampaignManager::majorMinorsMatchingMajorArray(const std::vector<std::uint16_t>& majors) const {
    if (!monitoringManager_) return std::nullopt;
    return monitoringManager_->majorMinorsMatchingMajorArray(majors);
}

// MARK: - Evaluation

void OVCampaignManager::updateModel() {
    // The local pointer keeps the beacon map alive while it is looped over, even if a delegate
    // stops monitoring and the data manager goes.
    const auto data = clientLocationData();
    // The evaluation waits until both the location data and the campaigns have arrived, in
    // whichever order. The model needs no test of its own, since start() and stop() set and drop
    // it along with the flag.
    if (!monitoring_ || !monitoringManager_ || !data || !activeCampaignIDs_) return;
    // A trigger asks the delegate, which may stop (or restart) monitoring
    // and so drop what this tick works on.
    auto keepAlive = sharedSelf<OVCampaignManager>();
    const auto period = monitoringPeriod_;
    // Comparing the number also catches a delegate that stops and starts again within one call:
    // the flag is then true, but the model and the campaign list are not those this pass began
    // with.
    auto evaluating = [this, period] { return monitoring_ && monitoringPeriod_ == period; };
    bool changed = false;
    for (const auto& [majorMinor, placemark] : data->proximityBeacons()) {
        const auto current = static_cast<std::int64_t>(monitoringManager_->stateForMajorMinor(majorMinor, startTime_));
        const auto stored = model_->stateForMajorMinor(majorMinor);
        // Read before applyStateChange stores the new state, because the length of a stay is
        // counted from the previous change.
        const auto changedAt = model_->modifiedDateForMajorMinor(majorMinor);
        const auto enterIds =
            placemark ? placemark->campaignEnterIds().value_or(std::vector<std::string>{}) : std::vector<std::string>{};
        const auto exitIds =
            placemark ? placemark->campaignExitIds().value_or(std::vector<std::string>{}) : std::vector<std::string>{};
        const auto activeEnter = intersection(*activeCampaignIDs_, enterIds);
        const auto activeExit = intersection(*activeCampaignIDs_, exitIds);
        if (!activeEnter.empty() || !activeExit.empty()) {
            // The rules work on a copy of the pending set. It is written back only if the period
            // still runs, so that a stop in between, which empties pendingTriggers_, is not
            // undone.
            auto pending = applyActiveRules(majorMinor, current, stored, activeEnter, activeExit);
            if (!evaluating()) return;
            pendingTriggers_[majorMinor] = std::move(pending);
        }
        // An unknown state does not replace a known one. A beacon that goes from inside to unknown
        // and back to inside has therefore not been entered twice.
        if (current != StateUnknown && current != stored) {
            applyStateChange(majorMinor, current, stored, changedAt, enterIds, exitIds);
            changed = true;
            if (!evaluating()) return;
        }
    }
    auto center = foundation::NotificationCenter::defaultCenter();
    if (changed) {
        // Saved once, after all beacons, and before observers are told. A pass cut short by its
        // delegate returns earlier and does not write its dropped model over the new one.
        OVCampaignManagerModel::saveModel(model_);
        center->post(OVCampaignManagerDidUpdateRegionStates, keepAlive);
    }
    // Posted after each completed pass, whether or not a region changed, since signal levels move
    // all the time.
    center->post(OVCampaignManagerDidUpdateRSSI, keepAlive);
}

// Works out which active campaigns of one beacon are due and returns those still waiting. An entry
// only puts the entry campaigns on the waiting list; the signal level then decides. With a level
// of -70, an entry at -85 leaves an entry campaign waiting, and a later pass at -65 triggers it
// and takes it off the list. Since the level rules run in the same pass, an entry at -65 triggers
// at once.
std::set<std::string> OVCampaignManager::applyActiveRules(std::uint32_t majorMinor, std::int64_t current,
                                                          std::int64_t stored,
                                                          const std::vector<std::string>& activeEnter,
                                                          const std::vector<std::string>& activeExit) {
    const auto rssi = rssiForMajorMinor(majorMinor);
    const bool enteredNow = current == StateInside && stored != StateInside;
    const bool exitedNow = current == StateOutside && stored != StateOutside;
    const auto found = pendingTriggers_.find(majorMinor);
    auto pending = found == pendingTriggers_.end() ? std::set<std::string>{} : found->second;

    if (enteredNow) {
        pending.insert(activeEnter.begin(), activeEnter.end());
    } else if (exitedNow && !pending.empty()) {
        // Entry campaigns still waiting lose their chance when the region is left; they need a new
        // entry.
        for (const auto& id : activeEnter) pending.erase(id);
        // Losing the region counts as moving away, so the exit campaigns that a strong signal had
        // put on the list trigger now, without a last weak reading.
        for (const auto& id : activeExit)
            if (contains(pending, id)) triggerCampaignWithIdentifier(id, majorMinor, false);
        for (const auto& id : activeExit) pending.erase(id);
    }

    if (rssi < 0) { // heard in the window
        applyRSSIRules(majorMinor, rssi, activeEnter, activeExit, pending);
    }
    return pending;
}

void OVCampaignManager::applyRSSIRules(std::uint32_t majorMinor, std::int64_t rssi,
                                       const std::vector<std::string>& activeEnter,
                                       const std::vector<std::string>& activeExit, std::set<std::string>& pending) {
    // An entry campaign needs both conditions: the level alone does not trigger one that no entry
    // has put on the list. RSSI is negative and grows toward 0 as the beacon comes nearer, so "at
    // least" means near enough.
    for (const auto& id : activeEnter) {
        if (rssi >= triggerLevel(id, majorMinor) && contains(pending, id)) {
            triggerCampaignWithIdentifier(id, majorMinor, true);
            pending.erase(id);
        }
    }
    // Exit campaigns work in two steps: reaching the level puts them on the list, and falling
    // below it triggers them. With a level of -70, the readings -65, -68, -75 and -80 give one
    // trigger, at -75. A device that was not near enough before triggers nothing by being far
    // away.
    for (const auto& id : activeExit) {
        if (rssi >= triggerLevel(id, majorMinor)) {
            pending.insert(id);
        } else if (contains(pending, id)) {
            triggerCampaignWithIdentifier(id, majorMinor, false);
            pending.erase(id);
        }
    }
}

void OVCampaignManager::applyStateChange(std::uint32_t majorMinor, std::int64_t current, std::int64_t stored,
                                         const std::optional<foundation::Date>& changedAt,
                                         const std::vector<std::string>& enterIds,
                                         const std::vector<std::string>& exitIds) {
    // Stored before any trigger runs, because a trigger calls the delegate, which may stop
    // monitoring and so drop the model.
    model_->setState(current, majorMinor);
    OVCampaignLog(majorMinor, "%@", current == StateInside ? "Entered region" : "Exited region");

    // A first state of outside is no exit.
    if (!(current == StateOutside && stored == StateUnknown)) {
        const bool enter = current == StateInside;
        // A copy, since a delegate that stops monitoring during the loop resets the original.
        // Active campaigns are left out below, as applyActiveRules has already dealt with them.
        const auto active = *activeCampaignIDs_;
        for (const auto& id : enter ? enterIds : exitIds)
            if (!contains(active, id)) triggerCampaignWithIdentifier(id, majorMinor, enter);
    }

    // Only a move from a known inside to outside has a length to report. If the inside state was
    // stored 150 seconds ago, the stay is 150 seconds; the absolute value keeps it from going
    // negative when the clock was set back.
    if (current == StateOutside && stored == StateInside && changedAt) {
        const double dwell = std::fabs(foundation::Date::now().timeIntervalSince(*changedAt));
        for (const auto* ids : {&enterIds, &exitIds}) {
            for (const auto& id : *ids) {
                // The event needs both the loaded campaign and the beacon's MAC; an identifier
                // lacking either is passed over.
                const auto campaign = campaignWithIdentifier(id);
                const auto mac = beaconMACfromMajorMinor(majorMinor, campaign);
                if (campaign && mac)
                    OVDAnalyticsManager::sharedManager()->track(
                        OVDAnalyticsCampaignEvent::exitEvent(campaign, *mac, dwell));
            }
        }
    }
}

// MARK: - Triggering

std::string OVCampaignManager::deviceIdentifier() const {
    // Triggers and resets must name the device by the same text, or the service could not tell
    // whose campaigns to reset.
    return foundation::stringWithFormat("%@:%@", foundation::Device::current()->identifierForVendor().uuidString(),
                                        foundation::Bundle::main()->bundleIdentifier());
}

void OVCampaignManager::triggerCampaignWithIdentifier(const std::string& campaignID, std::uint32_t majorMinor,
                                                      bool enter) {
    foundation::assertMainThread();
    const auto data = clientLocationData();
    // A delegate may stop monitoring in the middle of a pass; the triggers that follow in that
    // pass end here.
    if (!monitoring_ || !data) return;
    OVCampaignLog(majorMinor, "Triggering campaign %@", campaignID);

    std::uint16_t major = 0, minor = 0;
    OVUnpackMajorMinor(majorMinor, &major, &minor);
    JSON body = JSON::object();
    const auto period = monitoringPeriod_;
    if (auto delegate = this->delegate()) {
        const auto extra = delegate->campaignManagerUserInfoForCampaign(*this, campaignID);
        // A delegate that stopped monitoring meanwhile would never see the answer.
        if (!monitoring_ || monitoringPeriod_ != period) return;
        if (extra && extra->is_object()) body = *extra;
    }
    const auto& uuid = data->proximityBeaconUUID();
    // Written after the delegate's values, so these entries win: an "is_enter" from the delegate,
    // for instance, is replaced.
    body["deviceid"] = deviceIdentifier();
    // The UUID, major and minor joined by colons; major 12 and minor 7 end the text in ":12:7".
    body["broadcasterid"] =
        foundation::stringWithFormat("%@:%u:%u", uuid ? std::optional<std::string>(uuid->uuidString()) : std::nullopt,
                                     unsigned(major), unsigned(minor));
    body["is_enter"] = enter;

    const auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        OVCampaignLog(majorMinor, "Campaign %@ trigger failed with network error: %@", campaignID,
                      ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    const auto path = foundation::stringWithFormat("api/campaigns/%@/trigger?id=%@", OVPathSegment(campaignID),
                                                   URLEncodeForQuery(JSON(appIdentifier(appKey_).value_or(""))));
    // The block holds the manager strongly, unlike the campaign fetch, so it lives until the
    // service has answered. The period decides whether that answer still counts.
    manager->sendRequest(manager->POST(path, &body), [self = sharedSelf<OVCampaignManager>(), campaignID, majorMinor,
                                                      enter, period](const OVResponseObject& object,
                                                                     const net::URLResponsePtr& response,
                                                                     const foundation::ErrorPtr& error) {
        // An answer to a request of an earlier monitoring period
        // must not notify or record: that state was thrown away.
        if (!self->monitoring_ || self->monitoringPeriod_ != period) {
            OVCampaignLog(majorMinor, "Campaign %@ trigger answer dropped: monitoring stopped", campaignID);
            return;
        }
        self->triggerDidAnswer(campaignID, majorMinor, enter, object.json(), response, error);
    });
}

// Sorts the answer: an error, a reply that is not an object and a refusal end in the campaign log,
// and the delegate does not hear of them. Only "shouldBroadcast" leads on to broadcast().
void OVCampaignManager::triggerDidAnswer(const std::string& campaignID, std::uint32_t majorMinor, bool enter,
                                         const JSON* reply, const net::URLResponsePtr& response,
                                         const foundation::ErrorPtr& error) {
    if (error) {
        OVCampaignLog(majorMinor, "Campaign %@ trigger failed with network error: %@", campaignID, error);
        return;
    }
    if (!reply || !reply->is_object()) {
        OVCampaignLog(majorMinor, "Campaign %@ trigger failed with unexpected response: %@", campaignID,
                      response ? std::optional<std::string>(response->url().absoluteString()) : std::nullopt);
        return;
    }
    if (!ovd_boolForKey(*reply, "shouldBroadcast")) {
        const JSON* reason = ovd_valueForKey(*reply, "reasons");
        // The reasons may be a list or a single value. The first of a list is logged, and an empty
        // list counts as no reason.
        if (reason && reason->is_array()) reason = reason->empty() ? nullptr : &reason->front();
        OVCampaignLog(majorMinor, "Campaign %@ not triggered for reason: %@", campaignID,
                      reason ? std::optional<JSON>(*reason) : std::nullopt);
        return;
    }
    broadcast(campaignID, majorMinor, enter, *reply);
}

JSON OVCampaignManager::triggerNotificationUserInfo(const JSON& reply, const OVCampaignPtr& campaign, bool enter) {
    JSON userInfo = JSON::object();
    // The service's notification object is the base and the campaign's own entries are laid over
    // it, so that fromNotificationDictionary can read the campaign back from the notification. For
    // a campaign that is not loaded, the base stands alone.
    if (const JSON* notification = ovd_dictionaryForKey(reply, "notification")) userInfo = *notification;
    if (campaign) {
        const auto entries =
            campaign->toNotificationDictionary(enter ? OVCampaignTriggerType::Enter : OVCampaignTriggerType::Exit);
        for (const auto& [key, value] : entries.items()) userInfo[key] = value;
    }
    // Replaced within the user info, so that the delegate and the notification get the same text.
    if (auto message = ovd_stringForKey(userInfo, "message")) userInfo["message"] = withFullWidthPercentSigns(*message);
    return userInfo;
}

void OVCampaignManager::broadcast(const std::string& campaignID, std::uint32_t majorMinor, bool enter,
                                  const JSON& reply) {
    // The campaign may be unknown here, as placemarks can name one that was not loaded. Only the
    // analytics event and the campaign's own entries then fall away.
    const auto campaign = campaignWithIdentifier(campaignID);
    if (const auto mac = beaconMACfromMajorMinor(majorMinor, campaign); campaign && mac)
        OVDAnalyticsManager::sharedManager()->track(OVDAnalyticsCampaignEvent::triggerEvent(campaign, *mac));

    const JSON userInfo = triggerNotificationUserInfo(reply, campaign, enter);
    const auto message = ovd_stringForKey(userInfo, "message");

    // The notification is made unless the delegate says no; having no delegate, or one that gives
    // no answer, counts as yes.
    bool generate = true;
    if (auto delegate = this->delegate())
        generate = delegate->campaignManagerShouldGenerateNotificationForCampaign(*this, userInfo).value_or(true);
    if (!generate) {
        OVCampaignLog(majorMinor, "Campaign %@ triggered and handled by delegate: %@", campaignID, message);
    } else if (message) {
        OVCampaignLog(majorMinor, "Campaign %@ triggered and displayed with message: %@", campaignID, message);
        postLocalNotification(campaignID, *message, userInfo);
    } else {
        // Nothing to show: the service's answer carries no text.
        OVCampaignLog(majorMinor, "Campaign %@ triggered without a message to display", campaignID);
    }

    // The delegate may have stopped monitoring, which drops the model.
    if (model_) {
        // The date is recorded however the trigger ended: shown, handled by the delegate or
        // without a text.
        model_->setLastTriggerDate(foundation::Date::now(), campaignID);
        OVCampaignManagerModel::saveModel(model_);
    }
    // Posted last, so that an observer asking for the last trigger date gets the new one.
    foundation::NotificationCenter::defaultCenter()->post(OVCampaignManagerDidTriggerCampaign,
                                                          sharedSelf<OVCampaignManager>());
}

// MARK: - Reset

void OVCampaignManager::resetCampaign(const std::string& campaignID, ResetCompletion completion) {
    foundation::assertMainThread();
    resetCampaignInternal(campaignID, std::move(completion));
}

void OVCampaignManager::resetAllCampaigns(ResetCompletion completion) {
    foundation::assertMainThread();
    resetCampaignInternal(std::nullopt, std::move(completion));
}

void OVCampaignManager::resetCampaignInternal(const std::optional<std::string>& campaignID,
                                              ResetCompletion completion) {
    JSON body = {{"deviceid", deviceIdentifier()}};
    // Without this entry the request is for all campaigns of the device.
    if (campaignID) body["campaignid"] = *campaignID;

    const auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        // Queued instead of called directly, so that the completion does not run before the reset
        // call has returned.
        foundation::DispatchQueue::main()->async([completion = std::move(completion)] {
            if (completion) completion(ErrorHelpers::_networkIncompleteDataFound());
        });
        return;
    }
    const auto path = foundation::stringWithFormat("api/campaigns/reset?appid=%@",
                                                   URLEncodeForQuery(JSON(appIdentifier(appKey_).value_or(""))));
    auto request = manager->POST(path, &body);
    // The reset has to reach the service; a reply from the local cache would report success
    // without one.
    if (request) request->setCachePolicy(net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    // Held weakly, so that a reset does not prolong the manager's life. The completion is called
    // even when the manager is gone.
    std::weak_ptr<OVCampaignManager> weak = weakSelf<OVCampaignManager>();
    manager->sendRequest(request,
                         [weak, completion = std::move(completion)](const OVResponseObject&, const net::URLResponsePtr&,
                                                                    const foundation::ErrorPtr& error) {
                             if (error) {
                                 if (completion) completion(error);
                                 return;
                             }
                             if (auto self = weak.lock(); self && self->monitoring_) {
                                 // Restarting throws away the local memory of regions and trigger
                                 // dates, for a single campaign as well as for all. The new period
                                 // starts from unknown states, so a beacon the device is still
                                 // near counts as entered and can trigger again. A failed reset
                                 // returns above and leaves that memory as it was.
                                 self->stopMonitoring();
                                 self->startMonitoring();
                             }
                             if (completion) completion(nullptr);
                         });
}

// MARK: - Errors

void OVCampaignManager::handleError(const foundation::ErrorPtr& error, std::optional<std::uint32_t> majorMinor) {
    OVCampaignLog(majorMinor, "OVCampaignManager error: %@", error ? error->localizedDescription() : std::string());
    if (auto delegate = this->delegate()) delegate->campaignManager(*this, error);
}
