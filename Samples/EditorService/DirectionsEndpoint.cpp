#include "Samples/EditorService/DirectionsEndpoint.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace samples {

using foundation::JSON;

namespace {

constexpr double kStraightTolerance = 20; // degrees of turn still counted as straight ahead

double distance(LKPoint a, LKPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point of segment ab nearest to p.
LKPoint nearestOnSegment(LKPoint a, LKPoint b, LKPoint p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0) return a;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return {a.x + t * dx, a.y + t * dy};
}

std::optional<double> number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "x,y" in map units.
std::optional<LKPoint> parsePoint(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = number(std::string_view(text).substr(0, comma));
    const auto y = number(std::string_view(text).substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return LKPoint{*x, *y};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The graph with the two ends joined to it, searched by Dijkstra (a few
// dozen nodes: the quadratic search is plenty).
class Search {
public:
    explicit Search(const RouteGraphData& graph) : nodes_(graph.nodes), edges_(graph.nodes.size()) {
        for (const auto& [a, b] : graph.segments) {
            if (!valid(a) || !valid(b)) continue;
            link(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
            segments_.emplace_back(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        }
    }

    // A node at the graph's point nearest to p, joined to both ends of its
    // segment; nullopt for a graph without segments.
    std::optional<std::size_t> join(LKPoint p) {
        std::optional<std::pair<std::size_t, std::size_t>> bestSegment;
        LKPoint bestPoint{};
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [a, b] : segments_) {
            const LKPoint candidate = nearestOnSegment(nodes_[a], nodes_[b], p);
            const double d = distance(candidate, p);
            if (d < best) best = d, bestPoint = candidate, bestSegment = std::pair(a, b);
        }
        if (!bestSegment) return std::nullopt;
        const std::size_t node = add(bestPoint);
        link(node, bestSegment->first);
        link(node, bestSegment->second);
        joined_.push_back({node, *bestSegment});
        return node;
    }

    // Two joined nodes on one segment also reach each other directly.
    void linkJoinedOnSameSegment() {
        for (std::size_t i = 0; i < joined_.size(); ++i)
            for (std::size_t j = i + 1; j < joined_.size(); ++j)
                if (joined_[i].segment == joined_[j].segment) link(joined_[i].node, joined_[j].node);
    }

    // The nodes' points from `from` to `to`; empty when unconnected.
    std::vector<LKPoint> shortestPath(std::size_t from, std::size_t to) const {
        const double infinity = std::numeric_limits<double>::infinity();
        std::vector<double> cost(nodes_.size(), infinity);
        std::vector<std::size_t> previous(nodes_.size(), nodes_.size());
        std::vector<bool> done(nodes_.size(), false);
        cost[from] = 0;
        for (;;) {
            std::size_t current = nodes_.size();
            for (std::size_t i = 0; i < nodes_.size(); ++i)
                if (!done[i] && cost[i] < infinity && (current == nodes_.size() || cost[i] < cost[current]))
                    current = i;
            if (current == nodes_.size() || current == to) break;
            done[current] = true;
            for (std::size_t next : edges_[current]) {
                const double through = cost[current] + distance(nodes_[current], nodes_[next]);
                if (through < cost[next]) cost[next] = through, previous[next] = current;
            }
        }
        if (cost[to] == infinity) return {};
        std::vector<LKPoint> path;
        for (std::size_t node = to; node != nodes_.size(); node = previous[node]) path.push_back(nodes_[node]);
        std::reverse(path.begin(), path.end());
        return path;
    }

private:
    struct Joined {
        std::size_t node;
        std::pair<std::size_t, std::size_t> segment;
    };

    bool valid(int index) const { return index >= 0 && static_cast<std::size_t>(index) < nodes_.size(); }
    std::size_t add(LKPoint point) {
        nodes_.push_back(point);
        edges_.emplace_back();
        return nodes_.size() - 1;
    }
    void link(std::size_t a, std::size_t b) {
        edges_[a].push_back(b);
        edges_[b].push_back(a);
    }

    std::vector<LKPoint> nodes_;
    std::vector<std::vector<std::size_t>> edges_;
    std::vector<std::pair<std::size_t, std::size_t>> segments_;
    std::vector<Joined> joined_;
};

// Drops points that repeat the one before them.
std::vector<LKPoint> withoutRepeats(const std::vector<LKPoint>& points) {
    std::vector<LKPoint> kept;
    for (const LKPoint& p : points)
        if (kept.empty() || distance(kept.back(), p) > 1e-9) kept.push_back(p);
    return kept;
}

// Degrees turned from direction a to direction b; positive to the right
// (clockwise on the map, whose y grows downwards).
double turn(LKPoint a0, LKPoint a1, LKPoint b0, LKPoint b1) {
    const double headingA = std::atan2(a1.y - a0.y, a1.x - a0.x);
    const double headingB = std::atan2(b1.y - b0.y, b1.x - b0.x);
    double degrees = (headingB - headingA) * 180 / M_PI;
    while (degrees > 180) degrees -= 360;
    while (degrees <= -180) degrees += 360;
    return degrees;
}

// The legs of the path: the point runs between two real turns.
std::vector<std::vector<LKPoint>> legs(const std::vector<LKPoint>& path) {
    std::vector<std::vector<LKPoint>> result;
    std::vector<LKPoint> leg{path.front()};
    for (std::size_t i = 1; i < path.size(); ++i) {
        leg.push_back(path[i]);
        const bool corner =
            i + 1 < path.size() && std::abs(turn(path[i - 1], path[i], path[i], path[i + 1])) > kStraightTolerance;
        if (corner) {
            result.push_back(leg);
            leg = {path[i]};
        }
    }
    if (leg.size() > 1) result.push_back(leg);
    return result;
}

} // namespace

DirectionsEndpoint::DirectionsEndpoint(const SampleFloor& floor, std::string appIdentifier, std::string mapIdentifier,
                                       double unitsPerMeter)
    : graph_(floor.routeGraph()), appIdentifier_(std::move(appIdentifier)), mapIdentifier_(std::move(mapIdentifier)),
      unitsPerMeter_(unitsPerMeter) {}

void DirectionsEndpoint::install(LoopbackHTTPServer& server) const {
    server.on("GET", "/api/locations/" + appIdentifier_ + "/directions",
              [this](const RecordedRequest& request) { return answer(request.query); });
}

std::map<std::string, std::string> DirectionsEndpoint::parseQuery(const std::string& query) {
    std::map<std::string, std::string> parameters;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = std::string_view(query).substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            parameters[percentDecode(pair.substr(0, equals))] =
                equals == std::string_view::npos ? std::string() : percentDecode(pair.substr(equals + 1));
        start = end + 1;
    }
    return parameters;
}

Reply DirectionsEndpoint::answer(const std::string& query) const {
    const auto parameters = parseQuery(query);
    auto value = [&](const char* key) {
        const auto found = parameters.find(key);
        return found == parameters.end() ? std::optional<std::string>() : found->second;
    };
    auto refuse = [](const char* detail) { return Reply{.status = 400, .body = JSON{{"detail", detail}}.dump()}; };
    if (value("from_map_id") != mapIdentifier_ || value("to_map_id") != mapIdentifier_)
        return refuse("Both ends must be points of a map of this location.");
    const auto from = parsePoint(value("from_point").value_or(""));
    const auto to = parsePoint(value("to_point").value_or(""));
    if (!from || !to) return refuse("A point is \"x,y\" in map units.");
    const LKPoint fromMetres{from->x / unitsPerMeter_, from->y / unitsPerMeter_};
    const LKPoint toMetres{to->x / unitsPerMeter_, to->y / unitsPerMeter_};
    const JSON body = route(fromMetres, toMetres, value("transport_type") == "accessible");
    return Reply{.body = body.dump()};
}

JSON DirectionsEndpoint::route(LKPoint from, LKPoint to, bool accessible) const {
    Search search(graph_);
    const auto start = search.join(from);
    const auto end = search.join(to);
    JSON routes = JSON::array();
    if (!start || !end) return {{"routes", routes}};
    search.linkJoinedOnSameSegment();
    const std::vector<LKPoint> path = withoutRepeats(search.shortestPath(*start, *end));
    if (path.size() < 2) return {{"routes", routes}};

    JSON steps = JSON::array();
    double total = 0;
    const auto pieces = legs(path);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& leg = pieces[i];
        std::string points;
        double metres = 0;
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
            const double degrees = turn(before[before.size() - 2], before.back(), leg[0], leg[1]);
            if (degrees > kStraightTolerance) text = "Turn right", icon = "DirectionArrowRight";
            else if (degrees < -kStraightTolerance) text = "Turn left", icon = "DirectionArrowLeft";
            else text = "Continue straight";
        }
        total += metres;
        steps.push_back(
            {{"map_id", mapIdentifier_}, {"text", text}, {"icon", icon}, {"points", points}, {"distance", metres}});
    }
    routes.push_back({{"distance", total},
                      {"time", total / WalkingSpeed},
                      {"type", accessible ? "accessible" : "walking"},
                      {"steps", steps}});
    return {{"routes", routes}};
}

} // namespace samples
