#pragma once

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Campaigns/OVCampaignManagerDelegate.h"
#include "Classes/Campaigns/OVCampaignManagerModel.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVMonitoringManager.h"
#include "Classes/Location/OVMonitoringManagerObserver.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Network/URLResponse.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Posted on the default centre with the manager as object and no user info:
// after an evaluation tick that stored a changed region state (once the
// model is saved); after every evaluation tick that ran; after a broadcast
// campaign was shown or handed to the delegate.
extern const char* const OVCampaignManagerDidUpdateRegionStates; // "OVCampaignManagerDidUpdateRegionStates"
extern const char* const OVCampaignManagerDidUpdateRSSI;         // "OVCampaignManagerDidUpdateRSSI"
extern const char* const OVCampaignManagerDidTriggerCampaign;    // "OVCampaignManagerDidTriggerCampaign"

// Runs the proximity campaigns of one application on the device. While it
// monitors, it keeps the application's client location data, has the
// proximity monitoring manager range and monitor the proximity beacons,
// loads the application's campaigns and, once a second, re-evaluates every
// proximity beacon: its region state against the state stored in the
// persisted model, and its mean RSSI of the last 5 s against the trigger
// level of each active campaign (-60 dBm unless the campaign sets one).
//
// Each decision to trigger becomes one POST to the editor service, which
// answers whether to broadcast and with what content; a broadcast is
// recorded, tracked and shown as a local notification at once unless the
// delegate takes over. Answers that arrive after monitoring stopped (or was
// restarted) are dropped: they belong to a state the stop threw away.
//
// At most one manager monitors at a time in the process; that one is kept
// alive by the process (activeManager(), an installable slot) until it
// stops; a test starts from none with OVCampaignManager::ActiveSlot::Scope.
// Main thread only.
class OVCampaignManager : public foundation::Object,
                          public OVMonitoringManagerObserver,
                          public OVLocationDataManagerDelegate {
public:
    using ResetCompletion = std::function<void(const foundation::ErrorPtr& error)>;
    // Campaign identifier → the RSSI level (dBm) of each of its beacons,
    // by packed major/minor.
    using BeaconThresholds = std::map<std::string, std::map<std::uint32_t, double>>;

    static constexpr double EvaluationInterval = 1.0;
    static constexpr std::int64_t DefaultTriggerLevel = -60;

    // A manager of the application that does not monitor yet.
    explicit OVCampaignManager(const std::shared_ptr<const OVEditorKey>& appKey);
    // Stops client-data fetching and the campaign fetch still running.
    ~OVCampaignManager() override;
    OVCampaignManager(const OVCampaignManager&) = delete;
    OVCampaignManager& operator=(const OVCampaignManager&) = delete;

    // The slot of the manager that monitors now: a manager installs itself
    // when it starts and empties the slot when it stops.
    using ActiveSlot = foundation::InstallableSlot<OVCampaignManager>;
    // The manager that monitors now, or nullptr.
    static std::shared_ptr<OVCampaignManager> activeManager() { return ActiveSlot::shared(); }

    // Setting the value the manager already has does nothing. Starting while
    // another manager monitors leaves this one stopped and reports error
    // 8003 (logged, and to the delegate).
    bool monitoring() const { return monitoring_; }
    void setMonitoring(bool monitoring);
    void startMonitoring() { setMonitoring(true); }
    // Removes the stored model: a later start sees every beacon as unknown.
    void stopMonitoring() { setMonitoring(false); }

    std::shared_ptr<OVCampaignManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVCampaignManagerDelegate> delegate) {
        foundation::assertMainThread();
        delegate_ = std::move(delegate);
    }

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    // Exists only while monitoring.
    const std::shared_ptr<OVLocationDataManager>& locationDataManager() const { return locationDataManager_; }
    // Every loaded campaign by identifier; kept until the next load.
    const std::map<std::string, OVCampaignPtr>& campaigns() const { return campaigns_; }
    // Exists only while monitoring.
    const OVCampaignManagerModelPtr& model() const { return model_; }
    // The identifiers of the loaded "active" campaigns; none until the
    // campaigns have loaded, and again after a stop.
    const std::optional<std::set<std::string>>& activeCampaignIDs() const { return activeCampaignIDs_; }
    // Per beacon, the active campaigns waiting for their RSSI condition.
    const std::map<std::uint32_t, std::set<std::string>>& pendingTriggers() const { return pendingTriggers_; }
    const BeaconThresholds& campaignBeaconThresholds() const { return campaignBeaconThresholds_; }
    // The running campaign fetch, or nullptr.
    const OVSessionOperationPtr& campaignsOperation() const { return campaignsOperation_; }
    // The 1 s evaluation timer, while monitoring.
    const foundation::TimerPtr& timer() const { return timer_; }
    // The proximity monitoring manager, from the first client data on.
    const OVMonitoringManagerPtr& monitoringManager() const { return monitoringManager_; }
    // Uptime seconds when monitoring started; 0 when stopped.
    double startTime() const { return startTime_; }

    // The data manager's client location data; nullptr when not monitoring
    // or not fetched yet.
    OVClientLocationDataPtr clientLocationData() const;
    // The stored region state of the beacon (0 unknown, 1 inside, 2
    // outside); 0 when not monitoring.
    std::int64_t stateForMajorMinor(std::uint32_t majorMinor) const;
    // The beacon's mean RSSI of the last 5 s (OVRSSIForBeaconTimeSeries);
    // 0 without a monitoring manager or readings.
    std::int64_t rssiForMajorMinor(std::uint32_t majorMinor) const;
    // When the campaign last broadcast on this device, from the model.
    std::optional<foundation::Date> lastTriggerDateForCampaignID(const std::string& campaignID) const;
    // The packed numbers heard whose major is one of `majors`; none without
    // a monitoring manager.
    std::optional<std::vector<std::uint32_t>>
    majorMinorsMatchingMajorArray(const std::vector<std::uint16_t>& majors) const;

    // Asks the editor service whether to broadcast the campaign for the
    // beacon; the answer is handled later, on the main queue. Does nothing
    // unless monitoring with client location data.
    void triggerCampaignWithIdentifier(const std::string& campaignID, std::uint32_t majorMinor, bool enter);

    // Asks the editor service to forget this device's triggers of one
    // campaign (of all). On success a monitoring manager restarts from a
    // clean state, then the completion (may be empty) hears nullptr; on
    // failure it hears the error and nothing else changes.
    void resetCampaign(const std::string& campaignID, ResetCompletion completion);
    void resetAllCampaigns(ResetCompletion completion);

    // The user info of the local notification for a campaign that the
    // editor service's answer to a trigger broadcasts: the answer's
    // "notification" object with the campaign's own notification entries
    // (when there is a campaign) on top, and the percent signs of its
    // "message" text made full-width.
    static foundation::JSON triggerNotificationUserInfo(const foundation::JSON& reply, const OVCampaignPtr& campaign,
                                                        bool enter);

    // "<vendor identifier>:<bundle identifier>": this installation of the
    // host on this device, as the editor service knows it.
    std::string deviceIdentifier() const;

    // OVLocationDataManagerDelegate
    bool locationDataManagerDidFetchData(OVLocationDataManager& manager) override;
    // OVMonitoringManagerObserver: passed to the delegate unchanged.
    void monitoringManager(OVMonitoringManager& manager, const foundation::ErrorPtr& error) override;

