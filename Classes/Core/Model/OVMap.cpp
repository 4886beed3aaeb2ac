/*
 * Reads floor maps out of the editor service's JSON, fetches them by page, by key or by building,
 * and converts between map points, GPS positions, scroll scales and zoom levels. A fetch first
 * obtains a request manager, then sends a request whose completion turns the answer's records into
 * maps through mapWithJSON. Reading ends by fitting unitsPerMeter_ and meterSize_ to each other,
 * because the zoom conversions and the distance table divide by these values. The GPS conversions
 * use gpsTransform_ and gpsMultiplier_ as a pair: both come from one reference point text and have
 * to be changed together.
 */
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"

#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVFetchModelForKey.h"
#include "Classes/Core/REST/OVDictionaryCompletion.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

using foundation::JSON;

namespace {

// Each level halves the ground length of a screen point: 156412 m at level 0, 78206 m at level 1,
// 39103 m at level 2. Both zoom functions start from this value, which is what makes them inverses
// of each other.
constexpr double kMetersPerPointAtZoomZero = 156412;
constexpr double kFeetPerMeter = 3.28084;
constexpr double kDefaultMaxZoomLevel = 23;
constexpr double kSmallestMeterDimension = 0.1;
// The header's paging bounds are worked out for this size: 20 pages make its 2,000 maps, and the
// byte limit of a page allows 40 KiB for each of 100 maps. Change them together.
constexpr int kMapsPageSize = 100;
// Mean earth radius (IUGG) of the spherical model behind groundDistance.
constexpr double kEarthRadius = 6371008.8;

// Clamping comes before the cast because converting a double outside the target's range to an
// integer is undefined in C++. So 3e9 gives 2147483647, 2.9 gives 2 and -1.7 gives -1, while a
// missing or non-finite number gives 0.
std::int32_t int32ForKey(const JSON& json, const char* key) {
    auto number = ovd_numberForKey(json, key);
    if (!number || !std::isfinite(*number)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(*number, lowest, highest)));
}

// Reads a number the lenient way: leading whitespace skipped, anything
// that is not a number reads as 0.
double lenientDouble(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    // The sign is taken off by hand because std::from_chars accepts no leading plus sign.
    bool negative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        negative = text[start] == '-';
        ++start;
    }
    double value = 0;
    // from_chars stops at the first character that does not fit, so "12.5abc" reads as 12.5. A
    // number too large for a double is reported as an error and also reads as 0.
    if (std::from_chars(text.data() + start, text.data() + text.size(), value).ec != std::errc()) return 0;
    return negative ? -value : value;
}

// Empty pieces are kept, so "1,,2" gives three pieces. The callers pick values by position, and a
// dropped piece would shift each value after it.
std::vector<std::string> commaSeparatedPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        auto comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        // After a trailing comma, start equals the text's size. substr accepts that position and
        // yields the final empty piece.
        start = comma + 1;
    }
    return pieces;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Great-circle distance in metres on a spherical earth (haversine).
