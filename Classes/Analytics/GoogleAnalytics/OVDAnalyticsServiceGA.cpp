/*
 * Translates analytics events into measurement-protocol hits and sends them through one tracker.
 * track() asks hitForEvent(), which lets the event call back a fresh HitMaker; the visit for that
 * kind of event runs its hit function, and an event without a hit goes no further. Globals take a
 * separate path: setGlobal() puts them on the tracker as custom dimensions rather than into each
 * hit. The organisation and location names share one dimension, so the service remembers both to
 * rebuild their joint text. Both paths require the main thread.
 */
#include "Classes/Analytics/GoogleAnalytics/OVDAnalyticsServiceGA.h"

#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsScreenViewEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "EmbeddedLibs/OAI/OAI.h"
#include "EmbeddedLibs/OAI/OAIDictionaryBuilder.h"
#include "EmbeddedLibs/OAI/OAIFields.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"

#include <array>

namespace {

using Hit = OVDAnalyticsServiceGA::Hit;
using Text = std::optional<std::string>;

Hit event(Text category, Text action, Text label = std::nullopt, Text value = std::nullopt) {
    return OAIDictionaryBuilder::createEventWithCategory(category, action, label, value).build();
}

Hit screenView(const std::string& name) {
    auto hit = OAIDictionaryBuilder::createScreenView().build();
    hit[kOAIScreenName] = name;
    return hit;
}

// Both names map to "cd7", where setGlobal() sends them joined, as one would otherwise replace the
// other. A global not listed yields nullopt, which setGlobal() ignores.
std::optional<std::string> dimensionOfGlobal(OVDAnalyticsGlobal index) {
    switch (index) {
    case OVDAnalyticsGlobalOrgID: return "cd3";
    case OVDAnalyticsGlobalOrgName: return "cd7";
    case OVDAnalyticsGlobalLocationID: return "cd1";
    case OVDAnalyticsGlobalLocationName: return "cd7";
    case OVDAnalyticsGlobalVertical: return "cd4";
    case OVDAnalyticsGlobalAppType: return "cd5";
    default: return std::nullopt;
    }
}

std::optional<Hit> campaignHit(const OVDAnalyticsCampaignEvent& event_) {
    auto facts = OVDAnalyticsSubjectReader::campaign(event_.campaign());
    // Without facts the hit is still made, just without a label.
    Text label = facts ? facts->identifier : std::nullopt;
    if (event_.type() == 0) return event("Campaign", "Trigger", label);
    // A dwell needs its time: 130 seconds give the action "Dwell02", with the seconds themselves
    // as the value. Without a time there is no hit.
    if (event_.type() == 1 && event_.dwellTime())
        return event("Campaign", OVDAnalyticsServiceGA::dwellBucket(*event_.dwellTime()), label,
                     foundation::describe(*event_.dwellTime()));
    return std::nullopt;
}

std::optional<Hit> directionsHit(const OVDAnalyticsDirectionsEvent& event_) {
    if (event_.type() == 0) {
        auto facts = OVDAnalyticsSubjectReader::route(event_.route());
        // Reported under "Sharing": for this type, a route that does not lead to a friend makes no
        // hit.
        if (facts && facts->toFriend) return event("Sharing", "Requested Directions");
        return std::nullopt;
    }
    // The completion value is sent whenever it is present, false or zero included; an absent one
    // leaves the hit without a value.
    if (event_.type() == 1)
        return event("Directions", "End", std::nullopt,
                     event_.complete() ? Text(foundation::describe(*event_.complete())) : std::nullopt);
    return std::nullopt;
}

std::optional<Hit> heatMapHit(const OVDAnalyticsHeatMapEvent& event_) {
    if (event_.type() != 0) return std::nullopt;
    auto facts = OVDAnalyticsSubjectReader::location(event_.location());
    // There is no hit without facts, since the label is made from them alone.
    if (!facts) return std::nullopt;
    return event("Heatmap", "Location", foundation::stringWithFormat("%@/%@,%@", facts->mapID, facts->x, facts->y));
}

std::optional<Hit> lifecycleHit(const OVDAnalyticsLifecycleEvent& event_) {
    switch (event_.type()) {
    case 0:
        if (event_.url()) return event("Application", "Open URL", event_.url());
        return std::nullopt;
    case 1: return event("Application", "Launch");
    case 3: return event("Application", "Sign In", "Success");
    case 4: return event("Application", "Sign In", "Failure");
    // Types 7 and 8, like 9 and 10, make hits that differ in the value alone, so the value must
    // stay for reports to tell them apart.
    case 7: return event("Mobile_Priming", "Push", "userchoices", "1");
    case 8: return event("Mobile_Priming", "Push", "userchoices", "0");
    case 9: return event("Mobile_Priming", "Location", "userchoices", "1");
    case 10: return event("Mobile_Priming", "Location", "userchoices", "0");
    case 12: return event("Application", "Local Notification", "Received");
    default: return std::nullopt;
    }
}

std::optional<Hit> locationSharingHit(const OVDAnalyticsLocationSharingEvent& event_) {
    static constexpr std::array<const char*, 7> actions = {"Account Created", "Invite Created", "Invite Accepted",
                                                           "Invite Revoked",  "Friend Removed", "Paused",
                                                           "Resumed"};
    // The lower bound matters as much as the upper: a negative type cast to size_t would index far
    // past the array. Type 2 gives "Invite Accepted"; type 7 or a negative one falls to the event
    // without an action.
    if (event_.type() >= 0 && event_.type() < static_cast<std::int64_t>(actions.size()))
        return event("Sharing", actions[static_cast<std::size_t>(event_.type())]);
    return event("Sharing", std::nullopt);
}

std::optional<Hit> screenViewHit(const OVDAnalyticsScreenViewEvent& event_) {
    if (event_.type() == 0 && event_.screenName()) return screenView(*event_.screenName());
    return std::nullopt;
}

std::optional<Hit> searchHit(const OVDAnalyticsSearchEvent& event_) {
    // A search is reported as a screen view and needs both parts: query "shoes" with result "Shoe
    // Shop" is named "search/shoes - Shoe Shop".
    if (event_.type() == 1 && event_.query() && event_.result())
        return screenView(foundation::stringWithFormat("search/%@ - %@", *event_.query(), *event_.result()));
    return std::nullopt;
}

std::optional<Hit> userEngagementHit(const OVDAnalyticsUserEngagementEvent& event_) {
    switch (event_.type()) {
    case 2: {
        const auto& placemark = event_.placemark();
        if (!placemark) return std::nullopt;
        // A placemark without a key still makes a hit, with an empty segment: "placemark//" and
        // then the name.
        std::string key = placemark->key() ? placemark->key()->identifier() : "";
        return event("Annotation", "Select", foundation::stringWithFormat("placemark/%@/%@", key, placemark->name()));
    }
    case 3: return event("Annotation", "Select", "custom/" + event_.identifier().value_or(""));
    case 4: return event("Sharing", "Selected Friend");
    case 5: return event("Annotation", "Select", "userlocation");
    default: return std::nullopt;
    }
}

// The hit of an event, or none.
class HitMaker : public OVDAnalyticsEventVisitor {
public:
    // Stays empty unless a visit fills it, and the visit of a map event does not clear it, so a
    // maker serves one event.
    std::optional<Hit> hit;

