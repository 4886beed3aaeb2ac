/*
 * Finds the quickest walking route between two points of a building, across floors where needed.
 * The constructor puts the nodes of all maps into one list, links them along their segments and
 * joins the floor connectors to that graph. Each query copies the graph, adds its two ends at the
 * nearest points of their maps' segments, and runs Dijkstra on the copy. Nodes are only appended,
 * so the indices held by segments and edges stay good.
 */
#include "Samples/EditorService/BuildingRoutes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace samples {

namespace {

// Knows nothing of maps: the result means something only for two points of the same one.
double distance(LKPoint a, LKPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point of segment ab nearest to p.
LKPoint nearestOnSegment(LKPoint a, LKPoint b, LKPoint p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // Both ends coincide; dividing by the zero length would give NaN.
    if (lengthSquared == 0) return a;
    // The clamp keeps the point between the ends: for a (0,0), b (10,0) and p (12,3), t is 1.2,
    // cut to 1, which gives b.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return {a.x + t * dx, a.y + t * dy};
}

// from_chars skips no leading spaces, hence the loop, and ignores the locale. It also reads "inf"
// and "nan", which isfinite turns away. Text after the number is ignored.
std::optional<double> number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

// Splits at the first comma and turns map units into metres: "250,100" at 50 units per metre
// becomes (5, 2).
std::optional<MapPoint> MapPoint::fromQuery(const SampleBuilding& building, const std::string& mapIdentifier,
                                            const std::string& point, double unitsPerMeter) {
    const int map = building.mapIndex(mapIdentifier);
    const auto comma = point.find(',');
    if (map < 0 || comma == std::string::npos) return std::nullopt;
    const auto x = number(std::string_view(point).substr(0, comma));
    const auto y = number(std::string_view(point).substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return MapPoint{map, {*x / unitsPerMeter, *y / unitsPerMeter}};
}

// The building's graph with extra nodes joined to it: the ends of one route,
// or the connectors while the graph is built. Dijkstra over seconds (a few
// hundred nodes: the quadratic search is plenty).
class BuildingRoutes::Graph {
public:
    // Holds references, so the nodes and edges it adds land in the caller's vectors.
    Graph(std::vector<MapPoint>& nodes, std::vector<std::vector<Edge>>& edges, const std::vector<Segment>& segments)
        : nodes_(nodes), edges_(edges), segments_(segments) {}

    // A node at the point nearest to p of the map's graph, joined to both
    // ends of its segment; nullopt for a map without segments.
    std::optional<std::size_t> join(MapPoint p) {
        std::optional<Segment> bestSegment;
        LKPoint bestPoint{};
        double best = std::numeric_limits<double>::infinity();
        for (const Segment& segment : segments_) {
            // One end is enough to tell the map, as a segment's ends come from the same map's
            // graph.
            if (nodes_[segment.a].map != p.map) continue;
            const LKPoint candidate = nearestOnSegment(nodes_[segment.a].point, nodes_[segment.b].point, p.point);
            const double d = distance(candidate, p.point);
            if (d < best) best = d, bestPoint = candidate, bestSegment = segment;
        }
        if (!bestSegment) return std::nullopt;
        const std::size_t node = add({p.map, bestPoint});
        walk(node, bestSegment->a);
        walk(node, bestSegment->b);
        // Links the node straight to those this Graph has joined on the same segment. With ends at
        // 4 m and 6 m of a 10 m segment the way is 2 m; by either end of the segment it would be
        // 10 m.
        for (const auto& [other, segment] : joined_)
            if (segment.a == bestSegment->a && segment.b == bestSegment->b) walk(node, other);
        joined_.emplace_back(node, *bestSegment);
        return node;
    }

    // Grows both vectors together, so that an index is good in either.
    std::size_t add(MapPoint point) {
        nodes_.push_back(point);
        edges_.emplace_back();
        return nodes_.size() - 1;
    }
    void walk(std::size_t a, std::size_t b) {
        const double seconds = distance(nodes_[a].point, nodes_[b].point) / WalkingSpeed;
        link(a, b, seconds, nullptr);
    }
    // Goes both ways at the same cost; a null connector marks an edge that is walked.
    void link(std::size_t a, std::size_t b, double seconds, const FloorConnector* connector) {
        edges_[a].push_back({b, seconds, connector});
        edges_[b].push_back({a, seconds, connector});
    }

    std::optional<Route> quickest(std::size_t from, std::size_t to, bool accessible) const {
        const double infinity = std::numeric_limits<double>::infinity();
        // One past the last index, so it can stand for "no node".
        const std::size_t none = nodes_.size();
        std::vector<double> cost(nodes_.size(), infinity);
        std::vector<std::size_t> previous(nodes_.size(), none);
        std::vector<const FloorConnector*> via(nodes_.size(), nullptr);
        std::vector<bool> done(nodes_.size(), false);
        cost[from] = 0;
        for (;;) {
            std::size_t current = none;
            for (std::size_t i = 0; i < nodes_.size(); ++i)
                if (!done[i] && cost[i] < infinity && (current == none || cost[i] < cost[current])) current = i;
            // Stops when no reachable node is left, or when the target is the cheapest one open
            // and its cost can no longer fall.
            if (current == none || current == to) break;
            done[current] = true;
            for (const Edge& edge : edges_[current]) {
                if (accessible && edge.connector && !edge.connector->accessible) continue;
                const double through = cost[current] + edge.seconds;
                // Keeps the connector along with the previous node, so the way back can tell a
                // ride from a walk.
                if (through < cost[edge.to])
                    cost[edge.to] = through, previous[edge.to] = current, via[edge.to] = edge.connector;
            }
        }
        if (cost[to] == infinity) return std::nullopt;
        Route route;
        route.seconds = cost[to];
        // Walks back from the target; `from` has no previous node, which ends the loop. Both lists
        // come out reversed and are turned round below.
        for (std::size_t node = to; node != none; node = previous[node]) {
            route.path.push_back(nodes_[node]);
            if (via[node]) route.connectors.push_back(via[node]);
        }
        std::reverse(route.path.begin(), route.path.end());
        std::reverse(route.connectors.begin(), route.connectors.end());
        // Steps between maps add no metres, only the seconds of their connector.
        for (std::size_t i = 1; i < route.path.size(); ++i)
            if (route.path[i].map == route.path[i - 1].map)
                route.metres += distance(route.path[i].point, route.path[i - 1].point);
        return route;
    }

private:
    std::vector<MapPoint>& nodes_;
    std::vector<std::vector<Edge>>& edges_;
    const std::vector<Segment>& segments_;
    std::vector<std::pair<std::size_t, Segment>> joined_;
};

BuildingRoutes::BuildingRoutes(const SampleBuilding& building) : connectors_(building.connectors()) {
    for (std::size_t m = 0; m < building.maps().size(); ++m) {
        const RouteGraphData& graph = building.maps()[m].floor.routeGraph();
        const std::size_t first = nodes_.size();
        for (const LKPoint& node : graph.nodes) nodes_.push_back({static_cast<int>(m), node});
        edges_.resize(nodes_.size());
        for (const auto& [a, b] : graph.segments) {
            // Skips segments that name a node the map does not have.
            if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= graph.nodes.size() ||
                static_cast<std::size_t>(b) >= graph.nodes.size())
                continue;
            // Shifts the map's own indices by the nodes before it: after a map of 5 nodes, segment
            // (0, 2) becomes (5, 7).
            segments_.push_back({first + static_cast<std::size_t>(a), first + static_cast<std::size_t>(b)});
        }
    }
    // Needs the nodes, edges and segments filled in by now, since join() searches the segments.
    Graph graph(nodes_, edges_, segments_);
    for (const Segment& segment : segments_) graph.walk(segment.a, segment.b);
    // Each connector joins every pair of successive floors it serves.
    for (const FloorConnector& connector : connectors_) {
        std::optional<std::size_t> below;
        for (const std::string& identifier : connector.maps) {
            const int map = building.mapIndex(identifier);
            const auto node = map < 0 ? std::nullopt : graph.join({map, connector.point});
            // A ride over two floors is two links: at 20 seconds each it costs 40, and the route
            // lists the connector twice. The edges keep the connector's address, so the elements
            // of connectors_ must stay where they are.
            if (below && node) graph.link(*below, *node, connector.seconds, &connector);
            // Also clears `below` when this floor could not be joined, so the floors on either
            // side of it are not linked past it.
            below = node;
        }
    }
}

std::optional<BuildingRoutes::Route> BuildingRoutes::quickest(MapPoint from, MapPoint to, bool accessible) const {
    // Copies, so that the ends of one route do not stay in the building's graph for the next.
    std::vector<MapPoint> nodes = nodes_;
    std::vector<std::vector<Edge>> edges = edges_;
    Graph graph(nodes, edges, segments_);
    const auto start = graph.join(from);
    const auto end = graph.join(to);
    if (!start || !end) return std::nullopt;
    // The route runs between the joined points; the way from the points asked for to the graph is
    // in neither its seconds nor its metres.
    return graph.quickest(*start, *end, accessible);
}

} // namespace samples