double groundDistance(double latitude0, double longitude0, double latitude1, double longitude1) {
    const double halfDLatitude = radians(latitude1 - latitude0) / 2;
    const double halfDLongitude = radians(longitude1 - longitude0) / 2;
    const double a = std::sin(halfDLatitude) * std::sin(halfDLatitude) +
                     std::cos(radians(latitude0)) * std::cos(radians(latitude1)) * std::sin(halfDLongitude) *
                         std::sin(halfDLongitude);
    // For points nearly opposite each other rounding can lift the root slightly above 1, where
    // asin would answer NaN; hence the min.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// A length computed in single precision, as the transform's scale is.
float singlePrecisionLength(double dx, double dy) {
    const float x = static_cast<float>(dx);
    const float y = static_cast<float>(dy);
    return std::sqrt(x * x + y * y);
}

// Without a shared configuration the answer is false, so the list fetches then ask for published
// maps only.
bool includesUnpublishedMaps() {
    auto config = Orvane::sharedConfig();
    return config && config->includeUnpublishedMaps();
}

// Failures found before any request is sent still reach the caller on the
// main queue, as every other answer of the fetch calls does.
void failLater(const OVMap::Failure& failure, foundation::ErrorPtr error) {
    if (!failure) return;
    // The block holds its own copies of the callback and the error, since it may run after the
    // caller's have gone out of scope.
    foundation::DispatchQueue::main()->async([failure, error = std::move(error)] { failure(error); });
}

// A record with a map's own fields: an identifier and the plan's size.
bool isMapRecord(const JSON& record) {
    if (!record.is_object()) return false;
    const JSON* id = ovd_valueForKey(record, "id");
    const JSON* width = ovd_valueForKey(record, "width");
    const JSON* height = ovd_valueForKey(record, "height");
    // The identifier may be a number or a text that is not empty. Width and height are checked for
    // their type only, so a width of 0 passes and is dealt with in mapWithJSON.
    return id && (id->is_number() || (id->is_string() && !id->get_ref<const std::string&>().empty())) && width &&
           width->is_number() && height && height->is_number();
}

std::vector<OVMapPtr> mapsFromResults(const JSON& page, const std::shared_ptr<const OVEditorKey>& appKey) {
    std::vector<OVMapPtr> maps;
    const JSON* results = ovd_valueForKey(page, "results");
    // A page without a results list counts as a page with no maps, not as a failure.
    if (!results || !results->is_array()) return maps;
    std::size_t refused = 0;
    for (const auto& element : *results) {
        // This test has to come before mapWithJSON, which accepts any JSON object and fills absent
        // fields with defaults; a placemark record would otherwise come out as a map.
        if (!isMapRecord(element)) {
            ++refused;
            continue;
        }
        if (auto map = OVMap::mapWithJSON(element, appKey)) maps.push_back(std::move(map));
    }
    if (refused > 0)
        OVLogWarn("Dropped %lu of the %lu records of a map list page: no map's id, width and height",
                  static_cast<unsigned long>(refused), static_cast<unsigned long>(results->size()));
    return maps;
}

} // namespace

OVMap::OVMap() = default;
OVMap::~OVMap() = default;

// The key setters store the result of copy(), not the caller's pointer, and a null key clears the
// field.
void OVMap::setKey(const std::shared_ptr<const OVEditorKey>& key) { key_ = key ? key->copy() : nullptr; }
void OVMap::setGroupKey(const std::shared_ptr<const OVEditorKey>& key) { groupKey_ = key ? key->copy() : nullptr; }
void OVMap::setOverviewKey(const std::shared_ptr<const OVEditorKey>& key) {
    overviewKey_ = key ? key->copy() : nullptr;
}

// MARK: - Reading

