#pragma once

#include "Classes/Campaigns/OVCampaignManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/UserNotifications/Notification.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/ProviderWalk/ProviderWalkListener.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace samples {

// A local notification the kit delivered during a visit.
struct VisitNotification {
    double secondsIntoWalk = 0;
    // The title of the campaign that sent it (the notification itself
    // carries only a body); empty for a campaign the manager has not loaded.
    std::string campaignTitle;
    std::string body;
};

struct CampaignVisitResult {
    ProviderWalkResult walk;
    std::vector<VisitNotification> notifications; // in order of delivery
};

// The proximity campaigns of an application at work on a ProviderWalk: the
// host authorizes notifications and starts an OVCampaignManager, and while
// the walk runs on the manual clock the device also hears some wall beacons
// as proximity beacons. Each reading of such a beacon in the walk is
// delivered a second time, in the same ranging, under the proximity UUID
// (major `proximityMajor`, minor the beacon's number): one radio hears both
// of the beacon's frames.
//
// Regions follow simple rules, the host's and the platform's alike: a
// reading of at least RangeLevel puts the walker in range of the beacon.
// The beacon's region is entered at its first reading in range and left
// once it has had none for ExitDelay seconds, about when the platform
// reports a beacon gone. The crossings reach the location stand-in (which
// passes them on only for monitored regions), and the host sets the kit's
// OVMinimumRSSIForCampaignTrigger to RangeLevel for the visit, so that the
// kit counts the same readings for region states.
//
// The caller does what ProviderWalk asks and, besides, configures the kit
// (OVKitServices::install(), then Orvane::configure, with the kit's
// resources found) with the shared request manager on an editor service
// that also serves the application's campaigns, beacons and triggers, and
// installs a notification centre.
// Main thread.
class CampaignVisit : private ProviderWalkListener {
public:
    static constexpr long RangeLevel = -80; // dBm
    static constexpr double ExitDelay = 30; // seconds

    CampaignVisit(const ProviderWalk& walk, foundation::UUID proximityUUID, int proximityMajor,
                  std::vector<int> proximityBeaconNumbers);

    // Plays the user who allows notifications when asked, starts the
    // application's campaign manager, runs the walk and stops the manager.
    // Throws std::runtime_error when notifications are refused, when the
    // manager cannot start or load its campaigns, or when the walk fails.
    // A rider (may be null) hears the walk as well, after the visit.
    CampaignVisitResult run(const std::string& appIdentifier, foundation::ManualClock& clock,
                            ProviderWalkListener* rider = nullptr);

private:
    // Where the walker is relative to one proximity beacon's region.
    struct Region {
        std::string identifier; // the region the kit monitors for the beacon
        bool inside = false;
        double lastInRange = 0; // walk time
    };

    void walkWillDeliverRanging(double walkTime, std::vector<location::BeaconPtr>& heard) override;
    void walkDidReach(double walkTime) override;
    void walkDidMakeFix(double walkTime, const OVLocationPtr& location) override;
    void collectNotifications(double walkTime);

    const ProviderWalk& walk_;
    foundation::UUID proximityUUID_;
    int proximityMajor_;
    std::map<int, Region> regions_; // by beacon number
    OVCampaignManagerPtr manager_;
    std::set<usernotifications::NotificationPtr> seen_;
    std::vector<VisitNotification> notifications_;
    ProviderWalkListener* rider_ = nullptr;
};

} // namespace samples
