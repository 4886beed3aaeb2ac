/*
 * Makes the location-sharing events, which differ in nothing but their type code, and dispatches
 * them to a visitor.
 */
#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

using Event = OVDAnalyticsLocationSharingEvent;

// The codes are plain literals, so they have to be kept in step by hand with the list of types at
// the class.
std::shared_ptr<Event> Event::accountCreated() { return std::make_shared<Event>(0); }
std::shared_ptr<Event> Event::inviteCreated() { return std::make_shared<Event>(1); }
std::shared_ptr<Event> Event::inviteAccepted() { return std::make_shared<Event>(2); }
std::shared_ptr<Event> Event::inviteRevoked() { return std::make_shared<Event>(3); }
std::shared_ptr<Event> Event::friendRemoved() { return std::make_shared<Event>(4); }
std::shared_ptr<Event> Event::paused() { return std::make_shared<Event>(5); }
std::shared_ptr<Event> Event::resumed() { return std::make_shared<Event>(6); }

void OVDAnalyticsLocationSharingEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