OVMapPtr OVMap::mapWithJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& appKey) {
    // Throws without an application key, whatever the JSON.
    auto key = OVEditorKey::keyWithIdentifier(ov_identifierText(ovd_valueForKey(json, "id")), appKey);
    if (!json.is_object()) return nullptr;
    auto map = std::make_shared<OVMap>();
    map->key_ = std::move(key);

    map->groupKey_ = OVEditorKey::create(ovd_fullStringForKey(json, "group"), appKey);
    // An empty name is left unset on purpose: formattedGroupName shows the "Unnamed Building" text
    // only when groupName_ has no value, and a stored empty name would lead it to "No Associated
    // Building".
    if (const JSON* group = ovd_valueForKey(json, "group_name"))
        if (auto name = ov_asName(*group); name && !name->empty()) map->groupName_ = std::move(name);
    map->overviewKey_ = OVEditorKey::create(ovd_fullStringForKey(json, "overview_map_id"), appKey);
    if (auto text = ovd_fullStringForKey(json, "image_url")) map->imageURL_ = net::URL::fromString(*text);
    if (auto text = ovd_fullStringForKey(json, "svg_url")) map->svgURL_ = net::URL::fromString(*text);

    if (const JSON* name = ovd_valueForKey(json, "name")) map->name_ = ov_asName(*name);
    map->level_ = int32ForKey(json, "level");
    if (const JSON* label = ovd_valueForKey(json, "level_label")) map->levelLabel_ = ov_asString(*label);
    map->isOutdoor_ = ovd_boolForKey(json, "is_outdoor");
    map->isInvalid_ = ovd_boolForKey(json, "invalid");
    map->isPublished_ = ovd_boolForKey(json, "published");

    // A missing metre size becomes 0, which reconcileSizes below treats as unknown.
    map->meterSize_ = {ovd_floatForKey(json, "width_meters").value_or(0),
                       ovd_floatForKey(json, "height_meters").value_or(0)};
    map->size_ = {ovd_floatForKey(json, "width").value_or(0), ovd_floatForKey(json, "height").value_or(0)};

    const float zoomScalar = static_cast<float>(ovd_floatForKey(json, "zoom_scalar").value_or(0));
    // The test for 0 follows the narrowing to float, so a value too small for a float, such as
    // 1e-50, becomes 1 as well, just like a missing one.
    map->zoomScalar_ = zoomScalar == 0 ? 1.0f : zoomScalar;

    map->unitsPerMeter_ = ovd_floatForKey(json, "units_per_meter").value_or(0);
    map->appleLevel_ = ovd_numberForKey(json, "apple_level");

    // The multiplier is written through the pointer along with the transform. When the text is
    // absent or has fewer than 8 values, gpsMultiplier_ keeps its 0, and gpsWithMapPt takes that
    // as having no reference points.
    if (const JSON* points = ovd_valueForKey(json, "gps_ref_points"); points && points->is_string())
        map->gpsTransform_ =
            CGAffineTransformationMakeWithGPSReferencePointString(points->get<std::string>(), &map->gpsMultiplier_);

    map->northOffset_ = ovd_floatForKey(json, "north").value_or(0);
    // Has to follow the reading of size_, meterSize_ and unitsPerMeter_, which it compares and may
    // overwrite, and of key_, which its warning prints.
    map->reconcileSizes();
    map->maxZoomLevel_ = ovd_floatForKey(json, "zoom_max").value_or(kDefaultMaxZoomLevel);
    return map;
}

// Metre sizes of 0.1 or less count as unknown: then a positive units-per-
// metre value gives the metre size; otherwise the metre width gives units per
// metre. A map with neither would get a scale of width / 0, which no user of
// the scale survives, so it takes map units as metres instead.
void OVMap::reconcileSizes() {
    const bool meterWidthKnown = meterSize_.width > kSmallestMeterDimension;
    const bool meterSizeKnown = meterWidthKnown && meterSize_.height > kSmallestMeterDimension;
    // Both metre dimensions are replaced here even if one of them was known, so that they share
    // one scale. A plan of 1000 by 500 units at 20 units per metre becomes 50 by 25 m.
    if (!meterSizeKnown && unitsPerMeter_ > 0) {
        meterSize_ = {size_.width / unitsPerMeter_, size_.height / unitsPerMeter_};
        return;
    }
    // A metre width of 0 makes this infinite or NaN, which the test below turns away. Otherwise
    // 1000 units over 50 m give 20 units per metre, and that replaces a value sent by the service,
    // so the metre width wins when both are present.
    const double derived = size_.width / meterSize_.width;
    if (meterWidthKnown && std::isfinite(derived) && derived > 0) {
        unitsPerMeter_ = derived;
        return;
    }
    // Logged before the fields are overwritten, so that the warning shows the values as they were
    // received.
    OVLogWarn("Map %@ has neither a size in metres nor units per metre (width %g, metre width %g, units per metre "
              "%g); taking map units as metres",
              key_, size_.width, meterSize_.width, unitsPerMeter_);
    unitsPerMeter_ = kFallbackUnitsPerMeter;
    meterSize_ = {size_.width / unitsPerMeter_, size_.height / unitsPerMeter_};
}

// MARK: - Fetching