private:
    void start();
    void stop();
    void fetchCampaigns();
    void campaignsDidLoad(const std::vector<OVCampaignPtr>& campaigns);
    void campaignsDidFail(const foundation::ErrorPtr& error);

    void updateModel();
    // The beacon's pending set after the rules of its active campaigns.
    std::set<std::string> applyActiveRules(std::uint32_t majorMinor, std::int64_t current, std::int64_t stored,
                                           const std::vector<std::string>& activeEnter,
                                           const std::vector<std::string>& activeExit);
    void applyRSSIRules(std::uint32_t majorMinor, std::int64_t rssi, const std::vector<std::string>& activeEnter,
                        const std::vector<std::string>& activeExit, std::set<std::string>& pending);
    void applyStateChange(std::uint32_t majorMinor, std::int64_t current, std::int64_t stored,
                          const std::optional<foundation::Date>& changedAt, const std::vector<std::string>& enterIds,
                          const std::vector<std::string>& exitIds);
    std::int64_t triggerLevel(const std::string& campaignID, std::uint32_t majorMinor) const;
    OVCampaignPtr campaignWithIdentifier(const std::string& campaignID) const;

    void triggerDidAnswer(const std::string& campaignID, std::uint32_t majorMinor, bool enter,
                          const foundation::JSON* reply, const net::URLResponsePtr& response,
                          const foundation::ErrorPtr& error);
    void broadcast(const std::string& campaignID, std::uint32_t majorMinor, bool enter, const foundation::JSON& reply);
    void resetCampaignInternal(const std::optional<std::string>& campaignID, ResetCompletion completion);

    void handleError(const foundation::ErrorPtr& error, std::optional<std::uint32_t> majorMinor);

    bool monitoring_ = false;
    std::weak_ptr<OVCampaignManagerDelegate> delegate_;
    OVEditorKeyPtr appKey_;
    std::shared_ptr<OVLocationDataManager> locationDataManager_;
    std::map<std::string, OVCampaignPtr> campaigns_;
    OVCampaignManagerModelPtr model_;
    std::optional<std::set<std::string>> activeCampaignIDs_;
    std::map<std::uint32_t, std::set<std::string>> pendingTriggers_;
    BeaconThresholds campaignBeaconThresholds_;
    OVSessionOperationPtr campaignsOperation_;
    foundation::TimerPtr timer_;
    OVMonitoringManagerPtr monitoringManager_;
    double startTime_ = 0;
    // Counts the starts, so that answers to requests of an earlier
    // monitoring period can be told apart and dropped.
    std::uint64_t monitoringPeriod_ = 0;
};

using OVCampaignManagerPtr = std::shared_ptr<OVCampaignManager>;
