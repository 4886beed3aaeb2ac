#pragma once

#include "Classes/Analytics/OVDAnalyticsSubjectReader.h"

// Reads locations (Classes/Location) and campaigns (Classes/Campaigns) for
// the analytics services. Routes are not read yet: the directions library
// is not part of the kit's build, so directions events carry no route ends.
// OVKitServices::install() installs it.
class OVAnalyticsSubjectReaderBridge : public OVDAnalyticsSubjectReader {
public:
    std::optional<OVDAnalyticsLocationFacts> locationFacts(const OVLocation& location) const override;
    std::optional<OVDAnalyticsCampaignFacts> campaignFacts(const OVCampaign& campaign) const override;
};
