/*
 * Describes a payload whose category and collection are constants, while the label and event type
 * are looked up by type. The factory supplies type 0, the one index those tables hold.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>
#include <optional>
#include <string>

// Collection "screenviews", type 0: a screen of the host shown.
class OVDKeenScreenViewEvent : public OVDKeenPayload {
public:
    OVDKeenScreenViewEvent(std::int64_t type, std::optional<std::string> screenName)
        : OVDKeenPayload(type), screenName_(std::move(screenName)) {}

    static std::shared_ptr<OVDKeenScreenViewEvent> eventWithScreenName(std::optional<std::string> screenName) {
        return std::make_shared<OVDKeenScreenViewEvent>(0, std::move(screenName));
    }

    std::optional<std::string> category() const override { return "Screen View"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "screenviews"; }

private:
    void addFields(foundation::JSON& json) const override;

    // Without a value, addFields leaves the "screenName" key out instead of writing a null.
    std::optional<std::string> screenName_;
};
