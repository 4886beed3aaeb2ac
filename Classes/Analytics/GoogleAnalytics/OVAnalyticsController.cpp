/*
 * Relays prepared hits to a list of trackers obtained from the shared OAI dispatcher or set
 * directly. Parameters are put on the trackers themselves, so they outlast the message that
 * brought them.
 */
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"

#include "EmbeddedLibs/OAI/OAI.h"
#include "Platform/Foundation/MainThread.h"

void OVAnalyticsController::configureWithTrackingIds(const std::vector<std::string>& trackingIDs) {
    foundation::assertMainThread();
    std::vector<OAITrackerPtr> trackers;
    for (const auto& id : trackingIDs) trackers.push_back(OAI::sharedInstance()->trackerWithTrackingId(id));
    // The old list stays in place until the new one is complete. An empty ID list leaves no
    // trackers, and send() then does nothing.
    trackers_ = std::move(trackers);
}

void OVAnalyticsController::resetCurrentTrackers() {
    foundation::assertMainThread();
    OAI::sharedInstance()->resetCurrentTrackers();
}

void OVAnalyticsController::send(const std::shared_ptr<OVAnalyticsMessage>& message) {
    foundation::assertMainThread();
    if (!message) return;
    const auto& hit = message->dictionary();
    auto category = hit.find("ec");
    if (category != hit.end() && category->second == OVAnalyticsMessage::kSDKCategory) return;
    for (const auto& tracker : trackers_) {
        if (const auto& parameters = message->parameters())
            for (const auto& [name, value] : *parameters) tracker->set(name, value);
        tracker->send(hit);
    }
}

void OVAnalyticsController::addParameters(const std::map<std::string, std::string>& parameters) {
    foundation::assertMainThread();
    for (const auto& tracker : trackers_)
        for (const auto& [name, value] : parameters) tracker->set(name, value);
}

// For a = 9 and b = 4 this gives 9 + 3 - (8 % 4) = 12, and for a = 8 it gives 8 + 3 - (7 % 4) = 8.
std::int32_t round_up(std::int32_t a, std::int32_t b) {
    // Also keeps the remainder below from dividing by zero.
    if (b == 0) return a;
    // In 64 bits, so that a near the ends of the 32-bit range cannot overflow
    // on the way.
    const std::int64_t wide = std::int64_t{a} + b - 1 - ((std::int64_t{a} - 1) % b);
    return static_cast<std::int32_t>(wide);
}
