/*
 * Reports application state changes that, apart from an optional URL, need no data beyond their
 * type. One factory covers the plain events by number, and the others fix the number themselves.
 * The texts are looked up from the type when the payload is written.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>
#include <optional>
#include <string>

// Collection "lifecycle". Types: 0 opened, 1 launched, 2 force closed,
// 3 login, 4 logout, 5 backgrounded, 6 / 7 notifications enabled /
// disabled, 8 / 9 location permissions granted / disabled, 10 terms
// accepted, 11 session start.
class OVDKeenLifecycleEvent : public OVDKeenPayload {
public:
    OVDKeenLifecycleEvent(std::int64_t type, std::optional<std::string> url)
        : OVDKeenPayload(type), url_(std::move(url)) {}

    // The number is not checked. One outside 0 to 11 still makes an event, whose payload has a
    // category but no label or event type.
    static std::shared_ptr<OVDKeenLifecycleEvent> eventWithType(std::int64_t type) {
        return std::make_shared<OVDKeenLifecycleEvent>(type, std::nullopt);
    }
    // A nullopt URL gives the same event as eventWithType(0).
    static std::shared_ptr<OVDKeenLifecycleEvent> eventWithURL(std::optional<std::string> url) {
        return std::make_shared<OVDKeenLifecycleEvent>(0, std::move(url));
    }
    static std::shared_ptr<OVDKeenLifecycleEvent> sessionStart() { return eventWithType(11); }
    static std::string collectionName() { return "lifecycle"; }

    std::optional<std::string> category() const override { return "Lifecycle Events"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return collectionName(); }

private:
    void addFields(foundation::JSON& json) const override;

    std::optional<std::string> url_;
};
