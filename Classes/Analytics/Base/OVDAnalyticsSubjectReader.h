#pragma once

#include "Platform/Foundation/Installable.h"

#include <memory>
#include <optional>
#include <string>

class OVLocation;
class OVCampaign;
class OVRoute;

// What the analytics services read of a location.
struct OVDAnalyticsLocationFacts {
    std::optional<std::string> mapID; // identifier of the location's map key
    double x = 0, y = 0;              // the point, in map units
};

// What the analytics services read of a campaign.
struct OVDAnalyticsCampaignFacts {
    std::optional<std::string> identifier; // identifier of the campaign's key
    std::optional<std::string> type;       // "active", "passive", ...
    bool hasExitBeacons = false;
};

// One end of a route as the collector describes it.
struct OVDAnalyticsRouteEnd {
    std::optional<std::string> mapID;
    std::optional<std::string> placemarkID; // the end is a placemark
    std::optional<double> x, y;             // otherwise a point, in map units
};

// What the analytics services read of a route.
struct OVDAnalyticsRouteFacts {
    OVDAnalyticsRouteEnd from, to;
    // The destination is a moving annotation that is a friend.
    bool toFriend = false;
};

// Reads the fields of the objects that analytics events hold (locations,
// campaigns, routes). Their classes sit above the analytics library, which
// therefore asks the reader that the kit's wiring installs
// (OVKitServices::install); without one, or for a kind the reader does not
// know, the services see no facts and send what the events give without
// them.
class OVDAnalyticsSubjectReader {
public:
    using Slot = foundation::InstallableSlot<OVDAnalyticsSubjectReader>;

    virtual ~OVDAnalyticsSubjectReader() = default;

    virtual std::optional<OVDAnalyticsLocationFacts> locationFacts(const OVLocation&) const { return std::nullopt; }
    virtual std::optional<OVDAnalyticsCampaignFacts> campaignFacts(const OVCampaign&) const { return std::nullopt; }
    virtual std::optional<OVDAnalyticsRouteFacts> routeFacts(const OVRoute&) const { return std::nullopt; }

    // The facts through the installed reader; nullopt for a null object or
    // without a reader.
    static std::optional<OVDAnalyticsLocationFacts> location(const std::shared_ptr<OVLocation>& location);
    static std::optional<OVDAnalyticsCampaignFacts> campaign(const std::shared_ptr<OVCampaign>& campaign);
    static std::optional<OVDAnalyticsRouteFacts> route(const std::shared_ptr<OVRoute>& route);
};
