#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <string>

class OVPlacemarkResult;
using OVPlacemarkResultPtr = std::shared_ptr<OVPlacemarkResult>;

// One row of a placemark query: the placemark with its distance from the
// reference location and the expected travel time (in the service's units).
// Shown by the search lists through the placemark; equal when the
// placemarks are.
class OVPlacemarkResult : public foundation::Object, public OVDSearchResultDisplayable {
public:
    // A placemark JSON with "distance" and "time"; the map is "map", else
    // "map_id" (a string or a number). None when neither names a map; a
    // missing application key throws InvalidArgumentException.
    static OVPlacemarkResultPtr resultWithJSON(const foundation::JSON& json,
                                               const std::shared_ptr<const OVEditorKey>& appKey);

    const OVPlacemarkPtr& placemark() const { return placemark_; }
    void setPlacemark(OVPlacemarkPtr placemark) { placemark_ = std::move(placemark); }
    // Read in single precision; 0 when missing.
    double distance() const { return distance_; }
    void setDistance(double distance) { distance_ = distance; }
    double expectedTravelTime() const { return expectedTravelTime_; }
    void setExpectedTravelTime(double time) { expectedTravelTime_ = time; }

    // "OVPlacemarkResult: <placemark's description>"
    std::string description() const override;
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;

    // The placemark's, or nothing without one.
    OVEditorKeyPtr key() const override;
    std::string searchTitleText() const override;
    graphics::ImagePtr searchIcon() const override;
    graphics::Color searchIconFillColor() const override;
    graphics::Color searchIconTintColor() const override;
    std::optional<std::string> mapKeyIdentifier() const override;
    std::optional<std::string> mapName() const;
    std::optional<std::string> mapGroupName() const;
    // The placemark's when it offers one, else "" ("" for the identifier,
    // which placemarks do not offer) and none for the point.
    std::optional<std::string> searchSubText() const override;
    std::optional<std::string> searchUniqueIdentifier() const override;
    std::optional<graphics::Point> mapPoint() const override;
    // None when the distance is exactly 0.
    std::optional<double> distanceToUser() const override;

private:
    OVPlacemarkPtr placemark_;
    double distance_ = 0;
    double expectedTravelTime_ = 0;
};
