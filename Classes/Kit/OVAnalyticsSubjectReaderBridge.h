#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"

// Reads locations (Classes/Location), campaigns (Classes/Campaigns) and
// routes (Classes/Directions) for the analytics services.
// OVKitServices::install() installs it.
class OVAnalyticsSubjectReaderBridge : public OVDAnalyticsSubjectReader {
public:
    std::optional<OVDAnalyticsLocationFacts> locationFacts(const OVLocation& location) const override;
    std::optional<OVDAnalyticsCampaignFacts> campaignFacts(const OVCampaign& campaign) const override;
    // The ends the route's request sent: a map point, or else the (first)
    // placemark asked for.
    std::optional<OVDAnalyticsRouteFacts> routeFacts(const OVRoute& route) const override;
};
