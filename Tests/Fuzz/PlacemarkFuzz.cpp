// libFuzzer target for the placemark readers: OVPlacemarkResponse (a page
// of results or one answer), OVPlacemarkResult and OVPlacemark from
// arbitrary JSON, with the colour and outline texts a placemark carries.
// Checks what the readers promise: keys under the right map, packed beacon
// numbers, a stacking position of the three kinds, colours in range, and
// records for the system search built without fault.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/PlacemarkFuzz -max_total_time=60 build/fuzz/corpus/Placemark
//       Tests/Fuzz/corpus/Placemark

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkRequest.h"
#include "Classes/Core/Model/OVPlacemarkResponse.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Platform/Foundation/UserActivity.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

using foundation::JSON;
using fuzzing::appKey;
using fuzzing::check;

namespace {

// Having no colour is fine. A NaN component fails both comparisons, so it is refused along with
// values outside the range.
void checkColor(const std::optional<graphics::Color>& color) {
    if (!color) return;
    for (double component : color->components())
        check(component >= 0 && component <= 1, "colour components lie in 0...1");
}

// The caller works out mapKey from the JSON by itself, so the placemark's parent key is compared
// with an independent answer.
void checkPlacemark(const OVPlacemark& placemark, const JSON& json, const OVEditorKeyPtr& mapKey) {
    check(placemark.key() && placemark.key()->parent() && placemark.key()->parent()->isEqualToKey(mapKey),
          "the placemark key lies under the map key");
    check(placemark.key()->identifier() == ov_identifierText(ovd_valueForKey(json, "id")).value_or(""),
          "the placemark key is the identifier");
    // Checked only when there is a packed number; a placemark without one passes.
    if (placemark.majorMinorNumber())
        check(*placemark.majorMinorNumber() == OVPackMajorMinor(placemark.major(), placemark.minor()),
              "the packed beacon number");
    check(std::isfinite(placemark.rssiOffset()), "the RSSI offset is a number");
    const double z = placemark.zPosition();
    // Exact comparison of doubles is right here, as the position has to be one of these constants
    // and not a computed value.
    check(z == OVZPositionPlacemarkLabel || z == OVZPositionPlacemarkArea || z == OVZPositionPlacemarkDefault,
          "one of the three stacking positions");
    // This holds one way only: placemarks of other types may be hidden as well.
    if (placemark.type() == "beacon" || placemark.type() == "outdoor_area" || placemark.type() == "exclusion_area")
        check(placemark.hideOnMap(), "beacons and areas are hidden");
    checkColor(placemark.color());
    // From here on the answers are dropped; the calls only have to return for whatever placemark
    // the JSON gave.
    placemark.description();
    placemark.searchTitleText();
    placemark.searchSubText();
    placemark.searchIconFillColor();
    placemark.mapKeyIdentifier();
    placemark.mapPoint();
    placemark.hash();
    placemark.defaultUserActivityKeywords();
    placemark.attributeSet();
    placemark.userActivity();
    placemark.searchItem();
    if (placemark.area()) {
        length(*placemark.area());
        pointsArray(*placemark.area());
    }
}

// A dictionary with "results" is treated as a page of rows; any other document, even a bare
// number, counts as a single answer.
void checkResponse(const JSON& json) {
    const auto response = OVPlacemarkResponse::placemarkResponseWithJSON(json, appKey());
    check(response != nullptr, "a response for every document");
    // The order matters: only a dictionary can be asked for a key, and [] on a constant JSON value
    // requires the key to exist.
    const JSON* results = json.is_object() && json.contains("results") ? &json["results"] : nullptr;
    if (results) {
        // Rows may be dropped but not invented: a list of 3 allows 0 to 3 results, and "results"
        // that is no list allows none.
        check(response->results().size() <= (results->is_array() ? results->size() : 0), "no more rows than sent");
    } else {
        check(response->results().size() <= 1 && !response->nextPage(), "one answer is one row and no next page");
    }
    if (response->nextPage()) check(response->nextPage()->pageURL().has_value(), "a next page has its URL");
    // The same document is read again with a limit of 2. With 5 rows sent, at most 2 may come
    // back, yet the offered count must equal that of the unlimited read.
    const auto firstTwo = OVPlacemarkResponse::placemarkResponseWithJSON(json, appKey(), 2);
    check(firstTwo->results().size() <= 2, "no more rows than may be read");
    check(firstTwo->offeredRowCount() == response->offeredRowCount(), "every row counted, read or not");
    for (const auto& result : response->results()) {
        // The calls below go through result, so an empty row has to be caught first.
        check(result && result->placemark(), "every row has its placemark");
        result->description();
        result->distanceToUser();
        result->searchSubText();
        result->searchUniqueIdentifier();
    }
    response->getPlacemarks();
}

} // namespace

// Input that is not JSON is still put to use, as the text of a colour and of an outline. JSON goes
// to the response reader whatever its kind, and a dictionary is also read as a single placemark.
ORVANE_FUZZ_TARGET(Placemark) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) {
        const std::string text(fuzzing::textOf(data, size));
        checkColor(OV_UIColorWithHexString(text));
        const auto path = bezierPathWithPoints(text);
        // Only NaN is ruled out; an infinite coordinate passes this check.
        for (const auto& point : pointsArray(path))
            check(!std::isnan(point.x) && !std::isnan(point.y), "outline points are numbers");
        return 0;
    }
    checkResponse(*json);
    if (json->is_object()) {
        const auto placemark = OVPlacemark::placemarkWithJSONApp(*json, appKey());
        const JSON* map = ovd_valueForKey(*json, "map");
        const JSON* mapId = ovd_valueForKey(*json, "map_id");
        // A string under "map" wins over "map_id", and a value that is no string is passed over:
        // {"map": "a", "map_id": "b"} gives a, while {"map": 7, "map_id": "b"} gives b. The
        // placemark reader has to choose the same way, or the parent key check in checkPlacemark
        // fails.
        std::string mapIdentifier = map && map->is_string()       ? map->get<std::string>()
                                    : mapId && mapId->is_string() ? mapId->get<std::string>()
                                                                  : "";
        checkPlacemark(*placemark, *json, OVEditorKey::keyForMap(mapIdentifier, appKey()->identifier()));
    }
    return 0;
}
