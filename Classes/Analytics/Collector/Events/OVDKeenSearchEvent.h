/*
 * Describes a payload for one search, with a constant category and collection, and a label and
 * event type looked up by type. The factory passes type 0, the one index those tables hold.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>
#include <optional>
#include <string>

// Collection "search", type 0: a search query used.
class OVDKeenSearchEvent : public OVDKeenPayload {
public:
    OVDKeenSearchEvent(std::int64_t type, std::optional<std::string> query)
        : OVDKeenPayload(type), query_(std::move(query)) {}

    static std::shared_ptr<OVDKeenSearchEvent> eventWithQuery(std::optional<std::string> query) {
        return std::make_shared<OVDKeenSearchEvent>(0, std::move(query));
    }

    std::optional<std::string> category() const override { return "Search"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "search"; }

private:
    void addFields(foundation::JSON& json) const override;

    // An empty query is still written as ""; only an absent one is left out.
    std::optional<std::string> query_;
};
