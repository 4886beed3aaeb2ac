#pragma once

#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <memory>

class OVDAnalyticsEventVisitor;

// The family an event belongs to; the codes follow the alphabetical order of
// the names.
using OVDAnalyticsCollection = std::int64_t;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionCampaign = 0;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionDirections = 1;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionHeatMap = 2;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionLifecycle = 3;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionLocationSharing = 4;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionMap = 5;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionScreenView = 6;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionSearch = 7;
inline constexpr OVDAnalyticsCollection OVDAnalyticsCollectionUserEngagement = 8;

// One usage fact handed to OVDAnalyticsManager::track(). A service tells the
// kinds of event apart with accept(); collection() and type() are fixed when
// the event is made.
class OVDAnalyticsEvent : public foundation::Object {
public:
    OVDAnalyticsCollection collection() const { return collection_; }
    // The kind of event within its collection.
    std::int64_t type() const { return type_; }
    // Calls the visitor's member for this event's class.
    virtual void accept(OVDAnalyticsEventVisitor& visitor) const = 0;

protected:
    OVDAnalyticsEvent(OVDAnalyticsCollection collection, std::int64_t type) : collection_(collection), type_(type) {}

private:
    OVDAnalyticsCollection collection_;
    std::int64_t type_;
};

using OVDAnalyticsEventPtr = std::shared_ptr<OVDAnalyticsEvent>;
