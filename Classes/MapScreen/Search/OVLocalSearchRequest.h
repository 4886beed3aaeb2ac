#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Directions/OVDirectionsTransportType.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class OVLocalSearchRequest;
using OVLocalSearchRequestPtr = std::shared_ptr<OVLocalSearchRequest>;

// Which endpoint a nearby search asks.
using OVLocalSearchType = std::int64_t;
inline constexpr OVLocalSearchType OVLocalSearchTypeStart = 0; // "api/search/start", as the user types
inline constexpr OVLocalSearchType OVLocalSearchTypeLocal = 1; // "api/search/local", around a point (any value but 0)

// What a nearby search (OVLocalSearch) asks the editor service for: the
// text typed, the application, and for a local search the point and map to
// search around. A plain mutable value; main thread only.
class OVLocalSearchRequest : public foundation::Object {
public:
    static constexpr std::int64_t DefaultLimit = 20;

    // Local search, limit 20, stamped now.
    OVLocalSearchRequest();
    // As above with copies of the three values.
    OVLocalSearchRequest(const std::shared_ptr<const OVEditorKey>& app, std::optional<std::string> query,
                         const OVLocationPtr& location);

    const std::optional<std::string>& naturalLanguageQuery() const { return naturalLanguageQuery_; }
    void setNaturalLanguageQuery(std::optional<std::string> query) { naturalLanguageQuery_ = std::move(query); }
    // The point (map units) and map to search around.
    const OVLocationPtr& location() const { return location_; }
    // Stores a copy.
    void setLocation(const OVLocationPtr& location) { location_ = location ? location->copy() : nullptr; }
    // Accessible sends "transport_type" "accessible"; walking and any send none.
    OVDirectionsTransportType transportType() const { return transportType_; }
    void setTransportType(OVDirectionsTransportType type) { transportType_ = type; }
    const OVEditorKeyPtr& app() const { return app_; }
    // Stores a copy.
    void setApp(const std::shared_ptr<const OVEditorKey>& app) { app_ = app ? app->copy() : nullptr; }
    std::int64_t limit() const { return limit_; }
    void setLimit(std::int64_t limit) { limit_ = limit; }
    // Tells requests for the same text apart.
    const std::optional<foundation::Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<foundation::Date> timestamp) { timestamp_ = timestamp; }
    OVLocalSearchType searchType() const { return searchType_; }
    void setSearchType(OVLocalSearchType type) { searchType_ = type; }

    // Both texts and both timestamps set and equal: the same request made at
    // the same moment.
    bool isEqualToRequest(const OVLocalSearchRequest& other) const;
    // The one with the later timestamp; this one when they are equal.
    // A request without a timestamp counts as the earliest.
    OVLocalSearchRequestPtr laterRequest(const OVLocalSearchRequestPtr& other);

    // "<OVLocalSearchRequest query:<text> date:<timestamp>>"
    std::string description() const override;

private:
    std::optional<std::string> naturalLanguageQuery_;
    OVLocationPtr location_;
    OVDirectionsTransportType transportType_ = OVDirectionsTransportTypeNotSet;
    OVEditorKeyPtr app_;
    std::int64_t limit_ = DefaultLimit;
    std::optional<foundation::Date> timestamp_;
    OVLocalSearchType searchType_ = OVLocalSearchTypeLocal;
};
