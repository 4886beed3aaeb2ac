/*
 * Declares an event whose whole content is its collection and type: the factories choose the type,
 * the constructor supplies the collection, and accept() lets a visitor recognise the class.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>

// A location-sharing fact (collection 4). Types: 0 account created, 1 invite
// created, 2 invite accepted, 3 invite revoked, 4 friend removed, 5 sharing
// paused, 6 sharing resumed.
class OVDAnalyticsLocationSharingEvent : public OVDAnalyticsEvent {
public:
    // Public because std::make_shared, used by the factories, constructs the object from outside
    // the class. The type is stored as given, with no range check.
    explicit OVDAnalyticsLocationSharingEvent(std::int64_t type)
        : OVDAnalyticsEvent(OVDAnalyticsCollectionLocationSharing, type) {}

    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> accountCreated();
    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> inviteCreated();
    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> inviteAccepted();
    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> inviteRevoked();
    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> friendRemoved();
    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> paused();
    static std::shared_ptr<OVDAnalyticsLocationSharingEvent> resumed();

    void accept(OVDAnalyticsEventVisitor& visitor) const override;
};
