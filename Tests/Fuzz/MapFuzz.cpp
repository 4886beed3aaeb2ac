// libFuzzer target for OVMap::mapWithJSON and the reference-point texts a
// map carries: a map read from arbitrary JSON must be a usable map (a scale
// that no division by zero or NaN spoils), and the reference-point
// transform must take the first reference point where the text says.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/MapFuzz -max_total_time=60 build/fuzz/corpus/Map Tests/Fuzz/corpus/Map

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Model/OVMap.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

using foundation::JSON;
using fuzzing::appKey;
using fuzzing::check;

namespace {

void checkMap(const OVMap& map, const JSON& json) {
    const auto identifier = ov_identifierText(ovd_valueForKey(json, "id"));
    check((map.key() != nullptr) == identifier.has_value(), "a map key exactly for an identifier");
    if (map.key())
        check(map.key()->identifier() == *identifier && map.key()->parent() &&
                  map.key()->parent()->isEqualToKey(appKey()),
              "the map key is the identifier under the application");
    check(map.unitsPerMeter() > 0 && std::isfinite(map.unitsPerMeter()), "a map has a usable scale");
    check(map.zoomScalar() != 0, "the zoom scalar is never 0");
    map.formattedGroupName();
    map.description();
    map.minimumZoomLevelForDistance(10);
    map.zoomLevelWithScale(1);
    map.zoomScaleWithLevel(20);
    const auto point = map.mapPtWithGPS({47.37, 8.54});
    if (auto back = map.gpsWithMapPt(point))
        check(std::isfinite(back->latitude) && std::isfinite(back->longitude), "a GPS position is finite");
}

// The transform of a reference-point text takes P0 to Q0, up to rounding,
// when the numbers are of a sensible size and the points are apart.
void checkReferencePoints(const std::string& text) {
    const auto transform = CGAffineTransformationMakeWithReferencePointString(text);
    double multiplier = 0;
    CGAffineTransformationMakeWithGPSReferencePointString(text, &multiplier);
    double v[8];
    std::size_t start = 0;
    for (double& value : v) {
        const auto comma = text.find(',', start);
        if (start > text.size()) return;
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        value = std::strtod(piece.c_str(), &end);
        if (piece.empty() || end != piece.c_str() + piece.size() || !std::isfinite(value) || std::fabs(value) > 1e6 ||
            (value != 0 && std::fabs(value) < 1e-6))
            return;
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    }
    const double dp = std::hypot(v[2] - v[0], v[3] - v[1]);
    const double dq = std::hypot(v[6] - v[4], v[7] - v[5]);
    if (dp < 1e-3 || dq < 1e-3) return;
    const auto q0 = transform.apply(graphics::Point{v[0], v[1]});
    const double tolerance =
        1e-6 * (1 + std::fabs(v[4]) + std::fabs(v[5]) + dq / dp * (std::fabs(v[0]) + std::fabs(v[1])));
    check(std::fabs(q0.x - v[4]) <= tolerance && std::fabs(q0.y - v[5]) <= tolerance, "P0 goes to Q0");
}

} // namespace

ORVANE_FUZZ_TARGET(Map) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) {
        checkReferencePoints(std::string(fuzzing::textOf(data, size)));
        return 0;
    }
    auto map = OVMap::mapWithJSON(*json, appKey());
    check((map != nullptr) == json->is_object(), "a map from every dictionary and nothing else");
    if (map) checkMap(*map, *json);
    if (const JSON* points = ovd_valueForKey(*json, "gps_ref_points"); points && points->is_string())
        checkReferencePoints(points->get<std::string>());
    if (const JSON* results = ovd_arrayForKey(*json, "results"))
        for (const auto& element : *results)
            if (auto listed = OVMap::mapWithJSON(element, appKey())) checkMap(*listed, element);
    return 0;
}
