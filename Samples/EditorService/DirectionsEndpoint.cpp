/*
 * Answers a directions query by turning its parameters into a start and a list of candidate ends,
 * asking the route graph for the quickest way to each end and writing the best one as JSON steps.
 * answer() drives this: start() and destinations() resolve the ends, and routeJSON() cuts the
 * winning path into floorRuns(), then each run into legs(). Geometry stays in metres until
 * routeJSON() multiplies by unitsPerMeter_. The methods change no member, so requests share only
 * the building and its routes.
 */
#include "Samples/EditorService/DirectionsEndpoint.h"

#include "Samples/EditorService/QueryString.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace samples {

using foundation::JSON;

namespace {

// legs() and routeJSON() both compare with this value, so a path is cut at the same bends that are
// then worded as turns; a turn of exactly 20 still counts as straight.
constexpr double kStraightTolerance = 20; // degrees of turn still counted as straight ahead

double distance(LKPoint a, LKPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Keeps empty pieces: "a,,b" gives "a", "" and "b". A text without the separator gives one piece,
// so the result is never empty.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// Drops points that repeat the one before them.
std::vector<LKPoint> withoutRepeats(const std::vector<LKPoint>& points) {
    std::vector<LKPoint> kept;
    // Each point is measured against the last one kept. A zero-length stretch must not survive,
    // because atan2(0, 0) gives it heading 0 and turn() would then report a bend that is not
    // there.
    for (const LKPoint& p : points)
        if (kept.empty() || distance(kept.back(), p) > 1e-9) kept.push_back(p);
    return kept;
}

// Degrees turned from direction a to direction b; positive to the right
// (clockwise on the map, whose y grows downwards).
double turn(LKPoint a0, LKPoint a1, LKPoint b0, LKPoint b1) {
    const double headingA = std::atan2(a1.y - a0.y, a1.x - a0.x);
    const double headingB = std::atan2(b1.y - b0.y, b1.x - b0.x);
    // The raw difference can exceed half a circle, so it is brought into the range above -180 up
    // to 180: from heading 170 to heading -170 it is -340, which becomes 20 to the right. A full
    // reversal comes out as 180, a right turn.
    double degrees = (headingB - headingA) * 180 / M_PI;
    while (degrees > 180) degrees -= 360;
    while (degrees <= -180) degrees += 360;
    return degrees;
}

// The legs of a path on one floor: the point runs between two real turns.
std::vector<std::vector<LKPoint>> legs(const std::vector<LKPoint>& path) {
    // For (0,0), (5,0), (10,0), (10,4) the bend at (5,0) is 0 and the one at (10,0) is 90, which
    // gives a leg of three points and a leg of two. Each bend is judged alone, so a curve made of
    // bends of 20 degrees or less stays one leg.
    std::vector<std::vector<LKPoint>> result;
    if (path.size() < 2) return result;
    std::vector<LKPoint> leg{path.front()};
    for (std::size_t i = 1; i < path.size(); ++i) {
        leg.push_back(path[i]);
        const bool corner =
            i + 1 < path.size() && std::abs(turn(path[i - 1], path[i], path[i], path[i + 1])) > kStraightTolerance;
        if (corner) {
            result.push_back(leg);
            // The corner ends one leg and starts the next. Each leg therefore has at least two
            // points, which routeJSON() relies on when it reads a leg's second and second-to-last
            // point.
            leg = {path[i]};
        }
    }
    if (leg.size() > 1) result.push_back(leg);
    return result;
}

// A route's stretches on one floor each, in walking order.
struct FloorRun {
    int map;
    std::vector<LKPoint> points;
};

// A return to an earlier floor opens a new run: maps 0, 0, 1, 1, 0 give three runs. Runs r and r +
// 1 are thereby joined by the route's connector r.
std::vector<FloorRun> floorRuns(const std::vector<MapPoint>& path) {
    std::vector<FloorRun> runs;
    for (const MapPoint& p : path) {
        if (runs.empty() || runs.back().map != p.map) runs.push_back({p.map, {}});
        runs.back().points.push_back(p.point);
    }
    // A run can shrink to a single point here, and legs() then yields nothing for it.
    for (FloorRun& run : runs) run.points = withoutRepeats(run.points);
    return runs;
}

} // namespace

// Keeps references, so the building and the routes must outlive this object.
DirectionsEndpoint::DirectionsEndpoint(const SampleBuilding& building, const BuildingRoutes& routes,
                                       double unitsPerMeter)
    : building_(building), routes_(routes), unitsPerMeter_(unitsPerMeter) {}

// The handler captures this object, which must stay alive and in place for as long as the server
// can call it.
void DirectionsEndpoint::install(LoopbackHTTPServer& server) const {
    server.on("GET", "/api/locations/" + building_.appIdentifier() + "/directions",
              [this](const RecordedRequest& request) { return answer(request.query); });
}

std::map<std::string, std::string> DirectionsEndpoint::parseQuery(const std::string& query) {
    return QueryString(query).parameters();
}

// The placemark's x and y are taken as metres without scaling. A missing key makes at() throw,
// while an unknown map gives no point.
std::optional<MapPoint> DirectionsEndpoint::placemarkPoint(const JSON& placemark) const {
    const int map = building_.mapIndex(placemark.at("map").get<std::string>());
    if (map < 0) return std::nullopt;
    return MapPoint{map, {placemark.at("x").get<double>(), placemark.at("y").get<double>()}};
}

// A placemark identifier takes precedence: once it is given, from_map_id and from_point are not
// looked at, even if no placemark matches. The refusal can be filled in beside a valid point, so
// callers must test the point.
DirectionsEndpoint::End DirectionsEndpoint::start(const std::map<std::string, std::string>& parameters) const {
    if (const auto identifier = parameters.find("from_placemark_id"); identifier != parameters.end()) {
        for (const JSON& placemark : building_.placemarks())
            if (placemark.at("id") == identifier->second)
                return {placemarkPoint(placemark), "No such start placemark."};
        return {std::nullopt, "No such start placemark."};
    }
    const auto map = parameters.find("from_map_id");
    const auto point = parameters.find("from_point");
    if (map == parameters.end() || point == parameters.end()) return {std::nullopt, "The route needs a start."};
    return {MapPoint::fromQuery(building_, map->second, point->second, unitsPerMeter_),
            "The start must be a point \"x,y\" of a map of this location."};
}

// The first kind of parameter present decides, with no fallback to the next kind if it matches
// nothing. The refusal is set whether or not ends were found and matters only when the result is
// empty.
std::vector<MapPoint> DirectionsEndpoint::destinations(const std::map<std::string, std::string>& parameters,
                                                       std::string& refusal) const {
    std::vector<MapPoint> ends;
    auto addPlacemarks = [&](auto&& matches) {
        // Placemarks on a map the building lacks are passed over, and wanted identifiers that
        // match nothing are ignored, so one usable match is enough.
        for (const JSON& placemark : building_.placemarks())
            if (matches(placemark))
                if (auto point = placemarkPoint(placemark)) ends.push_back(*point);
    };
    if (const auto identifiers = parameters.find("to_placemark_ids"); identifiers != parameters.end()) {
        const std::vector<std::string> wanted = split(identifiers->second, ',');
        addPlacemarks([&](const JSON& placemark) {
            return std::find(wanted.begin(), wanted.end(), placemark.at("id").get<std::string>()) != wanted.end();
        });
        refusal = "No such destination placemark.";
    } else if (const auto type = parameters.find("to_placemark_type"); type != parameters.end()) {
        addPlacemarks([&](const JSON& placemark) { return placemark.value("type", "") == type->second; });
        refusal = "No placemark of that type.";
    } else {
        const auto map = parameters.find("to_map_id");
        const auto point = parameters.find("to_point");
        if (map != parameters.end() && point != parameters.end())
            if (auto end = MapPoint::fromQuery(building_, map->second, point->second, unitsPerMeter_))
                ends.push_back(*end);
        refusal = "The end must be a point \"x,y\" of a map of this location.";
    }
    return ends;
}

Reply DirectionsEndpoint::answer(const std::string& query) const {
    const auto parameters = parseQuery(query);
    auto refuse = [](const std::string& detail) {
        return Reply{.status = 400, .body = JSON{{"detail", detail}}.dump()};
    };
    const End from = start(parameters);
    if (!from.point) return refuse(from.refusal);
    std::string refusal;
    const std::vector<MapPoint> ends = destinations(parameters, refusal);
    if (ends.empty()) return refuse(refusal);
    const auto transport = parameters.find("transport_type");
    const bool accessible = transport != parameters.end() && transport->second == "accessible";

    std::optional<BuildingRoutes::Route> best;
    // Each end costs its own search. The strict comparison keeps the earlier end on a tie: with
    // times of 40, 35 and 35 seconds the second one wins.
    for (const MapPoint& end : ends) {
        auto route = routes_.quickest(*from.point, end, accessible);
        if (route && (!best || route->seconds < best->seconds)) best = std::move(route);
    }
    JSON routes = JSON::array();
    if (best) {
        JSON route = routeJSON(*best, accessible);
        // A route whose start and end coincide has no legs, so the reply lists no route instead of
        // one without steps.
        if (!route["steps"].empty()) routes.push_back(std::move(route));
    }
    return Reply{.body = JSON{{"routes", routes}}.dump()};
}

JSON DirectionsEndpoint::routeJSON(const BuildingRoutes::Route& route, bool accessible) const {
    JSON steps = JSON::array();
    const std::vector<FloorRun> runs = floorRuns(route.path);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string& mapIdentifier = building_.maps()[static_cast<std::size_t>(runs[r].map)].identifier;
        const auto pieces = legs(runs[r].points);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& leg = pieces[i];
            std::string points;
            double metres = 0;
            // With 10 units per metre, the leg from (0,0) to (3,4) writes
            // "0.000000,0.000000,30.000000,40.000000" while its distance stays 5 metres.
            for (std::size_t k = 0; k < leg.size(); ++k) {
                if (k > 0) {
                    points += ",";
                    metres += distance(leg[k - 1], leg[k]);
                }
                points += std::to_string(leg[k].x * unitsPerMeter_) + "," + std::to_string(leg[k].y * unitsPerMeter_);
            }
            std::string text = "Head straight", icon = "DirectionArrowStraight";
            if (i > 0) {
                const auto& before = pieces[i - 1];
                // before.back() and leg[0] are the same corner, so this measures the bend at which
                // legs() made the cut. The first leg on a floor has no leg before it and keeps
                // "Head straight".
                const double degrees = turn(before[before.size() - 2], before.back(), leg[0], leg[1]);
                if (degrees > kStraightTolerance) text = "Turn right", icon = "DirectionArrowRight";
                else if (degrees < -kStraightTolerance) text = "Turn left", icon = "DirectionArrowLeft";
                else text = "Continue straight";
            }
            // The run's last leg leads to the stairs or the lift to the next floor.
            if (i + 1 == pieces.size() && r + 1 < runs.size() && r < route.connectors.size()) {
                // Up or down comes from the two maps' levels, not from their positions in maps().
                const BuildingMap& next = building_.maps()[static_cast<std::size_t>(runs[r + 1].map)];
                const bool up = next.level > building_.maps()[static_cast<std::size_t>(runs[r].map)].level;
                std::string connector = route.connectors[r]->name;
                if (!connector.empty()) connector[0] = static_cast<char>(std::tolower(connector[0]));
                text += ", then take the " + connector + (up ? " up to " : " down to ") + next.name;
            }
            steps.push_back(
                {{"map_id", mapIdentifier}, {"text", text}, {"icon", icon}, {"points", points}, {"distance", metres}});
        }
    }
    // The type repeats the mode that was asked for, whether or not the route changes floors.
    return {{"distance", route.metres},
            {"time", route.seconds},
            {"type", accessible ? "accessible" : "walking"},
            {"steps", steps}};
}

} // namespace samples
