#pragma once

#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsMessage.h"
#include "EmbeddedLibs/OAI/OAITracker.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The legacy usage-analytics facade: forwards ready-made hits to a list of
// measurement-protocol trackers. Messages of the kit's own category
// ("iOS_SDK") are dropped, so only host-built messages reach a tracker.
// Main thread only.
//
// One controller is installed for the process (a fresh one until a host
// installs another); a test installs its own with
// OVAnalyticsController::Scope.
class OVAnalyticsController : public foundation::Object, public foundation::Installable<OVAnalyticsController> {
public:
    // The installed controller.
    static std::shared_ptr<OVAnalyticsController> sharedController() { return shared(); }
    OVAnalyticsController() = default;

    // Replaces the trackers with the shared dispatcher's tracker of each ID,
    // in order.
    void configureWithTrackingIds(const std::vector<std::string>& trackingIDs);
    // Makes the shared dispatcher forget its trackers; this controller's
    // list stays as it is.
    void resetCurrentTrackers();
    // Empty until the host chooses trackers.
    const std::vector<OAITrackerPtr>& trackers() const { return trackers_; }
    void setTrackers(std::vector<OAITrackerPtr> trackers) { trackers_ = std::move(trackers); }

    // Drops a message whose hit has "ec" = "iOS_SDK". Otherwise, tracker by
    // tracker: sets the message's parameters as base parameters (they stay
    // for later hits), then queues the hit. A null message does nothing.
    void send(const std::shared_ptr<OVAnalyticsMessage>& message);
    // Sets every entry as a base parameter of every tracker.
    void addParameters(const std::map<std::string, std::string>& parameters);

private:
    std::vector<OAITrackerPtr> trackers_;
};

// The smallest multiple of b not below a, for a >= 1 and b > 0:
// a + b - 1 - ((a - 1) % b). With b = 0 there is no multiple: a comes back.
std::int32_t round_up(std::int32_t a, std::int32_t b);