    void visit(const OVDAnalyticsCampaignEvent& event_) override { hit = campaignHit(event_); }
    void visit(const OVDAnalyticsDirectionsEvent& event_) override { hit = directionsHit(event_); }
    void visit(const OVDAnalyticsHeatMapEvent& event_) override { hit = heatMapHit(event_); }
    void visit(const OVDAnalyticsLifecycleEvent& event_) override { hit = lifecycleHit(event_); }
    void visit(const OVDAnalyticsLocationSharingEvent& event_) override { hit = locationSharingHit(event_); }
    // A map view makes no hit.
    void visit(const OVDAnalyticsMapEvent&) override {}
    void visit(const OVDAnalyticsScreenViewEvent& event_) override { hit = screenViewHit(event_); }
    void visit(const OVDAnalyticsSearchEvent& event_) override { hit = searchHit(event_); }
    void visit(const OVDAnalyticsUserEngagementEvent& event_) override { hit = userEngagementHit(event_); }
};

} // namespace

std::shared_ptr<OVDAnalyticsServiceGA> OVDAnalyticsServiceGA::serviceWithTrackingID(const std::string& trackingID) {
    return std::make_shared<OVDAnalyticsServiceGA>(trackingID,
                                                   OAI::sharedInstance()->trackerWithTrackingId(trackingID));
}

