/*
 * Carries one search from the code that reports it to the analytics visitor. The two factories
 * share a name, and the number of arguments alone picks the type. accept() then hands the event to
 * the visitor, which can read the strings back through the accessors. The class has no setters, so
 * both strings keep the values given at construction.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A search fact (collection 7). Types: 0 query used, 1 result chosen.
class OVDAnalyticsSearchEvent : public OVDAnalyticsEvent {
public:
    OVDAnalyticsSearchEvent(std::int64_t type, std::optional<std::string> query, std::optional<std::string> result)
        : OVDAnalyticsEvent(OVDAnalyticsCollectionSearch, type), query_(std::move(query)), result_(std::move(result)) {}
    // Without a result.
    OVDAnalyticsSearchEvent(std::int64_t type, std::optional<std::string> query)
        : OVDAnalyticsEvent(OVDAnalyticsCollectionSearch, type), query_(std::move(query)) {}

    // Type 0, no result.
    static std::shared_ptr<OVDAnalyticsSearchEvent> eventWithQuery(std::optional<std::string> query);
    // Type 1.
    static std::shared_ptr<OVDAnalyticsSearchEvent> eventWithQuery(std::optional<std::string> query,
                                                                   std::optional<std::string> result);

    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& result() const { return result_; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::optional<std::string> query_;
    // Stays nullopt when the two-argument constructor is used.
    std::optional<std::string> result_;
};
