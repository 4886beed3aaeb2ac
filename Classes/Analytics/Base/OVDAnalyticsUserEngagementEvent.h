/*
 * Holds one tap, with whatever was tapped, for the analytics visitor. The factories choose the
 * type and the fields that go with it, while the public constructor takes them all and does not
 * check that they match. The setters can replace a field later, each without touching the others,
 * and everyone who holds the same event pointer sees the change.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A declaration is enough for a shared_ptr member; the .cpp includes the class because it reads
// the key.
class OVPlacemark;
// Read through OVDAnalyticsSubjectReader (see OVDAnalyticsCampaignEvent.h).
class OVCampaign;

// A user's tap (collection 8). Types: 0 tab pressed, 1 tile pressed,
// 2 placemark tapped, 3 custom placemark tapped, 4 friend tapped, 5 user
// location tapped, 6 campaign notification tapped.
class OVDAnalyticsUserEngagementEvent : public OVDAnalyticsEvent {
public:
    OVDAnalyticsUserEngagementEvent(std::int64_t type, std::optional<std::string> identifier,
                                    std::shared_ptr<OVPlacemark> placemark, std::optional<std::string> mapID,
                                    std::shared_ptr<OVCampaign> campaign);

    static std::shared_ptr<OVDAnalyticsUserEngagementEvent> tabPressed(std::optional<std::string> identifier);
    static std::shared_ptr<OVDAnalyticsUserEngagementEvent> tilePressed(std::optional<std::string> identifier);
    // The map ID is the identifier of the parent of the placemark's key (its
    // map), read now.
    static std::shared_ptr<OVDAnalyticsUserEngagementEvent> placemarkTapped(std::shared_ptr<OVPlacemark> placemark);
    static std::shared_ptr<OVDAnalyticsUserEngagementEvent>
    customPlacemarkTappedWithName(std::optional<std::string> name, std::optional<std::string> mapID);
    static std::shared_ptr<OVDAnalyticsUserEngagementEvent> friendTappedWithName(std::optional<std::string> name,
                                                                                 std::optional<std::string> mapID);
    static std::shared_ptr<OVDAnalyticsUserEngagementEvent>
    userLocationTappedWithMapID(std::optional<std::string> mapID);
    // A null campaign is accepted and stored as null.
    static std::shared_ptr<OVDAnalyticsUserEngagementEvent>
    notificationTappedForCampaign(std::shared_ptr<OVCampaign> campaign);

    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
    const std::optional<std::string>& mapID() const { return mapID_; }
    void setMapID(std::optional<std::string> mapID) { mapID_ = std::move(mapID); }
    const std::shared_ptr<OVPlacemark>& placemark() const { return placemark_; }
    // Does not derive the map ID again: after a change to a placemark on another map, setMapID()
    // must be called as well.
    void setPlacemark(std::shared_ptr<OVPlacemark> placemark) { placemark_ = std::move(placemark); }
    const std::shared_ptr<OVCampaign>& campaign() const { return campaign_; }
    void setCampaign(std::shared_ptr<OVCampaign> campaign) { campaign_ = std::move(campaign); }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    // The identifier of a tab or tile, or the name for types 3 and 4. The other factories leave it
    // unset.
    std::optional<std::string> identifier_;
    // Filled by the factories of types 2 to 5: derived for type 2, given by the caller for the
    // others.
    std::optional<std::string> mapID_;
    std::shared_ptr<OVPlacemark> placemark_;
    std::shared_ptr<OVCampaign> campaign_;
};
