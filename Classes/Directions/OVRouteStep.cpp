/*
 * Builds one leg of a route from a directions reply and derives the numbers and text shown for it.
 * A walked fraction p becomes metres left, then the locale's display unit, then a rounded number,
 * and finally styled text with the number set larger than its unit. Heading, bounds and scale work
 * from the path's points instead. No result is kept, so a setter takes effect on the next call;
 * the scale fallback also reads client location data shared across the application.
 */
#include "Classes/Directions/OVRouteStep.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/NumberFormatter.h"
#include "Platform/Graphics/Font.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// Shifts atan2's zero, which lies along +x, to heading's zero, which lies up the map.
constexpr double kHalfPi = 1.5707963267948966;

// The units per metre of the step's map in the client location data of its
// application, when some manager has fetched it.
std::optional<double> mapUnitsPerMeter(const OVEditorKeyPtr& mapKey) {
    if (!mapKey || !mapKey->parent()) return std::nullopt;
    const auto& cache = OVLocationDataManager::cachedClientLocationData();
    // The cache is keyed by application, so the map key's parent finds the data and the map key
    // itself then finds the scale inside it.
    const auto data = cache.find(mapKey->parent()->copy());
    if (data == cache.end() || !data->second) return std::nullopt;
    const auto& table = data->second->unitsPerMeter();
    const auto entry = table.find(mapKey);
    // A zero, negative or non-finite scale counts as unknown, so callers get a usable positive
    // number or none.
    if (entry == table.end() || !std::isfinite(entry->second) || entry->second <= 0) return std::nullopt;
    return entry->second;
}

graphics::TextAttributes distanceAttributes(double size) {
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::fontWithName("HelveticaNeue-Medium", size)
                          .value_or(graphics::Font::systemFont(size, graphics::FontWeight::Medium));
    return attributes;
}

} // namespace

OVRouteStepPtr OVRouteStep::routeStepWithJSON(const foundation::JSON& json,
                                              const std::shared_ptr<const OVEditorKey>& app) {
    if (!json.is_object()) return nullptr;
    auto step = std::make_shared<OVRouteStep>();
    step->mapKey_ = OVEditorKey::create(ovd_stringForKey(json, "map_id"), app);
    step->instructions_ = ovd_stringForKey(json, "text");
    step->icon_ = ovd_stringForKey(json, "icon");
    step->path_ = bezierPathWithPoints(ovd_stringForKey(json, "points"));
    step->distance_ = ovd_floatForKey(json, "distance").value_or(0);
    return step;
}

double OVRouteStep::heading() const {
    const auto points = pointsArray(path_);
    if (points.size() < 2) return 0;
    const float dx = static_cast<float>(points.back().x - points.front().x);
    const float dy = static_cast<float>(points.back().y - points.front().y);
    const float angle = std::atan2(dy, dx);
    // Map y grows downwards: from (0,0) to (0,-10) the angle is -pi/2 and the heading 0. The
    // result is not wrapped and runs from -3pi/2 to pi/2, so a diagonal up and to the left gives
    // pi/4.
    return -(static_cast<double>(angle) + kHalfPi);
}

graphics::Rect OVRouteStep::pathBoundsSafe() const {
    const auto points = pointsArray(path_);
    if (points.empty()) return graphics::Rect{};
    if (points.size() == 1) return graphics::Rect{points.front().x, points.front().y, 0, 0};
    return path_.pathBoundingBox();
}

double OVRouteStep::estimatedUnitsPerMeter() const {
    // A path 50 units long over 10 metres gives 5; the test also keeps a zero distance out of the
    // division.
    if (distance_ > 0) return length(path_) / distance_;
    return mapUnitsPerMeter(mapKey_).value_or(0);
}

bool OVRouteStep::useMeters() const { return foundation::Locale::usesMetricSystem(); }

double OVRouteStep::distanceForStepPercentage(double p) const {
    const double metres = metersForStepPercentage(p);
    return useMeters() ? metres : metres * FeetPerMeter;
}

std::string OVRouteStep::formattedNumberWithDistance(double d) const {
    return foundation::NumberFormatter().stringFromNumber(d).value_or(std::to_string(d));
}

std::string OVRouteStep::distanceStringWithUserStepPercentage(double p) const {
    return formattedNumberWithDistance(distanceForStepPercentage(p));
}

std::string OVRouteStep::localizedDistanceFormatForRemainingDistance(double d) const {
    // 1.4 rounds to 1 and takes the singular, 1.5 rounds to 2 and takes the plural. Anything shown
    // as "<1" is singular too.
    const bool singular = std::round(d) <= 1;
    if (useMeters()) return ErrorHelpers::localizedString(singular ? "%@ meter" : "%@ meters");
    return ErrorHelpers::localizedString(singular ? "%@ foot" : "%@ feet");
}

std::string OVRouteStep::distanceStringForRemainingDistance(double d) const {
    return d < 1 ? std::string("<1") : formattedNumberWithDistance(d);
}

graphics::AttributedText OVRouteStep::attributedDistanceString(double p) const {
    const double d = distanceForStepPercentage(p);
    const std::string number = distanceStringForRemainingDistance(d);
    std::string text = localizedDistanceFormatForRemainingDistance(d);
    if (const auto slot = text.find("%@"); slot != std::string::npos) text.replace(slot, 2, number);

    const graphics::TextAttributes unit = distanceAttributes(35);
    // A translation may put the number anywhere, so it is located again in the finished text. For
    // 12.3 metres in English, "12" is set at 39 points and " meters" at 35.
    const std::size_t at = text.find(number);
    // A translation without the slot never received the number, so the text normally stays whole
    // in the unit's font.
    if (at == std::string::npos) return graphics::AttributedText(text, unit);
    graphics::AttributedText result;
    if (at > 0) result.append(std::string_view(text).substr(0, at), unit);
    result.append(number, distanceAttributes(39));
    if (at + number.size() < text.size()) result.append(std::string_view(text).substr(at + number.size()), unit);
    return result;
}

std::string OVRouteStep::description() const {
    return foundation::stringWithFormat("<OVRouteStep map=%@ distance=%g instructions=%@>",
                                        mapKey_ ? mapKey_->identifier() : std::string("(none)"), distance_,
                                        instructions_.value_or("(none)"));
}
