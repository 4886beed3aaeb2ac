/*
 * Flattens locations, campaigns and routes into plain fact structs, so that the analytics side
 * needs none of their classes. Each reader starts from an empty struct and fills in what its
 * subject has; a missing key leaves the field at its default. Only a route can yield no facts at
 * all, when it carries no request.
 */
#include "Classes/Kit/OVAnalyticsSubjectReaderBridge.h"

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapView/OVAnnotationKind.h"

std::optional<OVDAnalyticsLocationFacts>
OVAnalyticsSubjectReaderBridge::locationFacts(const OVLocation& location) const {
    OVDAnalyticsLocationFacts facts;
    if (const auto& key = location.mapKey()) facts.mapID = key->identifier();
    facts.x = location.point().x;
    facts.y = location.point().y;
    return facts;
}

std::optional<OVDAnalyticsCampaignFacts>
OVAnalyticsSubjectReaderBridge::campaignFacts(const OVCampaign& campaign) const {
    OVDAnalyticsCampaignFacts facts;
    if (const auto& key = campaign.key()) facts.identifier = key->identifier();
    if (!campaign.type().empty()) facts.type = campaign.type();
    // A missing list and an empty one both count as having no exit beacons.
    facts.hasExitBeacons = campaign.exitBeacons() && !campaign.exitBeacons()->empty();
    return facts;
}

namespace {

// The sent map point wins, and the placemark is then left out even when known. Without a sent map
// the placemark is reported with its parent as the map, and x and y stay unset, so a default point
// is not mistaken for a real position.
OVDAnalyticsRouteEnd routeEnd(const OVEditorKeyPtr& sentMapKey, graphics::Point sentPoint,
                              const OVEditorKeyPtr& placemarkKey) {
    OVDAnalyticsRouteEnd end;
    if (sentMapKey) {
        end.mapID = sentMapKey->identifier();
        end.x = sentPoint.x;
        end.y = sentPoint.y;
    } else if (placemarkKey) {
        end.placemarkID = placemarkKey->identifier();
        if (const auto& map = placemarkKey->parent()) end.mapID = map->identifier();
    }
    return end;
}

} // namespace

std::optional<OVDAnalyticsRouteFacts> OVAnalyticsSubjectReaderBridge::routeFacts(const OVRoute& route) const {
    const auto& request = route.request();
    if (!request) return std::nullopt;
    OVDAnalyticsRouteFacts facts;
    const auto& source = request->source();
    facts.from = routeEnd(request->sourceMapKey(), request->sourcePoint(), source ? source->placemarkKey() : nullptr);
    OVEditorKeyPtr destinationPlacemark;
    if (const auto& destination = request->destination()) {
        if (const auto& keys = destination->placemarkKeys(); keys && !keys->empty())
            destinationPlacemark = keys->front();
        // Set only when there is a destination, and true only if its moving annotation is a
        // friend.
        facts.toFriend = std::holds_alternative<OVFriendPtr>(annotationKind(destination->movingAnnotation()));
    }
    facts.to = routeEnd(request->destinationMapKey(), request->destinationPoint(), destinationPlacemark);
    return facts;
}