OVDAnalyticsServiceGA::OVDAnalyticsServiceGA(std::string trackingID, OAITrackerPtr tracker)
    : trackingID_(std::move(trackingID)), tracker_(std::move(tracker)) {
    // Set once per service, on the tracker, which must not be null here.
    tracker_->set(OAIFields::customDimensionForIndex(2), std::string(Orvane::kVersion));
}

std::string OVDAnalyticsServiceGA::dwellBucket(double seconds) {
    // The cast drops the fraction and the division rounds down, so 179.9 seconds are 2 minutes.
    const long minutes = static_cast<long>(seconds) / 60;
    static constexpr std::array<std::pair<long, const char*>, 8> buckets = {{{1, "Dwell01"},
                                                                             {2, "Dwell02"},
                                                                             {5, "Dwell05"},
                                                                             {10, "Dwell10"},
                                                                             {20, "Dwell20"},
                                                                             {30, "Dwell30"},
                                                                             {45, "Dwell45"},
                                                                             {60, "Dwell60"}}};
    // The first limit not below the minutes wins, so the table must stay in ascending order: 3
    // minutes give "Dwell05", 60 give "Dwell60" and 61 fall through to "Dwell60+".
    for (const auto& [limit, name] : buckets)
        if (minutes <= limit) return name;
    return "Dwell60+";
}

// "Acme" and "Mall" give "Acme - Mall"; one name alone stands without the separator, and with
// neither the result is empty.
std::string OVDAnalyticsServiceGA::orgPlusLocation() const {
    if (orgName_ && locationName_) return *orgName_ + " - " + *locationName_;
    return orgName_.value_or(locationName_.value_or(""));
}

void OVDAnalyticsServiceGA::setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) {
    foundation::assertMainThread();
    auto dimension = dimensionOfGlobal(index);
    if (!dimension) return;
    std::optional<std::string> sent = value;
    if (index == OVDAnalyticsGlobalOrgName) {
        // The name is stored before the text is built, so the joint value already has it. Clearing
        // one name leaves the other in the dimension.
        orgName_ = value;
        sent = orgPlusLocation();
    } else if (index == OVDAnalyticsGlobalLocationName) {
        locationName_ = value;
        sent = orgPlusLocation();
    } else if (index == OVDAnalyticsGlobalAppType) {
        // An absent value compares unequal, so clearing the type sends "SDK".
        sent = value == std::string(kOVDAnalyticsAppTypeWhitelabel) ? "Whitelabel" : "SDK";
    }
    tracker_->set(*dimension, sent);
}

std::optional<OVDAnalyticsServiceGA::Hit> OVDAnalyticsServiceGA::hitForEvent(const OVDAnalyticsEventPtr& event_) const {
    if (!event_) return std::nullopt;
    HitMaker maker;
    event_->accept(maker);
    return maker.hit;
}

void OVDAnalyticsServiceGA::track(const OVDAnalyticsEventPtr& event_) {
    foundation::assertMainThread();
    auto hit = hitForEvent(event_);
    if (!hit) return;
    // In capture mode the hit is kept instead of sent. An event without a hit has returned above,
    // so the previous capture stays.
    if (testHarness_) testHarnessLastMessage_ = std::move(hit);
    else tracker_->send(*hit);
}
