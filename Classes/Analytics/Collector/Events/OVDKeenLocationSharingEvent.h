/*
 * Reports steps in sharing a location with friends. Each named factory passes its fixed number to
 * make(), and the base class's toJSON() turns that number into texts through the overrides. The
 * payload says only what happened: it names neither the friend nor the account.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>

// Collection "location_sharing". Types: 0 account created, 1 friend
// invited, 2 invite accepted, 3 invite revoked, 4 friend removed, 5 sharing
// paused, 6 sharing resumed.
class OVDKeenLocationSharingEvent : public OVDKeenPayload {
public:
    // Public because std::make_shared constructs the object from outside the class. It accepts any
    // number, while the factories stay within 0 to 6.
    explicit OVDKeenLocationSharingEvent(std::int64_t type) : OVDKeenPayload(type) {}

    static std::shared_ptr<OVDKeenLocationSharingEvent> accountCreated() { return make(0); }
    static std::shared_ptr<OVDKeenLocationSharingEvent> friendInvited() { return make(1); }
    static std::shared_ptr<OVDKeenLocationSharingEvent> acceptedInvite() { return make(2); }
    static std::shared_ptr<OVDKeenLocationSharingEvent> inviteRevoked() { return make(3); }
    static std::shared_ptr<OVDKeenLocationSharingEvent> friendRemoved() { return make(4); }
    static std::shared_ptr<OVDKeenLocationSharingEvent> sharingPaused() { return make(5); }
    static std::shared_ptr<OVDKeenLocationSharingEvent> sharingResumed() { return make(6); }

    std::optional<std::string> category() const override { return "Location Sharing"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "location_sharing"; }

private:
    static std::shared_ptr<OVDKeenLocationSharingEvent> make(std::int64_t type) {
        return std::make_shared<OVDKeenLocationSharingEvent>(type);
    }
    // The base declares this pure virtual, so an empty body is needed for a payload with only the
    // common keys.
    void addFields(foundation::JSON&) const override {}
};
