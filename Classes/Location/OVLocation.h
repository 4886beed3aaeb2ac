#pragma once

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct LKLocation;
class OVLocationProvider;

// Kind of provider that made a location.
using OVLocationProviderType = std::int64_t;
inline constexpr OVLocationProviderType OVLocationProviderTypeNone = 0;
inline constexpr OVLocationProviderType OVLocationProviderTypeSystem = 1;
inline constexpr OVLocationProviderType OVLocationProviderTypeBeacon = 2;
inline constexpr OVLocationProviderType OVLocationProviderTypeSimulated = 3;

class OVLocation;
using OVLocationPtr = std::shared_ptr<OVLocation>;

// The one position value of the kit: a point in map units on a floor map,
// its uncertainty, the provider kind that made it and when. No value
// equality: two locations are equal only when they are the same object.
//
// JSON (every key always written): "timestamp" (the sharing service's
// server date text, "" without one), "map_id" and "app_id" (the map key's
// identifier and its parent's, "" without), "x", "y" (map units) and
// "debug" (the debug value, "" without; read back as it is, a value that is
// not a string as its JSON text).
//
// Made and changed on the main thread only; a location handed to another
// thread (OVGetLocation) may be read and copied there.
class OVLocation : public foundation::Object {
public:
    // No map, point zero, timestamp now, expiring 10 s later, provider type 0.
    OVLocation();
    // A copy of the map key, point, timestamp, expiration, accuracy, heading
    // bias, provider (still weak) and provider type; no debug value and no
    // engine context.
    OVLocation(const OVLocation& other);
    OVLocation& operator=(const OVLocation&) = delete;
    ~OVLocation() override;

    // An engine result in map units, or nullptr unless its status is a fix.
    // The map whose integer key is the result's map gives the map key (its
    // identifier under `appKey`) and the units per metre; without one there
    // is no map key and 16 units per metre. With `debug`, the location keeps
    // a deep copy of `context`.
    static OVLocationPtr locationWithLKLocation(const LKLocation& location,
                                                const std::shared_ptr<const OVEditorKey>& appKey,
                                                const LKContext* context, bool debug);
    // A new location (as the default constructor makes it) with the fields of
    // the JSON form. "x" and "y" are read in single precision; missing numbers
    // read 0; a missing or unreadable timestamp leaves none; an empty or
    // missing "map_id" gives no map key, an empty or missing "app_id" a map
    // key without parent.
    static OVLocationPtr locationWithJSON(const foundation::JSON& json);

    OVLocationPtr copy() const { return std::make_shared<OVLocation>(*this); }

    foundation::JSON JSON() const;
    // "<OVLocation: map=<key description>, point={x, y}, accuracy=<number>>"
    std::string description() const override;
    // True once the expiration is now or past.
    bool isExpired() const;

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    // Stores a copy.
    void setMapKey(const std::shared_ptr<const OVEditorKey>& key) { mapKey_ = key ? key->copy() : nullptr; }
    graphics::Point point() const { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }
    // Map units.
    double accuracy() const { return accuracy_; }
    void setAccuracy(double accuracy) { accuracy_ = accuracy; }
    // Radians, as the engine estimates it.
    double headingBias() const { return headingBias_; }
    void setHeadingBias(double bias) { headingBias_ = bias; }
    const std::optional<foundation::Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<foundation::Date> timestamp) { timestamp_ = timestamp; }
    OVLocationProviderType providerType() const { return providerType_; }
    void setProviderType(OVLocationProviderType type) { providerType_ = type; }
    std::shared_ptr<OVLocationProvider> provider() const { return provider_.lock(); }
    void setProvider(std::weak_ptr<OVLocationProvider> provider) { provider_ = std::move(provider); }
    foundation::Date expiration() const { return expiration_; }
    void setExpiration(foundation::Date expiration) { expiration_ = expiration; }
    // Diagnostic payload, as the text of its description.
    const std::optional<std::string>& debugValue() const { return debugValue_; }
    void setDebugValue(std::optional<std::string> value) { debugValue_ = std::move(value); }
    // The engine state at the fix, owned: setting releases the context held
    // until then.
    LKContext* context() const { return context_.get(); }
    void setContext(OVLKContextPtr context) {
        foundation::assertMainThread();
        context_ = std::move(context);
    }

    // Seconds from creation to expiration.
    static constexpr double DefaultLifetime = 10.0;
    // Map units per metre when the map is unknown.
    static constexpr double DefaultUnitsPerMeter = 16.0;

private:
    OVEditorKeyPtr mapKey_;
    graphics::Point point_;
    double accuracy_ = 0;
    double headingBias_ = 0;
    std::optional<foundation::Date> timestamp_;
    OVLocationProviderType providerType_ = OVLocationProviderTypeNone;
    std::weak_ptr<OVLocationProvider> provider_;
    foundation::Date expiration_;
    std::optional<std::string> debugValue_;
    OVLKContextPtr context_;
};
