#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"

#include <memory>
#include <optional>
#include <string>

class OVRouteStep;
using OVRouteStepPtr = std::shared_ptr<OVRouteStep>;

inline constexpr double FeetPerMeter = 3.28084;

// One leg of a route, on one map: the instruction shown on its card, the
// name of its turn image, its polyline in map units and its length in
// metres. Everything derived is computed on each call.
class OVRouteStep : public foundation::Object {
public:
    // From a step of the directions reply: "map_id" (a map of `app`),
    // "text", "icon", "points" ("x0,y0,x1,y1,…") and "distance". A missing
    // string is none, a missing number 0. Null when `json` is not an object.
    static OVRouteStepPtr routeStepWithJSON(const foundation::JSON& json,
                                            const std::shared_ptr<const OVEditorKey>& app);

    const std::optional<std::string>& instructions() const { return instructions_; }
    void setInstructions(std::optional<std::string> text) { instructions_ = std::move(text); }
    const std::optional<std::string>& icon() const { return icon_; }
    void setIcon(std::optional<std::string> icon) { icon_ = std::move(icon); }
    // Free text for the host; the reply does not fill it.
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> notice) { notice_ = std::move(notice); }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    void setMapKey(const std::shared_ptr<const OVEditorKey>& key) { mapKey_ = key ? key->copy() : nullptr; }
    const graphics::Path& path() const { return path_; }
    void setPath(graphics::Path path) { path_ = std::move(path); }
    double distance() const { return distance_; }
    void setDistance(double metres) { distance_ = metres; }

    // The overall direction from the first to the last point, in radians:
    // 0 up the map, -pi/2 towards +x, -pi down, -3pi/2 towards -x; 0 below
    // two points. Computed in single precision, as the service's clients do.
    double heading() const;
    // The path's bounds; a zero-size rectangle at a lone point; the zero
    // rectangle without points.
    graphics::Rect pathBoundsSafe() const;
    // Map units per metre near the step: path length / distance. A step
    // without a usable length in metres (0, negative) takes its map's units
    // per metre from the client location data known for its application,
    // or 0 (which no progress test ever takes) when none is known.
    double estimatedUnitsPerMeter() const;
    // The metres left when the fraction p of the step is walked.
    double metersForStepPercentage(double p) const { return (1 - p) * distance_; }

    // Distances shown to the user are in metres when the user's locale
    // measures in metric units, in feet otherwise.
    bool useMeters() const;
    // metersForStepPercentage in the display unit.
    double distanceForStepPercentage(double p) const;
    // `d` as a whole number (halves to the even neighbour), thousands
    // grouped as the user's locale groups them.
    std::string formattedNumberWithDistance(double d) const;
    // The distance left in the display unit, without the unit.
    std::string distanceStringWithUserStepPercentage(double p) const;
    std::string distanceString() const { return distanceStringWithUserStepPercentage(0); }
    // The translated "%@ meter", "%@ meters", "%@ foot" or "%@ feet": the
    // singular when `d` (display unit) rounds, halves away from zero, to 1
    // or less.
    std::string localizedDistanceFormatForRemainingDistance(double d) const;
    // "<1" below one unit, else formattedNumberWithDistance.
    std::string distanceStringForRemainingDistance(double d) const;
    // The distance text of a step card ("12 meters", "<1 foot"): the whole
    // text in HelveticaNeue-Medium at 35 points, the number at 39.
    graphics::AttributedText attributedDistanceString(double p) const;

    std::string description() const override;

private:
    std::optional<std::string> instructions_;
    std::optional<std::string> icon_;
    std::optional<std::string> notice_;
    OVEditorKeyPtr mapKey_;
    graphics::Path path_;
    double distance_ = 0;
};