OVSessionOperationPtr OVMap::getMapsForApp(const std::shared_ptr<const OVEditorKey>& appKey,
                                           const std::optional<net::URL>& pageURL, PageSuccess success,
                                           Failure failure) {
    auto manager = OVEditorRequestManager::managerForFetch("getMapsForApp", appKey != nullptr, failure);
    // The failure callback was handed to managerForFetch, so this return must not call it again: a
    // fetch makes exactly one callback. The check also has to precede the use of appKey further
    // down.
    if (!manager) return nullptr;

    std::optional<net::URLRequest> request;
    if (pageURL) {
        // Only a page of the editor service itself is loaded.
        auto path = manager->nextPagePath(JSON(pageURL->absoluteString()));
        if (!path) {
            OVLogError("Refusing to load maps from %@: not a page of the editor service", pageURL->absoluteString());
            failLater(failure, net::makeURLError(net::URLErrorBadServerResponse, pageURL->absoluteString()));
            return nullptr;
        }
        // Only the path that nextPagePath accepted is requested, not the caller's URL itself. No
        // parameters are added: the page size and the published filter are set for the first page
        // alone.
        request = manager->GET(*path, nullptr);
    } else {
        JSON parameters = {{"page_size", kMapsPageSize}};
        // The filter is left out altogether when unpublished maps are wanted, since a value for it
        // would narrow the list to one kind.
        if (!includesUnpublishedMaps()) parameters["published"] = "true";
        request = manager->GET(
            foundation::stringWithFormat("api/locations/%@/maps", OVPathSegment(appKey->identifier())), &parameters);
    }

    // A page is read whole before its maps are counted: one far larger than
    // a page of maps is refused as it arrives.
    OVEditorRequestManager::boundListPage(request);
    // failure is moved into the completion and must not be used after this call. The completion
    // keeps appKey because the keys of the maps are built under it once the answer arrives.
    return manager->sendRequest(
        request, true,
        OVDictionaryCompletion("maps", std::move(failure), [appKey, success = std::move(success)](const JSON& page) {
            if (!success) return;
            // Stays empty when the page names no next page, which tells a paging caller to stop.
            std::optional<net::URL> next;
            if (auto text = ovd_fullStringForKey(page, "next")) next = net::URL::fromString(*text);
            success(mapsFromResults(page, appKey), next);
        }));
}

OVSessionOperationPtr OVMap::getMap(const std::shared_ptr<const OVEditorKey>& mapKey, MapSuccess success,
                                    Failure failure) {
    // failure is copied into the lambda, not moved, because it is needed twice: there for an
    // answer without a "maps" dictionary, and as the last argument for errors of the fetch itself.
    return OVFetchModelForKey(
        "getMap", mapKey, "maps",
        [success = std::move(success), failure](const JSON* json, const std::shared_ptr<const OVEditorKey>& appKey) {
            // A single map does not pass through isMapRecord. One without sizes is still read, and
            // reconcileSizes then fills in its scale.
            if (const JSON* map = OVDictionaryOrFail(json, "maps", failure); map && success)
                success(mapWithJSON(*map, appKey));
        },
        failure);
}

OVSessionOperationPtr OVMap::getMapGroup(const std::shared_ptr<const OVEditorKey>& groupKey, MapsSuccess success,
                                         Failure failure) {
    // The group key's parent is the application key, as mapWithJSON builds it, and it supplies the
    // location part of the path. The && keeps a null group key from being dereferenced.
    auto manager = OVEditorRequestManager::managerForFetch("getMapGroup", groupKey && groupKey->parent(), failure);
    if (!manager) return nullptr;
    auto appKey = groupKey->parent();
    JSON parameters = {{"group", groupKey->identifier()}};
    if (!includesUnpublishedMaps()) parameters["published"] = "true";
    auto request = manager->GET(
        foundation::stringWithFormat("api/locations/%@/maps", OVPathSegment(appKey->identifier())), &parameters);
    return manager->sendRequest(
        request,
        OVDictionaryCompletion("maps", std::move(failure), [appKey, success = std::move(success)](const JSON& page) {
            if (success) success(mapsFromResults(page, appKey));
        }));
}

