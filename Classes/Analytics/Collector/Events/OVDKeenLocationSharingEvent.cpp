/*
 * Looks up the texts of the location sharing events, using the type as the index into two parallel
 * tables.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenLocationSharingEvent.h"

std::optional<std::string> OVDKeenLocationSharingEvent::label() const {
    static const char* const labels[] = {"Account Created", "Friend Invited", "Invite Accepted", "Invite Revoked",
                                         "Friend Removed",  "Sharing Paused", "Sharing Resumed"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenLocationSharingEvent::eventType() const {
    // Keeps the order of the labels: type 3 gives "Invite Revoked" there and "invite_revoked"
    // here.
    static const char* const types[] = {"account_created", "friend_invited", "invite_accepted", "invite_revoked",
                                        "friend_removed",  "sharing_paused", "sharing_resumed"};
    return entry(types, type());
}
