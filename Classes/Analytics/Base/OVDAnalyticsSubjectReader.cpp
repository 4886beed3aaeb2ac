/*
 * Forwards each lookup to the reader installed in the shared slot, so analytics code gets its
 * facts without including the subjects' own classes.
 */
#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"

std::optional<OVDAnalyticsLocationFacts>
OVDAnalyticsSubjectReader::location(const std::shared_ptr<OVLocation>& location) {
    auto reader = Slot::shared();
    // A missing reader and a null object both give nullopt, the same answer as from a reader that
    // does not know the kind, so callers cannot tell these cases apart.
    if (!reader || !location) return std::nullopt;
    return reader->locationFacts(*location);
}

std::optional<OVDAnalyticsCampaignFacts>
OVDAnalyticsSubjectReader::campaign(const std::shared_ptr<OVCampaign>& campaign) {
    auto reader = Slot::shared();
    if (!reader || !campaign) return std::nullopt;
    return reader->campaignFacts(*campaign);
}

std::optional<OVDAnalyticsRouteFacts> OVDAnalyticsSubjectReader::route(const std::shared_ptr<OVRoute>& route) {
    auto reader = Slot::shared();
    if (!reader || !route) return std::nullopt;
    return reader->routeFacts(*route);
}