// MARK: - Conversions

graphics::Point OVMap::mapPtWithGPS(OVGPSCoordinate coordinate) const {
    // The reference point transform never mirrors, so the flip between latitude, which grows
    // northwards, and a y that grows downwards has to happen here. Longitude is scaled by the same
    // multiplier the transform was built with.
    return gpsTransform_.apply(graphics::Point{coordinate.longitude * gpsMultiplier_, -coordinate.latitude});
}

std::optional<OVGPSCoordinate> OVMap::gpsWithMapPt(graphics::Point point) const {
    // The multiplier is a divisor below, so 0 and non-finite values are ruled out first. The steps
    // of mapPtWithGPS are then undone in reverse: the transform first, then the sign and the
    // multiplier.
    if (gpsMultiplier_ != 0 && std::isfinite(gpsMultiplier_) && gpsTransform_.isInvertible()) {
        const auto plane = gpsTransform_.inverted().apply(point);
        OVGPSCoordinate coordinate{-plane.y, plane.x / gpsMultiplier_};
        // An invertible transform can still overflow for extreme values, so the result is checked
        // as well.
        if (std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude)) return coordinate;
    }
    OVLogWarn("Map %@ has no usable GPS reference points: no GPS position for %@", key_, point);
    return std::nullopt;
}

double OVMap::zoomLevelWithScale(double scale) const {
    // Metres per map unit divided by points per map unit gives metres per point. With 1000 units,
    // 50 m and scale 2 that is 50 / 2000 = 0.025 m per point, about level 22.58. Needs a non-zero
    // width and scale.
    return OVZoomLevelWithMetersPerPoint(meterSize_.width / (size_.width * scale));
}

double OVMap::zoomScaleWithLevel(double level) const {
    return meterSize_.width / OVZoomLevelToMetersPerPoint(level) / size_.width;
}

double OVMap::minimumZoomLevelForDistance(double distance) const {
    // Upper bounds in feet (each included) and the level up to each.
    static constexpr std::pair<double, double> kLevels[] = {
        {5, 25},   {10, 24},  {20, 23},   {40, 22},   {80, 21},   {150, 20},
        {300, 19}, {625, 18}, {1320, 17}, {2640, 16}, {5280, 15}, {10560, 14},
    };
    // Used when no bound applies: for a distance of 0, a negative or NaN one, and one beyond the
    // last bound of 10560 feet.
    constexpr double kOtherwise = 21;
    // Map units become metres, then feet. At 20 units per metre, 200 units are 10 m or 32.8 feet;
    // the first bound not below that is 40, which gives level 22.
    const double feet = distance / unitsPerMeter_ * kFeetPerMeter;
    double level = kOtherwise;
    if (feet > 0) {
        // The first match wins, so the bounds have to stay in ascending order.
        for (const auto& [upTo, zoom] : kLevels) {
            if (feet <= upTo) {
                level = zoom;
                break;
            }
        }
    }
    // With the default maximum of 23, the two closest entries, 25 and 24, both come out as 23.
    return std::min(level, maxZoomLevel_);
}

std::strong_ordering OVMap::compareByLevel(const OVMap& other) const { return level_ <=> other.level_; }

std::string OVMap::formattedGroupName() const {
    if (groupName_ && ov_isStringWithAnyText(*groupName_)) return *groupName_;
    // Applies only while no group name is set. A name that is set but has no text goes on to the
    // last return, even with a group key.
    if (groupKey_ && !groupName_)
        return foundation::stringWithFormat("%@(%@)", ErrorHelpers::localizedString("Unnamed Building"),
                                            groupKey_->identifier());
    return ErrorHelpers::localizedString("No Associated Building");
}

// MARK: - Zoom and reference points

double OVZoomLevelWithMetersPerPoint(double metersPerPoint) {
    const double quotient = kMetersPerPointAtZoomZero / metersPerPoint;
    // Computed in single precision, as in the inverse below, so a round trip agrees to float
    // accuracy and not to the last digit of a double.
    return static_cast<double>(std::log2(static_cast<float>(quotient)));
}

double OVZoomLevelToMetersPerPoint(double zoomLevel) {
    const float power = std::exp2(static_cast<float>(zoomLevel));
    return kMetersPerPointAtZoomZero / static_cast<double>(power);
}

graphics::AffineTransform CGAffineTransformationMakeWithReferencePointString(const std::string& text) {
    const auto pieces = commaSeparatedPieces(text);
    if (pieces.size() < 8) return graphics::AffineTransform::identity();
    double v[8];
    for (int i = 0; i < 8; ++i) v[i] = lenientDouble(pieces[static_cast<std::size_t>(i)]);
    const graphics::Point p0{v[0], v[1]}, p1{v[2], v[3]}, q0{v[4], v[5]}, q1{v[6], v[7]};

    const double dpx = p1.x - p0.x, dpy = p1.y - p0.y;
    const double dqx = q1.x - q0.x, dqy = q1.y - q0.y;
    // P0 and P1 have to differ, since their distance is the divisor. For P (0,0), (1,0) and Q
    // (10,10), (10,30) the scale is 20 / 1 = 20.
    const double scale =
        static_cast<double>(singlePrecisionLength(dqx, dqy)) / static_cast<double>(singlePrecisionLength(dpx, dpy));
    // The turn from P's direction to Q's: 90 degrees in the same example. The difference may leave
    // the range of a half turn either way, which makes no difference to a rotation.
    const double angle = static_cast<double>(std::atan2(static_cast<float>(dqy), static_cast<float>(dqx))) -
                         static_cast<double>(std::atan2(static_cast<float>(dpy), static_cast<float>(dpx)));

    const auto m = graphics::AffineTransform::concat(graphics::AffineTransform::makeScale(scale, scale),
                                                     graphics::AffineTransform::makeRotation(angle));
    // The translation comes last because it depends on where scale and rotation have taken P0.
    // Moving that point onto Q0 puts P1 on Q1 too, as length and direction already match.
    const auto moved = m.apply(p0);
    return graphics::AffineTransform::concat(
        m, graphics::AffineTransform::makeTranslation(q0.x - moved.x, q0.y - moved.y));
}

graphics::AffineTransform CGAffineTransformationMakeWithGPSReferencePointString(const std::string& text,
                                                                                double* multiplier) {
    const auto pieces = commaSeparatedPieces(text);
    if (pieces.size() < 8) return graphics::AffineTransform::identity();
    // The text gives latitude before longitude, while the plane has longitude as x. The swap is
    // made where planeText is put together.
    const double latitude0 = lenientDouble(pieces[0]), longitude0 = lenientDouble(pieces[1]);
    const double latitude1 = lenientDouble(pieces[2]), longitude1 = lenientDouble(pieces[3]);

    // East-west length of a degree relative to the north-south one, so that
    // one unit of the GPS plane is about the same ground length both ways.
    const double factor = groundDistance(latitude0, longitude0, latitude0, longitude0 + 1) /
                          groundDistance(latitude0, longitude0, latitude0 + 1, longitude0);
    // Close to the cosine of the first point's latitude: about 1 at the equator and 0.5 at 60
    // degrees, where a degree of longitude spans some 55.6 km against 111.2 km for one of
    // latitude. Both points use this one factor, so they lie in the same plane.
    if (multiplier) *multiplier = factor;

    // 17 significant digits carry the doubles through the text unchanged.
    const auto planeText =
        foundation::stringWithFormat("%1.16e,%1.16e,%1.16e,%1.16e,%@,%@,%@,%@", longitude0 * factor, -latitude0,
                                     longitude1 * factor, -latitude1, pieces[4], pieces[5], pieces[6], pieces[7]);
    return CGAffineTransformationMakeWithReferencePointString(planeText);
}
